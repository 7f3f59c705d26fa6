// The real program, run as a user runs it: the command-line render's
// messages and exit status, no display needed, and the settings it leaves.
#include "foundation/kw_bitmap.h"
#include "graphics/kw_image_codec.h"
#include "lib_tavu/particlelayer.h"
#include "lib_tavu/switchlayer.h"
#include "tests/lib_tavu/render_psd_support.h"
#include "tests/test_support/program.h"
#include "tests/lib_tavu/render_test_support.h"
#include "tests/swf/swf_test_reader.h"
#include "tests/ui_core/kw_settings_test_support.h"
#include "ui/core/kw_message.h"

#include <sys/stat.h>
#include <gtest/gtest.h>

#include <climits>
#include <csignal>
#include <cstring>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Runs the built program as a child process in its command-line render mode and checks what a user
// would see: the messages on stdout, the exit status, the files it makes or leaves alone, and the
// settings file it writes back. RunProgram builds the argument list and environment, spawns the
// program with stdout and stderr redirected into files in the working folder, waits for it, then
// reads and deletes those files. The Program fixture gives each test its own home,
// program-location and working folders, and sends every run through them with DISPLAY removed.
// Tests copy or edit documents from the test data folder into the working folder, run the program,
// and then inspect the outputs with the image, PSD and SWF readers.
extern char** environ;

using settings_test::ReadFile;
using settings_test::TempFolder;
using settings_test::WriteFile;

namespace {

using test_support::ProgramPath;

using test_support::FolderEntries;

// Outcome of one run. status stays -1 unless the child was spawned and exited normally, so a child
// killed by a signal also reads as -1. out and err hold the full text the child wrote to stdout
// and stderr.
struct Result {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs the program with the arguments; env adds or, with an empty value,
// removes environment variables.
// wrapper, when given, runs the program (its path and the arguments
// follow the wrapper's own).
Result RunProgram(const std::vector<std::string>& args, const std::map<std::string, std::string>& env,
                  const TempFolder& scratch, const std::vector<std::string>& wrapper = {})
{
    // Starts from the test's own environment, so the child inherits PATH and everything else; an
    // entry without '=' is skipped.
    std::map<std::string, std::string> vars;
    for (char** e = environ; *e; e++) {
        const std::string kv(*e);
        const size_t eq = kv.find('=');
        if (eq != std::string::npos)
            vars[kv.substr(0, eq)] = kv.substr(eq + 1);
    }
    // Overrides are applied after the copy. An empty value therefore removes an inherited
    // variable: DISPLAY "" leaves the child with no DISPLAY at all, not an empty one.
    for (const auto& kv : env) {
        if (kv.second.empty())
            vars.erase(kv.first);
        else
            vars[kv.first] = kv.second;
    }
    std::vector<std::string> envText;
    for (const auto& kv : vars)
        envText.push_back(kv.first + "=" + kv.second);
    // The char* entries point into envText's strings, so envText must be complete before they are
    // taken and must not grow afterwards; both live until the spawn returns.
    std::vector<char*> envp;
    for (std::string& s : envText)
        envp.push_back(&s[0]);
    envp.push_back(nullptr);

    // posix_spawn does no PATH search, so the program, or the wrapper's first word, must be a
    // usable path. With a wrapper the argument list is the wrapper's words, then the program path,
    // then args, e.g. {"/usr/bin/prlimit", "--fsize=60", <program>, "-r", ...}.
    const std::string program = wrapper.empty() ? ProgramPath() : wrapper[0];
    std::vector<std::string> argText = wrapper;
    argText.push_back(ProgramPath());
    argText.insert(argText.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& s : argText)
        argv.push_back(&s[0]);
    argv.push_back(nullptr);

    // The capture files sit in the scratch folder, which is also the child's working folder. They
    // are removed after reading, so the tests' folder listings show only what the program made.
    const std::string outPath = scratch.File("stdout.txt");
    const std::string errPath = scratch.File("stderr.txt");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // addchdir_np is a glibc extension. It makes relative paths in args, and output paths the
    // program makes up, resolve inside the scratch folder.
    posix_spawn_file_actions_addchdir_np(&actions, scratch.Path().c_str());

    Result r;
    pid_t pid;
    // Only a normal exit records a status. If the spawn fails there is no child to wait for, and
    // out and err are whatever ReadFile returns for files that may not exist.
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) == 0) {
        int wstatus = 0;
        if (waitpid(pid, &wstatus, 0) == pid && WIFEXITED(wstatus))
            r.status = WEXITSTATUS(wstatus);
    }
    posix_spawn_file_actions_destroy(&actions);
    r.out = ReadFile(outPath);
    r.err = ReadFile(errPath);
    std::remove(outPath.c_str());
    std::remove(errPath.c_str());
    return r;
}

// gtest builds a new fixture for each test, so each test gets its own three TempFolder members and
// its settings and outputs stay apart from other tests'.
class Program : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An ASSERT in SetUp ends the test before its body when the program binary is missing or
        // not executable.
        ASSERT_EQ(0, access(ProgramPath().c_str(), X_OK)) << "build the program first: " << ProgramPath();
        // The image codecs are registered in this test process only when none are registered yet;
        // the tests need them to load frames with LoadImage.
        if (CountImageWriters() == 0)
            InitImageCodecs();
    }

    // Copies a document of tests/data/docs/cmdline into the current folder
    // of the program, under its own name or another; the copy's path.
    std::string CopyDocument(const std::string& name, const std::string& as = "")
    {
        // An unreadable or empty source only fails this expectation. The empty text is still
        // written, so the run would then see an empty document.
        const std::string text = ReadFile(std::string(TAVU_TEST_DATA) + "/docs/cmdline/" + name);
        EXPECT_FALSE(text.empty()) << name;
        // as must be given when name leads out of the folder, e.g. "../hostile/last_frame.tavu",
        // or the copy would land outside fWork.
        const std::string path = fWork.File(as.empty() ? name : as);
        WriteFile(path, text);
        return path;
    }

    // Without a display, home and program folders in temporary folders.
    Result Run(const std::vector<std::string>& args, std::map<std::string, std::string> env = {},
               const std::vector<std::string>& wrapper = {})
    {
        // emplace keeps any value the caller already put in env, so a test can still set DISPLAY,
        // HOME or TAVU_LOCATION itself; by default DISPLAY is removed outright.
        env.emplace("DISPLAY", "");
        env.emplace("HOME", fHome.Path());
        // The program location lies in a temporary folder, so the settings test can check that no
        // application settings file was written there.
        env.emplace("TAVU_LOCATION", fProgram.Path() + "/tavu");
        return RunProgram(args, env, fWork, wrapper);
    }

    // The child's home; the user settings file .Tavu.user.settings is read from and written back
    // here.
    TempFolder fHome;
    TempFolder fProgram;
    TempFolder fWork; // the current folder of the program
};

