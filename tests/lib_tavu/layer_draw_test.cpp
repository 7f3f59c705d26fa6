// Layers in the editing view: the vector layer's shapes by display quality,
// the selection, construction curves, points and origin by draw mode, the
// fill mode of layer masking; the bone layer's bones and zones with their
// colours, the frame-0 reset and the bind tool; the switch layer's bones;
// and draft renders of real vector, group and bone layers. Pixels are
// probed on 40 x 40 targets (document x and y from -1 to 1 map to pixels
// 0 to 40, y down).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "graphics/kw_image_codec.h"
#include "lib_tavu/bonelayer.h"
#include "lib_tavu/imagelayer.h"
#include "lib_tavu/switchlayer.h"
#include "lib_tavu/t_brush.h"
#include "lib_tavu/t_bone.h"
#include "lib_tavu/t_skeleton.h"
#include "tests/lib_tavu/render_test_support.h"

using namespace render_test;

namespace {

const rgb_color kWhite = {255, 255, 255, 255};
const rgb_color kBlue = {0, 0, 255, 255};
const rgb_color kRed = {255, 0, 0, 255};
const rgb_color kObj = {0, 160, 0, 255};
const rgb_color kSel = {255, 0, 255, 255};
const rgb_color kInac = {0, 0, 0, 255};
const rgb_color kParent = {102, 152, 203, 255};

const int kDefaultQuality = 0x5E;
const int kAllQuality = 0x3FE;
const int kLayerNoCurves = 0x3FC; // every bit but the construction curves

// A 40 x 40 white view with the document mapping of the editing view.
struct View {
    View()
    {
        image.Allocate(40, 40, 32);
        g.SetBuffer(image.BitmapInfo());
        g.SetZoom(1.0f);
        g.SetViewMode(2);
        g.BeginDraw();
        g.Clear(255, 255, 255, 255);
    }
    rgb_color Pixel(int x, int y) const
    {
        const uint8_t* p = image.PixelAddress(x, y);
        return Rgba(p[0], p[1], p[2], p[3]);
    }
    // Whether some pixel of the 3 x 3 block around (x, y) has the colour.
    bool Near3(int x, int y, rgb_color c, int tolerance = 8) const
    {
        for (int dy = -1; dy <= 1; dy++)
            for (int dx = -1; dx <= 1; dx++)
                if (Near(Pixel(x + dx, y + dy), c, tolerance))
                    return true;
        return false;
    }
    bool AllWhite() const
    {
        for (int y = 0; y < 40; y++)
            for (int x = 0; x < 40; x++)
                if (!Near(Pixel(x, y), kWhite, 0))
                    return false;
        return true;
    }
    void Draw(TavuLayer* layer, TavuDoc* doc, int mode)
    {
        int m = mode;
        layer->Draw(doc, &g, &m, doc->CurrentLayer(), nullptr);
    }

    KW_BaseImage image;
    XGraphics g;
};

// Which of the candidate colours, drawn with some coverage over white,
// explains the darkest pixel of the 3 x 3 block around (x, y) best; -1
// when the block is white.
int LineColour(const View& v, int x, int y, const std::vector<rgb_color>& candidates)
{
    rgb_color darkest = kWhite;
    int best = 3 * 255 + 1;
    for (int dy = -1; dy <= 1; dy++)
        for (int dx = -1; dx <= 1; dx++) {
            const rgb_color p = v.Pixel(x + dx, y + dy);
            if (p.r + p.g + p.b < best) {
                best = p.r + p.g + p.b;
                darkest = p;
            }
        }
    if (Near(darkest, kWhite, 2))
        return -1;
    int chosen = -1;
    double chosenError = std::numeric_limits<double>::max();
    for (size_t i = 0; i < candidates.size(); i++) {
        const rgb_color c = candidates[i];
        // pixel = 255 + a (c - 255): the coverage a fitted over the channels.
        const double d[3] = {c.r - 255.0, c.g - 255.0, c.b - 255.0};
        const double p[3] = {darkest.r - 255.0, darkest.g - 255.0, darkest.b - 255.0};
        double num = 0, den = 0;
        for (int k = 0; k < 3; k++) {
            num += d[k] * p[k];
            den += d[k] * d[k];
        }
        const double a = den > 0 ? num / den : 0;
        double error = 0;
        for (int k = 0; k < 3; k++)
            error += (p[k] - a * d[k]) * (p[k] - a * d[k]);
        if (a > 0.15 && error < chosenError) {
            chosenError = error;
            chosen = (int)i;
        }
    }
    return chosen;
}

class LayerDrawTest : public RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        fQuality = gPrefs.QualityFlags;
        fObj = gPrefs.TavuColObj;
        fSel = gPrefs.TavuColSel;
        fInac = gPrefs.TavuColInac;
        gPrefs.TavuColObj = kObj;
        gPrefs.TavuColSel = kSel;
        gPrefs.TavuColInac = kInac;
        gPrefs.QualityFlags = kDefaultQuality;
    }
    void TearDown() override
    {
        gPrefs.QualityFlags = fQuality;
        gPrefs.TavuColObj = fObj;
        gPrefs.TavuColSel = fSel;
        gPrefs.TavuColInac = fInac;
        RenderTest::TearDown();
    }

