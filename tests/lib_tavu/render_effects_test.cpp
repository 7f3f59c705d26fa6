// The vector layer's renderer and the shape effects: the margin each pass
// gives its effects, effects drawn through a whole render, the jitter seeds
// of noisy outlines, brush stamping that repeats from frame to frame, and
// which style's brush a shape uses.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "lib_tavu/ss_soft.h"
#include "lib_tavu/t_shapestyle.h"
#include "lib_tavu/t_style.h"
#include "tests/lib_tavu/render_test_support.h"

using namespace render_test;

namespace {

class RenderEffectsTest : public RenderTest {};

// An effect of a chosen type that records the image, bounds and scale it is
// applied to and changes nothing.
class RecordingEffect : public T_ShapeStyle {
public:
    explicit RecordingEffect(int type) : fType(type) {}
    int StyleType() const override { return fType; }
    void Apply(KW_BitmapInfo* shape, KW_Rect* bounds, KW_BitmapInfo*, TavuDoc*, float scale) override
    {
        Call c;
        c.width = shape->width;
        c.height = shape->height;
        c.bounds = *bounds;
        c.scale = scale;
        calls.push_back(c);
    }
    struct Call {
        int width, height;
        KW_Rect bounds;
        float scale;
    };
    std::vector<Call> calls;

private:
    int fType;
};

// A layer with the graphics objects of a render: the job's graphics object
// and the anti-aliased one, each over its own image of the document's size.
struct Stage {
    explicit Stage(TavuDoc* doc, int margin)
    {
        const int w = doc->Width(), h = doc->Height();
        canvas.Allocate(w, h, 32);
        aaImage.Allocate(w, h, 32);
        dest.Allocate(w, h, 32);
        scratch.Allocate(w, h, 32);
        ClearBitmap(aaImage.BitmapInfo());
        ClearBitmap(dest.BitmapInfo());
        for (XGraphics* g : {&graphics, &aa}) {
            g->SetBuffer(g == &graphics ? canvas.BitmapInfo() : aaImage.BitmapInfo());
            g->SetViewMode(2);
            g->SetAntialiasing(true);
            g->BeginDraw();
        }
        settings.document = doc;
        settings.aaGraphics = &aa;
        settings.shapeEffects = true;
        settings.margin = margin;
    }
    void RenderItem(MeshLayer* layer, int item = 0)
    {
        layer->RenderItem(settings.document, &graphics, dest.BitmapInfo(), scratch.BitmapInfo(), item,
                          &settings);
    }
    KW_BaseImage canvas, aaImage, dest, scratch;
    XGraphics graphics, aa;
    RenderSettings settings;
};

// A vector layer whose noise settings the tests set directly.
class NoisyLayer : public MeshLayer {
public:
    void SetLineNoise(int extraLines, bool animated, float amp, float scale)
    {
        fNoisyLines = true;
        fExtraLines = extraLines;
        fAnimatedNoise = animated;
        fNoiseAmp = amp;
        fNoiseScale = scale;
    }
};

// The outline of a square: four straight segments.
T_Shape* AddSquareOutline(T_Mesh& mesh, float h, float width)
{
    const int c =
        AddPolygon(mesh, {KW_Vector2(-h, -h), KW_Vector2(h, -h), KW_Vector2(h, h), KW_Vector2(-h, h)});
    return AddCurveShape(mesh, c, false, Rgba(0, 0, 0, 255), true, Rgba(0, 0, 0, 255), width);
}

} // namespace

// With shape effects on, a pass whose effects include a shaded or soft-edge
// effect works on the drawn bounds plus 256 pixels on every side; other
// effects get the settings' margin, at least 4 pixels. The effect receives
// the shape's bounds grown by one pixel in the work rectangle's
// coordinates, and the render scale.
TEST_F(RenderEffectsTest, MarginAroundShapesWithEffects)
{
    struct Case {
        const char* what;
        int type;
        int slot;
        int settingsMargin;
        int fillMargin, lineMargin; // -1: the pass calls no effect
    } cases[] = {
        {"shaded fill effect", kShapeStyleShaded, 0, 10, 256, -1},
        {"soft edge as second fill effect", kShapeStyleSoft, 1, 10, 256, -1},
        {"spots", kShapeStyleSpots, 0, 10, 10, -1},
        {"halo, small settings margin", kShapeStyleHalo, 0, 2, 4, -1},
        {"shaded line effect", kShapeStyleShaded, 2, 10, -1, 256},
        {"sketchy line effect", kShapeStyleSketchy, 2, 7, -1, 7},
    };
    for (const Case& c : cases) {
        std::unique_ptr<TavuDoc> docOwner = NewDoc(1200, 1000);
        TavuDoc* doc = docOwner.get();
        MeshLayer* layer = new MeshLayer();
        const int curve = AddPolygon(*layer->Mesh(), {KW_Vector2(-0.02f, -0.02f), KW_Vector2(0.02f, -0.02f),
                                                      KW_Vector2(0.02f, 0.02f), KW_Vector2(-0.02f, 0.02f)});
        T_Shape* shape = AddCurveShape(*layer->Mesh(), curve, true, Rgba(200, 0, 0, 255), true,
                                       Rgba(0, 0, 200, 255), 0.002f);
        auto* effect = new RecordingEffect(c.type);
        shape->fMyStyle.fEffects[c.slot] = effect;
        doc->AddLayer(layer);
        Stage stage(doc, c.settingsMargin);
        stage.RenderItem(layer);

        const int expected = c.fillMargin >= 0 ? c.fillMargin : c.lineMargin;
        ASSERT_EQ(effect->calls.size(), 1u) << c.what;
        const RecordingEffect::Call& call = effect->calls[0];
        EXPECT_EQ(call.bounds.left, expected - 1) << c.what;
        EXPECT_EQ(call.bounds.top, expected - 1) << c.what;
        EXPECT_EQ(call.width - 1 - call.bounds.right, expected - 1) << c.what;
        EXPECT_EQ(call.height - 1 - call.bounds.bottom, expected - 1) << c.what;
        // The square is about 24 pixels wide (a bit more with its outline).
        EXPECT_NEAR(call.bounds.Width(), 26, 6) << c.what;
        EXPECT_NEAR(call.scale, 1.0f, 1e-3f) << c.what;
    }
}

