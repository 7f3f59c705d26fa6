// The editing canvas without a window, drawn into its pane's image: the fit
// to the document, pixel <-> layer conversions at zoom, pan and rotation
// edges (flat and on a tilted 3D layer), a document's layer at its place,
// the grid spacing and colour, the output-only bands, the draw modes and
// frames the layers see (onion skins included) and the restored state.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "app/panels/timelinestate.h"
#include "app/tavu.h"
#include "app/tavuview.h"
#include "tests/app/canvas_test_support.h"
#include "lib_tavu/grouplayer.h"
#include "tests/lib_tavu/render_test_support.h"
#include "ui/core/kw_settings_prefs.h"
#include "ui/kw_layer.h"

namespace {

using render_test::AddSquareLayer;
using render_test::Rgba;

const int kWidth = 400;
const int kHeight = 300;
const rgb_color kRed = {255, 0, 0, 255};

bool SameRgb(const rgb_color& a, const rgb_color& b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b;
}

std::string Str(const rgb_color& c)
{
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")";
}

// A layer that records how the canvas asks it to draw.
class RecordingLayer : public TavuLayer {
public:
    struct Call {
        int mode;
        int frame;
        int quality;
        bool currentGiven;
    };
    void Draw(TavuDoc* doc, XGraphics*, int* drawMode, TavuLayer* currentLayer, RenderSettings*) override
    {
        calls.push_back({*drawMode, doc->CurrentFrame(), gPrefs.QualityFlags, currentLayer == this});
    }
    std::vector<Call> calls;
};

class TavuViewTest : public AnimTest {
protected:
    void SetUp() override
    {
        AnimTest::SetUp();
        gPrefs.SetDefaults();
        gRunSettings = TavuRunSettings();
        ClearOnionSkins();
        doc = std::make_unique<TavuDoc>();
        doc->SetShape(320, 240);
        pane.ResizeTo(kWidth, kHeight);
        view = new TavuView(KW_Rect(0, 0, kWidth - 1, kHeight - 1), doc.get(), 0, false);
        pane.AddView(view);
    }
    void TearDown() override
    {
        pane.RemoveView(view);
        delete view;
        doc.reset();
        ClearOnionSkins();
        gRunSettings = TavuRunSettings();
        gPrefs.SetDefaults();
        AnimTest::TearDown();
    }
    rgb_color Pixel(int x, int y)
    {
        const uint8_t* p = pane.Image()->PixelAddress(x, y);
        return rgb_color{p[0], p[1], p[2], p[3]};
    }
    // The first paint fits the document frame.
    void Paint() { view->Draw(); }
    void SetView(float zoom, float panX, float panY, float rotation)
    {
        canvas_test::SetView(view, zoom, panX, panY, rotation);
    }