private:
    int fQuality = 0;
    rgb_color fObj{}, fSel{}, fInac{};
};

// A vector layer with one square of half side 0.5 at the centre (pixels
// 10 to 30), fill and outline given, construction curves off.
MeshLayer* SquareLayer(TavuDoc* doc, rgb_color fill, rgb_color line, float lineWidth)
{
    MeshLayer* layer = new MeshLayer();
    const int c = AddPolygon(*layer->Mesh(), {KW_Vector2(-0.5f, -0.5f), KW_Vector2(0.5f, -0.5f),
                                              KW_Vector2(0.5f, 0.5f), KW_Vector2(-0.5f, 0.5f)});
    AddCurveShape(*layer->Mesh(), c, true, fill, lineWidth > 0.0f, line, lineWidth);
    layer->ShowConstructionCurves(false);
    doc->AddLayer(layer);
    return layer;
}

TEST_F(LayerDrawTest, ShapesFollowTheDisplayQualityAndTheLayersOwnFlags)
{
    const rgb_color translucentBlue = {0, 0, 255, 100};
    const rgb_color mixed = {155, 155, 255, 255};     // alpha 100 over white
    const rgb_color halfMixed = {205, 205, 255, 255}; // alpha 100 x 0.5 over white
    struct Case {
        const char* what;
        int display;
        int layerFlags;
        float opacity;
        rgb_color centre;  // inside the fill
        rgb_color outside; // just outside the fill, under the outline
    } cases[] = {
        {"default quality: opaque fill and outline", kDefaultQuality, kLayerNoCurves, 1.0f, kBlue, kRed},
        {"no fills", kDefaultQuality & ~0x4, kLayerNoCurves, 1.0f, kWhite, kRed},
        {"no outlines", kDefaultQuality & ~0x8, kLayerNoCurves, 1.0f, kBlue, kWhite},
        {"transparency", kDefaultQuality | 0x80, kLayerNoCurves, 1.0f, mixed, kRed},
        {"transparency with the layer's opacity", kDefaultQuality | 0x80, kLayerNoCurves, 0.5f, halfMixed,
         Rgba(255, 127, 127, 255)},
        {"layer without fills", kDefaultQuality, kLayerNoCurves & ~0x4, 1.0f, kWhite, kRed},
        {"layer without outlines", kAllQuality, kLayerNoCurves & ~0x8 & ~0x100, 1.0f, mixed, kWhite},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<TavuDoc> docOwner = NewDoc(40, 40);
        TavuDoc* doc = docOwner.get();
        MeshLayer* layer = SquareLayer(doc, translucentBlue, kRed, 0.2f); // outline 8 pixels wide
        layer->SetQualityFlags(c.layerFlags);
        layer->fAlpha.SetValue(0, c.opacity);
        layer->SetCurFrame(0);
        gPrefs.QualityFlags = c.display;
        View v;
        v.Draw(layer, doc, 0);
        EXPECT_PIXEL_NEAR(v.Pixel(20, 20), c.centre, 3);
        EXPECT_PIXEL_NEAR(v.Pixel(8, 20), c.outside, 3);
        EXPECT_PIXEL_NEAR(v.Pixel(2, 2), kWhite, 0);
    }
}

