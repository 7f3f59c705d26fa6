// The render path every layer kind shares: whether a layer goes off-screen,
// the motion-blur trail, the depth-of-field amount and the layer effects
// (HSV image, shading, shadow, blur, opacity).
#include <gtest/gtest.h>

#include <cmath>

#include "graphics/kw_blit.h"
#include "graphics/kw_filter.h"
#include "graphics/kw_psd.h"
#include "tests/lib_tavu/render_test_support.h"

using namespace render_test;

namespace {

class RenderPathTest : public RenderTest {
protected:
    // A graphics object over a canvas of the document's size (no margin),
    // as the render job sets it up.
    void Attach(TavuDoc* doc)
    {
        canvas.Allocate(doc->Width(), doc->Height(), 32);
        work.Allocate(doc->Width(), doc->Height(), 32);
        frame.Allocate(doc->Width(), doc->Height(), 32);
        ClearBitmap(canvas.BitmapInfo());
        ClearBitmap(frame.BitmapInfo());
        graphics.SetBuffer(canvas.BitmapInfo());
        graphics.SetViewMode(2);
        graphics.BeginDraw();
        settings.document = doc;
        settings.frameImage = &frame;
    }

    KW_BaseImage canvas, work, frame, layerImage;
    XGraphics graphics;
    RenderSettings settings;
};

// Sets both the frame-0 key and the live value of the opacity track, so the layer sees the new
// opacity whether or not the track is evaluated again before rendering.
void SetAlpha(TavuLayer* layer, float alpha)
{
    layer->fAlpha.SetValue(0, alpha);
    layer->fAlpha.value = alpha;
}

// Opacity below 1, any blur above a tiny threshold, shadow, shading, a non-zero blend mode or a
// layered-file writer each send the layer off-screen; opacity above 1 and a blur of 5e-7 stay
// direct, and turning layer effects off keeps the layer direct even with every trigger set.
TEST_F(RenderPathTest, WhenALayerGoesOffscreen)
{
    struct Case {
        const char* what;
        float alpha;
        float blur;
        bool shadow, shading;
        int blend;
        bool layerEffects, psd;
        bool offscreen;
    } cases[] = {
        {"plain", 1, 0, false, false, 0, true, false, false},
        {"half opacity", 0.5f, 0, false, false, 0, true, false, true},
        {"opacity above 1", 1.5f, 0, false, false, 0, true, false, false},
        {"blur", 1, 0.01f, false, false, 0, true, false, true},
        {"tiny blur", 1, 0.0000005f, false, false, 0, true, false, false},
        {"shadow", 1, 0, true, false, 0, true, false, true},
        {"shading", 1, 0, false, true, 0, true, false, true},
        {"multiply", 1, 0, false, false, 1, true, false, true},
        {"layered file", 1, 0, false, false, 0, true, true, true},
        {"effects off", 0.5f, 0.01f, true, true, 3, false, false, false},
    };
    // Every case builds a fresh document and calls Attach again, so the fixture's images are
    // reallocated at that document's size.
    for (const Case& c : cases) {
        auto doc = NewDoc(60, 40);
        RecordingLayer* layer = new RecordingLayer();
        doc->AddLayer(layer);
        Attach(doc.get());
        SetAlpha(layer, c.alpha);
        layer->fBlur.value = c.blur;
        layer->fLayerShadow.value = c.shadow;
        layer->fLayerShading.value = c.shading;
        layer->SetBlendingMode(c.blend);
        settings.layerEffects = c.layerEffects;
        PsdWriter writer;
        settings.psdWriter = c.psd ? &writer : nullptr;
        KW_BaseImage image;
        // RenderBegin returns true when the layer is drawn off-screen; only then must it hand back
        // a document-sized layer image that starts transparent, checked here at the centre pixel.
        const bool off = layer->RenderBegin(doc.get(), &graphics, frame.BitmapInfo(), work.BitmapInfo(),
                                            &image, &settings);
        EXPECT_EQ(off, c.offscreen) << c.what;
        if (off) {
            ASSERT_TRUE(image.IsValid()) << c.what;
            EXPECT_EQ(image.Width(), 60);
            EXPECT_EQ(image.Height(), 40);
            EXPECT_EQ(image.PixelAddress(30, 20)[3], 0);
        } else {
            EXPECT_FALSE(image.IsValid()) << c.what;
        }
        // The writer lives only for this iteration while settings is a fixture member, so the
        // pointer is cleared before the writer goes out of scope.
        settings.psdWriter = nullptr;
    }
}

// A layer image that is already allocated and filled is not cleared by RenderBegin: the alpha of 4
// written before the call is still there after it.
TEST_F(RenderPathTest, ALayerImageThatHoldsPixelsIsKept)
{
    auto doc = NewDoc(60, 40);
    RecordingLayer* layer = new RecordingLayer();
    doc->AddLayer(layer);
    Attach(doc.get());
    SetAlpha(layer, 0.5f);
    KW_BaseImage image;
    image.Allocate(60, 40, 32);
    image.Fill(Rgba(1, 2, 3, 4));
    EXPECT_TRUE(
        layer->RenderBegin(doc.get(), &graphics, frame.BitmapInfo(), work.BitmapInfo(), &image, &settings));
    EXPECT_EQ(image.PixelAddress(10, 10)[3], 4);
}

// Opacity 0.5 halves the alpha (±1); a top-level layer written to a layered
// file keeps full alpha, a layer inside a group does not.
TEST_F(RenderPathTest, OpacityInRenderEnd)
{
    // Each row gives where the layer sits, whether a layered-file writer is set, and the alpha
    // expected after RenderEnd.
    struct Case {
        bool inGroup, psd;
        int alpha;
    } cases[] = {{false, false, 128}, {false, true, 255}, {true, true, 128}, {true, false, 128}};
    for (const Case& c : cases) {
        auto doc = NewDoc(60, 40);
        RecordingLayer* layer = new RecordingLayer();
        if (c.inGroup) {
            GroupLayer* group = new GroupLayer();
            doc->AddLayer(group);
            group->AddLayer(layer);
        } else {
            doc->AddLayer(layer);
        }
        Attach(doc.get());
        SetAlpha(layer, 0.5f);
        PsdWriter writer;
        settings.psdWriter = c.psd ? &writer : nullptr;
        KW_BaseImage image;
        // The calls must come in this order: RenderBegin prepares the off-screen image, RenderItem
        // draws frame 0 into it, and RenderEnd applies opacity to it.
        ASSERT_TRUE(layer->RenderBegin(doc.get(), &graphics, frame.BitmapInfo(), work.BitmapInfo(), &image,
                                       &settings));
        layer->RenderItem(doc.get(), &graphics, image.BitmapInfo(), work.BitmapInfo(), 0, &settings);
        layer->RenderEnd(doc.get(), &graphics, frame.BitmapInfo(), &image, work.BitmapInfo(), &settings);
        // 0.5 x 255 = 127.5, hence 128 with a tolerance of 1; channel 0 stays 255 because opacity
        // here scales only the alpha byte.
        const uint8_t* p = image.PixelAddress(5, 15);
        EXPECT_NEAR(p[3], c.alpha, 1) << c.inGroup << c.psd;
        EXPECT_EQ(p[0], 255);
        settings.psdWriter = nullptr;
    }
}

// Layer blur 0.05 in a 240-pixel-high document at unit scale under a camera
// of zoom 1 blurs with size round(0.05 x 240) = 12.
TEST_F(RenderPathTest, LayerBlurSizeFollowsTheDocumentHeight)
{
    auto doc = NewDoc(320, 240);
    RecordingLayer* layer = new RecordingLayer();
    doc->AddLayer(layer);
    Attach(doc.get());
    layer->fBlur.value = 0.05f;
    KW_BaseImage image;
    ASSERT_TRUE(
        layer->RenderBegin(doc.get(), &graphics, frame.BitmapInfo(), work.BitmapInfo(), &image, &settings));
    layer->RenderItem(doc.get(), &graphics, image.BitmapInfo(), work.BitmapInfo(), 0, &settings);

    // The expected result copies the layer image after RenderItem, blurs it by 12 and then
    // unpremultiplies it, so RenderEnd must blur before it unpremultiplies.
    KW_BaseImage expected;
    expected.Allocate(320, 240, 32);
    BitmapBlit(image.BitmapInfo(), expected.BitmapInfo(), 0, 0);
    BitmapBlur(expected.BitmapInfo(), 12);
    BitmapUnpremultiply(expected.BitmapInfo());

    layer->RenderEnd(doc.get(), &graphics, frame.BitmapInfo(), &image, work.BitmapInfo(), &settings);
    // Only the top-left 40 x 40 pixels are compared byte for byte; the alpha check below confirms
    // the blur really spread there.
    for (int y = 0; y < 40; y++)
        for (int x = 0; x < 40; x++)
            ASSERT_EQ(std::memcmp(image.PixelAddress(x, y), expected.PixelAddress(x, y), 4), 0)
                << x << "," << y;
    // The blur spread beyond the block.
    EXPECT_GT(image.PixelAddress(15, 15)[3], 0);
}

// With depth of field set to (true, 2.0, 1.0, 0.05) the table expects: 0 from 1.5 to 2.5; nearer,
// 0.05 x (1 - d/1.5), so d = 1.25 gives 0.00833; farther, 0.05 x (d - 2.5)/10, so d = 3 gives
// 0.0025; and a cap at 0.05 by d = 20.
TEST_F(RenderPathTest, DepthOfFieldAmount)
{
    struct Case {
        float distance;
        float expected;
    } cases[] = {
        {1.25f, 0.05f * (1.0f - 1.25f / 1.5f)},
        {3.0f, 0.05f * (3.0f - 2.5f) / 10.0f},
        {20.0f, 0.05f},
        {2.0f, 0.0f},
        {1.6f, 0.0f},
    };
    for (const Case& c : cases) {
        auto doc = NewDoc();
        doc->SetDepthOfField(true, 2.0f, 1.0f, 0.05f);
        MeshLayer* layer = new MeshLayer();
        doc->AddLayer(layer);
        // Places the layer the given distance in front of the camera along z; SetCurrentFrame then
        // evaluates both tracks at frame 0.
        const float z = doc->fCameraTrack.value.z - c.distance;
        layer->fTranslation.SetValue(0, KW_Vector3(0, 0, z));
        doc->SetCurrentFrame(0);
        EXPECT_NEAR(layer->DepthOfFieldAmount(doc.get()), c.expected, 1e-5) << c.distance;
    }
}

// At z = -18 every layer is far enough away to reach the 0.05 cap, yet only the plain mesh layer
// gets it: camera-immune, depth-of-field-immune, group and other layer kinds all give 0, as does
// the plain layer once depth of field is off.
TEST_F(RenderPathTest, DepthOfFieldSkipsImmuneLayersAndOtherKinds)
{
    auto doc = NewDoc();
    doc->SetDepthOfField(true, 2.0f, 1.0f, 0.05f);
    MeshLayer* plain = new MeshLayer();
    MeshLayer* cameraImmune = new MeshLayer();
    MeshLayer* dofImmune = new MeshLayer();
    GroupLayer* group = new GroupLayer();
    RecordingLayer* other = new RecordingLayer();
    cameraImmune->SetImmuneToCamera(true);
    dofImmune->SetImmuneToDof(true);
    for (TavuLayer* l : std::vector<TavuLayer*>{plain, cameraImmune, dofImmune, group, other}) {
        doc->AddLayer(l);
        l->fTranslation.SetValue(0, KW_Vector3(0, 0, -18.0f));
    }
    doc->SetCurrentFrame(0);
    EXPECT_NEAR(plain->DepthOfFieldAmount(doc.get()), 0.05f, 1e-6);
    EXPECT_EQ(cameraImmune->DepthOfFieldAmount(doc.get()), 0.0f);
    EXPECT_EQ(dofImmune->DepthOfFieldAmount(doc.get()), 0.0f);
    EXPECT_EQ(group->DepthOfFieldAmount(doc.get()), 0.0f);
    EXPECT_EQ(other->DepthOfFieldAmount(doc.get()), 0.0f);
    doc->SetDepthOfField(false, 2.0f, 1.0f, 0.05f);
    EXPECT_EQ(plain->DepthOfFieldAmount(doc.get()), 0.0f);
}

// Motion blur with 3 frames and skip 2 at frame 6: frame 0 is skipped,
// frame 2 is drawn at the alpha halfway between end and start, frame 4 at
// alpha start, then the layer itself at frame 6.
TEST_F(RenderPathTest, MotionBlurTrail)
{
    // Each row holds the trail length, the skip between copies, the frames expected to be drawn
    // before the layer's own frame 6, and the alpha of each copy. With 1 frame and skip 1 the
    // single copy is frame 5; with 2 and skip 3 it is frame 3.
    struct Case {
        int frames, skip;
        std::vector<int> copies;
        std::vector<int> alphas; // per copy, in order
    } cases[] = {
        {3, 2, {2, 4}, {102, 128}},
        {1, 1, {5}, {128}},
        {2, 3, {3}, {128}},
    };
    for (const Case& c : cases) {
        auto doc = NewDoc(100, 40);
        RecordingLayer* layer = new RecordingLayer();
        doc->AddLayer(layer);
        layer->fMotionBlur.SetValue(0, true);
        layer->fMotionBlurFrames.SetValue(0, (float)c.frames);
        layer->fMotionBlurSkip.SetValue(0, (float)c.skip);
        // A radius of 0 keeps each copy in place, so the copies do not smear into one another's
        // columns.
        layer->fMotionBlurRadius.SetValue(0, 0.0f);
        Render r(doc);
        r.settings.startFrame = 6;
        r.settings.endFrame = 6;
        r.settings.noPremultiply = true;
        r.Run();
        std::vector<int> expectedFrames = c.copies;
        expectedFrames.push_back(6);
        // itemFrames records the frame of each RenderItem call; the trail copies must come first,
        // oldest first, and the layer's own frame 6 last.
        EXPECT_EQ(layer->itemFrames, expectedFrames) << c.frames << "/" << c.skip;
        for (size_t i = 0; i < c.copies.size(); i++)
            EXPECT_NEAR(r.Pixel(10 * c.copies[i] + 5, 15).a, c.alphas[i], 1) << c.copies[i];
        EXPECT_EQ(r.Pixel(65, 15).a, 255);
        EXPECT_EQ(r.Pixel(15, 15).a, 0);
        // The document and the layer are back at the frame.
        EXPECT_EQ(doc->CurrentFrame(), 6);
        EXPECT_EQ(layer->CurrentFrame(), 6);
    }
}

// The effects and the trail are computed, not sampled: two runs of the same
// document give the same bytes.
TEST_F(RenderPathTest, ShadowBlurAndMotionBlurRepeatExactly)
{
    // Each call builds its own document and render job, so the two runs share no state.
    auto render = []() {
        auto doc = NewDoc(160, 120);
        doc->SetBackColor(Rgba(200, 220, 240, 255));
        MeshLayer* layer = AddSquareLayer(doc.get(), nullptr, 0, 0, 0.3f, Rgba(200, 40, 40, 255));
        layer->fLayerShadow.SetValue(0, true);
        layer->fBlur.SetValue(0, 0.02f);
        layer->fMotionBlur.SetValue(0, true);
        layer->fMotionBlurFrames.SetValue(0, 3.0f);
        layer->fTranslation.SetValue(0, KW_Vector3(-0.5f, 0, 0));
        layer->fTranslation.SetValue(10, KW_Vector3(0.5f, 0, 0));
        Render r(doc);
        r.settings.startFrame = 5;
        r.settings.endFrame = 5;
        r.Run();
        std::vector<uint8_t> bytes = r.Bytes();
        return bytes;
    };
    const std::vector<uint8_t> a = render();
    const std::vector<uint8_t> b = render();
    EXPECT_TRUE(a == b);
    // Something was drawn: a shadowed, blurred square and its trail.
    int covered = 0;
    // Bytes come four per pixel with alpha last, so every fourth byte from index 3 is an alpha
    // value.
    for (size_t i = 3; i < a.size(); i += 4)
        covered += a[i] > 0;
    EXPECT_GT(covered, 1000);
}

// The shadow falls down and to the right by default (315 degrees); shadow
// expansion -0.01 shrinks it.
TEST_F(RenderPathTest, DropShadow)
{
    // The Render object is returned on the heap so the caller can read its pixels; the caller
    // deletes it.
    auto shadowPixels = [](float expansion, TavuDoc** keep) {
        auto doc = NewDoc(240, 240);
        MeshLayer* layer = AddSquareLayer(doc.get(), nullptr, 0, 0, 0.25f, Rgba(255, 255, 255, 255));
        layer->fLayerShadow.SetValue(0, true);
        layer->fShadowColor.SetValue(0, Rgba(0, 0, 0, 255));
        layer->fShadowBlur.SetValue(0, 0.0f);
        layer->fShadowExpansion.SetValue(0, expansion);
        Render* r = new Render(doc);
        r->settings.format = PngWriterIndex;
        r->Run();
        *keep = doc.get();
        return r;
    };
    TavuDoc* doc = nullptr;
    Render* r = shadowPixels(0.0f, &doc);
    // Square: 120 +- 30 pixels; shadow offset round(0.707 x 8) = 6 pixels
    // right and down.
    EXPECT_PIXEL_NEAR(r->Pixel(120, 120), Rgba(255, 255, 255, 255), 0);
    // The square spans 90..150, so (152, 152) lies inside the shadow alone; the shadow is shifted
    // right and down, which leaves (88, 88) above-left and (152, 86) above-right empty.
    EXPECT_PIXEL_NEAR(r->Pixel(152, 152), Rgba(0, 0, 0, 255), 0);
    EXPECT_EQ(r->Pixel(88, 88).a, 0);
    EXPECT_EQ(r->Pixel(152, 86).a, 0);
    int normal = 0;
    for (int y = 0; y < 240; y++)
        for (int x = 0; x < 240; x++)
            normal += r->Pixel(x, y).a > 0 && r->Pixel(x, y).r == 0;
    delete r;

    r = shadowPixels(-0.01f, &doc);
    int shrunk = 0;
    for (int y = 0; y < 240; y++)
        for (int x = 0; x < 240; x++)
            shrunk += r->Pixel(x, y).a > 0 && r->Pixel(x, y).r == 0;
    EXPECT_LT(shrunk, normal);
    EXPECT_GT(shrunk, 0);
    delete r;
}

// Inner shading darkens the layer's own pixels on the side away from the
// light; a contraction of -0.01 narrows the shaded band, +0.01 widens it.
TEST_F(RenderPathTest, InnerShading)
{
    auto shadedPixels = [](float contraction) {
        auto doc = NewDoc(240, 240);
        MeshLayer* layer = AddSquareLayer(doc.get(), nullptr, 0, 0, 0.25f, Rgba(255, 255, 255, 255));
        layer->fLayerShading.SetValue(0, true);
        layer->fShadingColor.SetValue(0, Rgba(0, 0, 0, 255));
        layer->fShadingBlur.SetValue(0, 0.0f);
        layer->fShadingContraction.SetValue(0, contraction);
        Render r(doc);
        r.settings.format = PngWriterIndex;
        r.Run();
        int shaded = 0, outside = 0;
        for (int y = 0; y < 240; y++)
            for (int x = 0; x < 240; x++) {
                const rgb_color p = r.Pixel(x, y);
                if (p.a == 0)
                    continue;
                // The square covers 90..150 and one more pixel on each side is allowed for
                // anti-aliasing; shading must never colour a pixel outside that band.
                if (x < 89 || x > 150 || y < 89 || y > 150)
                    outside++;
                else if (p.r < 128)
                    shaded++;
            }
        EXPECT_EQ(outside, 0) << contraction;
        return shaded;
    };
    const int normal = shadedPixels(0.0f);
    EXPECT_GT(normal, 0);
    EXPECT_LT(shadedPixels(-0.01f), normal);
    EXPECT_GT(shadedPixels(0.01f), normal);
}

TEST_F(RenderPathTest, HsvImageShiftsHue)
{
    TempFolder folder;
    KW_BaseImage hsv;
    hsv.Allocate(4, 4, 32);
    // The check below expects a hue shift of 85 from this image; the other channels at 128 leave
    // saturation and lightness as they are.
    hsv.Fill(Rgba(128 + 85, 128, 128, 255));
    const std::string path = folder.Path("hsv.png");
    ASSERT_EQ(SaveImage(path.c_str(), &hsv, PngWriterIndex, 95), 0);

    auto doc = NewDoc(120, 90);
    MeshLayer* layer = AddSquareLayer(doc.get(), nullptr, 0, 0, 0.5f, Rgba(255, 0, 0, 255));
    layer->SetHsvImage(path.c_str());
    Render r(doc);
    r.settings.format = PngWriterIndex;
    r.Run();
    uint8_t h, s, l, er, eg, eb;
    RGBToHSL(255, 0, 0, &h, &s, &l);
    // std::min clamps the shifted hue at 255 rather than wrapping it; pure red has hue 0, so the
    // result is hue 85, which the test checks as a green channel above 200.
    HSLToRGB(std::min(255, h + 85), s, l, &er, &eg, &eb);
    EXPECT_PIXEL_NEAR(r.Pixel(60, 45), Rgba(er, eg, eb, 255), 0);
    EXPECT_GT(r.Pixel(60, 45).g, 200);

    // A missing HSV image is ignored.
    layer->SetHsvImage(folder.Path("missing.png").c_str());
    // The same document is rendered again with the path now pointing to a file that does not
    // exist, and the square must keep its own red.
    Render again(doc);
    again.settings.format = PngWriterIndex;
    again.Run();
    EXPECT_PIXEL_NEAR(again.Pixel(60, 45), Rgba(255, 0, 0, 255), 0);
}

} // namespace
