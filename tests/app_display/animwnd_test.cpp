// The export window: a small job rendered to its end (the same files as
// "tavu -r" writes, then the window closes), stopped mid-way (only whole
// files, and an SWF movie of the frames done), the question before a stop,
// and failures reported before the window goes.
#include "app/dialogs/animwnd.h"

#include <sys/stat.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/dialogs/animview.h"
#include "app/cmdline_render.h"
#include "foundation/kw_filestream.h"
#include "graphics/kw_image_codec.h"
#include "lib_tavu/renderjob.h"
#include "lib_tavu/rendersettings.h"
#include "lib_tavu/swfsetup.h"
#include "tests/app_display/export_test_support.h"
#include "tests/swf/swf_test_reader.h"
#include "ui/kw_progressbar.h"

using namespace export_test;

namespace {

const int kShowFrameTag = 1;

using TestAnimWnd = AnsweringWindow<AnimWnd>;

struct Failure {
    int reports = 0;
    bool windowLive = false;
    std::string line1, line2;
};

class AnimWndTest : public ExportTest {
protected:
    void TearDown() override
    {
        if (window != nullptr && KW_Wnd::IsLive(window))
            window->Close();
        Pump(20);
    }

    // A settings record as the export dialog leaves it.
    static RenderSettings* Settings(int32_t format, int start, int end, const std::string& output)
    {
        auto* s = new RenderSettings();
        s->format = format;
        s->startFrame = start;
        s->endFrame = end;
        s->outputPath = KW_Path(output.c_str());
        return s;
    }

    TestAnimWnd* Open(TavuDoc* doc, RenderSettings* settings)
    {
        const KW_Rect frame(0, 0, doc->Width() + 32, doc->Height() + 32);
        window = new TestAnimWnd(frame, doc, settings, nullptr);
        return window;
    }

    // Reports of a failure land here; the window's state is noted.
    void CatchFailures(Failure* failure)
    {
        TestAnimWnd* w = window;
        window->SetFailureReport([failure, w](KW_Wnd*, const char* line1, const char* line2) {
            failure->reports++;
            failure->windowLive = KW_Wnd::IsLive(w);
            failure->line1 = line1;
            failure->line2 = line2;
        });
    }

    bool WaitClosed(int timeoutMs = 20000)
    {
        return PumpUntil([&] { return !KW_Wnd::IsLive(window); }, timeoutMs);
    }