TEST_F(LayerDrawTest, SelectedShapeIsStippledAndHighlightedOnlyAsTheCurrentLayer)
{
    std::unique_ptr<TavuDoc> docOwner = NewDoc(40, 40);
    TavuDoc* doc = docOwner.get();
    MeshLayer* layer = SquareLayer(doc, kBlue, kRed, 0.0f);
    layer->Mesh()->GetShape(0)->fSelected = true;
    doc->SetCurrentLayer(layer);
    // Mode 1: the stipple in blue, the rest of the shape blue at alpha 64.
    {
        View v;
        v.Draw(layer, doc, 1);
        int blue = 0, light = 0;
        for (int y = 14; y < 26; y++)
            for (int x = 14; x < 26; x++) {
                if (Near(v.Pixel(x, y), kBlue, 2))
                    blue++;
                else if (Near(v.Pixel(x, y), Rgba(191, 191, 255, 255), 2))
                    light++;
            }
        EXPECT_GT(blue, 20);
        EXPECT_GT(light, 20);
        EXPECT_EQ(blue + light, 144);
    }
    // Below or above the current layer the selection is not shown.
    for (int mode : {0, 3}) {
        View v;
        v.Draw(layer, doc, mode);
        for (int y = 14; y < 26; y++)
            for (int x = 14; x < 26; x++)
                ASSERT_PRED3(Near, v.Pixel(x, y), kBlue, 0) << "mode " << mode;
    }
}

TEST_F(LayerDrawTest, CurvesPointsAndOriginByDrawMode)
{
    std::unique_ptr<TavuDoc> docOwner = NewDoc(40, 40);
    TavuDoc* doc = docOwner.get();
    MeshLayer* layer = new MeshLayer();
    AddPolygon(*layer->Mesh(), {KW_Vector2(-0.5f, -0.5f), KW_Vector2(0.5f, -0.5f), KW_Vector2(0.5f, 0.5f),
                                KW_Vector2(-0.5f, 0.5f)});
    layer->ShowConstructionCurves(true);
    doc->AddLayer(layer);
    for (int i = 0; i < layer->Mesh()->GetNumPoints(); i++) {
        T_Point* p = layer->Mesh()->GetPoint(i);
        p->fSelected = p->fPos.x < 0.0f && p->fPos.y < 0.0f; // (-0.5, -0.5): pixel (10, 30)
    }
    MeshLayer* other = SquareLayer(doc, kBlue, kRed, 0.0f);
    doc->SetCurrentLayer(other);

    // Point markers are probed just outside their corners, the curves at the
    // middle of the top edge, the origin's arrow cross right of the centre.
    struct Case {
        const char* what;
        int mode;
        bool current;
        bool curves;
        int curve;         // colour of the top edge; -1 none
        int selectedPoint; // colour near point 0; -1 none
        int otherPoint;    // colour near point 2 at (30, 10); -1 none
        bool origin;
    } cases[] = {
        {"overlay pass", 2, true, true, 0, 1, 0, true},
        {"below the current layer", 0, false, true, 2, -1, -1, false},
        {"above the current layer", 3, false, true, 2, -1, -1, false},
        {"the current layer itself draws no overlays", 1, true, true, -1, -1, -1, false},
        {"output draws shapes only", 4, false, true, -1, -1, -1, false},
        {"onion skins show curves even without construction curves", 8, false, false, 2, -1, -1, false},
    };
    const std::vector<rgb_color> colours = {kObj, kSel, kInac};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        layer->ShowConstructionCurves(c.curves);
        doc->SetCurrentLayer(c.current ? (TavuLayer*)layer : (TavuLayer*)other);
        View v;
        v.Draw(layer, doc, c.mode);
        EXPECT_EQ(LineColour(v, 20, 10, colours), c.curve);
        EXPECT_EQ(LineColour(v, 8, 32, colours), c.selectedPoint);
        EXPECT_EQ(LineColour(v, 32, 8, colours), c.otherPoint);
        EXPECT_EQ(LineColour(v, 22, 20, colours) == 2, c.origin);
    }

    // An onion skin of the current layer only: other layers draw nothing.
    View v;
    v.Draw(layer, doc, 9);
    EXPECT_TRUE(v.AllWhite());
}

TEST_F(LayerDrawTest, PointsShowWhileTheParentBoneLayerIsEditedAtFrameZero)
{
    std::unique_ptr<TavuDoc> docOwner = NewDoc(40, 40);
    TavuDoc* doc = docOwner.get();
    BoneLayer* bones = new BoneLayer();
    doc->AddLayer(bones);
    MeshLayer* layer = new MeshLayer();
    AddPolygon(*layer->Mesh(), {KW_Vector2(-0.5f, -0.5f), KW_Vector2(0.5f, -0.5f), KW_Vector2(0.5f, 0.5f)},
               false);
    layer->ShowConstructionCurves(true);
    bones->AddLayer(layer);
    doc->SetCurrentLayer(bones);
    const std::vector<rgb_color> colours = {kObj, kSel, kInac};
    for (int frame : {0, 3}) {
        doc->SetCurrentFrame(frame);
        View v;
        v.Draw(layer, doc, 0);
        EXPECT_EQ(LineColour(v, 32, 8, colours), frame == 0 ? 2 : -1) << "frame " << frame;
    }
}