TEST_F(Program, RenderMessagesThatNeedNoDocument)
{
    // This document is empty, and opening it would end in a load error. Its case therefore shows
    // that the QuickTime check comes before the document is read.
    const std::string existing = fWork.File("scene.tavu");
    WriteFile(existing, "");
    const std::string spaced = fWork.File("my scene.tavu");
    struct Case {
        std::vector<std::string> args;
        std::string out;
    };
    // Options match whatever their case (-O, -F PNG, -START, -V), and messages quote the path as
    // typed, spaces included. "a.tavu B.tavu" is refused on the second name although neither file
    // exists, so the arguments are checked before any file is opened.
    const std::vector<Case> cases = {
        {{"-r"}, "No input file specified.\n"},
        {{"-r", "-v", "-f", "png", "-o", "x.png"}, "No input file specified.\n"},
        {{"-r", "notes.txt"}, "Unrecognized argument: notes.txt\n"},
        {{"-r", "a.tavu", "B.tavu"}, "Unrecognized argument: B.tavu\n"},
        {{"-r", "-F", "QT", existing}, "QuickTime output is not available on this system.\n"},
        {{"-r", spaced, "-O", "Out.PNG", "-F", "PNG", "-START", "2", "-V"},
         "File could not be opened: " + spaced + "\n"},
        {{"-r", "missing.tavu"}, "File could not be opened: missing.tavu\n"},
    };
    for (const Case& c : cases) {
        // The arguments are joined with spaces for the trace only.
        std::string line;
        for (const std::string& a : c.args)
            line += a + " ";
        SCOPED_TRACE(line);
        const Result r = Run(c.args);
        EXPECT_EQ(c.out, r.out);
        EXPECT_EQ(1, r.status);
        // stderr must not mention the display: render mode runs without one, and Run removes
        // DISPLAY.
        EXPECT_EQ(std::string::npos, r.err.find("display")) << r.err;
    }
}

TEST_F(Program, DocumentsThatCannotBeReadAreNotRendered)
{
    struct Case {
        std::string document;
        std::string out; // the whole output, or its start with a "..." ending
    };
    const std::vector<Case> cases = {
        {"newer_version.tavu",
         "Error loading document: This file is from a newer version of Tavu, and cannot be opened by "
         "this version.\n"},
        {"bad_header.tavu", "Error loading document: Bad file header: application/x-vnd.kw_tavudocument\n"},
        {"bad_value.tavu", "Error loading document: Read error at line 4. ..."},
        {"", "Error loading document: ..."}, // an empty file
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.document);
        // Every case uses the name scene.tavu, so each loop overwrites the previous case's
        // document; the empty-name case writes a zero-length file.
        if (c.document.empty())
            WriteFile(fWork.File("scene.tavu"), "");
        else
            CopyDocument(c.document, "scene.tavu");
        // -v is given so that any progress line from a render that had started would appear in out
        // and break the match.
        const Result r = Run({"-r", "scene.tavu", "-v", "-f", "png"});
        EXPECT_EQ(1, r.status);
        const size_t dots = c.out.rfind("...");
        if (dots == std::string::npos) {
            EXPECT_EQ(c.out, r.out);
        } else {
            EXPECT_EQ(c.out.substr(0, dots), r.out.substr(0, dots)) << r.out;
            EXPECT_EQ('\n', r.out.back());
            EXPECT_EQ(1, std::count(r.out.begin(), r.out.end(), '\n')) << r.out;
        }
        // Nothing written beside the document.
        EXPECT_EQ(std::vector<std::string>{"scene.tavu"}, fWork.Files());
    }
}

TEST_F(Program, AnOutputFolderThatCannotBeWrittenEndsTheRunBeforeRendering)
{
    CopyDocument("two_frames.tavu");
    for (const char* format : {"png", "psd", "swf"}) {
        SCOPED_TRACE(format);
        // The folder "missing" does not exist in the working folder. The message names the folder,
        // not the file, and the same text is expected for each of the three formats.
        const Result r = Run({"-r", "two_frames.tavu", "-f", format, "-o", "missing/out.x", "-v"});
        EXPECT_EQ(1, r.status);
        EXPECT_EQ("The output folder cannot be written to: missing\n", r.out);
        // The listing is checked after each format, so not even a partial frame or temporary file
        // was left.
        EXPECT_EQ(std::vector<std::string>{"two_frames.tavu"}, fWork.Files());
    }
}

TEST_F(Program, AFrameThatCannotBeWrittenEndsTheRunWithItsReason)
{
    CopyDocument("two_frames.tavu");
    // A folder stands where the second frame's file would go.
    ASSERT_EQ(0, mkdir(fWork.File("out0002.png").c_str(), 0755));
    // Frame numbers go before the extension with four digits, so out.png becomes out0001.png and
    // out0002.png; the folder blocks only the second.
    const Result r = Run({"-r", "two_frames.tavu", "-f", "png", "-o", "out.png", "-v"});
    EXPECT_EQ(1, r.status);
    EXPECT_NE(
        std::string::npos,
        r.out.find("The image could not be written to out0002.png: A folder of that name is in the way.\n"))
        << r.out;
    // Without "Done!" the run has stopped at the failing frame instead of reporting success after
    // it.
    EXPECT_EQ(std::string::npos, r.out.find("Done!")) << r.out;
}

// A frame at the end of the int range, alone or in the widest range,
// renders at once, its progress line counting right.
TEST_F(Program, FramesAtTheEndOfTheIntRange)
{
    // The hostile document sits in a sibling data folder, so it is copied under a plain name
    // inside fWork.
    CopyDocument("../hostile/last_frame.tavu", "last.tavu");
    Result r = Run({"-r", "last.tavu", "-f", "png", "-o", "out.png", "-v"});
    EXPECT_EQ(0, r.status);
    // The document's only frame is 2147483647, INT_MAX. The count of frames from INT_MAX to
    // INT_MAX must still come out as one, hence (1/1).
    EXPECT_EQ("Frame 2147483647 (1/1)\nDone!\n", r.out);
    CopyDocument("two_frames.tavu");
    // -start and -end pin the render to INT_MAX, far outside two_frames.tavu's own range of 1 to
    // 2.
    r = Run({"-r", "two_frames.tavu", "-f", "png", "-o", "out.png", "-start", "2147483647", "-end",
             "2147483647"});
    EXPECT_EQ(0, r.status);
    // A frame number wider than four digits is written in full, as out2147483647.png, and no other
    // frame is made.
    EXPECT_EQ(std::vector<std::string>({"last.tavu", "out2147483647.png", "two_frames.tavu"}), fWork.Files());
}

