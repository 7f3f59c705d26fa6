// The render job: frame ranges and numbered output files, the switches it
// reads, frame post-processing (unpremultiplying, grain, NTSC range),
// stereo pairs, layered files and the draft and SWF hooks.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <set>

#include "graphics/kw_psd.h"
#include "lib_tavu/renderjob.h"
#include "swf/swf_movie.h"
#include "tests/lib_tavu/render_psd_support.h"
#include "tests/lib_tavu/render_test_support.h"

using namespace render_test;

namespace {

class RenderJobTest : public RenderTest {};

TEST_F(RenderJobTest, NumberedFileNames)
{
    struct Case {
        const char* path;
        int number;
        const char* expected;
    } cases[] = {
        {"shot.png", 12, "shot0012.png"},
        {"out", 1, "out0001"},
        {"renders.old/out.tga", 1, "renders.old/out0001.tga"},
        // A dot in a folder name is not an extension.
        {"renders.old/out", 2, "renders.old/out0002"},
        {"/tmp/a.b.psd", 7, "/tmp/a.b0007.psd"},
        {"x", 12345, "x12345"},
    };
    for (const Case& c : cases) {
        KW_Path path;
        path = c.path;
        EXPECT_STREQ(RenderJob::NumberedFileName(path, c.number).Text(), c.expected) << c.path;
    }
}

// Which frames a job renders, and which files it writes.
TEST_F(RenderJobTest, FrameRangesAndFileNumbers)
{
    struct Case {
        int start, end;
        bool half;
        std::vector<int> frames;
        std::vector<std::string> files;
    } cases[] = {
        {5, 5, false, {5}, {"scene0005.png"}},
        {5, 4, false, {5}, {"scene0005.png"}},
        {1, 3, false, {1, 2, 3}, {"scene0001.png", "scene0002.png", "scene0003.png"}},
        {1, 6, true, {1, 3, 5}, {"scene0001.png", "scene0002.png", "scene0003.png"}},
        {1, 7, true, {1, 3, 5, 7}, {"scene0001.png", "scene0002.png", "scene0003.png", "scene0004.png"}},
        // At the end of the int range the job starts at once and stops at
        // the end frame instead of running past it.
        {INT_MAX, INT_MAX, false, {INT_MAX}, {"scene2147483647.png"}},
        {INT_MAX - 1, INT_MAX, true, {INT_MAX - 1}, {"scene2147483646.png"}},
        {INT_MAX - 2, INT_MAX, true, {INT_MAX - 2, INT_MAX}, {"scene2147483645.png", "scene2147483646.png"}},
        // The document's frame never goes below 0: a range from below it
        // starts at frame 0.
        {-3, 2, false, {0, 1, 2}, {"scene0000.png", "scene0001.png", "scene0002.png"}},
        {INT_MIN, 0, false, {0}, {"scene0000.png"}},
        {-5, -2, false, {0}, {"scene0000.png"}},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        auto doc = NewDoc(40, 30);
        RecordingLayer* layer = new RecordingLayer();
        doc->AddLayer(layer);
        Render r(doc);
        r.settings.format = PngWriterIndex;
        r.settings.startFrame = c.start;
        r.settings.endFrame = c.end;
        r.settings.halfFrameRate = c.half;
        r.settings.outputPath = folder.Path("scene.png").c_str();
        r.Run();
        EXPECT_EQ(layer->itemFrames, c.frames) << c.start << "-" << c.end;
        EXPECT_EQ(folder.Files(), c.files) << c.start << "-" << c.end;
    }
}

TEST_F(RenderJobTest, DocumentPastTheStartIsRenderedAtItsOwnFrame)
{
    TempFolder folder;
    auto doc = NewDoc(40, 30);
    RecordingLayer* layer = new RecordingLayer();
    doc->AddLayer(layer);
    doc->SetCurrentFrame(3);
    layer->frames.clear();
    Render r(doc);
    r.settings.format = PngWriterIndex;
    r.settings.startFrame = 1;
    r.settings.endFrame = 1;
    r.settings.outputPath = folder.Path("f.png").c_str();
    r.Run();
    EXPECT_EQ(doc->CurrentFrame(), 3);
    EXPECT_EQ(layer->itemFrames, std::vector<int>({3}));
    EXPECT_EQ(folder.Files(), std::vector<std::string>({"f0001.png"}));
}

// Where a layer carries something from frame to frame (here a layer
// script), every frame from the document's on is evaluated once, as in
// playback; where nothing does, the frames before the start are skipped.
TEST_F(RenderJobTest, EveryFrameBetweenIsEvaluatedOnceWhereSomethingCarriesOver)
{
    for (bool carries : {true, false}) {
        SCOPED_TRACE(carries ? "a layer script" : "nothing carried over");
        auto doc = NewDoc(40, 30);
        RecordingLayer* layer = new RecordingLayer();
        if (carries)
            layer->SetLayerScript("steps.lua");
        doc->AddLayer(layer);
        layer->frames.clear();
        Render r(doc);
        r.settings.startFrame = 3;
        r.settings.endFrame = 5;
        r.Run();
        EXPECT_EQ(layer->frames, carries ? std::vector<int>({1, 2, 3, 4, 5}) : std::vector<int>({3, 4, 5}));
    }
}

TEST_F(RenderJobTest, MissingSettingsOrFrameImageEndTheJob)
{
    RenderJob job;
    EXPECT_FALSE(job.RenderStep());

    auto doc = NewDoc(40, 30);
    RenderSettings settings;
    settings.document = doc.get();
    job.SetSettings(&settings);
    EXPECT_FALSE(job.RenderStep());
}

TEST_F(RenderJobTest, LayersThatAreNotRenderedGetNoItems)
{
    auto doc = NewDoc(40, 30);
    RecordingLayer* shown = new RecordingLayer(2);
    RecordingLayer* hidden = new RecordingLayer();
    RecordingLayer* editOnly = new RecordingLayer();
    RecordingLayer* invisibleNow = new RecordingLayer();
    hidden->SetVisible(false);
    editOnly->SetEditOnly(true);
    invisibleNow->fVisibility.SetValue(0, false);
    invisibleNow->fVisibility.value = false;
    doc->AddLayer(shown);
    doc->AddLayer(hidden);
    doc->AddLayer(editOnly);
    doc->AddLayer(invisibleNow);
    Render r(doc);
    r.Run();
    EXPECT_EQ(shown->items, std::vector<int>({0, 1}));
    EXPECT_TRUE(hidden->items.empty());
    EXPECT_TRUE(editOnly->items.empty());
    EXPECT_TRUE(invisibleNow->items.empty());
}

// A plain layer draws straight into the frame; the block of the recording
// layer at frame 0 lands at (0..9, 10..19).
TEST_F(RenderJobTest, PlainLayerDrawsIntoTheFrame)
{
    auto doc = NewDoc(40, 30);
    RecordingLayer* layer = new RecordingLayer();
    doc->AddLayer(layer);
    Render r(doc);
    r.Run();
    ASSERT_EQ(layer->targets.size(), 1u);
    EXPECT_EQ(layer->targets[0], r.frame.BitmapInfo());
    EXPECT_PIXEL_NEAR(r.Pixel(5, 15), Rgba(255, 255, 255, 255), 0);
    EXPECT_PIXEL_NEAR(r.Pixel(15, 15), Rgba(255, 255, 255, 0), 0);
}

TEST_F(RenderJobTest, BackgroundAndNoPremultiply)
{
    struct Case {
        int format;
        bool noPremultiply;
        rgb_color background;
    } cases[] = {
        {0, false, Rgba(10, 20, 30, 0)},
        {0, true, Rgba(0, 0, 0, 0)},
        // PNG output is always unpremultiplied over a transparent background.
        {1, false, Rgba(0, 0, 0, 0)},
    };
    for (const Case& c : cases) {
        auto doc = NewDoc(40, 30);
        doc->SetBackColor(Rgba(10, 20, 30, 255));
        RecordingLayer* layer = new RecordingLayer();
        layer->fAlpha.SetValue(0, 0.5f);
        layer->fAlpha.value = 0.5f;
        doc->AddLayer(layer);
        Render r(doc);
        r.settings.format = c.format == 0 ? TargaWriterIndex : PngWriterIndex;
        r.settings.noPremultiply = c.noPremultiply;
        r.Run();
        EXPECT_PIXEL_NEAR(r.Pixel(30, 25), c.background, 0) << c.format << c.noPremultiply;
        // The half-opaque white block: white over the background colour in
        // the premultiplied form, white with half alpha unpremultiplied.
        if (c.noPremultiply || c.format == 1) {
            EXPECT_PIXEL_NEAR(r.Pixel(5, 15), Rgba(255, 255, 255, 128), 1);
        } else {
            EXPECT_PIXEL_NEAR(r.Pixel(5, 15), Rgba(132, 137, 142, 128), 1);
        }
    }
}

TEST_F(RenderJobTest, WrittenPngHoldsTheFramePixels)
{
    TempFolder folder;
    auto doc = NewDoc(40, 30);
    RecordingLayer* layer = new RecordingLayer();
    layer->fAlpha.SetValue(0, 0.5f);
    layer->fAlpha.value = 0.5f;
    doc->AddLayer(layer);
    Render r(doc);
    r.settings.format = PngWriterIndex;
    r.settings.outputPath = folder.Path("scene.png").c_str();
    r.Run();
    KW_BaseImage loaded;
    ASSERT_EQ(LoadImage(folder.Path("scene0000.png").c_str(), &loaded, 0), 0);
    ASSERT_EQ(loaded.Width(), 40);
    ASSERT_EQ(loaded.Height(), 30);
    const uint8_t* p = loaded.PixelAddress(5, 15);
    EXPECT_PIXEL_NEAR(Rgba(p[0], p[1], p[2], p[3]), Rgba(255, 255, 255, 128), 1);
    p = loaded.PixelAddress(30, 25);
    EXPECT_EQ(p[3], 0);
}

TEST_F(RenderJobTest, NtscSafeRange)
{
    auto doc = NewDoc(40, 30);
    doc->SetBackColor(Rgba(0, 0, 0, 255));
    doc->AddLayer(new RecordingLayer());
    Render r(doc);
    r.settings.ntscSafe = true;
    r.Run();
    EXPECT_PIXEL_NEAR(r.Pixel(5, 15), Rgba(235, 235, 235, 255), 0);
    EXPECT_PIXEL_NEAR(r.Pixel(30, 25), Rgba(16, 16, 16, 0), 0);

    // The mapping itself: round(c / 255 * 219 + 16).
    RenderJob job;
    Render one(doc);
    job.SetSettings(&one.settings);
    for (int c : {0, 1, 127, 128, 254, 255}) {
        uint8_t* p = one.frame.PixelAddress(0, 0);
        p[0] = p[1] = p[2] = (uint8_t)c;
        job.MakeNtscSafe();
        EXPECT_EQ(p[0], (int)std::floor(c / 255.0 * 219.0 + 16.0 + 0.5)) << c;
    }
}

TEST_F(RenderJobTest, NoiseGrain)
{
    auto render = [](int grain) {
        auto doc = NewDoc(40, 30);
        doc->SetBackColor(Rgba(128, 100, 150, 255));
        doc->SetNoiseGrain(grain);
        Render r(doc);
        r.Run();
        std::vector<uint8_t> bytes = r.Bytes();
        return bytes;
    };
    const std::vector<uint8_t> plain = render(0);
    const std::vector<uint8_t> grained = render(10);
    ASSERT_EQ(plain.size(), grained.size());
    std::set<int> offsets;
    for (size_t i = 0; i < plain.size(); i += 4) {
        const int d = grained[i] - plain[i];
        EXPECT_EQ(grained[i + 1] - plain[i + 1], d);
        EXPECT_EQ(grained[i + 2] - plain[i + 2], d);
        EXPECT_EQ(grained[i + 3], plain[i + 3]);
        EXPECT_GE(d, -5);
        EXPECT_LE(d, 4);
        offsets.insert(d);
    }
    EXPECT_GT(offsets.size(), 5u);
    for (size_t i = 0; i < plain.size(); i += 4)
        ASSERT_EQ(plain[i], 128);
}

TEST_F(RenderJobTest, MarginFollowsTheSwitches)
{
    struct Case {
        bool shapeEffects, layerEffects, extraSmooth;
        int margin;
    } cases[] = {
        {false, false, false, 2}, {true, false, false, 64}, {false, true, false, 64},
        {true, true, false, 64},  {true, true, true, 256},  {false, false, true, 2},
    };
    for (const Case& c : cases) {
        auto doc = NewDoc(40, 30);
        RecordingLayer* layer = new RecordingLayer();
        doc->AddLayer(layer);
        Render r(doc);
        r.settings.shapeEffects = c.shapeEffects;
        r.settings.layerEffects = c.layerEffects;
        r.settings.extraSmooth = c.extraSmooth;
        r.Run();
        EXPECT_EQ(r.settings.margin, c.margin);
        // The block still lands at the same place of the frame.
        EXPECT_EQ(r.Pixel(5, 15).a, 255);
        EXPECT_EQ(r.Pixel(5, 25).a, 0);
    }
}

// Layer effects off: a layer at half opacity is drawn straight into the
// frame at full opacity.
TEST_F(RenderJobTest, LayerEffectsOffDrawsDirectly)
{
    for (bool effects : {true, false}) {
        auto doc = NewDoc(40, 30);
        RecordingLayer* layer = new RecordingLayer();
        layer->fAlpha.SetValue(0, 0.5f);
        layer->fAlpha.value = 0.5f;
        doc->AddLayer(layer);
        Render r(doc);
        r.settings.layerEffects = effects;
        r.Run();
        ASSERT_EQ(layer->targets.size(), 1u);
        EXPECT_EQ(layer->targets[0] == r.frame.BitmapInfo(), !effects);
        EXPECT_EQ(r.Pixel(5, 15).a, effects ? 128 : 255);
    }
}

TEST_F(RenderJobTest, DraftModeDrawsThroughTheEditingPathIntoTheFrame)
{
    struct DrawSpy : RecordingLayer {
        void Draw(TavuDoc* doc, XGraphics* graphics, int* mode, TavuLayer* current,
                  RenderSettings* settings) override
        {
            RecordingLayer::Draw(doc, graphics, mode, current, settings);
            drawTargets.push_back(graphics->BitmapInfo()->bits);
        }
        std::vector<uint8_t*> drawTargets;
    };
    for (bool effects : {false, true}) {
        auto doc = NewDoc(40, 30);
        DrawSpy* layer = new DrawSpy();
        doc->AddLayer(layer);
        Render r(doc);
        r.settings.draftMode = true;
        r.settings.shapeEffects = effects;
        r.settings.layerEffects = effects;
        const int flags = gPrefs.QualityFlags;
        r.Run();
        EXPECT_EQ(gPrefs.QualityFlags, flags);
        EXPECT_EQ(layer->drawModes, std::vector<int>({4}));
        EXPECT_EQ(layer->drawFlags, std::vector<int>({0x1EC}));
        EXPECT_TRUE(layer->items.empty());
        ASSERT_EQ(layer->drawTargets.size(), 1u);
        EXPECT_EQ(layer->drawTargets[0], r.frame.Bits());
    }
}

TEST_F(RenderJobTest, SwfFramesAreDrawnWithMode5AndClosed)
{
    auto doc = NewDoc(40, 30);
    doc->SetAllow3D(true);
    doc->SetStereoSeparation(0.1f);
    RecordingLayer* layer = new RecordingLayer();
    doc->AddLayer(layer);
    SWF_Movie movie;
    Render r(doc);
    r.settings.swfMovie = &movie;
    r.settings.format = 0x7fff;
    r.settings.startFrame = 1;
    r.settings.endFrame = 3;
    r.Run();
    // One pass per frame (no stereo), the layer placed through Draw only.
    EXPECT_EQ(layer->drawModes, std::vector<int>({5, 5, 5}));
    EXPECT_TRUE(layer->items.empty());
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(movie.Output(-1, bytes));
    EXPECT_GT(bytes.size(), 10u);
}

TEST_F(RenderJobTest, AntialiasSwitch)
{
    // A diamond: its edges cross pixels at every slant, so anti-aliased
    // edges have partly covered pixels.
    for (bool aa : {true, false}) {
        auto doc = NewDoc(80, 60);
        doc->SetBackColor(Rgba(0, 0, 0, 255));
        MeshLayer* layer = new MeshLayer();
        const int c = AddPolygon(*layer->Mesh(), {KW_Vector2(0, -0.7f), KW_Vector2(0.7f, 0),
                                                  KW_Vector2(0, 0.7f), KW_Vector2(-0.7f, 0)});
        AddCurveShape(*layer->Mesh(), c, true, Rgba(255, 255, 255, 255), false, Rgba(0, 0, 0, 255), 0);
        doc->AddLayer(layer);
        for (int format : {TargaWriterIndex, PngWriterIndex}) {
            Render r(doc);
            r.settings.format = format;
            r.settings.antialias = aa;
            r.Run();
            int partial = 0, full = 0;
            for (int y = 0; y < 60; y++)
                for (int x = 0; x < 80; x++) {
                    const int v = format == PngWriterIndex ? r.Pixel(x, y).a : r.Pixel(x, y).r;
                    if (v == 255)
                        full++;
                    else if (v > 0)
                        partial++;
                }
            EXPECT_GT(full, 300) << aa << format;
            if (aa) {
                EXPECT_GT(partial, 20) << format;
            } else {
                EXPECT_EQ(partial, 0) << format;
            }
        }
    }
}

// With the 3D camera allowed and a stereo separation each frame is drawn
// twice: red from the left eye, green and blue from the right one.
TEST_F(RenderJobTest, StereoPairIsCombinedIntoRedCyan)
{
    auto doc = NewDoc(120, 90);
    doc->SetAllow3D(true);
    doc->SetStereoSeparation(0.2f);
    doc->SetBackColor(Rgba(0, 0, 0, 255));
    AddSquareLayer(doc.get(), nullptr, 0, 0, 0.5f, Rgba(255, 255, 255, 255));
    const KW_Vector3 camera = doc->fCameraTrack.value;
    Render r(doc);
    r.settings.startFrame = 1;
    r.settings.endFrame = 1;
    r.Run();
    // The left eye sits 0.1 to the left, so it sees the square 0.1 units
    // (4.5 pixels) further right; the right eye further left.
    // Square edges in the middle view: x = 60 +- 22.5.
    EXPECT_PIXEL_NEAR(r.Pixel(60, 45), Rgba(255, 255, 255, 255), 0);
    EXPECT_PIXEL_NEAR(r.Pixel(84, 45), Rgba(255, 0, 0, 255), 0);
    EXPECT_PIXEL_NEAR(r.Pixel(35, 45), Rgba(0, 255, 255, 255), 0);
    EXPECT_PIXEL_NEAR(r.Pixel(5, 5), Rgba(0, 0, 0, 255), 0);
    // The camera is back, with no key left behind at the frame.
    EXPECT_FALSE(doc->fCameraTrack.HasKey(1));
    EXPECT_NEAR(doc->fCameraTrack.value.x, camera.x, 1e-6);
    EXPECT_NEAR(doc->fCameraTrack.value.z, camera.z, 1e-6);
}

TEST_F(RenderJobTest, StereoRendersEachFrameTwice)
{
    auto doc = NewDoc(40, 30);
    doc->SetAllow3D(true);
    doc->SetStereoSeparation(0.1f);
    RecordingLayer* layer = new RecordingLayer();
    doc->AddLayer(layer);
    Render r(doc);
    r.settings.startFrame = 1;
    r.settings.endFrame = 2;
    r.Run();
    EXPECT_EQ(layer->itemFrames, std::vector<int>({1, 1, 2, 2}));

    // No stereo without the 3D camera.
    auto flat = NewDoc(40, 30);
    flat->SetAllow3D(false);
    flat->SetStereoSeparation(0.1f);
    RecordingLayer* flatLayer = new RecordingLayer();
    flat->AddLayer(flatLayer);
    Render f(flat);
    f.settings.startFrame = 1;
    f.settings.endFrame = 2;
    f.Run();
    EXPECT_EQ(flatLayer->itemFrames, std::vector<int>({1, 2}));
}

// Layered files: one record per rendered layer, in depth order, with its
// own pixels; opacity in the record for top-level layers.
TEST_F(RenderJobTest, LayeredFilesPerFrame)
{
    for (bool layerEffects : {true, false}) {
        TempFolder folder;
        auto doc = NewDoc(80, 60);
        doc->SetAllow3D(true);
        doc->SetStereoSeparation(0.1f);
        MeshLayer* red = AddSquareLayer(doc.get(), nullptr, -0.5f, 0, 0.25f, Rgba(255, 0, 0, 255), "red");
        MeshLayer* half = AddSquareLayer(doc.get(), nullptr, 0.5f, 0, 0.25f, Rgba(0, 0, 255, 255), "half");
        half->fAlpha.SetValue(0, 0.5f);
        half->SetBlendingMode(2);
        MeshLayer* blinking =
            AddSquareLayer(doc.get(), nullptr, 0, 0.5f, 0.2f, Rgba(0, 255, 0, 255), "blink");
        blinking->fVisibility.SetValue(2, false);
        doc->SetCurrentFrame(0);
        (void)red;
        Render r(doc);
        r.settings.format = kLayeredImageFormat;
        r.settings.layerEffects = layerEffects;
        r.settings.startFrame = 1;
        r.settings.endFrame = 2;
        r.settings.outputPath = folder.Path("layers.psd").c_str();
        r.Run();
        EXPECT_EQ(doc->StereoSeparation(), -1.0f);
        ASSERT_EQ(folder.Files(), std::vector<std::string>({"layers0001.psd", "layers0002.psd"}));

        PsdFile one, two;
        ASSERT_EQ(ReadPsd(folder.Path("layers0001.psd"), &one), "");
        ASSERT_EQ(ReadPsd(folder.Path("layers0002.psd"), &two), "");
        EXPECT_EQ(one.width, 80);
        EXPECT_EQ(one.height, 60);
        ASSERT_EQ(one.layers.size(), 3u);
        EXPECT_EQ(one.layers[0].name, "red");
        EXPECT_EQ(one.layers[0].blendKey, "norm");
        EXPECT_EQ(one.layers[0].opacity, 255);
        EXPECT_EQ(one.layers[1].name, "half");
        EXPECT_EQ(one.layers[1].blendKey, "scrn");
        EXPECT_EQ(one.layers[1].opacity, 128);
        EXPECT_EQ(one.layers[2].name, "blink");
        // Frame 2: the blinking layer is invisible, record and pixels.
        ASSERT_EQ(two.layers.size(), 2u);
        EXPECT_EQ(two.layers[1].name, "half");

        // Each record has its own layer's pixels; the half-opaque top-level
        // layer keeps full pixel alpha.
        int px[4];
        one.layers[0].Pixel(20, 30, px);
        EXPECT_EQ(px[0], 255);
        EXPECT_EQ(px[3], 255);
        one.layers[0].Pixel(60, 30, px);
        EXPECT_EQ(px[3], 0);
        one.layers[1].Pixel(60, 30, px);
        EXPECT_EQ(px[2], 255);
        EXPECT_EQ(px[3], 255);
        one.layers[2].Pixel(40, 15, px);
        EXPECT_EQ(px[1], 255);
        EXPECT_EQ(px[3], 255);
    }
}
} // namespace
