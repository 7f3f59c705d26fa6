// The render job's numbered image files, written by its writer threads: the
// same pixels as frames written one by one, every file there once the job
// answers false, the first failed write kept with nothing written behind it,
// a job destroyed mid-way, and the bounded number of frame copies.
#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "lib_tavu/renderjob.h"
#include "tests/lib_tavu/render_test_support.h"

using namespace render_test;

namespace {

class RenderJobOutputTest : public RenderTest {};

const int kFirst = 1;
const int kLast = 6;

// Frames that differ: the recording layer's block moves 10 pixels a frame,
// a half-transparent square and a rotating one are composited over it.
std::unique_ptr<TavuDoc> MovingDoc()
{
    std::unique_ptr<TavuDoc> doc = NewDoc(96, 64);
    doc->SetBackColor(Rgba(40, 90, 160, 255));
    doc->AddLayer(new RecordingLayer());
    MeshLayer* half = AddSquareLayer(doc.get(), nullptr, 0.3f, 0.1f, 0.35f, Rgba(250, 200, 30, 255), "half");
    half->fAlpha.SetValue(0, 0.6f);
    MeshLayer* turning =
        AddSquareLayer(doc.get(), nullptr, -0.4f, -0.2f, 0.3f, Rgba(20, 220, 90, 255), "turn");
    turning->fRotationZ.SetValue(0, 0.0f);
    turning->fRotationZ.SetValue(kLast, 1.5f);
    doc->SetCurrentFrame(0);
    return doc;
}

std::vector<uint8_t> DecodedPixels(const std::string& path)
{
    KW_BaseImage image;
    std::vector<uint8_t> out;
    if (LoadImage(path.c_str(), &image, 0) != 0)
        return out;
    for (int y = 0; y < image.Height(); y++)
        out.insert(out.end(), image.RowAddress(y), image.RowAddress(y) + image.Width() * 4);
    return out;
}

std::string FileName(const char* base, int number, const char* extension)
{
    char name[64];
    std::snprintf(name, sizeof(name), "%s%04d.%s", base, number, extension);
    return name;
}

// Runs the job to its end on the settings; the number of steps.
int RunJob(RenderSettings* settings, int threads)
{
    RenderJob job;
    job.SetOutputThreads(threads);
    job.SetSettings(settings);
    int steps = 0;
    while (job.RenderStep() && steps < 100000)
        steps++;
    return steps;
}

// Renders frames first..last of the settings' document into the PNG files
// "scene<frame>.png" of the folder with the writer threads given, to the
// job's end.
void RunPngJob(RenderJob& job, RenderSettings* settings, const TempFolder& folder, int first, int last,
               int threads)
{
    settings->format = PngWriterIndex;
    settings->startFrame = first;
    settings->endFrame = last;
    settings->outputPath = folder.Path("scene.png").c_str();
    job.SetOutputThreads(threads);
    job.SetSettings(settings);
    while (job.RenderStep()) {}
}

// Every image format decodes to the pixels of the frame written on its own
// with SaveImage, whatever the number of writer threads; all files are
// there when RenderStep answers false.
TEST_F(RenderJobOutputTest, EveryFormatMatchesFramesWrittenOneByOne)
{
    struct Format {
        int writer;
        const char* extension;
    } formats[] = {{JpegWriterIndex, "jpg"},
                   {BmpWriterIndex, "bmp"},
                   {TargaWriterIndex, "tga"},
                   {PngWriterIndex, "png"}};
    for (const Format& format : formats) {
        // The reference: one job per frame, no output, the frame saved here.
        TempFolder reference;
        {
            std::unique_ptr<TavuDoc> docOwner = MovingDoc();
            TavuDoc* doc = docOwner.get();
            for (int f = kFirst; f <= kLast; f++) {
                Render r(doc);
                r.settings.format = format.writer;
                r.settings.startFrame = f;
                r.settings.endFrame = f;
                r.Run();
                ASSERT_EQ(SaveImage(reference.Path(FileName("ref", f, format.extension)).c_str(), &r.frame,
                                    format.writer, 95),
                          0);
            }
        }
        for (int threads : {1, 3}) {
            TempFolder folder;
            std::unique_ptr<TavuDoc> docOwner = MovingDoc();
            TavuDoc* doc = docOwner.get();
            Render r(doc);
            r.settings.format = format.writer;
            r.settings.startFrame = kFirst;
            r.settings.endFrame = kLast;
            r.settings.outputPath = folder.Path(std::string("scene.") + format.extension).c_str();
            RunJob(&r.settings, threads);
            std::vector<std::string> expected;
            for (int f = kFirst; f <= kLast; f++)
                expected.push_back(FileName("scene", f, format.extension));
            ASSERT_EQ(folder.Files(), expected) << format.extension << " " << threads;
            for (int f = kFirst; f <= kLast; f++) {
                const std::vector<uint8_t> written =
                    DecodedPixels(folder.Path(FileName("scene", f, format.extension)));
                const std::vector<uint8_t> serial =
                    DecodedPixels(reference.Path(FileName("ref", f, format.extension)));
                ASSERT_FALSE(serial.empty());
                EXPECT_TRUE(written == serial)
                    << format.extension << " frame " << f << " threads " << threads;
            }
        }
    }
}

// A frame whose file cannot be written: the failure is kept, the frames
// before it are written, none behind it, and no temporary file is left.
TEST_F(RenderJobOutputTest, FirstFailedWriteEndsTheFiles)
{
    for (int threads : {1, 4}) {
        TempFolder folder;
        // A folder in the way of frame 3's file.
        ASSERT_EQ(mkdir(folder.Path("scene0003.png").c_str(), 0755), 0);
        std::unique_ptr<TavuDoc> docOwner = MovingDoc();
        TavuDoc* doc = docOwner.get();
        Render r(doc);
        RenderJob job;
        RunPngJob(job, &r.settings, folder, 1, 40, threads);
        EXPECT_EQ(job.WriteError(), -7) << threads;
        EXPECT_EQ(std::string(job.WriteErrorFile().Text()), folder.Path("scene0003.png")) << threads;
        EXPECT_EQ(folder.Files(),
                  std::vector<std::string>({"scene0001.png", "scene0002.png", "scene0003.png"}))
            << threads;
        // The job ended soon after the failure instead of rendering all 40.
        EXPECT_LT(doc->CurrentFrame(), 3 + RenderJob::OutputQueueLimit(threads) * 5) << threads;
        EXPECT_FALSE(DecodedPixels(folder.Path("scene0002.png")).empty());
        rmdir(folder.Path("scene0003.png").c_str());
    }

    // No folder to write into: the first frame's file is the failure.
    TempFolder folder;
    std::unique_ptr<TavuDoc> docOwner = MovingDoc();
    TavuDoc* doc = docOwner.get();
    Render r(doc);
    r.settings.format = TargaWriterIndex;
    r.settings.startFrame = 2;
    r.settings.endFrame = 5;
    r.settings.outputPath = folder.Path("missing/out.tga").c_str();
    RenderJob job;
    job.SetSettings(&r.settings);
    while (job.RenderStep()) {}
    EXPECT_EQ(job.WriteError(), -7);
    EXPECT_EQ(std::string(job.WriteErrorFile().Text()), folder.Path("missing/out0002.tga"));
    EXPECT_TRUE(folder.Files().empty());
}

// A frame whose name is a device (here through a link in the output
// folder) is written to the device in place, as a layered frame is: the
// link stays, a failed write is the job's failure, no temporary file is left.
TEST_F(RenderJobOutputTest, AFrameNamingADeviceIsWrittenInPlace)
{
    const struct Case {
        const char* device;
        int error;
        std::vector<std::string> files;
    } cases[] = {
        {"/dev/null", 0, {"scene0001.png", "scene0002.png", "scene0003.png"}},
        {"/dev/full", -7, {"scene0001.png", "scene0002.png"}},
    };
    for (const Case& c : cases) {
        for (int threads : {1, 3}) {
            SCOPED_TRACE(std::string(c.device) + ", threads " + std::to_string(threads));
            TempFolder folder;
            const std::string link = folder.Path("scene0002.png");
            ASSERT_EQ(symlink(c.device, link.c_str()), 0);
            std::unique_ptr<TavuDoc> docOwner = MovingDoc();
            Render r(docOwner.get());
            RenderJob job;
            RunPngJob(job, &r.settings, folder, 1, 3, threads);
            EXPECT_EQ(job.WriteError(), c.error);
            EXPECT_EQ(folder.Files(), c.files);
            struct stat st;
            ASSERT_EQ(lstat(link.c_str(), &st), 0);
            EXPECT_TRUE(S_ISLNK(st.st_mode));
        }
    }
}

// A job destroyed mid-way (a stopped export) writes every frame it has
// finished, complete, and nothing of the frame it was drawing.
TEST_F(RenderJobOutputTest, DestroyedJobWritesTheFramesItRendered)
{
    for (int threads : {1, 3}) {
        TempFolder folder;
        std::unique_ptr<TavuDoc> docOwner = MovingDoc();
        TavuDoc* doc = docOwner.get();
        Render r(doc);
        r.settings.format = PngWriterIndex;
        r.settings.startFrame = 1;
        r.settings.endFrame = 20;
        r.settings.outputPath = folder.Path("stop.png").c_str();
        {
            RenderJob job;
            job.SetOutputThreads(threads);
            job.SetSettings(&r.settings);
            // Frames 1 to 4 finished, frame 5 started.
            while (job.Frame() < 5 && job.RenderStep()) {}
            ASSERT_TRUE(job.RenderStep());
        }
        EXPECT_EQ(folder.Files(),
                  std::vector<std::string>({"stop0001.png", "stop0002.png", "stop0003.png", "stop0004.png"}))
            << threads;
        for (int f = 1; f <= 4; f++) {
            const std::vector<uint8_t> pixels = DecodedPixels(folder.Path(FileName("stop", f, "png")));
            EXPECT_EQ(pixels.size(), 96u * 64u * 4u) << f;
        }
    }
}

// However long the render, the job holds no more frame copies than its
// limit, and each frame is handed over once.
TEST_F(RenderJobOutputTest, FrameCopiesStayWithinTheLimit)
{
    TempFolder folder;
    std::unique_ptr<TavuDoc> docOwner = NewDoc(64, 48);
    TavuDoc* doc = docOwner.get();
    doc->AddLayer(new RecordingLayer());
    Render r(doc);
    r.settings.format = BmpWriterIndex;
    r.settings.startFrame = 1;
    r.settings.endFrame = 300;
    r.settings.outputPath = folder.Path("long.bmp").c_str();
    RenderJob job;
    job.SetOutputThreads(2);
    job.SetSettings(&r.settings);
    while (job.RenderStep()) {}
    const RenderOutputStats stats = job.OutputStats();
    EXPECT_EQ(stats.frames, 300);
    EXPECT_EQ(stats.threads, 2);
    EXPECT_EQ(stats.queueLimit, RenderJob::OutputQueueLimit(2));
    EXPECT_GE(stats.peakCopies, 1);
    EXPECT_LE(stats.peakCopies, stats.queueLimit);
    EXPECT_EQ(folder.Files().size(), 300u);
    EXPECT_EQ(job.WriteError(), 0);
}

} // namespace