TEST_F(LayerDrawTest, MaskingModeChoosesTheFillMode)
{
    struct Case {
        int groupMask;
        int groupMode;
        int ownMode;
        int fillMode;
    } cases[] = {
        // In a group without a group mask the group's masking mode counts.
        {GROUP_MASK_NONE, MM_ADD_MASK, MM_MASKED, 12},
        {GROUP_MASK_NONE, MM_SUB_MASK, MM_MASKED, 20},
        {GROUP_MASK_NONE, MM_NOTMASKED, MM_MASKED, 1},
        // In a masking group the layer's own.
        {GROUP_MASK_SHOW_ALL, MM_ADD_MASK, MM_MASKED, 4},
        {GROUP_MASK_SHOW_ALL, MM_MASKED, MM_ADD_MASK_INVIS, 8},
        {GROUP_MASK_SHOW_ALL, MM_MASKED, MM_SUB_MASK_INVIS, 16},
        {GROUP_MASK_HIDE_ALL, MM_MASKED, MM_CLEAR_ADD_MASK, 12},
        {GROUP_MASK_HIDE_ALL, MM_MASKED, 42, 4},
    };
    for (const Case& c : cases) {
        std::unique_ptr<TavuDoc> docOwner = NewDoc(40, 40);
        TavuDoc* doc = docOwner.get();
        GroupLayer* group = new GroupLayer();
        doc->AddLayer(group);
        group->SetGroupMask(c.groupMask);
        group->SetMaskingMode(c.groupMode);
        MeshLayer* layer = AddSquareLayer(doc, group, 0.0f, 0.0f, 0.5f, kBlue);
        layer->SetMaskingMode(c.ownMode);
        View v;
        layer->DrawShapes(doc, &v.g, 0, nullptr);
        EXPECT_EQ(layer->ShapeFillMode(), c.fillMode)
            << c.groupMask << " " << c.groupMode << " " << c.ownMode;
        EXPECT_EQ(v.g.FillMode(), 1);
        // Without layer masking shown the shapes simply fill.
        gPrefs.QualityFlags = kDefaultQuality & ~0x40;
        layer->DrawShapes(doc, &v.g, 0, nullptr);
        EXPECT_EQ(layer->ShapeFillMode(), 1);
        gPrefs.QualityFlags = kDefaultQuality;
    }
}

// A vector layer and an image layer in a group without a group mask, itself
// in such a group, take the inner group's masking mode alike. An empty mask
// plane is pushed, so that the modes that draw only inside the mask leave
// the view white.
TEST_F(LayerDrawTest, ImageAndVectorLayersTakeTheMaskingModeOfAGroupWithoutMask)
{
    TempFolder folder;
    ASSERT_TRUE(folder.Ok());
    const std::string picture = folder.Path("red.png");
    {
        KW_BaseImage red;
        ASSERT_EQ(0, red.Allocate(8, 8, 32));
        red.Fill(kRed);
        ASSERT_EQ(0, SaveImage(picture.c_str(), &red, PngWriterIndex, 100));
    }
    struct Case {
        int groupMode;
        bool drawn;
    } cases[] = {
        {MM_NOTMASKED, true},
        {MM_ADD_MASK, true}, // drawn everywhere and added to the mask
        {MM_MASKED, false},
        {MM_ADD_MASK_INVIS, false},
    };
    for (const Case& c : cases) {
        for (bool image : {false, true}) {
            SCOPED_TRACE(std::string(image ? "image" : "vector") + " in a group of masking mode " +
                         std::to_string(c.groupMode));
            std::unique_ptr<TavuDoc> docOwner = NewDoc(40, 40);
            TavuDoc* doc = docOwner.get();
            GroupLayer* outer = new GroupLayer();
            doc->AddLayer(outer);
            GroupLayer* group = new GroupLayer();
            outer->AddLayer(group);
            group->SetMaskingMode(c.groupMode);
            TavuLayer* layer = nullptr;
            if (image) {
                auto* imageLayer = new ImageLayer();
                imageLayer->SetSourceImage(picture.c_str());
                imageLayer->SetShape(1.0f, 1.0f);
                group->AddLayer(imageLayer);
                layer = imageLayer;
            } else {
                layer = AddSquareLayer(doc, group, 0.0f, 0.0f, 0.5f, kRed);
            }
            layer->SetMaskingMode(MM_NOTMASKED); // the group's mode counts, not this
            View v;
            v.g.PushMask(false);
            v.Draw(layer, doc, 0);
            EXPECT_EQ(c.drawn, Near(v.Pixel(20, 20), kRed, 8)) << Str(v.Pixel(20, 20));
            EXPECT_EQ(1, v.g.FillMode());
        }
    }
}

