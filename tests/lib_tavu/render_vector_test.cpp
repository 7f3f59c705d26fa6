// A vector layer's shapes into pixels: placement by the camera and the
// layer, the direct and the off-screen path, fill translucency, outlines
// with variable widths, seam strokes, styles from the document and
// textures.
#include <gtest/gtest.h>

#include <cmath>

#include "lib_tavu/t_shapestyle.h"
#include "lib_tavu/t_style.h"
#include "tests/lib_tavu/render_test_support.h"

using namespace render_test;

namespace {

class RenderVectorTest : public RenderTest {};

// A vector layer whose noise switches the test sets directly.
class NoisyLayer : public MeshLayer {
public:
    void SetNoise(bool shapes, bool lines, int extraLines)
    {
        fNoisyShapes = shapes;
        fNoisyLines = lines;
        fExtraLines = extraLines;
    }
};

// A filled square of a known colour lands where the camera puts it. The
// document is 320 x 240: one unit is 120 pixels, the centre (160, 120); the
// square's half side 0.25 is 30 pixels at depth 0 under a camera of zoom 1.
TEST_F(RenderVectorTest, SquareLandsWhereTheCameraPutsIt)
{
    // Zoom 2 halves the 3D field of view: tan(30 deg) / tan(15 deg).
    const float zoom3D = 30.0f * std::tan(0.5235988f) / std::tan(0.2617994f);
    struct Case {
        const char* what;
        bool allow3D;
        KW_Vector3 camera;
        float zoom;
        KW_Vector3 layerPos;
        float cx, cy, half; // the square in pixels
    } cases[] = {
        {"3D, default camera", true, KW_Vector3(0, 0, 1.7321f), 1, KW_Vector3(0, 0, 0), 160, 120, 30},
        {"3D, camera moved right", true, KW_Vector3(0.5f, 0, 1.7321f), 1, KW_Vector3(0, 0, 0), 100, 120, 30},
        {"3D, camera moved up", true, KW_Vector3(0, 0.25f, 1.7321f), 1, KW_Vector3(0, 0, 0), 160, 150, 30},
        {"3D, zoom 2", true, KW_Vector3(0, 0, 1.7321f), 2, KW_Vector3(0, 0, 0), 160, 120, zoom3D},
        {"3D, layer moved", true, KW_Vector3(0, 0, 1.7321f), 1, KW_Vector3(-0.5f, -0.25f, 0), 100, 150, 30},
        {"2D, camera moved", false, KW_Vector3(0.5f, 0.25f, 1.7321f), 1, KW_Vector3(0, 0, 0), 100, 150, 30},
        {"2D, zoom 2", false, KW_Vector3(0, 0, 1.7321f), 2, KW_Vector3(0, 0, 0), 160, 120, 60},
        // Parallax: a layer at depth 0.5 moves twice as far against the camera.
        {"2D, deep layer", false, KW_Vector3(0.25f, 0, 1.7321f), 1, KW_Vector3(0, 0, 0.5f), 100, 120, 30},
    };
    for (const Case& c : cases) {
        for (int format : {TargaWriterIndex, PngWriterIndex}) {
            auto doc = NewDoc(320, 240);
            doc->SetAllow3D(c.allow3D);
            doc->SetBackColor(Rgba(0, 0, 0, 255));
            doc->fCameraTrack.SetValue(0, c.camera);
            doc->fCameraZoom.SetValue(0, c.zoom);
            MeshLayer* layer = AddSquareLayer(doc.get(), nullptr, 0, 0, 0.25f, Rgba(250, 120, 30, 255));
            layer->fTranslation.SetValue(0, c.layerPos);
            doc->SetCurrentFrame(0);
            Render r(doc);
            r.settings.format = format;
            r.Run();
            const rgb_color inside = Rgba(250, 120, 30, 255);
            const std::string what = std::string(c.what) + (format == PngWriterIndex ? " png" : " tga");
            const int in = (int)(c.half - 2), out = (int)(c.half + 2);
            const int x = (int)c.cx, y = (int)c.cy;
            for (int dx : {-in, 0, in - 1})
                for (int dy : {-in, 0, in - 1})
                    EXPECT_PIXEL_NEAR(r.Pixel(x + dx, y + dy), inside, 0) << what << " " << dx << "," << dy;
            EXPECT_EQ(r.Pixel(x - out, y).a, 0) << what;
            EXPECT_EQ(r.Pixel(x + out, y).a, 0) << what;
            EXPECT_EQ(r.Pixel(x, y - out).a, 0) << what;
            EXPECT_EQ(r.Pixel(x, y + out).a, 0) << what;
        }
    }
}

// An opaque shape goes straight into the frame; fill alpha 128 goes
// off-screen and ends with half opacity.
TEST_F(RenderVectorTest, TranslucentFillGoesOffscreen)
{
    auto doc = NewDoc(120, 90);
    MeshLayer* layer = AddSquareLayer(doc.get(), nullptr, 0, 0, 0.5f, Rgba(20, 200, 60, 128));
    (void)layer;
    Render r(doc);
    r.settings.format = PngWriterIndex;
    r.Run();
    EXPECT_PIXEL_NEAR(r.Pixel(60, 45), Rgba(20, 200, 60, 128), 1);
    EXPECT_EQ(r.Pixel(5, 5).a, 0);
}

TEST_F(RenderVectorTest, LayerOpacityHalvesAlpha)
{
    auto doc = NewDoc(120, 90);
    MeshLayer* layer = AddSquareLayer(doc.get(), nullptr, 0, 0, 0.5f, Rgba(200, 100, 50, 255));
    layer->fAlpha.SetValue(0, 0.5f);
    doc->SetCurrentFrame(0);
    for (int format : {TargaWriterIndex, PngWriterIndex}) {
        Render r(doc);
        r.settings.format = format;
        r.Run();
        EXPECT_NEAR(r.Pixel(60, 45).a, 128, 1) << format;
        if (format == PngWriterIndex) {
            EXPECT_PIXEL_NEAR(r.Pixel(60, 45), Rgba(200, 100, 50, 128), 1);
        }
    }
}

// The summed coverage of one pixel column across a horizontal stroke: its
// width in pixels.
float ColumnCoverage(const Render& r, int x)
{
    float sum = 0;
    for (int y = 0; y < r.frame.Height(); y++)
        sum += r.Pixel(x, y).a / 255.0f;
    return sum;
}

// Widths 0.01 and 0.02 on a 240-pixel-high document at zoom 1 without
// scale compensation: a stroke growing from 2.4 to 4.8 pixels. Negative
// point widths take the style's width.
TEST_F(RenderVectorTest, OutlinesWithVariableWidths)
{
    struct Case {
        const char* what;
        float w0, w1, styleWidth;
        bool compensation;
        float scale;
        float start, end; // expected pixel widths at the two ends
    } cases[] = {
        {"growing", 0.01f, 0.02f, 0.005f, false, 1, 2.4f, 4.8f},
        {"style width", -1, -1, 0.01f, false, 1, 2.4f, 2.4f},
        {"one end from the style", -1, 0.03f, 0.01f, false, 1, 2.4f, 7.2f},
        {"scale ignored", 0.01f, 0.02f, 0.005f, false, 2, 2.4f, 4.8f},
        {"scale followed", 0.01f, 0.02f, 0.005f, true, 2, 4.8f, 9.6f},
    };
    for (const Case& c : cases) {
        auto doc = NewDoc(320, 240);
        MeshLayer* layer = new MeshLayer();
        const float half = c.scale == 1 ? 1.0f : 0.5f;
        const int curve = AddPolygon(*layer->Mesh(), {KW_Vector2(-half, 0), KW_Vector2(half, 0)}, false);
        AddCurveShape(*layer->Mesh(), curve, false, Rgba(0, 0, 0, 255), true, Rgba(0, 0, 0, 255),
                      c.styleWidth);
        layer->Mesh()->GetPoint(0)->fWidth.SetValue(0, c.w0);
        layer->Mesh()->GetPoint(1)->fWidth.SetValue(0, c.w1);
        layer->SetScaleCompensation(c.compensation);
        layer->fScale.SetValue(0, KW_Vector3(c.scale, c.scale, 1));
        doc->AddLayer(layer);
        doc->SetCurrentFrame(0);
        Render r(doc);
        r.settings.format = PngWriterIndex;
        r.Run();
        // Columns 12 pixels in from each end (t = 0.05 and 0.95).
        const float t0 = 0.05f, t1 = 0.95f;
        EXPECT_NEAR(ColumnCoverage(r, 40 + 12), c.start + (c.end - c.start) * t0, 0.35f) << c.what;
        EXPECT_NEAR(ColumnCoverage(r, 280 - 12), c.start + (c.end - c.start) * t1, 0.35f) << c.what;
    }
}

TEST_F(RenderVectorTest, OutlineSegmentsSwitchedOffAreNotStroked)
{
    auto doc = NewDoc(320, 240);
    MeshLayer* layer = new MeshLayer();
    const int curve =
        AddPolygon(*layer->Mesh(), {KW_Vector2(-1, 0), KW_Vector2(0, 0), KW_Vector2(1, 0)}, false);
    AddCurveShape(*layer->Mesh(), curve, false, Rgba(0, 0, 0, 255), true, Rgba(0, 0, 0, 255), 0.01f);
    layer->Mesh()->GetCurve(curve)->SetSegmentOn(1, false);
    doc->AddLayer(layer);
    Render r(doc);
    r.settings.format = PngWriterIndex;
    r.Run();
    EXPECT_NEAR(ColumnCoverage(r, 100), 2.4f, 0.35f);
    EXPECT_EQ(ColumnCoverage(r, 220), 0.0f);
}

// A filled shape with an opaque outline draws both, the outline over the
// fill, on both paths.
TEST_F(RenderVectorTest, FillAndOutline)
{
    for (int format : {TargaWriterIndex, PngWriterIndex}) {
        auto doc = NewDoc(240, 240);
        MeshLayer* layer = new MeshLayer();
        const int c = AddPolygon(*layer->Mesh(), {KW_Vector2(-0.5f, -0.5f), KW_Vector2(0.5f, -0.5f),
                                                  KW_Vector2(0.5f, 0.5f), KW_Vector2(-0.5f, 0.5f)});
        AddCurveShape(*layer->Mesh(), c, true, Rgba(255, 255, 0, 255), true, Rgba(0, 0, 255, 255), 0.05f);
        doc->AddLayer(layer);
        Render r(doc);
        r.settings.format = format;
        r.Run();
        // The edge at x = 60 carries a 12-pixel outline.
        EXPECT_PIXEL_NEAR(r.Pixel(120, 120), Rgba(255, 255, 0, 255), 0) << format;
        EXPECT_PIXEL_NEAR(r.Pixel(60, 120), Rgba(0, 0, 255, 255), 0) << format;
        EXPECT_PIXEL_NEAR(r.Pixel(64, 120), Rgba(0, 0, 255, 255), 0) << format;
        EXPECT_EQ(r.Pixel(50, 120).a, 0) << format;
    }
}

// Two filled shapes sharing an edge in the middle of a pixel column: the
// lower one strokes the edge under the upper one, so no background shows
// through the anti-aliased seam.
TEST_F(RenderVectorTest, SharedEdgesGetSeamStrokes)
{
    auto doc = NewDoc(320, 240);
    MeshLayer* layer = new MeshLayer();
    T_Mesh& mesh = *layer->Mesh();
    const float x = 0.5f / 120.0f; // the middle of pixel column 160
    const int left = AddPolygon(
        mesh, {KW_Vector2(-0.5f, -0.5f), KW_Vector2(x, -0.5f), KW_Vector2(x, 0.5f), KW_Vector2(-0.5f, 0.5f)});
    AddCurveShape(mesh, left, true, Rgba(255, 0, 0, 255), false, Rgba(0, 0, 0, 255), 0);
    const int right = AddPolygon(
        mesh, {KW_Vector2(x, -0.5f), KW_Vector2(0.5f, -0.5f), KW_Vector2(0.5f, 0.5f), KW_Vector2(x, 0.5f)},
        false);
    T_Shape* upper = new T_Shape(0);
    upper->fHasFill = true;
    upper->fHasOutline = false;
    upper->AddEdge(right, 0);
    upper->AddEdge(right, 1);
    upper->AddEdge(right, 2);
    upper->AddEdge(left, 1); // the shared edge
    upper->fMyStyle.fFillCol.SetValue(0, Rgba(0, 0, 255, 255));
    upper->fMyStyle.fFillCol.value = Rgba(0, 0, 255, 255);
    mesh.AddShape(upper);
    doc->AddLayer(layer);
    Render r(doc);
    r.settings.format = PngWriterIndex;
    r.Run();
    EXPECT_GE(r.Pixel(160, 120).a, 254);
    // The upper shape strokes nothing: the lower one stays pure red one
    // pixel left of the seam column.
    EXPECT_PIXEL_NEAR(r.Pixel(158, 120), Rgba(255, 0, 0, 255), 0);
    EXPECT_PIXEL_NEAR(r.Pixel(162, 120), Rgba(0, 0, 255, 255), 0);
}

// The shape's own style wins where it defines a value; otherwise the line
// style's value, then the fill style's.
TEST_F(RenderVectorTest, StylesFromTheDocument)
{
    struct Case {
        bool ownDefines, fillStyle, lineStyle;
        rgb_color expected;
    } cases[] = {
        {true, true, true, Rgba(10, 10, 10, 255)},
        {false, true, false, Rgba(0, 255, 0, 255)},
        {false, true, true, Rgba(255, 0, 255, 255)},
        {false, false, false, Rgba(10, 10, 10, 255)},
    };
    for (const Case& c : cases) {
        auto doc = NewDoc(120, 90);
        MeshLayer* layer = AddSquareLayer(doc.get(), nullptr, 0, 0, 0.5f, Rgba(10, 10, 10, 255));
        T_Shape* shape = layer->Mesh()->GetShape(0);
        shape->fMyStyle.fDefineFillCol = c.ownDefines;
        T_Style* green = new T_Style(0);
        green->fName.Set("green");
        green->fFillCol.SetValue(0, Rgba(0, 255, 0, 255));
        green->fFillCol.value = Rgba(0, 255, 0, 255);
        T_Style* magenta = new T_Style(0);
        magenta->fName.Set("magenta");
        magenta->fFillCol.SetValue(0, Rgba(255, 0, 255, 255));
        magenta->fFillCol.value = Rgba(255, 0, 255, 255);
        doc->AddStyle(green);
        doc->AddStyle(magenta);
        shape->fFillStyle = c.fillStyle ? green : nullptr;
        shape->fLineStyle = c.lineStyle ? magenta : nullptr;
        Render r(doc);
        r.settings.format = PngWriterIndex;
        r.Run();
        EXPECT_PIXEL_NEAR(r.Pixel(60, 45), c.expected, 0) << c.ownDefines << c.fillStyle << c.lineStyle;
        shape->fFillStyle = nullptr;
        shape->fLineStyle = nullptr;
    }
}

// A fill texture multiplies the fill's alpha by its red channel, only with
// shape effects on; a missing file leaves the shape untextured.
TEST_F(RenderVectorTest, FillTexture)
{
    TempFolder folder;
    KW_BaseImage texture;
    texture.Allocate(8, 8, 32);
    texture.Fill(Rgba(64, 255, 255, 255));
    const std::string path = folder.Path("tex.png");
    ASSERT_EQ(SaveImage(path.c_str(), &texture, PngWriterIndex, 95), 0);

    struct Case {
        std::string file;
        bool shapeEffects;
        int alpha;
    } cases[] = {
        {path, true, 64},
        {path, false, 255},
        {folder.Path("missing.png"), true, 255},
    };
    for (const Case& c : cases) {
        auto doc = NewDoc(120, 90);
        MeshLayer* layer = AddSquareLayer(doc.get(), nullptr, 0, 0, 0.5f, Rgba(90, 80, 70, 255));
        layer->SetFillTexture(c.file.c_str());
        Render r(doc);
        r.settings.format = PngWriterIndex;
        r.settings.shapeEffects = c.shapeEffects;
        r.Run();
        // Premultiplied at alpha 64 the colour keeps about six bits.
        EXPECT_NEAR(r.Pixel(60, 45).a, c.alpha, 1) << c.file << c.shapeEffects;
        EXPECT_PIXEL_NEAR(r.Pixel(60, 45), Rgba(90, 80, 70, r.Pixel(60, 45).a), 4) << c.file;
    }
}

// Noisy outlines are stroked once per extra line with their own jitter
// seed; the same document renders the same pixels twice.
TEST_F(RenderVectorTest, NoisyShapesRepeatExactly)
{
    auto render = [](int extraLines) {
        auto doc = NewDoc(160, 120);
        NoisyLayer* layer = new NoisyLayer();
        const int c = AddPolygon(*layer->Mesh(), {KW_Vector2(-0.5f, -0.5f), KW_Vector2(0.5f, -0.5f),
                                                  KW_Vector2(0.5f, 0.5f), KW_Vector2(-0.5f, 0.5f)});
        AddCurveShape(*layer->Mesh(), c, true, Rgba(255, 255, 255, 255), true, Rgba(0, 0, 0, 255), 0.005f);
        layer->SetNoise(true, true, extraLines);
        doc->AddLayer(layer);
        Render r(doc);
        r.Run();
        std::vector<uint8_t> bytes = r.Bytes();
        return bytes;
    };
    const std::vector<uint8_t> a = render(2);
    EXPECT_TRUE(a == render(2));
    // More strokes cover more pixels.
    const std::vector<uint8_t> one = render(0);
    int darkA = 0, darkOne = 0;
    for (size_t i = 0; i < a.size(); i += 4) {
        darkA += a[i + 3] > 0 && a[i] < 128;
        darkOne += one[i + 3] > 0 && one[i] < 128;
    }
    EXPECT_GT(darkA, darkOne);
}

} // namespace

