// The editing canvas without a window, drawn into its pane's image: the fit
// to the document, pixel <-> layer conversions at zoom, pan and rotation
// edges (flat and on a tilted 3D layer), a document's layer at its place,
// the grid spacing and colour, the output-only bands, the draw modes and
// frames the layers see (onion skins included; children of a current layer
// of every group kind), the restored state, and the current layer's overlay
// wherever it stands in the layer tree.
#include <cmath>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "app/panels/timelinestate.h"
#include "app/tavu.h"
#include "app/tavuview.h"
#include "tests/app/canvas_test_support.h"
#include "lib_tavu/bonelayer.h"
#include "lib_tavu/grouplayer.h"
#include "lib_tavu/particlelayer.h"
#include "lib_tavu/switchlayer.h"
#include "lib_tavu/t_bone.h"
#include "lib_tavu/t_skeleton.h"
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
    // The pixel of a point of the document's plane after the first paint
    // (zoom 0.9, no pan: 135 pixels per unit from the centre).
    static KW_Point PixelOf(float x, float y)
    {
        return KW_Point(200 + (int)std::lround(x * 135.0f), 150 - (int)std::lround(y * 135.0f));
    }
    void TearDown() override
    {
        DropDocument();
        ClearOnionSkins();
        gRunSettings = TavuRunSettings();
        gPrefs.SetDefaults();
        AnimTest::TearDown();
    }
    void DropDocument()
    {
        pane.RemoveView(view);
        delete view;
        view = nullptr;
        doc.reset();
    }
    // A new empty document in a new canvas (not painted yet).
    void NewDocument()
    {
        DropDocument();
        doc = std::make_unique<TavuDoc>();
        doc->SetShape(320, 240);
        view = new TavuView(KW_Rect(0, 0, kWidth - 1, kHeight - 1), doc.get(), 0, false);
        pane.AddView(view);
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

// A layer that holds others passes the overlay pass on to its children,
// whatever its kind, so the current layer's point markers (selected ones in
// the selection colour) and origin show at any depth; a bone or switch layer
// then draws its bones after it (in the object colour: highlighted for a
// vector child, none selected).
BoneLayer* AddBoneKind(TavuDoc* doc, BoneLayer* layer)
{
    // One bone from (-0.6, -0.4) to (0.6, -0.4), below the square.
    T_Bone* b = layer->Skeleton()->AddBone(0);
    b->fParent = -1;
    b->fLength = 1.2f;
    b->fAnimPos.SetValue(0, KW_Vector2(-0.6f, -0.4f));
    b->fAnimAngle.SetValue(0, 0.0f);
    b->fAnimScale.SetValue(0, 1.0f);
    doc->AddLayer(layer);
    return layer;
}

TEST_F(TavuViewTest, TheCurrentLayersOverlayShowsWhereverItStandsInTheTree)
{
    const rgb_color kBlue = {0, 0, 255, 255};
    struct Case {
        const char* where;
        bool bones;                                  // the parent's bones are drawn
        std::function<GroupLayer*(TavuDoc*)> parent; // null: the top level
    } cases[] = {
        {"at the top level", false, [](TavuDoc*) { return (GroupLayer*)nullptr; }},
        {"in a group", false,
         [](TavuDoc* d) {
             auto* g = new GroupLayer();
             d->AddLayer(g);
             return (GroupLayer*)g;
         }},
        {"in a bone layer", true, [](TavuDoc* d) { return (GroupLayer*)AddBoneKind(d, new BoneLayer()); }},
        {"in a switch layer whose keys show another child", true,
         [](TavuDoc* d) {
             auto* sw = static_cast<SwitchLayer*>(AddBoneKind(d, new SwitchLayer()));
             AddSquareLayer(d, sw, -0.6f, 0.6f, 0.1f, Rgba(0, 160, 0, 255), "shown by the keys");
             sw->SetValue(0, "shown by the keys");
             return (GroupLayer*)sw;
         }},
        {"in a particle layer", false,
         [](TavuDoc* d) {
             auto* p = new ParticleLayer();
             d->AddLayer(p);
             return (GroupLayer*)p;
         }},
        {"in a group in a bone layer", false,
         [](TavuDoc* d) {
             BoneLayer* bones = AddBoneKind(d, new BoneLayer());
             auto* g = new GroupLayer();
             bones->AddLayer(g);
             return (GroupLayer*)g;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        NewDocument();
        GroupLayer* parent = c.parent(doc.get());
        // The square (0, 0.3) with half side 0.2: corners at x = +-0.2, y = 0.1 and 0.5.
        MeshLayer* square = AddSquareLayer(doc.get(), parent, 0.0f, 0.3f, 0.2f, kBlue);
        doc->SetCurrentFrame(0);
        doc->SetCurrentLayer(square);
        doc->SetCurrentToolName("KW_SelectPoints");
        square->Mesh()->SelectAll();
        Paint();
        for (const KW_Vector2& corner : {KW_Vector2(-0.2f, 0.1f), KW_Vector2(0.2f, 0.1f),
                                         KW_Vector2(0.2f, 0.5f), KW_Vector2(-0.2f, 0.5f)}) {
            const KW_Point p = PixelOf(corner.x, corner.y);
            EXPECT_TRUE(SameRgb(Pixel(p.x, p.y), gPrefs.TavuColSel))
                << "corner (" << corner.x << ", " << corner.y << "): " << Str(Pixel(p.x, p.y));
        }
        // The column through the bone's middle: pixels of the bones' object
        // colour (teal; alone or blended into the background).
        const KW_Point mid = PixelOf(0.0f, -0.4f);
        int ink = 0;
        for (int y = mid.y - 12; y <= mid.y + 12; y++) {
            const rgb_color px = Pixel(mid.x, y);
            ink += px.r < 200 && px.g >= px.r + 20 && px.b >= px.r + 20 ? 1 : 0;
        }
        if (c.bones)
            EXPECT_GE(ink, 2) << "the parent's bone";
        else
            EXPECT_EQ(ink, 0);
    }
}

// A current layer that holds others is drawn as a group is, whatever its
// kind: its children as the layers behind the current one (mode 0), not
// each as the current layer (mode 1).
TEST_F(TavuViewTest, TheChildrenOfACurrentLayerOfAnyGroupKindAreNotEachTheCurrentLayer)
{
    for (int kind : {LT_GROUP, LT_BONE, LT_SWITCH}) {
        SCOPED_TRACE(kind);
        NewDocument();
        auto* holder = static_cast<GroupLayer*>(TavuLayer::CreateLayer(kind));
        doc->AddLayer(holder);
        auto* child = new RecordingLayer();
        holder->AddLayer(child);
        doc->SetCurrentLayer(holder);
        Paint();
        ASSERT_FALSE(child->calls.empty());
        EXPECT_EQ(child->calls[0].mode, DM_BELOW);
        for (const RecordingLayer::Call& call : child->calls)
            EXPECT_NE(call.mode, DM_CURRENT);
    }
}

} // namespace
