// Frames rendered side by side: every frame the workers hand over has the
// bytes the single thread renders, in order, for the documents that may take
// that path; the documents that carry something from frame to frame or draw
// from the process-wide random generator keep the single thread; numbered
// files are the same bytes; a job destroyed mid-way leaves only whole files;
// a copy of a document read from its exact text is the document; and the
// image cache the workers share hands every worker its file's pixels
// whatever order they load in.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <thread>
#include <string>
#include <vector>

#include "foundation/kw_filestream.h"
#include "foundation/kw_memstream.h"
#include "graphics/kw_image_codec.h"
#include "lib_tavu/imagecache.h"
#include "lib_tavu/particlelayer.h"
#include "lib_tavu/renderframeworkers.h"
#include "lib_tavu/renderjob.h"
#include "tests/lib_tavu/render_test_support.h"
#include "tests/test_support/files.h"
#include "tests/test_support/temp_folder.h"

using namespace render_test;

namespace {

class RenderJobWorkersTest : public RenderTest {};

// A document edited in memory: values that six decimals do not hold, a
// hidden layer that is the current one (reading a document makes its
// current layer visible).
std::unique_ptr<TavuDoc> EditedScene()
{
    std::unique_ptr<TavuDoc> doc = NewDoc(160, 120);
    doc->SetBackColor(Rgba(40, 90, 160, 255));
    MeshLayer* a =
        AddSquareLayer(doc.get(), nullptr, 0.1234567f, -0.0000004f, 0.3333333f, Rgba(250, 200, 30, 255), "a");
    a->fRotationZ.SetValue(0, 0.0f);
    a->fRotationZ.SetValue(9, 1.2345678f);
    a->fAlpha.SetValue(0, 0.7777777f);
    MeshLayer* hidden =
        AddSquareLayer(doc.get(), nullptr, -0.3f, 0.2f, 0.25f, Rgba(20, 220, 90, 255), "hidden");
    hidden->SetVisible(false);
    doc->SetCurrentLayer(hidden);
    doc->SetCurrentFrame(0);
    return doc;
}

struct Rendered {
    std::vector<uint64_t> digests; // one per finished frame
    std::vector<int> frames;       // Frame() after each step
    int threads = 0;               // RenderThreads() after the first step
};

Rendered RenderFrames(TavuDoc* doc, int threads, const std::function<void(RenderSettings*)>& adjust)
{
    Render r(doc);
    RenderSettings& settings = r.settings;
    settings.format = PngWriterIndex;
    settings.startFrame = 0;
    settings.endFrame = 11;
    if (adjust)
        adjust(&settings);
    std::srand(1);
    Rendered out;
    RenderJob job;
    job.SetRenderThreads(threads);
    job.SetSettings(&settings);
    int rendering = job.Frame();
    bool more = true;
    bool first = true;
    while (more) {
        more = job.RenderStep();
        if (first)
            out.threads = job.RenderThreads();
        first = false;
        if (job.Frame() != rendering || !more) {
            out.digests.push_back(FrameDigest(r.frame));
            out.frames.push_back(job.Frame());
            rendering = job.Frame();
        }
    }
    return out;
}

struct SideBySideCase {
    const char* name;
    std::function<std::unique_ptr<TavuDoc>()> document;
    std::function<void(RenderSettings*)> adjust;
};

// The same frames, in the same order, whichever path renders them.
TEST_F(RenderJobWorkersTest, WorkersHandOverTheSingleThreadsFrames)
{
    const SideBySideCase cases[] = {
        {"anchor, PNG", AnchorScene, nullptr},
        {"anchor, Targa, frames 3 to 14", AnchorScene,
         [](RenderSettings* s) {
             s->format = TargaWriterIndex;
             s->startFrame = 3;
             s->endFrame = 14;
         }},
        {"anchor, every second frame", AnchorScene,
         [](RenderSettings* s) {
             s->halfFrameRate = true;
             s->endFrame = 12;
         }},
        {"anchor, no effects, aliased", AnchorScene,
         [](RenderSettings* s) {
             s->shapeEffects = false;
             s->layerEffects = false;
             s->antialias = false;
         }},
        {"anchor, the document standing at frame 5",
         [] {
             std::unique_ptr<TavuDoc> doc = AnchorScene();
             doc->SetCurrentFrame(5);
             return doc;
         },
         nullptr},
        {"render test scene", TestScene, [](RenderSettings* s) { s->endFrame = 3; }},
        {"edited in memory", EditedScene, nullptr},
    };
    for (const SideBySideCase& c : cases) {
        std::unique_ptr<TavuDoc> single = c.document();
        std::unique_ptr<TavuDoc> parallel = c.document();
        const Rendered one = RenderFrames(single.get(), 1, c.adjust);
        const Rendered many = RenderFrames(parallel.get(), 3, c.adjust);
        EXPECT_EQ(one.threads, 1) << c.name;
        EXPECT_EQ(many.threads, 3) << c.name;
        EXPECT_EQ(many.digests, one.digests) << c.name;
        EXPECT_EQ(many.frames, one.frames) << c.name;
        EXPECT_EQ(parallel->CurrentFrame(), single->CurrentFrame()) << c.name;
    }
}

// What would make a frame depend on the frames before it, or on the order
// in which the frames draw from the C random generator, keeps the single
// thread.
TEST_F(RenderJobWorkersTest, DocumentsThatCarryStateKeepTheSingleThread)
{
    struct Case {
        const char* name;
        std::function<void(TavuDoc*, RenderSettings*)> change;
    };
    const Case cases[] = {
        {"film grain", [](TavuDoc* doc, RenderSettings*) { doc->SetNoiseGrain(10); }},
        {"a layer script", [](TavuDoc* doc, RenderSettings*) { doc->Layer(0)->SetLayerScript("move.lua"); }},
        {"a particle layer", [](TavuDoc* doc, RenderSettings*) { doc->AddLayer(new ParticleLayer()); }},
        {"a fill texture",
         [](TavuDoc* doc, RenderSettings*) {
             static_cast<MeshLayer*>(doc->Layer(0))->SetFillTexture("texture.png");
         }},
        {"a brush",
         [](TavuDoc* doc, RenderSettings*) {
             static_cast<MeshLayer*>(doc->Layer(0))->Mesh()->GetShape(0)->fMyStyle.fBrushName = "b.png";
         }},
        {"draft frames", [](TavuDoc*, RenderSettings* s) { s->draftMode = true; }},
        {"one frame", [](TavuDoc*, RenderSettings* s) { s->endFrame = 0; }},
    };
    for (const Case& c : cases) {
        std::unique_ptr<TavuDoc> doc = EditedScene();
        const Rendered r = RenderFrames(doc.get(), 3, [&](RenderSettings* s) { c.change(doc.get(), s); });
        EXPECT_EQ(r.threads, 1) << c.name;
    }
}

// Numbered files: the same names and bytes; a job destroyed after a few
// frames leaves whole files of a run of frames from the first, no ".part".
TEST_F(RenderJobWorkersTest, NumberedFilesAreTheSingleThreadsFiles)
{
    TempFolder one;
    TempFolder many;
    for (int threads : {1, 4}) {
        std::unique_ptr<TavuDoc> doc = AnchorScene();
        Render r(doc);
        r.settings.format = PngWriterIndex;
        r.settings.startFrame = 1;
        r.settings.endFrame = 9;
        r.settings.outputPath = (threads == 1 ? one : many).Path("f.png").c_str();
        RenderJob job;
        job.SetRenderThreads(threads);
        job.SetSettings(&r.settings);
        while (job.RenderStep()) {}
        EXPECT_EQ(job.WriteError(), 0);
    }
    ASSERT_EQ(many.Files(), one.Files());
    ASSERT_EQ(one.Files().size(), 9u);
    for (const std::string& name : one.Files())
        EXPECT_EQ(test_support::ReadWholeFile(many.Path(name)), test_support::ReadWholeFile(one.Path(name)))
            << name;

    TempFolder stopped;
    {
        std::unique_ptr<TavuDoc> doc = AnchorScene();
        Render r(doc);
        r.settings.format = PngWriterIndex;
        r.settings.startFrame = 1;
        r.settings.endFrame = 40;
        r.settings.outputPath = stopped.Path("s.png").c_str();
        RenderJob job;
        job.SetRenderThreads(4);
        job.SetSettings(&r.settings);
        // The first step starts the workers, each later one hands over a frame.
        for (int i = 0; i < 4; i++)
            ASSERT_TRUE(job.RenderStep());
        EXPECT_EQ(job.RenderThreads(), 4);
    }
    const std::vector<std::string> files = stopped.Files();
    ASSERT_EQ(files.size(), 3u);
    for (size_t i = 0; i < files.size(); i++) {
        char name[32];
        std::snprintf(name, sizeof(name), "s%04d.png", (int)i + 1);
        EXPECT_EQ(files[i], name);
        EXPECT_EQ(test_support::ReadWholeFile(stopped.Path(files[i])),
                  test_support::ReadWholeFile(one.Path(one.Files()[i])))
            << name;
    }
}

// The text a copy is read from keeps every float as it is: written again
// from the copy it is the same text, and the values are the same floats.
TEST_F(RenderJobWorkersTest, ACopyReadFromTheExactTextIsTheDocument)
{
    std::unique_ptr<TavuDoc> doc = EditedScene();
    const std::string text = RenderFrameWorkers::DocumentText(doc.get());
    const std::vector<bool> visibility = RenderFrameWorkers::VisibilityOf(doc.get());
    std::unique_ptr<TavuDoc> copy = RenderFrameWorkers::ReadCopy(text, KW_Path(), visibility);
    ASSERT_TRUE(copy);
    EXPECT_EQ(RenderFrameWorkers::DocumentText(copy.get()), text);
    EXPECT_EQ(RenderFrameWorkers::VisibilityOf(copy.get()), visibility);
    EXPECT_EQ(copy->Layer(0)->fAlpha.GetValue(0), 0.7777777f);
    EXPECT_EQ(copy->Layer(0)->fRotationZ.GetValue(9), 1.2345678f);

    // A file keeps six decimals, as it always did.
    KW_MemStream file;
    ASSERT_EQ(file.OpenWrite(KW_MemStream::kDefaultCapacity), 0);
    doc->WriteDocument(&file, nullptr);
    const std::string written(file.Data(), (size_t)file.Size());
    EXPECT_NE(written.find("0.777778"), std::string::npos);
    EXPECT_NE(text.find("0.7777777"), std::string::npos);
}

// Workers loading eight files each in its own order, letting go of the
// pixels at once: one worker's decode and another's look at expired
// entries meet on the same entries (ThreadSanitizer watches this test).
TEST_F(RenderJobWorkersTest, WorkersLoadTheSharedImagesInAnyOrder)
{
    constexpr int kFiles = 8;
    constexpr int kWorkers = 4;
    constexpr int kRounds = 24;
    TempFolder folder;
    std::vector<std::string> paths;
    for (int i = 0; i < kFiles; i++) {
        KW_BaseImage image;
        ASSERT_EQ(image.Allocate(i + 1, 2, 32), 0);
        image.Fill(Rgba(static_cast<uint8_t>(i * 30), 0, 0, 255));
        paths.push_back(folder.Path("image" + std::to_string(i) + ".png"));
        ASSERT_EQ(SaveImage(paths.back().c_str(), &image, PngWriterIndex, 0), 0);
    }
    ImageCache cache;
    // Widths each worker saw, by file; -1 for a failed load.
    std::vector<std::vector<int>> widths(kWorkers);
    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; w++) {
        workers.emplace_back([&, w] {
            for (int round = 0; round < kRounds; round++) {
                for (int k = 0; k < kFiles; k++) {
                    // Forwards from its own start, or backwards every other worker.
                    const int file = (w % 2 == 0 ? w + k : w + kFiles - k) % kFiles;
                    int result = 0;
                    std::shared_ptr<const KW_BaseImage> pixels = cache.Load(paths[file].c_str(), &result);
                    widths[w].push_back(pixels && result == 0 ? file * 1000 + pixels->Width() : -1);
                }
            }
        });
    }
    for (std::thread& t : workers)
        t.join();
    for (int w = 0; w < kWorkers; w++) {
        ASSERT_EQ(widths[w].size(), static_cast<size_t>(kRounds * kFiles));
        for (int seen : widths[w])
            EXPECT_EQ(seen % 1000, seen / 1000 + 1) << "worker " << w;
    }
}

} // namespace