TEST_F(LayerDrawTest, HideAllGroupShowsMaskedChildrenOnlyWhereAnInvisibleChildAddsToTheMask)
{
    std::unique_ptr<TavuDoc> docOwner = NewDoc(40, 40);
    TavuDoc* doc = docOwner.get();
    GroupLayer* group = new GroupLayer();
    doc->AddLayer(group);
    group->SetGroupMask(GROUP_MASK_HIDE_ALL);
    MeshLayer* window = AddSquareLayer(doc, group, -0.5f, 0.0f, 0.25f, kRed, "window");
    window->SetMaskingMode(MM_ADD_MASK_INVIS);
    AddSquareLayer(doc, group, 0.0f, 0.0f, 0.9f, kBlue, "masked");
    View v;
    v.Draw(group, doc, 0);
    EXPECT_PIXEL_NEAR(v.Pixel(10, 20), kBlue, 0);  // inside the window
    EXPECT_PIXEL_NEAR(v.Pixel(30, 20), kWhite, 0); // masked away
}

// A bone layer with two bones along +x: bone 0 from (-0.8, 0.5) to
// (-0.3, 0.5) and its child bone 1 from there to (0.2, 0.5) (pixel row 10).
BoneLayer* TwoBoneLayer(TavuDoc* doc)
{
    BoneLayer* layer = new BoneLayer();
    T_Skeleton* sk = layer->Skeleton();
    sk->fBindingMode = REGION_BINDING;
    for (int i = 0; i < 2; i++) {
        T_Bone* b = sk->AddBone(0);
        b->fParent = i - 1;
        b->fLength = 0.5f;
        b->fStrength = 1.0f;
        const KW_Vector2 pos = i == 0 ? KW_Vector2(-0.8f, 0.5f) : KW_Vector2(0.5f, 0.0f);
        b->fAnimPos.SetValue(0, pos);
        b->fAnimAngle.SetValue(0, 0.0f);
        b->fAnimScale.SetValue(0, 1.0f);
    }
    doc->AddLayer(layer);
    doc->SetCurrentFrame(0);
    return layer;
}

TEST_F(LayerDrawTest, BoneColoursFollowSelectionLocksAndControls)
{
    // Pixels on the bones' axes: bone 0 at (8, 10), bone 1 at (18, 10).
    struct Case {
        const char* what;
        bool select0, select1;
        bool lock1, control1, dynamics1;
        int colour0, colour1; // 0 object, 1 selection, 2 inactive, 3 parent
    } cases[] = {
        {"nothing selected", false, false, false, false, false, 0, 0},
        {"one selected: its parent in the parent colour", false, true, false, false, false, 3, 1},
        {"two selected: no parent colour", true, true, false, false, false, 1, 1},
        {"locked", false, false, true, false, false, 0, 2},
        {"controlled", false, false, false, true, false, 0, 2},
        {"dynamics", false, false, false, false, true, 0, 2},
    };
    const std::vector<rgb_color> colours = {kObj, kSel, kInac, kParent};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<TavuDoc> docOwner = NewDoc(40, 40);
        TavuDoc* doc = docOwner.get();
        BoneLayer* layer = TwoBoneLayer(doc);
        T_Bone* b0 = layer->Skeleton()->GetBone(0);
        T_Bone* b1 = layer->Skeleton()->GetBone(1);
        b0->fSelected = c.select0;
        b1->fSelected = c.select1;
        b1->fIKLock.value = c.lock1;
        b1->fAngleControlParent = c.control1 ? 0 : -1;
        b1->fBoneDynamics.value = c.dynamics1;
        doc->SetCurrentLayer(layer);
        View v;
        v.Draw(layer, doc, 2);
        EXPECT_EQ(LineColour(v, 8, 10, colours), c.colour0);
        EXPECT_EQ(LineColour(v, 18, 10, colours), c.colour1);
    }
}

