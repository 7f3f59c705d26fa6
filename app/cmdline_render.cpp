#include "app/cmdline_render.h"

#include <cctype>
#include <csignal>
#include <climits>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "app/app_strings.h"
#include "app/tavu.h"
#include "foundation/kw_bitmap.h"
#include "foundation/kw_filereplace.h"
#include "foundation/kw_filestream.h"
#include "foundation/kw_result.h"
#include "foundation/kw_services.h"
#include "foundation/kw_timer.h"
#include "graphics/kw_image_codec.h"
#include "graphics/kw_raster3d.h"
#include "lib_tavu/renderjob.h"
#include "lib_tavu/rendersettings.h"
#include "lib_tavu/swfsetup.h"
#include "lib_tavu/t_brush.h"
#include "lib_tavu/tavudoc.h"
#include "swf/swf_api.h"
#include "ui/core/kw_cmdline.h"

const char* const kNoInputFileMessage = "No input file specified.";
const char* const kUnrecognizedArgumentFormat = "Unrecognized argument: %s\n";
const char* const kQuickTimeMessage = "QuickTime output is not available on this system.";
const char* const kFileNotOpenedFormat = "File could not be opened: %s\n";
const char* const kErrorLoadingDocumentFormat = "Error loading document: %s\n";
const char* const kDoneMessage = "Done!";
const char* const kFrameNotAllocatedFormat = "The output image (%d x %d) could not be made.\n";
const char* const kOutputFolderFormat = "The output folder cannot be written to: %s\n";
const char* const kMovieNotWrittenFormat = "The movie could not be written to %s: %s\n";
const char* const kImageNotWrittenFormat = "The image could not be written to %s: %s\n";
const char* const kOutputOverDocumentFormat = "The output would replace the document: %s\n";
const char* const kNoFrameImageFormat =
    "Frame %d could not be rendered: its output image could not be made.\n";
const char* const kFrameNotRenderedFormat =
    "Frame %d could not be rendered: its working image (%d x %d) could not be made.\n";