    TestAnimWnd* window = nullptr;
};

TEST_F(AnimWndTest, OneFrameRangeWritesOneFileAndCloses)
{
    TempFolder folder;
    auto doc = MovingSquareDoc(64, 48, 10);
    Open(doc.get(), Settings(PngWriterIndex, 5, 5, folder.Path("out.png")));
    ASSERT_TRUE(WaitClosed());
    EXPECT_EQ(std::vector<std::string>({"out0005.png"}), FolderEntries(folder.Path()));
    KW_BaseImage image;
    EXPECT_EQ(0, LoadImage(folder.Path("out0005.png").c_str(), &image, 0));
    EXPECT_EQ(64, image.Width());
}

// The window renders a copy of the document (the original may go at once)
// into exactly the files the command line writes for the same settings.
TEST_F(AnimWndTest, FilesEqualThoseOfTheCommandLine)
{
    struct Case {
        const char* name;
        int format;
        int start, end;
        bool halfRate, halfSize;
        const char* file;
    };
    const Case cases[] = {
        {"jpeg", JpegWriterIndex, 1, 3, false, false, "f.jpg"},
        {"png, half frame rate", PngWriterIndex, 1, 6, true, false, "f.png"},
        {"targa, half size", TargaWriterIndex, 2, 3, false, true, "f.tga"},
        {"psd", PsdFormatIndex, 1, 2, false, false, "f.psd"},
        {"swf", SwfFormatIndex(), 1, 8, false, false, "f.swf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        ASSERT_EQ(0, mkdir(folder.Path("cmd").c_str(), 0755));
        ASSERT_EQ(0, mkdir(folder.Path("wnd").c_str(), 0755));
        auto doc = MovingSquareDoc(80, 60, 8);
        doc->SetPath(folder.Path("doc.tavu").c_str());
        ASSERT_EQ(0, doc->Save(nullptr));

        CommandLineRenderOptions options;
        options.inputPath = KW_Path(folder.Path("doc.tavu").c_str());
        options.outputPath = KW_Path(folder.Path("cmd/" + std::string(c.file)).c_str());
        options.format = c.format;
        options.startFrame = c.start;
        options.endFrame = c.end;
        options.halfFrameRate = c.halfRate;
        options.halfSize = c.halfSize;
        {
            KW_FileStream input;
            ASSERT_EQ(0, input.Open(options.inputPath.Text(), true));
            FILE* out = tmpfile();
            EXPECT_EQ(0, RenderDocumentFromCommandLine(options, &input, out));
            fclose(out);
        }

        RenderSettings* s = Settings(c.format, c.start, c.end, folder.Path("wnd/" + std::string(c.file)));
        s->halfFrameRate = c.halfRate;
        s->halfSize = c.halfSize;
        Open(doc.get(), s);
        doc.reset(); // the window has its own copy
        ASSERT_TRUE(WaitClosed());

        const std::vector<std::string> files = FolderEntries(folder.Path("cmd"));
        ASSERT_FALSE(files.empty());
        EXPECT_EQ(files, FolderEntries(folder.Path("wnd")));
        for (const std::string& f : files) {
            SCOPED_TRACE(f);
            EXPECT_EQ(FileBytes(folder.Path("cmd/" + f)), FileBytes(folder.Path("wnd/" + f)));
        }
        if (c.halfRate) {
            EXPECT_EQ(3u, files.size());
        }
    }
}

TEST_F(AnimWndTest, StoppedImageExportLeavesOnlyWholeFiles)
{
    TempFolder folder;
    auto doc = MovingSquareDoc(200, 150, 100000);
    Open(doc.get(), Settings(PngWriterIndex, 1, 100000, folder.Path("out.png")));
    EXPECT_TRUE(window->IsRendering());
    ASSERT_TRUE(PumpUntil([&] { return FolderEntries(folder.Path()).size() >= 4; }));

    // The worker posts progress and the finished frame while it renders.
    ASSERT_TRUE(PumpUntil([&] { return window->ProgressBar()->Value() > 0.0f; }));
    EXPECT_EQ(200, window->ShownImage().Width());
    EXPECT_EQ(150, window->ShownImage().Height());
    EXPECT_EQ(KW_Point(0, window->ProgressBar()->Frame().bottom + 1), window->FrameView()->LeftTop());

    window->Close(); // as after "Yes": stops the worker after its step
    EXPECT_FALSE(KW_Wnd::IsLive(window));

    const std::vector<std::string> files = FolderEntries(folder.Path());
    ASSERT_GE(files.size(), 4u);
    for (size_t i = 0; i < files.size(); i++) {
        char name[32];
        std::snprintf(name, sizeof name, "out%04d.png", (int)i + 1);
        EXPECT_EQ(name, files[i]); // in order, no gap, no temporary file
        KW_BaseImage image;
        EXPECT_EQ(0, LoadImage(folder.Path(files[i]).c_str(), &image, 0)) << files[i];
    }
}

// A frame larger than the window starts centred in the view, before the
// first frame is finished; dragged with the mouse it moves only as far as
// it still covers the view.
TEST_F(AnimWndTest, ALargeFrameStartsCentredAndIsDraggedWithinItsEdges)
{
    if (!kwtest::HaveProgram("xdotool"))
        GTEST_SKIP() << "xdotool not installed";
    kwtest::DisplayLock display;
    TempFolder folder;
    auto doc = MovingSquareDoc(1024, 768, 100000);
    window = new TestAnimWnd(KW_Rect(0, 0, 399, 299), doc.get(),
                             Settings(PngWriterIndex, 1, 100000, folder.Path("out.png")), nullptr);
    AnimView* view = window->FrameView();
    ASSERT_NE(nullptr, view);
    const KW_Point size = view->Size();
    EXPECT_EQ(400, size.x);
    EXPECT_EQ(KW_Point((size.x - 1024 + 1) / 2, (size.y - 768 + 1) / 2), view->Offset());
    EXPECT_EQ(1024, window->ShownImage().Width());
    EXPECT_EQ(768, window->ShownImage().Height());

    ASSERT_TRUE(kwtest::WaitMapped(window, 400, 300));
    gdk_window_raise(GTK_WIDGET(window->GtkWindow())->window);
    Pump(100);
    const KW_Point origin = kwtest::ScreenOrigin(window);
    const KW_Rect frame = view->FrameInLayer();
    const int x = origin.x + (frame.left + frame.right) / 2;
    const int y = origin.y + (frame.top + frame.bottom) / 2;
    // A drag from (x + fromX, y + fromY) by (dx, dy).
    auto drag = [&](int fromX, int fromY, int dx, int dy) {
        const int x0 = x + fromX;
        const int y0 = y + fromY;
        ASSERT_TRUE(kwtest::RunWithLoop({"xdotool", "mousemove", std::to_string(x0), std::to_string(y0)}));
        ASSERT_TRUE(kwtest::RunWithLoop({"xdotool", "mousedown", "1"}));
        ASSERT_TRUE(
            kwtest::RunWithLoop({"xdotool", "mousemove", std::to_string(x0 + dx), std::to_string(y0 + dy)}));
        ASSERT_TRUE(kwtest::RunWithLoop({"xdotool", "mouseup", "1"}));
        Pump(50);
    };
    // Right and down past the edges: the frame's top-left corner stops at
    // the view's.
    ASSERT_NO_FATAL_FAILURE(drag(-150, -100, 350, 260));
    EXPECT_EQ(KW_Point(0, 0), view->Offset());
    // Left and up past the other edges: its bottom-right corner stops at
    // the view's.
    ASSERT_NO_FATAL_FAILURE(drag(180, 120, -700, -500));
    EXPECT_EQ(KW_Point(size.x - 1024 + 1, size.y - 768 + 1), view->Offset());
    EXPECT_FALSE(view->IsDragging());
    window->Close();
}

TEST_F(AnimWndTest, SwfWindowIsTheBarAloneAndAStoppedMovieIsSaved)
{
    TempFolder folder;
    auto doc = MovingSquareDoc(2048, 1536, 60000);
    Open(doc.get(), Settings(SwfFormatIndex(), 1, 60000, folder.Path("movie.swf")));
    const KW_Point bar = window->ProgressBar()->Size();
    ASSERT_TRUE(kwtest::WaitMapped(window, bar.x, bar.y + 1));
    EXPECT_EQ(1024, window->FrameImage().Width()); // fitted for SWF
    Pump(300);
    ASSERT_TRUE(window->IsRendering());
    window->Close();

    swftest::File movie;
    ASSERT_TRUE(swftest::ReadFile(swftest::ReadBytes(folder.Path("movie.swf")), movie));
    EXPECT_EQ(60000u, movie.frames);
    EXPECT_EQ(1024 * 20, movie.stage.xmax);
    // The frames rendered before the stop carry content; the writer holds
    // the last of them through the rest of the declared frames.
    size_t lastContent = 0;
    for (size_t i = 0; i < movie.tags.size(); i++) {
        if (movie.tags[i].code != kShowFrameTag)
            lastContent = i;
    }
    size_t rendered = 0;
    for (size_t i = 0; i < lastContent; i++)
        rendered += movie.tags[i].code == kShowFrameTag ? 1 : 0;
    // Stopped part-way: how far it got in the 300 ms depends on the
    // machine's speed and load, only that it did not get to the end.
    EXPECT_GE(rendered, 1u);
    EXPECT_LT(rendered, 60000u);
    EXPECT_EQ(60000u, swftest::TagsWithCode(movie.tags, kShowFrameTag).size());
    EXPECT_FALSE(movie.trailingBytes);
    EXPECT_EQ(std::vector<std::string>({"movie.swf"}), FolderEntries(folder.Path()));
}

TEST_F(AnimWndTest, ClosingAsksOnlyWhileRendering)
{
    TempFolder folder;
    auto doc = MovingSquareDoc(64, 48, 1000000);
    Open(doc.get(), Settings(TargaWriterIndex, 1, 1000000, folder.Path("out.tga")));
    window->answer = false;
    EXPECT_FALSE(window->OkToClose());
    EXPECT_EQ(1, window->asked);
    Pump(50);
    EXPECT_TRUE(window->IsRendering()); // "No" leaves it running

    window->answer = true;
    EXPECT_TRUE(window->OkToClose());
    window->Close();
    EXPECT_FALSE(KW_Wnd::IsLive(window));
}

TEST_F(AnimWndTest, FinishedRenderClosesWithoutAsking)
{
    TempFolder folder;
    auto doc = MovingSquareDoc(64, 48, 3);
    Open(doc.get(), Settings(BmpWriterIndex, 1, 3, folder.Path("out.bmp")));
    TestAnimWnd* w = window;
    ASSERT_TRUE(PumpUntil([&] { return !KW_Wnd::IsLive(w) || w->IsDone(); }));
    if (KW_Wnd::IsLive(w)) {
        EXPECT_TRUE(w->OkToClose());
    }
    ASSERT_TRUE(WaitClosed());
    EXPECT_EQ(3u, FolderEntries(folder.Path()).size());
}

TEST_F(AnimWndTest, FailedMovieSaveIsReportedBeforeTheWindowCloses)
{
    TempFolder folder;
    auto doc = MovingSquareDoc(64, 48, 3);
    const std::string path = folder.Path("missing/movie.swf");
    Open(doc.get(), Settings(SwfFormatIndex(), 1, 3, path));
    Failure failure;
    CatchFailures(&failure);
    ASSERT_TRUE(WaitClosed());
    EXPECT_EQ(1, failure.reports);
    EXPECT_TRUE(failure.windowLive);
    EXPECT_EQ("The movie could not be saved.", failure.line1);
    EXPECT_EQ(0u, failure.line2.find(path + ": ")) << failure.line2;
}

TEST_F(AnimWndTest, FailedMovieSaveOfAStoppedExportIsReported)
{
    TempFolder folder;
    auto doc = MovingSquareDoc(64, 48, 1000000);
    Open(doc.get(), Settings(SwfFormatIndex(), 1, 1000000, folder.Path("missing/movie.swf")));
    Failure failure;
    CatchFailures(&failure);
    Pump(100);
    window->Close();
    ASSERT_TRUE(PumpUntil([&] { return failure.reports > 0; }));
    EXPECT_EQ(1, failure.reports);
    EXPECT_EQ("The movie could not be saved.", failure.line1);
}

TEST_F(AnimWndTest, FailedImageWriteIsReported)
{
    TempFolder folder;
    auto doc = MovingSquareDoc(64, 48, 3);
    Open(doc.get(), Settings(PngWriterIndex, 1, 3, folder.Path("missing/out.png")));
    Failure failure;
    CatchFailures(&failure);
    ASSERT_TRUE(WaitClosed());
    EXPECT_EQ(1, failure.reports);
    EXPECT_EQ("A frame could not be written.", failure.line1);
    EXPECT_EQ(0u, failure.line2.find(folder.Path("missing/out0001.png"))) << failure.line2;
}

} // namespace