TEST_F(LayerDrawTest, BoneZonesLimitsAndHiddenBones)
{
    const std::vector<rgb_color> colours = {kObj, kSel, kInac, kParent};
    std::unique_ptr<TavuDoc> docOwner = NewDoc(40, 40);
    TavuDoc* doc = docOwner.get();
    BoneLayer* layer = TwoBoneLayer(doc);
    doc->SetCurrentLayer(layer);
    T_Bone* b1 = layer->Skeleton()->GetBone(1);

    // Zones (radius 0.25, 5 pixels) only for the bone tools at frame 0.
    const rgb_color zoneObj = {223, 243, 223, 255}; // object colour at alpha 32 over white
    for (const char* tool : {"", "KW_BoneStrength", "KW_ManipulateBones", "KW_OffsetBone"}) {
        doc->SetCurrentToolName(tool);
        View v;
        v.Draw(layer, doc, 2);
        EXPECT_EQ(Near(v.Pixel(21, 13), zoneObj, 3), tool[0] != 0) << tool;
    }
    doc->SetCurrentToolName("");

    // A selected bone with limits shows them as half-length lines: limits
    // of +-pi/2 from the rest angle point straight up and down from its base.
    b1->fSelected = true;
    b1->fConstraints = true;
    b1->fMinConstraint = -1.5707964f;
    b1->fMaxConstraint = 1.5707964f;
    {
        View v;
        v.Draw(layer, doc, 2);
        EXPECT_EQ(LineColour(v, 14, 6, colours), 1);
        EXPECT_EQ(LineColour(v, 14, 14, colours), 1);
    }

    // Hidden after frame 0 when controlled and the option is on.
    b1->fSelected = false;
    b1->fConstraints = false;
    b1->fBoneDynamics.SetValue(0, true);
    services.hideControlledBones = true;
    for (int frame : {0, 1}) {
        doc->SetCurrentFrame(frame);
        View v;
        v.Draw(layer, doc, 2);
        EXPECT_EQ(LineColour(v, 18, 10, colours) >= 0, frame == 0) << "frame " << frame;
        EXPECT_GE(LineColour(v, 8, 10, colours), 0);
    }
    services.hideControlledBones = false;
}

TEST_F(LayerDrawTest, BonesOfACurrentChildFrameZeroResetAndTheBindTool)
{
    const std::vector<rgb_color> colours = {kObj, kSel, kInac, kParent};
    std::unique_ptr<TavuDoc> docOwner = NewDoc(40, 40);
    TavuDoc* doc = docOwner.get();
    BoneLayer* layer = TwoBoneLayer(doc);
    MeshLayer* child = AddSquareLayer(doc, layer, 0.0f, -0.5f, 0.1f, kBlue);
    child->ShowConstructionCurves(false);
    doc->SetCurrentLayer(child);

    // A vector child highlights the bones; no bones without construction
    // curves in the display flags.
    {
        View v;
        v.Draw(layer, doc, 2);
        EXPECT_EQ(LineColour(v, 8, 10, colours), 0);
    }
    gPrefs.QualityFlags = kDefaultQuality & ~0x2;
    {
        View v;
        v.Draw(layer, doc, 2);
        EXPECT_EQ(LineColour(v, 8, 10, colours), -1);
    }
    gPrefs.QualityFlags = kDefaultQuality;

    // The bind tool selects exactly the child's bone.
    layer->Skeleton()->GetBone(0)->fSelected = true;
    child->SetLayerParentBone(1);
    doc->SetCurrentToolName("KW_BindLayer");
    {
        View v;
        v.Draw(layer, doc, 2);
        EXPECT_FALSE(layer->Skeleton()->GetBone(0)->fSelected);
        EXPECT_TRUE(layer->Skeleton()->GetBone(1)->fSelected);
        EXPECT_EQ(LineColour(v, 18, 10, colours), 1);
    }

    // At frame 0 the posing tool puts the bones back to their frame-0 values.
    doc->SetCurrentToolName("KW_ManipulateBones");
    T_Bone* b0 = layer->Skeleton()->GetBone(0);
    b0->fAngle = 1.0f;
    b0->fPos = KW_Vector2(0.3f, 0.3f);
    {
        View v;
        v.Draw(layer, doc, 0);
        EXPECT_FLOAT_EQ(b0->fAngle, 0.0f);
        EXPECT_FLOAT_EQ(b0->fPos.x, -0.8f);
        EXPECT_FLOAT_EQ(b0->fPos.y, 0.5f);
    }
}