// A soft edge drawn through a whole render: the square's edge is softened
// by its blur with shape effects on, hard with them off; the same document
// renders the same pixels twice.
TEST_F(RenderEffectsTest, SoftEdgeThroughARender)
{
    auto render = [](bool effects) {
        std::unique_ptr<TavuDoc> docOwner = NewDoc(160, 120);
        TavuDoc* doc = docOwner.get();
        MeshLayer* layer = AddSquareLayer(doc, nullptr, 0, 0, 0.5f, Rgba(10, 20, 200, 255));
        layer->Mesh()->GetShape(0)->fMyStyle.fEffects[0] = new SS_Soft(8.0f / 120.0f);
        Render r(doc);
        r.settings.format = PngWriterIndex;
        r.settings.shapeEffects = effects;
        r.Run();
        std::vector<uint8_t> bytes = r.Bytes();
        return bytes;
    };
    // The square spans x 50..109 at row 60; pixel (x, 60) at 4 * (60 * 160 + x).
    auto alpha = [](const std::vector<uint8_t>& b, int x) { return (int)b[4 * (60 * 160 + x) + 3]; };
    const std::vector<uint8_t> soft = render(true);
    EXPECT_TRUE(soft == render(true));
    const std::vector<uint8_t> hard = render(false);
    EXPECT_EQ(alpha(hard, 51), 255);
    EXPECT_EQ(alpha(hard, 47), 0);
    EXPECT_GT(alpha(soft, 47), 0);
    EXPECT_LT(alpha(soft, 51), 255);
    EXPECT_EQ(alpha(soft, 80), 255);
    EXPECT_EQ(alpha(soft, 20), 0);
}

// Noisy outlines: stroke k is jittered with seed 7 x k, plus the frame when
// the noise is animated. The rendered outline equals the same segments
// stroked by hand with those seeds.
TEST_F(RenderEffectsTest, NoisyOutlineSeeds)
{
    struct Case {
        const char* what;
        int extraLines;
        bool animated;
        int frame;
        std::vector<int> seeds;
    } cases[] = {
        {"two extra lines", 2, false, 0, {0, 7, 14}},
        {"two extra lines at frame 3, still", 2, false, 3, {0, 7, 14}},
        {"animated at frame 3", 2, true, 3, {3, 10, 17}},
        {"one line", 0, false, 0, {0}},
    };
    for (const Case& c : cases) {
        std::unique_ptr<TavuDoc> docOwner = NewDoc(240, 240);
        TavuDoc* doc = docOwner.get();
        doc->SetEndFrame(10);
        NoisyLayer* layer = new NoisyLayer();
        AddSquareOutline(*layer->Mesh(), 0.5f, 0.01f);
        layer->SetLineNoise(c.extraLines, c.animated, 0.03f, 0.2f);
        layer->SetScaleCompensation(false); // widths at zoom 1: exactly 2.4 pixels
        doc->AddLayer(layer);
        doc->SetCurrentFrame(c.frame);
        Stage stage(doc, 4);
        stage.RenderItem(layer);

        // By hand: amplitude 0.03 x 240 = 7 pixels, scale 0.2 x 240 = 48,
        // pen 0.01 x 240 = 2 pixels, widths 2.4 pixels.
        KW_BaseImage expected;
        expected.Allocate(240, 240, 32);
        ClearBitmap(expected.BitmapInfo());
        XGraphics g;
        g.SetBuffer(expected.BitmapInfo());
        g.SetViewMode(2);
        g.SetAntialiasing(true);
        g.BeginDraw();
        KW_Matrix own;
        layer->GetLayerTransform(c.frame, own, doc);
        g.ApplyMatrix(own);
        g.SetColor(Rgba(0, 0, 0, 255));
        T_Curve* curve = layer->Mesh()->GetCurve(0);
        for (int seed : c.seeds) {
            g.SetPenWidth(2);
            g.SetJitter(7, 48, seed);
            for (int seg = 0; seg < 4; seg++) {
                KW_Vector2 pts[4];
                curve->GetControlPoints(seg, pts);
                g.StrokeBezier(pts, 2.4f, 2.4f);
            }
            g.SetPenWidth(1);
            g.ClearJitter();
        }
        int drawn = 0, differing = 0;
        for (int y = 0; y < 240; y++)
            for (int x = 0; x < 240; x++) {
                const uint8_t* a = stage.aaImage.PixelAddress(x, y);
                const uint8_t* b = expected.PixelAddress(x, y);
                drawn += a[3] != 0;
                differing += std::memcmp(a, b, 4) != 0;
            }
        EXPECT_GT(drawn, 500) << c.what;
        EXPECT_EQ(differing, 0) << c.what;
    }
}