// The working image of a frame (the frame and its margins) cannot be
// allocated within the address space given: the run says so and fails.
TEST_F(Program, AFrameThatCannotBeRenderedEndsTheRunWithItsReason)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "an address-space limit stops the address sanitizer itself";
#endif
    // prlimit runs the program under an address-space cap.
    if (access("/usr/bin/prlimit", X_OK) != 0)
        GTEST_SKIP() << "no prlimit";
    // A 10000 x 10000 frame takes 400 MB; its working images 410 MB each.
    std::string text = ReadFile(std::string(TAVU_TEST_DATA) + "/docs/cmdline/two_frames.tavu");
    // 18 characters are replaced, the length of "dimensions 200 100", so whatever follows on the
    // line is kept.
    const size_t at = text.find("dimensions 200 100");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, 18, "dimensions 10000 10000");
    WriteFile(fWork.File("large.tavu"), text);
    // The cap of 750,000,000 bytes is less than the 400 MB frame plus one 410 MB working image
    // given in the comment above.
    const Result r = Run({"-r", "large.tavu", "-f", "png", "-o", "out.png", "-start", "1", "-end", "1"}, {},
                         {"/usr/bin/prlimit", "--as=750000000"});
    EXPECT_EQ(1, r.status);
    // 10128 is 10000 plus 128, the margins on both sides together; the message gives the working
    // image's size, not the frame's.
    EXPECT_EQ("Frame 1 could not be rendered: its working image (10128 x 10128) could not be made.\n", r.out);
    // Only the document is left: no output file was started.
    EXPECT_EQ(std::vector<std::string>({"large.tavu"}), fWork.Files());
}