TEST_F(LayerDrawTest, SwitchLayerDrawsItsBonesInTheOverlayPass)
{
    std::unique_ptr<TavuDoc> docOwner = NewDoc(40, 40);
    TavuDoc* doc = docOwner.get();
    SwitchLayer* layer = new SwitchLayer();
    T_Bone* b = layer->Skeleton()->AddBone(0);
    b->fLength = 0.5f;
    b->fAnimPos.SetValue(0, KW_Vector2(-0.8f, 0.5f));
    b->fAnimAngle.SetValue(0, 0.0f);
    b->fAnimScale.SetValue(0, 1.0f);
    doc->AddLayer(layer);
    doc->SetCurrentFrame(0);
    doc->SetCurrentLayer(layer);
    View v;
    v.Draw(layer, doc, 2);
    EXPECT_EQ(LineColour(v, 8, 10, {kObj, kSel, kInac}), 0);
}

// A brush record of the global list with a 4 x 4 white render image and a
// view image of the given colour; removed with the list at the end.
BrushImage* AddTestBrush(const char* name, rgb_color view)
{
    BrushImage* b = new BrushImage();
    b->fName = name;
    b->fRenderImage.Allocate(4, 4, 32);
    b->fViewImage.Allocate(4, 4, 32);
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 4; x++) {
            uint8_t* p = b->fViewImage.PixelAddress(x, y);
            p[0] = view.r;
            p[1] = view.g;
            p[2] = view.b;
            p[3] = 255;
        }
    BrushList().AddItem(b);
    return b;
}

TEST_F(LayerDrawTest, ShapeStylesResolveOwnThenLineThenFillStyle)
{
    AddTestBrush("fill.png", kWhite);
    AddTestBrush("line.png", kWhite);
    T_Style fillStyle(0), lineStyle(0);
    fillStyle.fFillCol.value = kRed;
    fillStyle.fLineCol.value = kRed;
    fillStyle.fLineWidth = 0.1f;
    fillStyle.fBrushName = "fill.png";
    lineStyle.fFillCol.value = kBlue;
    lineStyle.fDefineFillCol = false;
    lineStyle.fLineCol.value = kBlue;
    lineStyle.fLineWidth = 0.2f;
    lineStyle.fBrushName = "line.png";
    T_Shape shape(0);
    shape.fHasOutline = true;
    shape.fFillStyle = &fillStyle;
    shape.fLineStyle = &lineStyle;
    shape.fMyStyle.fLineWidth = 0.3f;
    shape.fMyStyle.fDefineLineWidth = true;

    T_ResolvedStyle r;
    shape.ResolveStyle(&r);
    EXPECT_PIXEL_NEAR(r.fillColor, kRed, 0); // the line style defines no fill
    EXPECT_PIXEL_NEAR(r.lineColor, kBlue, 0);
    EXPECT_FLOAT_EQ(r.lineWidth, 0.3f);  // the own style's
    EXPECT_EQ(r.brushStyle, &lineStyle); // the line style's brush wins
    shape.fMyStyle.fBrushName = "fill.png";
    shape.ResolveStyle(&r);
    EXPECT_EQ(r.brushStyle, &shape.fMyStyle);
    shape.fHasOutline = false;
    shape.ResolveStyle(&r);
    EXPECT_FLOAT_EQ(r.lineWidth, 0.0f);
    FreeBrushes();
}

TEST_F(LayerDrawTest, BrushesAreTintedWithTheLineColourOnlyWhenShown)
{
    BrushImage* brush = AddTestBrush("b.png", kBlue);
    std::unique_ptr<TavuDoc> docOwner = NewDoc(40, 40);
    TavuDoc* doc = docOwner.get();
    MeshLayer* layer = SquareLayer(doc, kBlue, kRed, 0.05f);
    layer->Mesh()->GetShape(0)->fMyStyle.fBrushName = "b.png";
    for (int display : {kDefaultQuality, kDefaultQuality | 0x200}) {
        gPrefs.QualityFlags = display;
        View v;
        v.Draw(layer, doc, 0);
        const uint8_t* p = brush->fViewImage.PixelAddress(1, 1);
        EXPECT_EQ(Rgba(p[0], p[1], p[2], 255).r, display & 0x200 ? 255 : 0) << display;
    }
    FreeBrushes();
}