namespace {

const char* const kDocumentMimeType = "application/x-vnd.kw_tavudoc";

// The yes/no switches and the option member each sets.
struct Switch {
    const char* option;
    bool CommandLineRenderOptions::*member;
    bool inverted; // "yes" clears the member, anything else sets it
};

const Switch kSwitches[] = {
    {"-aa", &CommandLineRenderOptions::antialiasedEdges, false},
    {"-shapefx", &CommandLineRenderOptions::shapeEffects, false},
    {"-layerfx", &CommandLineRenderOptions::layerEffects, false},
    {"-halfsize", &CommandLineRenderOptions::halfSize, false},
    {"-halffps", &CommandLineRenderOptions::halfFrameRate, false},
    {"-fewparticles", &CommandLineRenderOptions::reducedParticles, false},
    {"-extrasmooth", &CommandLineRenderOptions::extraSmooth, false},
    {"-ntscsafe", &CommandLineRenderOptions::ntscSafe, false},
    {"-premultiply", &CommandLineRenderOptions::noPremultiply, true},
    {"-variablewidths", &CommandLineRenderOptions::variableLineWidths, false},
};

KW_String NextWord()
{
    KW_String word = NextCommandLineToken();
    word.ToLower();
    return word;
}

void ReadFrame(int* frame)
{
    KW_String text = NextCommandLineToken();
    int value;
    if (std::sscanf(text.Text(), "%d", &value) == 1)
        *frame = value;
}

// The folder the output files go into: the text before the last '/' of the
// path ("/" for a file at the root, "." for a bare name).
KW_String OutputFolder(const KW_Path& path)
{
    const int slash = path.FindLastChar('/');
    if (slash < 0)
        return KW_String(".");
    if (slash == 0)
        return KW_String("/");
    return KW_String(path.Left(slash));
}

// Why a file could not be written, in the words of the alerts where they
// have them, else the system's own.
const char* ReasonText(int error)
{
    const char* reason = SaveFailureReason(error);
    if (reason != nullptr)
        return reason;
    return error != 0 ? std::strerror(error) : "the system gave no reason";
}

void PrintLine(FILE* out, const char* text)
{
    std::fprintf(out, "%s\n", text);
    std::fflush(out);
}

// Prints a failure message and gives the exit status of a failed render.
int Fail(FILE* out, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::vfprintf(out, format, args);
    va_end(args);
    std::fflush(out);
    return 1;
}

// The text after the last '/' of a path (all of it without one).
std::string LastComponent(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The output file of the render that is the document itself, or "" when
// none is. A movie is one file; image files are numbered, and the numbers
// that the document's name holds (as given, and of the file it links to)
// are the ones that could name it.
KW_Path OutputOverDocument(const RenderSettings& s, const KW_Path& inputPath)
{
    struct stat doc;
    if (stat(inputPath.Text(), &doc) != 0)
        return KW_Path();
    if (IsSwfFormat(s.format))
        return KW_IsSameFile(s.outputPath.Text(), doc) ? s.outputPath : KW_Path();

    const int64_t first = s.startFrame;
    int64_t last = first;
    if (s.endFrame > s.startFrame)
        last = s.halfFrameRate ? first + ((int64_t)s.endFrame - first) / 2 : s.endFrame;
    std::vector<std::string> names = {LastComponent(inputPath.Text())};
    char resolved[PATH_MAX];
    if (realpath(inputPath.Text(), resolved))
        names.push_back(LastComponent(resolved));
    for (const std::string& name : names) {
        for (size_t i = 0; i < name.size(); i++) {
            if (!std::isdigit((unsigned char)name[i]) || (i > 0 && std::isdigit((unsigned char)name[i - 1])))
                continue;
            size_t end = i;
            while (end < name.size() && std::isdigit((unsigned char)name[end]))
                end++;
            if (end - i > 10)
                continue;
            const int64_t digits = std::stoll(name.substr(i, end - i));
            for (const int64_t n : {digits, -digits}) {
                if (n < first || n > last)
                    continue;
                const KW_Path file = RenderJob::NumberedFileName(s.outputPath, (int)n);
                if (KW_IsSameFile(file.Text(), doc))
                    return file;
            }
        }
    }
    return KW_Path();
}

// The render settings together with the caller's share of their ownership:
// the depth buffer that rendering 3D layers creates is freed with them.
struct CommandLineRenderSettings : RenderSettings {
    ~CommandLineRenderSettings() { delete depthRaster; }
};

// Reads the document with its layer scripts held back. Reading evaluates
// each layer as it is added, which would run its script before the reader
// has finished; so the document comes back with the values of its file.
std::unique_ptr<TavuDoc> ReadWithoutLayerScripts(KW_FileStream* input)
{
    struct Installed {
        explicit Installed(KW_Services* services) : previous(KW_SetServices(services)) {}
        ~Installed() { KW_SetServices(previous); }
        KW_Services* previous;
    };
    KW_ServicesWithScriptHost services(KW_GetServices(), nullptr);
    const Installed installed(&services);
    return std::make_unique<TavuDoc>(input);
}

} // namespace

CommandLineRenderOptions::CommandLineRenderOptions()
    : format(JpegWriterIndex),
      verbose(false),
      startFrame(-1),
      endFrame(-1),
      antialiasedEdges(true),
      shapeEffects(true),
      layerEffects(true),
      variableLineWidths(false),
      halfSize(false),
      halfFrameRate(false),
      reducedParticles(false),
      extraSmooth(false),
      ntscSafe(false),
      noPremultiply(false)
{}

int SwfFormatIndex()
{
    return CountImageWriters() + 100;
}

const char* FormatExtension(int format)
{
    if (format == PsdFormatIndex)
        return ".psd";
    if (IsSwfFormat(format))
        return ".swf";
    if (format == BmpWriterIndex)
        return ".bmp";
    if (format == TargaWriterIndex)
        return ".tga";
    if (format == PngWriterIndex)
        return ".png";
    return ".jpg";
}

bool ReadRenderOptions(CommandLineRenderOptions* options, FILE* out)
{
    for (;;) {
        const KW_String token = NextCommandLineToken();
        if (token.IsEmpty())
            return true;
        KW_String word(token);
        word.ToLower();

        if (word == "-r")
            continue;
        if (word == "-v") {
            options->verbose = true;
            continue;
        }
        if (word == "-o") {
            options->outputPath = NextCommandLineToken();
            continue;
        }
        if (word == "-f") {
            const KW_String format = NextWord();
            if (format == "qt") {
                PrintLine(out, kQuickTimeMessage);
                return false;
            }
            if (format == "jpeg")
                options->format = JpegWriterIndex;
            else if (format == "bmp")
                options->format = BmpWriterIndex;
            else if (format == "tga")
                options->format = TargaWriterIndex;
            else if (format == "png")
                options->format = PngWriterIndex;
            else if (format == "psd")
                options->format = PsdFormatIndex;
            else if (format == "swf")
                options->format = SwfFormatIndex();
            continue;
        }
        if (word == "-start") {
            ReadFrame(&options->startFrame);
            continue;
        }
        if (word == "-end") {
            ReadFrame(&options->endFrame);
            continue;
        }

        bool isSwitch = false;
        for (const Switch& s : kSwitches) {
            if (word == s.option) {
                const bool yes = NextWord() == "yes";
                options->*s.member = s.inverted ? !yes : yes;
                isSwitch = true;
                break;
            }
        }
        if (isSwitch)
            continue;

        const KW_Path path(token);
        if (options->inputPath.IsEmpty() && path.MimeType() == kDocumentMimeType) {
            options->inputPath = path;
            continue;
        }
        std::fprintf(out, kUnrecognizedArgumentFormat, token.Text());
        std::fflush(out);
        return false;
    }
}

int RenderFromCommandLine(Tavu*)
{
    FILE* out = stdout;
    CommandLineRenderOptions options;
    if (!ReadRenderOptions(&options, out))
        return 1;
    if (options.inputPath.IsEmpty()) {
        PrintLine(out, kNoInputFileMessage);
        return 1;
    }
    // An -o without a path counts as none.
    if (options.outputPath.IsEmpty()) {
        KW_String output = options.inputPath.BeforeLast('.');
        output.Append(FormatExtension(options.format));
        options.outputPath = output;
    }

    // A file-size limit fails a write with its error (the output is then
    // reported and the old file kept) instead of ending the process.
    std::signal(SIGXFSZ, SIG_IGN);
    // Stopped by SIGINT, SIGTERM or SIGHUP, the render leaves no temporary
    // file behind (the frames already complete stay) and ends with status 1.
    const KW_StopSignalCleanup stopCleanup;
    LoadBrushes();
    int status;
    KW_FileStream input;
    if (input.Open(options.inputPath.Text(), true) != 0) {
        std::fprintf(out, kFileNotOpenedFormat, options.inputPath.Text());
        status = 1;
    } else {
        status = RenderDocumentFromCommandLine(options, &input, out);
    }
    input.Close();
    FreeBrushes();
    std::fflush(out);
    return status;
}

CommandLineRenderProgress::CommandLineRenderProgress(int startFrame, int endFrame, FILE* out)
    : fStart(startFrame),
      fEnd(endFrame),
      fLastFrame(0),
      fPrinted(false),
      fCount(0),
      fOut(out)
{}

void CommandLineRenderProgress::Step(int frame, float elapsedSeconds)
{
    if (fPrinted && frame == fLastFrame)
        return;
    fPrinted = true;
    fLastFrame = frame;
    if (frame > fStart)
        fCount++;
    // In 64 bits: a range from INT_MIN to INT_MAX has 2^32 frames.
    const int64_t total = (int64_t)fEnd - fStart + 1;
    std::fprintf(fOut, "Frame %d (%lld/%lld)", frame, (long long)(fCount + 1), (long long)total);
    if (fCount > 0) {
        const float perFrame = elapsedSeconds / (float)fCount;
        std::fprintf(fOut, "\t%0.2f secs/frame\t%0.2f secs remaining", perFrame,
                     perFrame * (float)(total - fCount));
    }
    std::fprintf(fOut, "\n");
    std::fflush(fOut);
}

// --- The render itself -------------------------------------------------------

int RenderDocumentFromCommandLine(const CommandLineRenderOptions& options, KW_FileStream* input, FILE* out)
{
    // Everything below is freed on every way out, in the reverse order of
    // declaration: the job, the settings it reads (with the depth buffer),
    // the images and last the document they all point at.
    std::unique_ptr<TavuDoc> doc = ReadWithoutLayerScripts(input);
    if (doc->HasReadError())
        return Fail(out, kErrorLoadingDocumentFormat, input->Error().Text());
    // The range and size the document was saved with are the render's,
    // whatever its layer scripts do to the document from now on.
    const int savedStart = doc->StartFrame();
    const int savedEnd = doc->EndFrame();
    const int savedStoredEnd = doc->StoredEndFrame();
    int width = 0;
    int height = 0;
    doc->GetShape(&width, &height);
    doc->HoldRangeAndShape(true);
    // The evaluation that reading makes, now with the scripts: they run here
    // for the first time.
    doc->UpdateCurFrame();
    input->Close();
    doc->SetPath(options.inputPath.Text());

    // The render job does not report files it could not write: a folder
    // that cannot take the output ends the run before anything is rendered.
    const KW_String folder = OutputFolder(options.outputPath);
    if (access(folder.Text(), W_OK | X_OK) != 0)
        return Fail(out, kOutputFolderFormat, folder.Text());

    // The output frame and the scratch image live only during the render.
    KW_BaseImage frame;
    KW_BaseImage image;

    CommandLineRenderSettings settings;
    settings.document = doc.get();
    settings.frameImage = &frame;
    settings.supersampleImage = &image;
    settings.antialias = options.antialiasedEdges;
    settings.shapeEffects = options.shapeEffects;
    settings.layerEffects = options.layerEffects;
    settings.variableWidths = options.variableLineWidths;
    settings.halfSize = options.halfSize;
    settings.halfFrameRate = options.halfFrameRate;
    settings.reducedParticles = options.reducedParticles;
    settings.extraSmooth = options.extraSmooth;
    settings.ntscSafe = options.ntscSafe;
    settings.noPremultiply = options.noPremultiply;
    settings.startFrame = options.startFrame < 0 ? savedStart : options.startFrame;
    settings.endFrame = options.endFrame < 0 ? savedEnd : options.endFrame;
    settings.outputPath = options.outputPath;
    settings.format = options.format;

    const KW_Path over = OutputOverDocument(settings, options.inputPath);
    if (!over.IsEmpty())
        return Fail(out, kOutputOverDocumentFormat, over.Text());

    auto job = std::make_unique<RenderJob>();
    job->SetSettings(&settings);

    if (settings.halfSize) {
        width /= 2;
        height /= 2;
    }
    // The render's own changes of the size: halved here, fitted for SWF.
    doc->HoldRangeAndShape(false);
    doc->SetShape(width, height);
    if (frame.Allocate(width, height, 32) != 0)
        return Fail(out, kFrameNotAllocatedFormat, width, height);
    frame.Fill(doc->BackColor());

    // SWF: fitting the stage and creating the movie (with the soundtrack
    // when the render starts at the document's first frame).
    SWF_SoundStream* sound = nullptr;
    if (IsSwfFormat(settings.format))
        sound = SetUpSwfMovie(&settings);

    // From here on the document keeps the saved range and the output frame's
    // size, which SWF fitting may have made smaller (without a frame the job
    // ends at its first step), whatever its layer scripts do.
    doc->SetStartFrame(savedStart);
    doc->SetEndFrame(savedStoredEnd);
    if (frame.IsValid())
        doc->SetShape(frame.Width(), frame.Height());
    doc->HoldRangeAndShape(true);

    KW_Timer timer;
    timer.Start();
    CommandLineRenderProgress progress(settings.startFrame, settings.endFrame, out);
    for (;;) {
        const bool more = job->RenderStep();
        if (options.verbose)
            progress.Step(job->Frame(), timer.Elapsed());
        if (!more)
            break;
    }

    int status = 0;
    int workWidth = 0;
    int workHeight = 0;
    const int renderError = job->RenderError(&workWidth, &workHeight);
    if (renderError == KW_FAILED)
        std::fprintf(out, kFrameNotRenderedFormat, job->Frame(), workWidth, workHeight);
    else if (renderError != 0)
        std::fprintf(out, kNoFrameImageFormat, job->Frame());
    if (renderError != 0)
        status = 1;
    if (job->WriteError() != 0) {
        std::fprintf(out, kImageNotWrittenFormat, job->WriteErrorFile().Text(),
                     ReasonText(job->WriteErrorReason()));
        status = 1;
    }
    if (settings.swfMovie || sound) {
        if (SaveSwfMovie(&settings, sound) < 0) {
            std::fprintf(out, kMovieNotWrittenFormat, settings.outputPath.Text(), SWF_LastError());
            status = 1;
        }
    }

    if (options.verbose && status == 0)
        PrintLine(out, kDoneMessage);
    std::fflush(out);
    return status;
}