// The output never replaces the document, however the two are spelled.
TEST_F(Program, TheOutputNeverReplacesTheDocument)
{
    // original is compared after every case to show that neither document was touched.
    const std::string original = ReadFile(std::string(TAVU_TEST_DATA) + "/docs/cmdline/two_frames.tavu");
    CopyDocument("two_frames.tavu", "doc.tavu");
    CopyDocument("two_frames.tavu", "shot0002.tavu");
    // link.tavu is a relative link to doc.tavu in the same folder; sub exists so that
    // "sub/../doc.tavu" resolves back to doc.tavu.
    ASSERT_EQ(0, symlink("doc.tavu", fWork.File("link.tavu").c_str()));
    ASSERT_EQ(0, mkdir(fWork.File("sub").c_str(), 0755));
    // file is the spelling the user typed, or the frame name the program makes up from it. For
    // example, -o shot.tavu with png keeps the .tavu extension and gives shot0001.tavu and
    // shot0002.tavu; the second is the document.
    struct Case {
        std::vector<std::string> args;
        std::string file; // the output file named in the message
    } cases[] = {
        {{"doc.tavu", "-f", "swf", "-o", "doc.tavu"}, "doc.tavu"},
        {{"doc.tavu", "-f", "swf", "-o", "./doc.tavu"}, "./doc.tavu"},
        {{"doc.tavu", "-f", "swf", "-o", "sub/../doc.tavu"}, "sub/../doc.tavu"},
        {{"link.tavu", "-f", "swf", "-o", "doc.tavu"}, "doc.tavu"},
        {{"doc.tavu", "-f", "swf", "-o", "link.tavu"}, "link.tavu"},
        {{"shot0002.tavu", "-f", "png", "-o", "shot.tavu"}, "shot0002.tavu"},
        {{"shot0002.tavu", "-f", "psd", "-o", "./shot.tavu", "-start", "1"}, "./shot0002.tavu"},
    };
    // Each case is refused before rendering starts: the listing shows no shot0001.tavu, even
    // though frame 1 would not clash.
    for (const Case& c : cases) {
        std::vector<std::string> args = {"-r"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        std::string line;
        for (const std::string& a : args)
            line += a + " ";
        SCOPED_TRACE(line);
        const Result r = Run(args);
        EXPECT_EQ(1, r.status);
        EXPECT_EQ("The output would replace the document: " + c.file + "\n", r.out);
        EXPECT_EQ(original, ReadFile(fWork.File("doc.tavu")));
        EXPECT_EQ(original, ReadFile(fWork.File("shot0002.tavu")));
        EXPECT_EQ(std::vector<std::string>({"doc.tavu", "link.tavu", "shot0002.tavu", "sub"}), fWork.Files());
    }
    // Frames that do not reach the document's number are rendered.
    const Result r = Run({"-r", "shot0002.tavu", "-f", "png", "-o", "shot.tavu", "-start", "1", "-end", "1"});
    // With -start 1 -end 1 only shot0001.tavu is made, so the run succeeds and the document still
    // matches the original.
    EXPECT_EQ(0, r.status);
    EXPECT_EQ(original, ReadFile(fWork.File("shot0002.tavu")));
}

// The red square of two_frames.tavu sits one unit left of the middle at
// frame 1 and one unit right of it at frame 2 (one unit = half the height).
TEST_F(Program, RendersTwoFramesAtHalfSizeToPng)
{
    CopyDocument("two_frames.tavu");
    // Out is created first, since a missing output folder ends the run.
    ASSERT_EQ(0, mkdir(fWork.File("Out").c_str(), 0755));
    // Options may come in any order and case. -halfsize YES halves the 200 x 100 document to 100 x
    // 50.
    const Result r = Run({"-r", "-START", "1", "two_frames.tavu", "-F", "PNG", "-end", "2", "-V", "-halfsize",
                          "YES", "-o", "Out/Frame.png"});
    EXPECT_EQ(0, r.status) << r.out;
    // The first frame's line carries no timing. Each later line adds seconds per frame and seconds
    // remaining, tab-separated, with two decimals.
    EXPECT_TRUE(std::regex_match(r.out, std::regex("Frame 1 \\(1/2\\)\n"
                                                   "Frame 2 \\(2/2\\)\t[0-9]+\\.[0-9]{2} secs/frame"
                                                   "\t[0-9]+\\.[0-9]{2} secs remaining\n"
                                                   "Done!\n")))
        << r.out;
    // Only Out is listed, and the names keep the user's base "Frame" with its capital.
    ASSERT_EQ(std::vector<std::string>({"Frame0001.png", "Frame0002.png"}), FolderEntries(fWork.File("Out")));

    KW_BaseImage frames[2];
    for (int i = 0; i < 2; i++) {
        const std::string path = fWork.File("Out/Frame000" + std::to_string(i + 1) + ".png");
        ASSERT_EQ(0, LoadImage(path.c_str(), &frames[i], 0)) << path;
        EXPECT_EQ(100, frames[i].Width());
        EXPECT_EQ(50, frames[i].Height());
    }
    // PNG frames are unpremultiplied on a clear background.
    auto pixel = [](const KW_BaseImage& image, int x, int y) {
        // The loaded image is read as four bytes per pixel: red, green, blue, alpha.
        const uint8_t* p = image.PixelAddress(x, y);
        return std::vector<int>{p[0], p[1], p[2], p[3]};
    };
    // At half size one unit is 25 pixels and the middle is x 50. The square is therefore centred
    // at x 25 in frame 1 and x 75 in frame 2; (19,19) is still inside it, while (25,40) lies below
    // it and (50,25) between the two positions.
    const std::vector<int> red = {255, 0, 0, 255};
    EXPECT_EQ(red, pixel(frames[0], 25, 25));
    EXPECT_EQ(red, pixel(frames[0], 19, 19));
    EXPECT_EQ(0, pixel(frames[0], 75, 25)[3]);
    EXPECT_EQ(0, pixel(frames[0], 50, 25)[3]);
    EXPECT_EQ(0, pixel(frames[0], 25, 40)[3]);
    EXPECT_EQ(red, pixel(frames[1], 75, 25));
    EXPECT_EQ(0, pixel(frames[1], 25, 25)[3]);
}

// Without -o the frames go beside the document with the format's
// extension; the document's frame range fills in what -start and -end
// leave out; a start after the end is rendered as it is.
TEST_F(Program, FrameRangesAndMadeUpOutputPaths)
{
    struct Case {
        std::vector<std::string> options;
        std::vector<std::string> files;
    };
    // With neither -o nor -f, the frames are JPEG files named after the document. A start of 5
    // after an end of 3 renders frame 5 alone, not an empty or reversed range.
    const std::vector<Case> cases = {
        {{}, {"two_frames0001.jpg", "two_frames0002.jpg"}},
        {{"-start", "2", "-f", "bmp"}, {"two_frames0002.bmp"}},
        {{"-end", "1", "-f", "tga"}, {"two_frames0001.tga"}},
        {{"-start", "5", "-end", "3"}, {"two_frames0005.jpg"}},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const std::string& a : c.options)
            line += a + " ";
        SCOPED_TRACE(line);
        // The outputs of the previous case are removed at the end of each loop, so each case's
        // listing must match exactly.
        const std::string doc = CopyDocument("two_frames.tavu");
        std::vector<std::string> args = {"-r", doc};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const Result r = Run(args);
        EXPECT_EQ(0, r.status) << r.out;
        // Without -v a successful run prints nothing.
        EXPECT_EQ("", r.out);
        std::vector<std::string> expected = c.files;
        expected.push_back("two_frames.tavu");
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(expected, fWork.Files());
        for (const std::string& f : c.files)
            std::remove(fWork.File(f).c_str());
    }

    // The BMP frame: the square over the document's dark blue background.
    CopyDocument("two_frames.tavu");
    // At full size the frame is 200 pixels wide and one unit is 50 pixels, so at frame 2 the
    // square is centred at x 150 and x 50 shows only the background. Only three channels are
    // compared, and the background colour is drawn in, unlike the clear PNG frames.
    ASSERT_EQ(0, Run({"-r", "two_frames.tavu", "-start", "2", "-f", "bmp"}).status);
    KW_BaseImage frame;
    ASSERT_EQ(0, LoadImage(fWork.File("two_frames0002.bmp").c_str(), &frame, 0));
    ASSERT_EQ(200, frame.Width());
    const uint8_t* square = frame.PixelAddress(150, 50);
    const uint8_t* back = frame.PixelAddress(50, 50);
    EXPECT_EQ((std::vector<int>{255, 0, 0}), (std::vector<int>{square[0], square[1], square[2]}));
    EXPECT_EQ((std::vector<int>{0, 0, 64}), (std::vector<int>{back[0], back[1], back[2]}));
}

// A file-size limit that each output's file passes: the write fails with
// its message and status 1 (the signal it raises is not the end of the
// run), the file that was there stays as it was and nothing is left beside
// it.
TEST_F(Program, AFileSizeLimitFailsTheWriteAndKeepsTheOldFile)
{
    if (access("/usr/bin/prlimit", X_OK) != 0)
        GTEST_SKIP() << "no prlimit";
    struct Case {
        const char* format;
        const char* output;  // what -o names
        const char* written; // the file of the first frame (or the movie)
        const char* message;
    } cases[] = {
        // The message itself meets the limit on its way out.
        {"png", "out.png", "out0001.png", "The image could not be written to out0001.png: "},
        {"psd", "out.psd", "out0001.psd", "The image could not be written to out0001.psd: "},
        {"swf", "out.swf", "out.swf", "The movie could not be written to out.swf: "},
    };
    CopyDocument("two_frames.tavu");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        // "old" is three bytes, well under the limit. It stands where the first output goes, so a
        // failed write can be seen to have left it untouched.
        WriteFile(fWork.File(c.written), "old");
        // prlimit --fsize caps every file the program writes, stdout.txt included, at 60 bytes;
        // writing past the cap raises SIGXFSZ.
        const Result r = Run({"-r", "two_frames.tavu", "-f", c.format, "-o", c.output}, {},
                             {"/usr/bin/prlimit", "--fsize=60"});
        EXPECT_EQ(1, r.status) << r.out;
        // Only the message's start is looked for. It is at most 47 characters, which fits in the
        // 60 bytes stdout may hold, while the reason after it may be cut off.
        EXPECT_NE(std::string::npos, r.out.find(c.message)) << r.out;
        EXPECT_EQ("old", ReadFile(fWork.File(c.written)));
        // Only the old file and the document remain: no temporary copy and no later frame is left
        // beside them.
        EXPECT_EQ(std::vector<std::string>({c.written, "two_frames.tavu"}), fWork.Files());
        std::remove(fWork.File(c.written).c_str());
    }
}