// Brush stamps with "Minimize frame-to-frame randomness" on are seeded per
// shape and edge: the jittered stamps repeat whatever the random generator
// held before; with it off they do not.
TEST_F(RenderEffectsTest, SteadyBrushRepeats)
{
    KW_BaseImage brush;
    brush.Allocate(12, 3, 32);
    brush.Fill(Rgba(255, 255, 255, 255));
    auto render = [&](bool steady, unsigned before) {
        std::unique_ptr<TavuDoc> docOwner = NewDoc(200, 200);
        TavuDoc* doc = docOwner.get();
        MeshLayer* layer = new MeshLayer();
        T_Shape* shape = AddSquareOutline(*layer->Mesh(), 0.6f, 0.04f);
        T_Style& style = shape->fMyStyle;
        style.fBrushRenderImage = &brush;
        style.fBrushJitter = 3.0f;
        style.fBrushSpacing = 0.3f;
        style.fBrushAlign = false;
        style.fBrushSteady = steady;
        doc->AddLayer(layer);
        Stage stage(doc, 4);
        std::srand(before);
        stage.RenderItem(layer);
        std::vector<uint8_t> out(stage.dest.Bits(), stage.dest.Bits() + 200 * stage.dest.BytesPerRow());
        return out;
    };
    const std::vector<uint8_t> a = render(true, 1);
    int drawn = 0;
    for (size_t i = 3; i < a.size(); i += 4)
        drawn += a[i] != 0;
    EXPECT_GT(drawn, 200);
    EXPECT_TRUE(a == render(true, 99));
    EXPECT_FALSE(render(false, 1) == render(false, 99));
}

// Which brush a shape uses: its own style's when it has one, else the line
// style's over the fill style's. A brush of alpha 0 draws nothing, an
// opaque one draws the outline.
TEST_F(RenderEffectsTest, LineStyleBrushWinsOverFillStyle)
{
    KW_BaseImage visible, invisible;
    visible.Allocate(6, 6, 32);
    visible.Fill(Rgba(255, 255, 255, 255));
    invisible.Allocate(6, 6, 32);
    invisible.Fill(Rgba(255, 255, 255, 0));
    struct Case {
        const char* what;
        KW_BaseImage* own;
        KW_BaseImage* fill;
        KW_BaseImage* line;
        bool drawn;
    } cases[] = {
        {"line style over fill style", nullptr, &visible, &invisible, false},
        {"line style over fill style, reversed", nullptr, &invisible, &visible, true},
        {"fill style alone", nullptr, &visible, nullptr, true},
        {"own style over both", &visible, &invisible, &invisible, true},
        {"own style over both, reversed", &invisible, &visible, &visible, false},
    };
    for (const Case& c : cases) {
        std::unique_ptr<TavuDoc> docOwner = NewDoc(200, 200);
        TavuDoc* doc = docOwner.get();
        MeshLayer* layer = new MeshLayer();
        T_Shape* shape = AddSquareOutline(*layer->Mesh(), 0.6f, 0.03f);
        T_Style fillStyle(0), lineStyle(0);
        shape->fMyStyle.fBrushRenderImage = c.own;
        fillStyle.fBrushRenderImage = c.fill;
        lineStyle.fBrushRenderImage = c.line;
        shape->fFillStyle = &fillStyle;
        shape->fLineStyle = &lineStyle;
        doc->AddLayer(layer);
        Stage stage(doc, 4);
        stage.RenderItem(layer);
        int drawn = 0;
        for (int y = 0; y < 200; y++)
            for (int x = 0; x < 200; x++)
                drawn += stage.dest.PixelAddress(x, y)[3] != 0;
        EXPECT_EQ(drawn > 100, c.drawn) << c.what << " " << drawn;
        shape->fFillStyle = nullptr;
        shape->fLineStyle = nullptr;
    }
}