TEST_F(LayerDrawTest, GroupPassesTheDrawModeAroundTheCurrentChild)
{
    std::unique_ptr<TavuDoc> docOwner = NewDoc(40, 40);
    TavuDoc* doc = docOwner.get();
    GroupLayer* group = new GroupLayer();
    doc->AddLayer(group);
    RecordingLayer* below = new RecordingLayer();
    RecordingLayer* current = new RecordingLayer();
    RecordingLayer* above = new RecordingLayer();
    for (RecordingLayer* l : {below, current, above})
        group->AddLayer(l);
    struct Case {
        int mode;
        TavuLayer* currentLayer;
        std::vector<int> below, current, above;
        int after;
    } cases[] = {
        {0, current, {0}, {1}, {3}, 3},
        {4, current, {4}, {4}, {4}, 4},
        {8, current, {8}, {8}, {8}, 8},
        {2, current, {}, {2}, {}, 2},
        // An onion skin of the group itself shows its children as onion skins.
        {9, group, {8}, {8}, {8}, 9},
        {2, group, {}, {}, {}, 2},
    };
    for (const Case& c : cases) {
        for (RecordingLayer* l : {below, current, above})
            l->drawModes.clear();
        int mode = c.mode;
        View v;
        group->Draw(doc, &v.g, &mode, c.currentLayer, nullptr);
        EXPECT_EQ(below->drawModes, c.below) << "mode " << c.mode;
        EXPECT_EQ(current->drawModes, c.current) << "mode " << c.mode;
        EXPECT_EQ(above->drawModes, c.above) << "mode " << c.mode;
        EXPECT_EQ(mode, c.after) << "mode " << c.mode;
    }

    // Render-only children show only while current; edit-only ones never in
    // output; a child whose visibility is off shows only while current.
    struct Rule {
        bool renderOnly, editOnly, visibility, isCurrent;
        int mode;
        bool drawn;
    } rules[] = {
        {true, false, true, false, 0, false}, {true, false, true, true, 0, true},
        {true, false, true, false, 4, true},  {false, true, true, false, 0, true},
        {false, true, true, false, 4, false}, {false, false, false, false, 0, false},
        {false, false, false, true, 0, true},
    };
    for (const Rule& r : rules) {
        above->drawModes.clear();
        above->SetRenderOnly(r.renderOnly);
        above->SetEditOnly(r.editOnly);
        above->fVisibility.SetValue(0, r.visibility);
        int mode = r.mode;
        View v;
        group->Draw(doc, &v.g, &mode, r.isCurrent ? (TavuLayer*)above : (TavuLayer*)current, nullptr);
        EXPECT_EQ(above->drawModes.size(), r.drawn ? 1u : 0u)
            << r.renderOnly << r.editOnly << r.visibility << r.isCurrent << " mode " << r.mode;
    }
}

TEST_F(LayerDrawTest, DraftRendersShowVectorGroupAndBoneLayers)
{
    std::unique_ptr<TavuDoc> docOwner = NewDoc(40, 40);
    TavuDoc* doc = docOwner.get();
    AddSquareLayer(doc, nullptr, -0.6f, 0.6f, 0.2f, kRed, "vector");
    GroupLayer* group = new GroupLayer();
    doc->AddLayer(group);
    AddSquareLayer(doc, group, 0.6f, 0.6f, 0.2f, kBlue, "in group");
    BoneLayer* bones = TwoBoneLayer(doc);
    AddSquareLayer(doc, bones, 0.0f, -0.6f, 0.2f, Rgba(0, 200, 0, 255), "in bones");
    Render r(doc);
    r.settings.draftMode = true;
    r.settings.antialias = true;
    r.Run();
    EXPECT_PIXEL_NEAR(r.Pixel(8, 8), kRed, 0);
    EXPECT_PIXEL_NEAR(r.Pixel(32, 8), kBlue, 0);
    EXPECT_PIXEL_NEAR(r.Pixel(20, 32), Rgba(0, 200, 0, 255), 0);
    const rgb_color between = r.Pixel(20, 20);
    EXPECT_TRUE(between.r == 255 && between.g == 255 && between.b == 255) << Str(between);
}

} // namespace