// An output that is a symbolic link replaces the file the link leads to
// and the link stays; an output the user may not write is refused with
// the reason and kept (run as an unprivileged user also under root).
TEST_F(Program, LinkedOutputsAreFollowedAndReadOnlyOnesRefused)
{
    CopyDocument("two_frames.tavu");
    // elsewhere holds the real target, so the chain of links crosses folders.
    ASSERT_EQ(0, mkdir(fWork.File("elsewhere").c_str(), 0755));
    struct Case {
        const char* format;
        const char* output;
        const char* linked; // the first frame (or the movie)
    } cases[] = {
        {"png", "out.png", "out0001.png"}, {"psd", "out.psd", "out0001.psd"}, {"swf", "out.swf", "out.swf"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        const std::string real = std::string("elsewhere/real.") + c.format;
        WriteFile(fWork.File(real), "old");
        const std::string hop = std::string("hop.") + c.format;
        // hop.<format> points to elsewhere/real.<format>. Both targets are relative to fWork,
        // where the links sit.
        ASSERT_EQ(0, symlink(real.c_str(), fWork.File(hop).c_str()));
        ASSERT_EQ(0, symlink(hop.c_str(), fWork.File(c.linked).c_str())); // a link to a link
        const Result r = Run({"-r", "two_frames.tavu", "-f", c.format, "-o", c.output});
        // After the run the first output is still a link, and the file at the end of the chain has
        // been replaced by a frame of more than 100 bytes in place of "old".
        EXPECT_EQ(0, r.status) << r.out;
        struct stat st;
        ASSERT_EQ(0, lstat(fWork.File(c.linked).c_str(), &st));
        EXPECT_TRUE(S_ISLNK(st.st_mode));
        ASSERT_EQ(0, lstat(fWork.File(real).c_str(), &st));
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_GT(st.st_size, 100);
        // Only the first link is removed; hop and real stay. The second loop writes a plain file
        // under the same name.
        std::remove(fWork.File(c.linked).c_str());
    }

    std::vector<std::string> wrapper;
    // Root is not stopped by the 0444 mode, so under root the program runs as uid and gid 65534
    // through setpriv. The folders it writes in or keeps settings in, and the document, are handed
    // to that id first.
    if (geteuid() == 0) {
        if (access("/usr/bin/setpriv", X_OK) != 0)
            GTEST_SKIP() << "no setpriv to run as an ordinary user";
        wrapper = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
        for (const TempFolder* folder : {&fWork, &fHome, &fProgram})
            ASSERT_EQ(0, chown(folder->Path().c_str(), 65534, 65534));
        ASSERT_EQ(0, chown(fWork.File("two_frames.tavu").c_str(), 65534, 65534));
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        // The links are gone, so this writes a regular file, which is then made read-only.
        WriteFile(fWork.File(c.linked), "old");
        ASSERT_EQ(0, chmod(fWork.File(c.linked).c_str(), 0444));
        const Result r = Run({"-r", "two_frames.tavu", "-f", c.format, "-o", c.output}, {}, wrapper);
        EXPECT_EQ(1, r.status) << r.out;
        // The read-only reason is checked for the image formats only; for swf only the status and
        // the kept file are checked.
        if (std::string(c.format) != "swf") {
            EXPECT_NE(std::string::npos,
                      r.out.find(std::string("The image could not be written to ") + c.linked +
                                 ": The file may be marked read-only, or you may be trying "
                                 "to save to a read-only disk.\n"))
                << r.out;
        }
        EXPECT_EQ("old", ReadFile(fWork.File(c.linked)));
        std::remove(fWork.File(c.linked).c_str());
    }
}

// A render stopped by SIGTERM, SIGINT or SIGHUP while it writes its frames
// ends with status 1 and leaves no temporary file; the frames it completed
// stay whole.
TEST_F(Program, AStoppedRenderLeavesNoTemporaryFiles)
{
    std::string text = ReadFile(std::string(TAVU_TEST_DATA) + "/docs/cmdline/two_frames.tavu");
    const size_t range = text.find("frame_range 1 2\n");
    const size_t size = text.find("dimensions 200 100\n");
    ASSERT_NE(std::string::npos, range);
    ASSERT_NE(std::string::npos, size);
    // 15 characters replace "frame_range 1 2" and keep its newline. The result is a long render of
    // 100000 frames at 1600 x 1200.
    text.replace(range, 15, "frame_range 1 100000");
    text.replace(size, 18, "dimensions 1600 1200");
    WriteFile(fWork.File("long.tavu"), text);
    ASSERT_EQ(0, mkdir(fWork.File("out").c_str(), 0755));

    // The child is spawned directly, not through RunProgram, which would wait for it to end. argv
    // and envp are built once and reused for all three signals.
    std::vector<std::string> argText = {ProgramPath(), "-r", "long.tavu", "-f", "png", "-o", "out/f.png"};
    std::vector<char*> argv;
    for (std::string& s : argText)
        argv.push_back(&s[0]);
    argv.push_back(nullptr);
    const std::string home = "HOME=" + fHome.Path();
    const std::string location = "TAVU_LOCATION=" + fProgram.Path() + "/tavu";
    // "DISPLAY=" sets the variable to empty, unlike Run, which removes it. PATH is the only
    // variable taken from the test's own environment.
    std::vector<std::string> envText = {home, location, "DISPLAY="};
    if (const char* path = getenv("PATH"))
        envText.push_back(std::string("PATH=") + path);
    std::vector<char*> envp;
    for (std::string& s : envText)
        envp.push_back(&s[0]);
    envp.push_back(nullptr);

    for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(sig);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // stdout is discarded and stderr is inherited; no capture file is read in this test.
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addchdir_np(&actions, fWork.Path().c_str());
        pid_t pid = -1;
        ASSERT_EQ(0, posix_spawn(&pid, argText[0].c_str(), &actions, nullptr, argv.data(), envp.data()));
        posix_spawn_file_actions_destroy(&actions);
        // Once a frame is complete and the next one is being written.
        auto writing = [&] {
            bool complete = false, temporary = false;
            for (const std::string& name : FolderEntries(fWork.File("out"))) {
                complete = complete || name == "f0001.png";
                temporary = temporary || name.rfind(".tavusave-", 0) == 0;
            }
            return complete && temporary;
        };
        bool seen = false;
        // Polls every millisecond, up to 60000 times (about a minute), until f0001.png exists
        // while a temporary file is also present.
        for (int i = 0; i < 60000 && !(seen = writing()); i++)
            usleep(1000);
        ASSERT_TRUE(seen) << "no frame was being written";
        kill(pid, sig);
        int status = 0;
        ASSERT_EQ(pid, waitpid(pid, &status, 0));
        // The program must exit on its own with status 1 rather than die of the signal, so
        // WIFEXITED is asserted first, and otherwise the signal is reported.
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        EXPECT_EQ(1, WEXITSTATUS(status));
        const std::vector<std::string> left = FolderEntries(fWork.File("out"));
        ASSERT_FALSE(left.empty());
        // Every entry left must be a full frame: not a temporary name, loadable, and 1600 pixels
        // wide. Entries are removed, so the next signal starts with an empty out folder.
        for (const std::string& name : left) {
            // The position must not be 0, i.e. the name must not start with the prefix.
            EXPECT_NE(0u, name.rfind(".tavusave-", 0)) << name;
            KW_BaseImage frame;
            EXPECT_EQ(0, LoadImage(fWork.File("out/" + name).c_str(), &frame, 0)) << name;
            EXPECT_EQ(1600, frame.Width()) << name;
            std::remove(fWork.File("out/" + name).c_str());
        }
    }
}