    std::unique_ptr<TavuDoc> doc;
    KW_Layer pane{0};
    TavuView* view = nullptr;
};

TEST_F(TavuViewTest, FirstPaintFitsTheDocumentFrame)
{
    Paint();
    const XGraphics* g = view->Graphics();
    EXPECT_FLOAT_EQ(g->Zoom(), 0.9f);
    EXPECT_FLOAT_EQ(g->Pan().x, 0.0f);
    EXPECT_FLOAT_EQ(g->Pan().y, 0.0f);
    // Centre: background; the document frame's top edge at y = 150 - 0.9 * 150.
    EXPECT_TRUE(SameRgb(Pixel(200, 150), gPrefs.TavuColBack)) << Str(Pixel(200, 150));
    EXPECT_TRUE(SameRgb(Pixel(200, 15), TavuView::kFrameColor)) << Str(Pixel(200, 15));
}

TEST_F(TavuViewTest, FitToPointsOfTheCurrentVectorLayer)
{
    MeshLayer* layer = new MeshLayer();
    doc->AddLayer(layer);
    doc->SetCurrentLayer(layer);
    T_Mesh* mesh = layer->Mesh();
    render_test::AddPolygon(*mesh, {KW_Vector2(0.2f, 0.5f), KW_Vector2(0.6f, 0.5f)}, false);
    Paint();
    const XGraphics* g = view->Graphics();

    // Two points on one line: no height, zoom 0.9, centred on them.
    view->ResetView(0);
    EXPECT_FLOAT_EQ(g->Zoom(), 0.9f);
    EXPECT_NEAR(g->Pan().x, -0.4f, 1e-4);
    EXPECT_NEAR(g->Pan().y, -0.5f, 1e-4);

    // One selected point: mode 1 falls back to mode 0.
    mesh->GetPoint(0)->fSelected = true;
    view->ResetView(2);
    view->ResetView(1);
    EXPECT_NEAR(g->Pan().x, -0.4f, 1e-4);

    // A box of 0.4 x 0.2: the height limits (400/300 / 0.2 > 1 / 0.1).
    mesh->GetPoint(1)->fPos.Set(0.6f, 0.7f);
    view->ResetView(0);
    EXPECT_NEAR(g->Zoom(), 0.9f * std::min((4.0f / 3.0f) / 0.2f, 1.0f / 0.1f), 1e-3);
    EXPECT_NEAR(g->Pan().y, -0.6f, 1e-4);
}

TEST_F(TavuViewTest, PixelsRoundTripThroughLayerCoordinates)
{
    GroupLayer* layer = new GroupLayer();
    doc->AddLayer(layer);
    doc->SetCurrentLayer(layer);
    Paint();

    KW_Matrix scaled;
    scaled.Scale(2.5f, 0.5f, 1.0f);
    scaled.Translate(0.3f, -0.7f, 0.0f);
    struct Case {
        float zoom, panX, panY, rotation;
        const KW_Matrix* layer;
    } cases[] = {
        {0.9f, 0.0f, 0.0f, 0.0f, nullptr},         {0.01f, 0.0f, 0.0f, 0.0f, nullptr},
        {100.0f, 3.0f, -2.0f, 0.0f, nullptr},      {1.0f, -50.0f, 40.0f, 3.1415927f, nullptr},
        {2.0f, 0.25f, 0.0f, -1.5707964f, nullptr}, {0.5f, 0.0f, 0.0f, 0.7f, &scaled},
        {40.0f, -0.3f, 0.7f, 0.0f, &scaled},
    };
    const KW_Point points[] = {KW_Point(0, 0),           KW_Point(kWidth - 1, 0),
                               KW_Point(0, kHeight - 1), KW_Point(kWidth - 1, kHeight - 1),
                               KW_Point(200, 150),       KW_Point(37, 211)};
    for (const Case& c : cases) {
        SetView(c.zoom, c.panX, c.panY, c.rotation);
        for (const KW_Point& p : points) {
            KW_Vector2 v = view->Point2Vec(p, c.layer);
            if (c.layer != nullptr)
                c.layer->Transform(v);
            KW_Point back;
            view->Graphics()->WorldToScreen(v, back);
            EXPECT_LE(std::abs(back.x - p.x), 1)
                << "zoom " << c.zoom << " rot " << c.rotation << " at " << p.x;
            EXPECT_LE(std::abs(back.y - p.y), 1)
                << "zoom " << c.zoom << " rot " << c.rotation << " at " << p.y;
        }
    }
    // Without a layer matrix the current layer's transform is used.
    layer->fTranslation.SetValue(0, KW_Vector3(0.5f, 0.25f, 0.0f));
    doc->SetCurrentFrame(0);
    SetView(1.0f, 0.0f, 0.0f, 0.0f);
    const KW_Vector2 v = view->Point2Vec(KW_Point(200, 150), nullptr);
    EXPECT_NEAR(v.x, -0.5f, 0.01f);
    EXPECT_NEAR(v.y, -0.25f, 0.01f);
}

TEST_F(TavuViewTest, In3DAPixelLandsOnTheTiltedLayersPlane)
{
    doc->SetAllow3D(true);
    Paint();
    SetView(1.0f, 0.1f, 0.0f, 0.2f);
    KW_Matrix tilted;
    tilted.Rotate(0, 0.5f);
    tilted.Rotate(1, -0.3f);
    tilted.Translate(0.1f, 0.2f, 0.0f);
    for (const KW_Point& p : {KW_Point(200, 150), KW_Point(10, 20), KW_Point(390, 280)}) {
        const KW_Vector2 local = view->Point2Vec(p, &tilted);
        KW_Vector3 onPlane(local.x, local.y, 0.0f);
        tilted.Transform(onPlane);
        KW_Point back;
        view->Graphics()->WorldToScreen(KW_Vector2(onPlane.x, onPlane.y), back);
        EXPECT_LE(std::abs(back.x - p.x), 1) << p.x;
        EXPECT_LE(std::abs(back.y - p.y), 1) << p.y;
    }
}

TEST_F(TavuViewTest, ALayerIsDrawnAtItsPlace)
{
    MeshLayer* layer = AddSquareLayer(doc.get(), nullptr, 0.5f, 0.5f, 0.2f, kRed);
    Paint();
    // One view unit is 150 pixels at zoom 1; the fit zoom is 0.9.
    const int cx = 200 + (int)std::lround(0.5 * 0.9 * 150);
    const int cy = 150 - (int)std::lround(0.5 * 0.9 * 150);
    EXPECT_TRUE(SameRgb(Pixel(cx, cy), kRed)) << Str(Pixel(cx, cy));
    EXPECT_TRUE(SameRgb(Pixel(400 - cx, cy), gPrefs.TavuColBack));
    EXPECT_TRUE(SameRgb(Pixel(cx, 300 - cy), gPrefs.TavuColBack));

    // Hidden, render-only or animated off: not drawn.
    layer->SetVisible(false);
    view->DrawMe();
    EXPECT_TRUE(SameRgb(Pixel(cx, cy), gPrefs.TavuColBack));
    layer->SetVisible(true);
    layer->SetRenderOnly(true);
    view->DrawMe();
    EXPECT_TRUE(SameRgb(Pixel(cx, cy), gPrefs.TavuColBack));
    // ... unless it is the current layer.
    doc->SetCurrentLayer(layer);
    view->DrawMe();
    EXPECT_TRUE(SameRgb(Pixel(cx, cy), kRed)) << Str(Pixel(cx, cy));

    // Drawing disabled leaves the picture as it was.
    view->EnableDrawing(false);
    layer->SetVisible(false);
    view->DrawMe();
    EXPECT_TRUE(SameRgb(Pixel(cx, cy), kRed));
}

TEST_F(TavuViewTest, GridLinesFollowTheGridSizeInDocumentPixels)
{
    GroupLayer* layer = new GroupLayer();
    doc->AddLayer(layer);
    doc->SetCurrentLayer(layer);
    gRunSettings.GridOn = true;
    gRunSettings.GridSize = 20;
    Paint();
    // 20 document pixels of 120 per half height, 150 view pixels per unit.
    EXPECT_FLOAT_EQ(view->GridSpacing(), 20.0f / 120.0f);
    SetView(1.0f, 0.0f, 0.0f, 0.0f);
    const rgb_color grid = Rgba(216, 216, 216, 255);
    const int y = 60;
    for (int k = -7; k <= 7; k++) {
        const int x = 200 + 25 * k;
        const bool line = SameRgb(Pixel(x, y), grid) || SameRgb(Pixel(x - 1, y), grid);
        EXPECT_TRUE(line) << "line " << k << " at " << x << ": " << Str(Pixel(x, y));
        EXPECT_TRUE(SameRgb(Pixel(x + 12, y), gPrefs.TavuColBack)) << "between at " << x + 12;
    }
    gRunSettings.GridOn = false;
    view->DrawMe();
    EXPECT_TRUE(SameRgb(Pixel(200, y), gPrefs.TavuColBack));
}

TEST_F(TavuViewTest, OutputOnlyShadesOutsideTheDocumentFrame)
{
    gRunSettings.OutputOnly = true;
    Paint();
    SetView(0.5f, 0.0f, 0.0f, 0.0f);
    // The frame spans x 200 +- 100, y 150 +- 75.
    const rgb_color band = Rgba(210, 210, 210, 255);
    for (const KW_Point& p : {KW_Point(20, 150), KW_Point(380, 150), KW_Point(200, 30), KW_Point(200, 280)})
        EXPECT_TRUE(SameRgb(Pixel(p.x, p.y), band)) << p.x << "," << p.y << " " << Str(Pixel(p.x, p.y));
    EXPECT_TRUE(SameRgb(Pixel(200, 150), gPrefs.TavuColBack));
}

TEST_F(TavuViewTest, SafeZonesAndTheFrameZeroOutline)
{
    gRunSettings.SafeZones = true;
    gPrefs.MarkZero = true;
    Paint();
    SetView(1.0f, 0.0f, 0.0f, 0.0f);
    // Safe zones at 0.9 and 0.8 of the half height: 135 and 120 pixels above the centre.
    EXPECT_TRUE(SameRgb(Pixel(200, 15), gPrefs.TavuColInac)) << Str(Pixel(200, 15));
    EXPECT_TRUE(SameRgb(Pixel(200, 30), gPrefs.TavuColInac)) << Str(Pixel(200, 30));
    EXPECT_TRUE(SameRgb(Pixel(200, 22), gPrefs.TavuColBack));
    // Frame 0: two red outlines along the view's edges.
    EXPECT_TRUE(SameRgb(Pixel(0, 150), TavuView::kFrameZeroColor)) << Str(Pixel(0, 150));
    EXPECT_TRUE(SameRgb(Pixel(1, 150), TavuView::kFrameZeroColor));
    EXPECT_TRUE(SameRgb(Pixel(200, kHeight - 2), TavuView::kFrameZeroColor));
    doc->SetCurrentFrame(3);
    view->DrawMe();
    EXPECT_FALSE(SameRgb(Pixel(1, 150), TavuView::kFrameZeroColor));
}

TEST_F(TavuViewTest, DrawModesAndOnionSkinsReachTheLayers)
{
    auto* behind = new RecordingLayer();
    auto* current = new RecordingLayer();
    auto* front = new RecordingLayer();
    for (RecordingLayer* l : {behind, current, front})
        doc->AddLayer(l);
    doc->SetCurrentLayer(current);
    view->SetQualityFlags(0x3FC);
    Paint();
    // The redraw runs with the canvas's own quality bits.
    ASSERT_FALSE(current->calls.empty());
    EXPECT_EQ(current->calls[0].quality, 0x3FC);
    EXPECT_EQ(gPrefs.QualityFlags, 0x5E); // put back

    struct Case {
        int frame;
        const char* tool;
        bool selectedOnly;
        int onionCalls; // per layer
        int mode;
    } cases[] = {
        {0, TavuView::kBoneToolName, false, 0, 0},
        {1, TavuView::kBoneToolName, false, 2, 8},
        {0, "KW_Translate", true, 2, 9},
    };
    OnionSkinFrames[0] = 4;
    OnionSkinFrames[1] = -3;
    OnionSkinFrames[2] = 6;
    for (const Case& c : cases) {
        OnionSkinFrames[3] = c.frame; // the current frame is skipped
        OnionSkinSelectedOnly = c.selectedOnly;
        doc->SetCurrentToolName(c.tool);
        doc->SetCurrentFrame(c.frame);
        for (RecordingLayer* l : {behind, current, front})
            l->calls.clear();
        view->DrawMe();
        EXPECT_EQ(doc->CurrentFrame(), c.frame);
        std::vector<int> frames;
        for (const RecordingLayer::Call& call : front->calls) {
            if (call.mode >= 8) {
                EXPECT_EQ(call.mode, c.mode);
                EXPECT_EQ(call.quality, kQualityConstructionCurves);
                frames.push_back(call.frame);
            }
        }
        EXPECT_EQ((int)frames.size(), c.onionCalls) << "frame " << c.frame << " " << c.tool;
        if (c.onionCalls == 2) {
            EXPECT_EQ(frames, (std::vector<int>{4, 6}));
        }
        std::vector<int> frontModes, currentModes, behindModes;
        for (const RecordingLayer::Call& call : front->calls)
            frontModes.push_back(call.mode);
        for (const RecordingLayer::Call& call : behind->calls)
            behindModes.push_back(call.mode);
        for (const RecordingLayer::Call& call : current->calls)
            currentModes.push_back(call.mode);
        // By depth: 0 behind, 1 the current layer (then 2 in the overlay pass), 3 in front.
        ASSERT_FALSE(behindModes.empty());
        ASSERT_GE(currentModes.size(), 2u);
        ASSERT_FALSE(frontModes.empty());
        EXPECT_EQ(behindModes[0], 0);
        EXPECT_EQ(currentModes[0], 1);
        EXPECT_EQ(currentModes[1], 2);
        EXPECT_EQ(frontModes[0], 3);
    }
}

} // namespace