namespace {

// Which way a shape goes: straight through the settings' anti-aliased
// graphics object (its own bitmap here), or off-screen through the job's
// graphics object and composited into the destination.
TEST_F(RenderVectorTest, DirectOrOffscreenChoice)
{
    struct Case {
        const char* what;
        int fillAlpha, lineAlpha;
        bool outline;
        int effectSlot; // -1 none
        bool shapeEffects;
        bool texture;
        bool haveAa;
        bool direct;
    } cases[] = {
        {"opaque fill and line", 255, 255, true, -1, true, false, true, true},
        {"translucent fill", 128, 255, true, -1, true, false, true, false},
        {"translucent line", 255, 128, true, -1, true, false, true, false},
        {"translucent line without outline", 255, 128, false, -1, true, false, true, true},
        {"fill texture", 255, 255, true, -1, true, true, true, false},
        {"fill effect", 255, 255, true, 0, true, false, true, false},
        {"second fill effect", 255, 255, true, 1, true, false, true, false},
        {"fill effect, effects off", 255, 255, true, 0, false, false, true, true},
        {"line effect with outline", 255, 255, true, 2, true, false, true, false},
        {"line effect without outline", 255, 255, false, 2, true, false, true, true},
        {"no anti-aliased graphics", 255, 255, true, -1, true, false, false, false},
    };
    for (const Case& c : cases) {
        auto doc = NewDoc(120, 90);
        MeshLayer* layer = new MeshLayer();
        const int curve = AddPolygon(*layer->Mesh(), {KW_Vector2(-0.5f, -0.5f), KW_Vector2(0.5f, -0.5f),
                                                      KW_Vector2(0.5f, 0.5f), KW_Vector2(-0.5f, 0.5f)});
        T_Shape* shape = AddCurveShape(*layer->Mesh(), curve, true, Rgba(200, 0, 0, c.fillAlpha), c.outline,
                                       Rgba(0, 0, 200, c.lineAlpha), 0.01f);
        if (c.effectSlot >= 0)
            shape->fMyStyle.fEffects[c.effectSlot] = CreateShapeStyleByType(kShapeStyleSpots);
        if (c.texture)
            layer->SetFillTexture("/nonexistent/texture.png");
        doc->AddLayer(layer);

        KW_BaseImage canvas, aaImage, dest, scratch;
        canvas.Allocate(120, 90, 32);
        aaImage.Allocate(120, 90, 32);
        dest.Allocate(120, 90, 32);
        scratch.Allocate(120, 90, 32);
        ClearBitmap(aaImage.BitmapInfo());
        ClearBitmap(dest.BitmapInfo());
        XGraphics graphics, aa;
        graphics.SetBuffer(canvas.BitmapInfo());
        graphics.SetViewMode(2);
        graphics.SetAntialiasing(true);
        graphics.BeginDraw();
        aa.SetBuffer(aaImage.BitmapInfo());
        aa.SetViewMode(2);
        aa.SetAntialiasing(true);
        aa.BeginDraw();
        RenderSettings settings;
        settings.document = doc.get();
        settings.aaGraphics = c.haveAa ? &aa : nullptr;
        settings.shapeEffects = c.shapeEffects;
        settings.margin = 4;
        layer->RenderItem(doc.get(), &graphics, dest.BitmapInfo(), scratch.BitmapInfo(), 0, &settings);
        EXPECT_EQ(aaImage.PixelAddress(60, 45)[3] != 0, c.direct) << c.what;
        EXPECT_EQ(dest.PixelAddress(60, 45)[3] != 0, !c.direct) << c.what;
    }
}

} // namespace