// A document whose range starts below frame 0 renders from frame 0 (the
// document's frame never goes below it), and the progress follows every
// frame rendered.
TEST_F(Program, ARangeFromBelowFrameZeroStartsAtZero)
{
    std::string text = ReadFile(std::string(TAVU_TEST_DATA) + "/docs/cmdline/two_frames.tavu");
    const size_t at = text.find("frame_range 1 2\n");
    ASSERT_NE(std::string::npos, at);
    // These 16 characters include the newline, which the replacement puts back.
    text.replace(at, 16, "frame_range -3 2\n");
    WriteFile(fWork.File("early.tavu"), text);
    const Result r = Run({"-r", "early.tavu", "-f", "png", "-o", "out.png", "-v"});
    EXPECT_EQ(0, r.status) << r.out;
    // Frames -3 to -1 are not rendered: the run counts three frames, 0 to 2, and its first file is
    // out0000.png.
    const std::regex progress(
        "Frame 0 \\(1/3\\)\nFrame 1 \\(2/3\\)\t[0-9.]+ secs/frame\t[0-9.]+ secs remaining\n"
        "Frame 2 \\(3/3\\)\t[0-9.]+ secs/frame\t[0-9.]+ secs remaining\nDone!\n");
    EXPECT_TRUE(std::regex_match(r.out, progress)) << r.out;
    EXPECT_EQ(std::vector<std::string>({"early.tavu", "out0000.png", "out0001.png", "out0002.png"}),
              fWork.Files());
}

TEST_F(Program, RendersLayeredFiles)
{
    CopyDocument("two_frames.tavu");
    const Result r = Run({"-r", "two_frames.tavu", "-f", "psd", "-o", "layers.psd", "-v"});
    EXPECT_EQ(0, r.status) << r.out;
    // The last six characters are "Done!\n"; the progress lines come before them.
    EXPECT_EQ("Done!\n", r.out.substr(r.out.size() - 6));
    EXPECT_EQ(std::vector<std::string>({"layers0001.psd", "layers0002.psd", "two_frames.tavu"}),
              fWork.Files());
    for (int frame = 1; frame <= 2; frame++) {
        SCOPED_TRACE(frame);
        render_test::PsdFile psd;
        // ReadPsd is expected to return an empty reason when it reads the file.
        ASSERT_EQ("", render_test::ReadPsd(fWork.File("layers000" + std::to_string(frame) + ".psd"), &psd));
        EXPECT_EQ(200, psd.width);
        EXPECT_EQ(100, psd.height);
        // The file holds one layer, named after the document's layer, rather than only a flattened
        // image.
        ASSERT_EQ(1u, psd.layers.size());
        EXPECT_EQ("jumping square", psd.layers[0].name);
        int in[4], out[4];
        // At full size one unit is 50 pixels, so the square covers x 50 in frame 1 and x 150 in
        // frame 2; the other spot must be transparent.
        psd.layers[0].Pixel(frame == 1 ? 50 : 150, 50, in);
        psd.layers[0].Pixel(frame == 1 ? 150 : 50, 50, out);
        EXPECT_EQ((std::vector<int>{255, 0, 0, 255}), std::vector<int>(in, in + 4));
        EXPECT_EQ(0, out[3]);
    }
}

// SWF: one movie beside the document, its stage fitted into 1024 pixels
// unless half size already made it small enough; the MP3 soundtrack goes
// in only when the render starts at the document's first frame.
TEST_F(Program, RendersAMovie)
{
    const std::string text = ReadFile(std::string(TAVU_TEST_DATA) + "/docs/cmdline/two_frames.tavu");
    ASSERT_NE(std::string::npos, text.find("dimensions 200 100"));
    const std::string tone = std::string(TAVU_TEST_DATA) + "/swf/tone.mp3";
    struct Case {
        std::string dimensions;
        bool soundtrack;
        std::vector<std::string> options;
        int width, height;
        unsigned frames;
        bool sound;
    };
    // 1920 x 1080 is scaled by 1024/1920 to 1024 x 576. 640 x 480 already fits and is kept. Half
    // size gives 960 x 540, under 1024, so it is not scaled again.
    const std::vector<Case> cases = {
        {"1920 1080", false, {}, 1024, 576, 2, false},
        {"640 480", false, {}, 640, 480, 2, false},
        {"1920 1080", false, {"-halfsize", "yes"}, 960, 540, 2, false},
        {"200 100", true, {}, 200, 100, 2, true},
        {"200 100", true, {"-start", "2", "-end", "2"}, 200, 100, 1, false},
    };
    for (const Case& c : cases) {
        std::string trace = c.dimensions + (c.soundtrack ? " with soundtrack " : " ");
        for (const std::string& a : c.options)
            trace += a + " ";
        SCOPED_TRACE(trace);
        std::string doc = text;
        // The first "200 100" in the text is replaced by the case's size.
        doc.replace(doc.find("200 100"), 7, c.dimensions);
        // The soundtrack line names the MP3 by its absolute path and goes just before the
        // back_color line.
        if (c.soundtrack)
            doc.insert(doc.find("back_color"), "soundtrack \"" + tone + "\"\n");
        WriteFile(fWork.File("scene.tavu"), doc);
        // With no -o the movie is named scene.swf after the document; "SWF" in capitals is
        // accepted.
        std::vector<std::string> args = {"-r", "scene.tavu", "-f", "SWF"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const Result r = Run(args);
        EXPECT_EQ(0, r.status) << r.out;
        EXPECT_EQ(std::vector<std::string>({"scene.swf", "scene.tavu"}), fWork.Files());
        swftest::File movie;
        ASSERT_TRUE(swftest::ReadFile(swftest::ReadBytes(fWork.File("scene.swf")), movie));
        // "CWS" is the signature of a zlib-compressed SWF file.
        EXPECT_EQ("CWS", movie.signature);
        // SWF stage sizes are in twips, 20 per pixel, so a 1024-pixel width is 20480.
        EXPECT_EQ(c.width * 20, movie.stage.xmax - movie.stage.xmin);
        EXPECT_EQ(c.height * 20, movie.stage.ymax - movie.stage.ymin);
        // The frame rate is stored as 8.8 fixed point, so 24 << 8 means 24 frames per second.
        EXPECT_EQ(24u << 8, movie.rate);
        EXPECT_EQ(c.frames, movie.frames);
        auto count = [&](int code) {
            return (unsigned)std::count_if(movie.tags.begin(), movie.tags.end(),
                                           [code](const swftest::Tag& t) { return t.code == code; });
        };
        // One shown frame per rendered frame; the sound stream's head.
        EXPECT_EQ(c.frames, count(1));
        EXPECT_EQ(c.sound ? 1u : 0u, count(45));
        std::remove(fWork.File("scene.swf").c_str());
    }
}

// A switch layer keyed by a switch data file beside the document and a
// particle layer: two runs of the program give the same frames.
TEST_F(Program, RendersSwitchAndParticleLayersAlikeInTwoRuns)
{
    // Frame 1 is expected to show the layer named red and frame 2 the one named blue, as the
    // centre pixels checked below confirm.
    WriteFile(fWork.File("mouth.txt"), "TavuSwitch1\n1 red\n2 blue\n");
    {
        // The document lives in its own scope, so it is saved and gone before the program reads
        // the file.
        TavuDoc doc;
        doc.SetShape(100, 50);
        doc.SetStartFrame(1);
        doc.SetEndFrame(2);
        SwitchLayer* mouth = new SwitchLayer;
        doc.AddLayer(mouth);
        render_test::AddSquareLayer(&doc, mouth, -1, 0, 0.3f, render_test::Rgba(255, 0, 0, 255), "red");
        // Both squares get the same placement, so only their colour tells which one the switch
        // layer shows.
        render_test::AddSquareLayer(&doc, mouth, -1, 0, 0.3f, render_test::Rgba(0, 0, 255, 255), "blue");
        mouth->SetSourceFile(fWork.File("mouth.txt").c_str());
        ParticleLayer* sparks = new ParticleLayer;
        doc.AddLayer(sparks);
        // The translation puts the sparks in the frame's right half, where they are counted below.
        sparks->fTranslation.SetValue(0, KW_Vector3(1, -0.5f, 0));
        render_test::AddSquareLayer(&doc, sparks, 0, 0, 0.04f, render_test::Rgba(0, 255, 0, 255), "spark");
        sparks->SetNumParticles(40, 5);
        // A fixed seed, with the same document, is what the byte comparison of the two runs'
        // frames relies on.
        sparks->SetRandomSeed(321);
        doc.SetPath(fWork.File("layers.tavu").c_str());
        ASSERT_EQ(0, doc.Save("switch and particles"));
    }
    // The saved document names the switch file by its bare name, so the program must find it
    // beside the document.
    EXPECT_NE(std::string::npos, ReadFile(fWork.File("layers.tavu")).find("switch_data \"mouth.txt\""));

    std::vector<std::string> frames[2];
    for (int run = 0; run < 2; run++) {
        const std::string folder = run == 0 ? "a" : "b";
        ASSERT_EQ(0, mkdir(fWork.File(folder).c_str(), 0755));
        // Separate folders a and b keep the two runs' frames apart.
        const Result r = Run({"-r", "layers.tavu", "-f", "png", "-o", folder + "/f.png"});
        EXPECT_EQ(0, r.status) << r.out << r.err;
        ASSERT_EQ(std::vector<std::string>({"f0001.png", "f0002.png"}), FolderEntries(fWork.File(folder)));
        for (const char* name : {"f0001.png", "f0002.png"})
            frames[run].push_back(ReadFile(fWork.File(folder + "/" + name)));
    }
    // The frames are compared as raw file bytes, not as pixels.
    EXPECT_EQ(frames[0], frames[1]);

    const rgb_color shown[2] = {render_test::Rgba(255, 0, 0, 255), render_test::Rgba(0, 0, 255, 255)};
    for (int i = 0; i < 2; i++) {
        KW_BaseImage image;
        const std::string path = fWork.File("a/f000" + std::to_string(i + 1) + ".png");
        ASSERT_EQ(0, LoadImage(path.c_str(), &image, 0)) << path;
        // One unit is 25 pixels in this 100 x 50 frame, so x 25 is one unit left of the middle,
        // where the switch layer's square sits. A tolerance of 0 demands the exact colour.
        const uint8_t* centre = image.PixelAddress(25, 25);
        EXPECT_PIXEL_NEAR(render_test::Rgba(centre[0], centre[1], centre[2], centre[3]), shown[i], 0);
        int sparks = 0;
        for (int y = 0; y < 50; y++) {
            for (int x = 50; x < 100; x++)
                sparks += image.PixelAddress(x, y)[1] > 128 ? 1 : 0;
        }
        EXPECT_GT(sparks, 0) << "frame " << i + 1;
    }
}

// An older document (format version 10) is converted as it is opened: its
// image layer, named by a bare file name beside it, is drawn with its shadow
// over the background colour.
TEST_F(Program, RendersAnOlderDocument)
{
    const std::string text = ReadFile(std::string(TAVU_TEST_DATA) + "/legacy/v10_document.tavu");
    ASSERT_FALSE(text.empty());
    WriteFile(fWork.File("old.tavu"), text);
    KW_BaseImage picture;
    // A 20 x 20 solid red 32-bit picture, saved as pic.png beside the old document.
    ASSERT_EQ(0, picture.Allocate(20, 20, 32));
    for (int y = 0; y < 20; y++) {
        for (int x = 0; x < 20; x++) {
            uint8_t* p = picture.PixelAddress(x, y);
            p[0] = 255, p[1] = 0, p[2] = 0, p[3] = 255;
        }
    }
    ASSERT_EQ(0, SaveImage(fWork.File("pic.png").c_str(), &picture, PngWriterIndex, 95));

    // The document is given by absolute path, while frame.bmp is relative to the working folder;
    // both lie in fWork.
    const Result r =
        Run({"-r", fWork.File("old.tavu"), "-start", "1", "-end", "1", "-f", "bmp", "-o", "frame.bmp"});
    ASSERT_EQ(0, r.status) << r.out << r.err;
    KW_BaseImage frame;
    ASSERT_EQ(0, LoadImage(fWork.File("frame0001.bmp").c_str(), &frame, 0));
    ASSERT_EQ(100, frame.Width());
    ASSERT_EQ(50, frame.Height());
    // near holds when each of the first three channels is within 2 of rgb.
    auto near = [&frame](int x, int y, std::vector<int> rgb) {
        const uint8_t* p = frame.PixelAddress(x, y);
        for (int i = 0; i < 3; i++) {
            if (std::abs(p[i] - rgb[i]) > 2)
                return false;
        }
        return true;
    };
    // The centre shows the picture, and the corner (1,1) shows the blue background.
    EXPECT_TRUE(near(50, 25, {255, 0, 0}));
    EXPECT_TRUE(near(1, 1, {0, 0, 255}));
    // The layer's shadow, black at half opacity, falls to the right.
    const uint8_t* shadow = frame.PixelAddress(90, 25);
    // Black at half opacity over blue leaves red near 0 and blue at about half of 255, so blue is
    // bounded between 64 and 192.
    EXPECT_LT(shadow[0], 8);
    EXPECT_GT(shadow[2], 64);
    EXPECT_LT(shadow[2], 192);
}

// An older document's vector layer is converted with its drawing: a red
// square in the middle of a white frame.
TEST_F(Program, RendersAnOlderVectorDrawing)
{
    WriteFile(
        fWork.File("old_vector.tavu"),
        "application/x-vnd.kw_tavudoc\nversion 9\ndimensions 100 50\nback_color 255 255 255 255\n"
        "layer 1\ncMesh\nnum_points 4\n"
        "1 0 0 1 -0.3 -0.3 -1 -1 1 0 0\n1 0 0 1 0.3 -0.3 -1 -1 1 0 1\n"
        "1 0 0 1 0.3 0.3 -1 -1 1 0 2\n1 0 0 1 -0.3 0.3 -1 -1 1 0 3\n"
        "num_curves 1\n4 true 0 1 0 0 1 0 1 1 0 0 1 0 2 1 0 0 1 0 3 1 0 0 1 0\n"
        "num_shapes 1\n\"square\" 4 true 1 0 0 1 255 0 0 255 0 1 0 0 1 0 0 0 255 -1 -1 -1 0 0 0 1 0 2 0 3\n"
        "num_groups 0\nend_cMesh\nend_layer\n");
    const Result r = Run(
        {"-r", fWork.File("old_vector.tavu"), "-start", "1", "-end", "1", "-f", "bmp", "-o", "frame.bmp"});
    ASSERT_EQ(0, r.status) << r.out << r.err;
    KW_BaseImage frame;
    ASSERT_EQ(0, LoadImage(fWork.File("frame0001.bmp").c_str(), &frame, 0));
    const uint8_t* centre = frame.PixelAddress(50, 25);
    // The background is white and the fill red: red high and green low at the centre, green high
    // at the corner.
    EXPECT_GT(centre[0], 240);
    EXPECT_LT(centre[1], 16);
    const uint8_t* corner = frame.PixelAddress(1, 1);
    EXPECT_GT(corner[1], 240);
}

TEST_F(Program, WithoutRenderModeTheEditorNeedsADisplay)
{
    // "-R" in capitals does not select render mode, although other options ignore case. The editor
    // starts and, with DISPLAY removed, fails with a message on stderr only.
    const Result r = Run({"-R", "scene.tavu"});
    EXPECT_EQ(1, r.status);
    EXPECT_EQ("", r.out);
    EXPECT_NE(std::string::npos, r.err.find("cannot open the X display")) << r.err;
}

TEST_F(Program, SettingsAreWrittenBackInTheCNumericLocale)
{
    const std::string user = fHome.File(".Tavu.user.settings");
    // One key/value pair per line, each quoted and separated by a tab.
    WriteFile(user,
              "\"QualityFlags\"\t\"1023\"\n\"GapFilling\"\t\"true\"\n\"ProjDofBlur\"\t\"0.25\"\n"
              "\"CurrentDirectory\"\t\"/kept\"\n\"Light1\"\t\"1 2 3 0\"\n");
    // de_DE writes a decimal comma, so a value formatted through that locale would read 0,250000.
    // "-r" with no document fails at once, yet the settings are still written back.
    const Result r = Run({"-r"}, {{"LC_ALL", "de_DE.UTF-8"}, {"LANG", "de_DE.UTF-8"}});
    EXPECT_EQ(1, r.status);

    KW_Message stored;
    stored.LoadFromFile(user.c_str());
    auto value = [&](const char* key) {
        // A missing key reads as "<absent>", so a failed lookup shows in the expectation's
        // message.
        const char* v = nullptr;
        return stored.FindString(key, &v) ? std::string(v) : std::string("<absent>");
    };
    // The values come back as the program stores them: some differ from what was written, ProjFPS
    // is added, and CurrentDirectory is kept unchanged.
    EXPECT_EQ("254", value("QualityFlags"));
    EXPECT_EQ("FALSE", value("GapFilling"));
    EXPECT_EQ("0.250000", value("ProjDofBlur"));
    EXPECT_EQ("24.000000", value("ProjFPS"));
    EXPECT_EQ("/kept", value("CurrentDirectory"));
    EXPECT_EQ("1 2 3 255", value("Light1"));
    // The application settings store stayed empty: no file.
    EXPECT_TRUE(fProgram.Files().empty());
    // Nothing but the settings file in the home folder.
    EXPECT_EQ(std::vector<std::string>{".Tavu.user.settings"}, fHome.Files());
}

} // namespace
