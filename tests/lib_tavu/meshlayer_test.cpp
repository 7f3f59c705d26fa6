// Vector layers: settings, the vector layer block, per-frame evaluation and
// bone deformation of the points, bone renumbering, the flatness test and
// the vector channel groups.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/kw_filestream.h"
#include "foundation/kw_memstream.h"
#include "lib_tavu/bonelayer.h"
#include "lib_tavu/grouplayer.h"
#include "lib_tavu/meshlayer.h"
#include "lib_tavu/t_style.h"
#include "lib_tavu/tavudoc.h"
#include "tests/lib_tavu/layer_test_support.h"
#include "tests/lib_tavu/t_mesh_test_support.h"
#include "ui/core/kw_settings_prefs.h"

using namespace layer_test;
using vector_mesh_test::AddShapeWithEdges;
using vector_mesh_test::BuildCurve;

namespace {

// Pi as a float; Rig keys its bone's angle to kPi / 2, a quarter turn, which turns a point at (1,
// 0) to (0, 1).
const float kPi = 3.14159265358979f;

// Fixture that snapshots the two global preferences that tests overwrite and puts them back
// afterwards, so a test that sets gPrefs.GapFilling or gPrefs.ConstructionCurves cannot change
// what a later test's new layers start with.
class MeshLayerTest : public LayerTest {
protected:
    void SetUp() override
    {
        LayerTest::SetUp();
        // Saved here so TearDown can restore them whatever a test body sets.
        fGapFilling = gPrefs.GapFilling;
        fConstructionCurves = gPrefs.ConstructionCurves;
    }
    void TearDown() override
    {
        gPrefs.GapFilling = fGapFilling;
        gPrefs.ConstructionCurves = fConstructionCurves;
        // The palette style is held by MeshLayer itself rather than by one layer; clearing it
        // stops a later test seeing a T_Style that a test put on its own stack, as the colour
        // group test does.
        MeshLayer::SetPaletteStyle(nullptr);
        LayerTest::TearDown();
    }

private:
    // SetUp always overwrites these, so their initial values never reach TearDown.
    bool fGapFilling = false;
    bool fConstructionCurves = false;
};

using layer_test::ReadFromMemory;
using layer_test::WriteToMemory;

// A bone layer with one bone from the origin along +x (length 1) that turns
// a quarter turn at frame 1, holding the vector layer.
struct Rig {
    // The angle keys are 0 at frame 0 and pi/2 at frame 1, so on frame 1 a point at (1, 0) bound
    // to bone 0 lands at (0, 1). Callers pass a freshly allocated layer and do not delete it after
    // handing it over here.
    explicit Rig(MeshLayer* vector) : layer(vector)
    {
        bone = bones.Skeleton()->AddBone(0);
        bone->fLength = 1.0f;
        bone->fAnimAngle.SetValue(0, 0.0f);
        bone->fAnimAngle.SetValue(1, kPi / 2.0f);
        bones.AddLayer(vector);
    }
    BoneLayer bones;
    // The only bone, index 0 in the skeleton; a point whose fParent is 0 is bound to it.
    T_Bone* bone;
    MeshLayer* layer;
};

// A vector layer whose mesh is one open curve (1, 0) - (2, 0) - (3, 0) of
// points bound to no bone.
MeshLayer* LineLayer()
{
    // Points 0, 1 and 2 are (1, 0), (2, 0) and (3, 0). The caller gets a new layer and either
    // wraps it in a unique_ptr or passes it to AddLayer.
    MeshLayer* l = new MeshLayer();
    BuildCurve(*l->Mesh(), {KW_Vector2(1, 0), KW_Vector2(2, 0), KW_Vector2(3, 0)});
    // Clears the selection BuildCurve may leave, so the selected channel groups start empty.
    l->Mesh()->SelectNone();
    for (int i = 0; i < l->Mesh()->GetNumPoints(); i++)
        l->Mesh()->GetPoint(i)->fParent = -1;
    return l;
}

T_Point* PointOf(MeshLayer* l, int i)
{
    // No range check here; any index goes straight to the mesh.
    return l->Mesh()->GetPoint(i);
}

// Compares both coordinates of a point's fPos within 1e-5; the do-while(0) makes the macro one
// statement, so it can sit under an if without braces.
#define EXPECT_POS_NEAR(p, ex, ey)                                                                           \
    do {                                                                                                     \
        KW_Vector2 v_ = (p)->fPos;                                                                           \
        EXPECT_NEAR(v_.x, (ex), 1e-5f);                                                                      \
        EXPECT_NEAR(v_.y, (ey), 1e-5f);                                                                      \
    } while (0)

} // namespace

// ---------------------------------------------------------------------------
// Construction and settings

TEST_F(MeshLayerTest, NewLayersFollowThePreferences)
{
    // Both preferences flip together, so this test sees only the combined effect on the flags, not
    // which preference sets which bit.
    for (bool on : {false, true}) {
        gPrefs.GapFilling = on;
        gPrefs.ConstructionCurves = on;
        MeshLayer layer;
        EXPECT_EQ(on, layer.HasGapFilling());
        EXPECT_EQ(on ? 0x3FE : 0x3FC, layer.QualityFlags());
        EXPECT_EQ(-1, layer.LayerParentBone());
        EXPECT_EQ(LT_VECTOR, layer.LayerType());
        EXPECT_NEAR(1.0f / 30.0f, layer.NoiseAmplitude(), 1e-7f);
        EXPECT_NEAR(2.0f / 15.0f, layer.NoiseScale(), 1e-7f);
        EXPECT_EQ(4, layer.ShapeFillMode());
        // The ten vector groups come before the base layer groups; the channel group test below
        // uses indices 0 to 9 for the vector groups and 10 onward for the layer's own.
        EXPECT_EQ(TavuLayer::kBaseChannelGroups + 10, layer.CountChannelGroups());
        EXPECT_EQ(0, layer.CountRenderItems());
        EXPECT_STREQ("", layer.FillTexture());
    }
}

TEST_F(MeshLayerTest, RenderItemsAreTheShapes)
{
    // An unfilled shape is still a render item, so the count is 2.
    std::unique_ptr<MeshLayer> layer(LineLayer());
    AddShapeWithEdges(*layer->Mesh(), {{0, 0}, {0, 1}});
    AddShapeWithEdges(*layer->Mesh(), {{0, 1}}, false);
    EXPECT_EQ(2, layer->CountRenderItems());
}

// ---------------------------------------------------------------------------
// The layer block

TEST_F(MeshLayerTest, BlockRoundTripsThroughMemory)
{
    std::unique_ptr<MeshLayer> layer(LineLayer());
    layer->SetName("line");
    layer->SetNoisyShapes(true);
    layer->SetAnimatedNoise(true);
    layer->SetNoiseAmplitude(0.05f);
    layer->SetExtraLines(3);
    layer->SetGapFilling(true);
    layer->SetFillTexture("/textures/paper.png");
    AddShapeWithEdges(*layer->Mesh(), {{0, 0}, {0, 1}});
    // Bone 2 does not exist outside a bone layer, yet the binding is written and read back
    // unchanged.
    PointOf(layer.get(), 1)->fParent = 2;
    // A key at frame 8 is what makes the copy's AnimDuration 8.
    PointOf(layer.get(), 1)->SetPos(KW_Vector2(2, 1), 8);

    std::string text = WriteToMemory(*layer);
    // The mesh layer values follow the generic ones in this fixed order; the default noise scale
    // 2/15 prints as 0.133333 and an unset line texture is written as an empty quoted string.
    EXPECT_NE(std::string::npos,
              text.find("\n\n\t### mesh layer values\n\tnoisy_shapes true\n\tnoisy_lines false\n"
                        "\tanimated_noise true\n\tnoise_amp 0.05\n\tnoise_scale 0.133333\n"
                        "\textra_lines 3\n\tgap_filling true\n\tfill_texture \"/textures/paper.png\"\n"
                        "\tline_texture \"\"\n\tmesh\n\t[\n"));
    EXPECT_EQ(0u, text.find("{\n\t### generic layer values\n"));
    // The text ends with the mesh block's closing bracket and then the layer's closing brace.
    EXPECT_EQ("\t]\n}\n", text.substr(text.size() - 5));

    MeshLayer copy;
    std::string error;
    ASSERT_TRUE(ReadFromMemory(copy, text, &error)) << error;
    EXPECT_STREQ("line", copy.Name());
    EXPECT_TRUE(copy.HasNoisyShapes());
    EXPECT_FALSE(copy.HasNoisyLines());
    EXPECT_TRUE(copy.HasAnimatedNoise());
    EXPECT_NEAR(0.05f, copy.NoiseAmplitude(), 1e-7f);
    EXPECT_EQ(3, copy.ExtraLines());
    EXPECT_TRUE(copy.HasGapFilling());
    EXPECT_STREQ("/textures/paper.png", copy.FillTexture());
    ASSERT_EQ(3, copy.Mesh()->GetNumPoints());
    EXPECT_EQ(2, copy.Mesh()->GetPoint(1)->fParent);
    EXPECT_EQ(1, copy.CountRenderItems());
    EXPECT_EQ(8, copy.AnimDuration());
    // Writing the copy reproduces the text exactly, so every value written survived the read.
    EXPECT_EQ(text, WriteToMemory(copy));

    // Reading again replaces the mesh instead of adding to it.
    ASSERT_TRUE(ReadFromMemory(copy, text, &error)) << error;
    // Still 3 points, not 6.
    EXPECT_EQ(3, copy.Mesh()->GetNumPoints());
}

TEST_F(MeshLayerTest, BlockRoundTripsThroughFilesWithRelativeTextures)
{
    TempFolder folder;
    ASSERT_TRUE(folder.Ok());
    // An absolute texture path inside the folder that will hold the written file.
    std::string texture = std::string(folder.Path()) + "/grain.png";
    std::unique_ptr<MeshLayer> layer(LineLayer());
    layer->SetLineTexture(texture.c_str());

    std::string path = folder.File("vector.txt");
    {
        KW_FileStream out;
        ASSERT_EQ(0, out.Open(path.c_str(), false));
        layer->Write(&out);
    }
    std::string fileText = ReadWholeFile(path);
    // The path is written relative to the file's own folder.
    EXPECT_NE(std::string::npos, fileText.find("\tline_texture \"grain.png\"\n"));

    MeshLayer copy;
    {
        KW_FileStream in;
        ASSERT_EQ(0, in.Open(path.c_str(), true));
        // Without a version the stream would not know which format rules to read by; the current
        // format version keeps version-dependent defaults, such as gap filling, out of play.
        in.SetVersion(TavuDoc::kFormatVersion);
        ASSERT_TRUE(copy.Read(&in)) << in.Error().Text();
    }
    // On reading, the relative name is turned back into the full path.
    EXPECT_EQ(texture, copy.LineTexture());
    std::string again = folder.File("again.txt");
    {
        KW_FileStream out;
        ASSERT_EQ(0, out.Open(again.c_str(), false));
        copy.Write(&out);
    }
    // The second file matches the first byte for byte, so the relative name is derived again from
    // the new file's folder.
    EXPECT_EQ(fileText, ReadWholeFile(again));
}

TEST_F(MeshLayerTest, OlderFilesTakeGapFillingFromThePreference)
{
    struct Case {
        int version;
        const char* text;
        bool expected;
    } cases[] = {
        {13, "{ }", false},                 // the preference
        {14, "{ }", true},                  // the constructor's value stays
        {13, "{ gap_filling true }", true}, // a stored value wins
    };
    for (const Case& c : cases) {
        // The preference is true while the layer is built and false while it is read. A version 13
        // block without gap_filling therefore ends false, taken from the preference at read time,
        // while a version 14 block keeps the true the constructor took.
        gPrefs.GapFilling = true;
        MeshLayer layer;
        gPrefs.GapFilling = false;
        std::string error;
        ASSERT_TRUE(ReadFromMemory(layer, c.text, &error, c.version)) << error;
        EXPECT_EQ(c.expected, layer.HasGapFilling()) << c.version << " " << c.text;
    }
}

// Each malformed value fails the read with a message naming the code file and the place of the
// check that rejected it. A bad name is reported from tavulayer, where the generic values are
// read. An unknown keyword gets its own message.
TEST_F(MeshLayerTest, ReadErrorsNameTheFailingCheck)
{
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"{ noisy_shapes true", "Read error at line 1. In code file lib_tavu/meshlayer, line 94."},
        {"{ noisy_shapes maybe }", "Read error at line 1. In code file lib_tavu/meshlayer, line 106."},
        {"{ noisy_lines 7 }", "Read error at line 1. In code file lib_tavu/meshlayer, line 107."},
        {"{ animated_noise x }", "Read error at line 1. In code file lib_tavu/meshlayer, line 108."},
        {"{\n noise_amp loud }", "Read error at line 2. In code file lib_tavu/meshlayer, line 109."},
        {"{ noise_scale }", "Read error at line 1. In code file lib_tavu/meshlayer, line 110."},
        {"{ extra_lines many }", "Read error at line 1. In code file lib_tavu/meshlayer, line 111."},
        {"{ gap_filling yes }", "Read error at line 1. In code file lib_tavu/meshlayer, line 112."},
        {"{ fill_texture a.png }", "Read error at line 1. In code file lib_tavu/meshlayer, line 116."},
        {"{ line_texture 3 }", "Read error at line 1. In code file lib_tavu/meshlayer, line 122."},
        {"{ name n }", "Read error at line 1. In code file lib_tavu/tavulayer, line 2011."},
        {"{ blink 1 }", "Unknown keyword: blink at line 1"},
    };
    for (const Case& c : cases) {
        MeshLayer layer;
        std::string error;
        EXPECT_FALSE(ReadFromMemory(layer, c.text, &error)) << c.text;
        EXPECT_EQ(c.error, error) << c.text;
    }

    // A broken mesh block fails the layer; the first error text stays.
    MeshLayer layer;
    std::string error;
    // Only the start of the message is checked, because which mesh code rejects the block is
    // decided by the mesh reader.
    EXPECT_FALSE(ReadFromMemory(layer, "{ mesh [ points x ] }", &error));
    EXPECT_EQ(0u, error.find("Read error at line 1. In code file lib_tavu/"));
}

TEST_F(MeshLayerTest, ReadingClearsActionsAndKeepsWhatCameBeforeAnError)
{
    // Starts with an active pose and three mesh points, to show what a failed read discards.
    std::unique_ptr<MeshLayer> layer(LineLayer());
    layer->ActivatePose("blink", true);
    std::string error;
    // extra_lines fails after noisy_lines was read: poses and mesh are already cleared, and the
    // value read before the error stays set.
    EXPECT_FALSE(ReadFromMemory(*layer, "{ noisy_lines true extra_lines x }", &error));
    EXPECT_EQ(0, layer->CountPoses());
    EXPECT_EQ(0, layer->Mesh()->GetNumPoints());
    EXPECT_TRUE(layer->HasNoisyLines());
}

// ---------------------------------------------------------------------------
// Evaluation and deformation

TEST_F(MeshLayerTest, FramesMovePointsWidthsCurvaturesAndShapeStyles)
{
    std::unique_ptr<MeshLayer> layer(LineLayer());
    T_Point* p = PointOf(layer.get(), 2);
    // The point starts at (3, 0) from LineLayer; this key puts it at (3, 4) on frame 10.
    p->SetPos(KW_Vector2(3, 4), 10);
    p->fWidth.SetValue(10, 0.5f);
    T_Curve* curve = layer->Mesh()->GetCurve(0);
    curve->SetCurvature(1, 0.9f, 10);
    T_Shape* shape = AddShapeWithEdges(*layer->Mesh(), {{0, 0}, {0, 1}});
    // The blue part of this colour is 3, which the check below reads back through value.b.
    shape->fMyStyle.fFillCol.SetValue(10, MakeColor(1, 2, 3, 4));

    // One call evaluates point positions, widths, curve curvatures and shape styles for frame 10.
    layer->SetCurFrame(10);
    EXPECT_EQ(10, layer->CurrentFrame());
    EXPECT_POS_NEAR(p, 3.0f, 4.0f);
    EXPECT_EQ(0.5f, p->fWidth.value);
    EXPECT_NEAR(0.9f, curve->CurvatureChannel(1)->value, 1e-6f);
    EXPECT_EQ(3, shape->fMyStyle.fFillCol.value.b);

    layer->SetCurFrame(0);
    EXPECT_POS_NEAR(p, 3.0f, 0.0f);
    // The curvature channel's own current frame follows the layer back to 0.
    EXPECT_EQ(0, curve->CurvatureChannel(1)->CurFrame());
}

TEST_F(MeshLayerTest, PointsBoundToABoneFollowItFromFrameOne)
{
    // Only point 0 is bound. Frame 1 turns it about the origin from (1, 0) to (0, 1); the unbound
    // point 1 stays at (2, 0).
    Rig rig(LineLayer());
    T_Point* p = PointOf(rig.layer, 0);
    p->fParent = 0;
    rig.bones.SetCurFrame(0);
    EXPECT_POS_NEAR(p, 1.0f, 0.0f); // the rest pose
    rig.bones.SetCurFrame(1);
    EXPECT_POS_NEAR(p, 0.0f, 1.0f);
    EXPECT_POS_NEAR(PointOf(rig.layer, 1), 2.0f, 0.0f); // not bound
    // Back on frame 0 the point is exactly at rest, so deformation starts from the rest position
    // each frame instead of adding to the last result.
    rig.bones.SetCurFrame(0);
    EXPECT_POS_NEAR(p, 1.0f, 0.0f);
}

TEST_F(MeshLayerTest, DeformationWorksInTheParentsSpace)
{
    // The layer sits one unit to the right and is drawn twice as large: a
    // point is carried out of the layer, turned by the bone and carried back.
    Rig rig(LineLayer());
    // Keys only at frame 0, so translation and scale hold at these values on frame 1 too.
    rig.layer->fTranslation.SetValue(0, KW_Vector3(1.0f, 0.0f, 0.0f));
    rig.layer->fScale.SetValue(0, KW_Vector3(2.0f, 2.0f, 1.0f));
    T_Point* p = PointOf(rig.layer, 0); // (1, 0) in the layer, (3, 0) outside
    p->fParent = 0;
    rig.bones.SetCurFrame(1);
    // Outside: (3, 0) turned to (0, 3); back inside: ((0 - 1) / 2, 3 / 2).
    EXPECT_POS_NEAR(p, -0.5f, 1.5f);
}

TEST_F(MeshLayerTest, WeightedPointsAreWarpedOnlyWhenTheLayerIsNotBound)
{
    // Of these seven cases only a layer binding of -1 with a point binding of -2 warps the point.
    // A layer bound to bone 0 or set to -2 keeps its points still, as do points marked -1, -7 or
    // bone 5, which this one-bone skeleton lacks.
    struct Case {
        int layerBone; // the vector layer's own binding
        int pointBone; // the point's binding
        bool deformed;
    } cases[] = {
        {-1, -2, true},  {-2, -2, false}, {0, -2, false}, {0, 0, false},
        {-1, -1, false}, {-1, -7, false}, {-1, 5, false}, // a bone the skeleton does not have: stays in place
    };
    for (const Case& c : cases) {
        Rig rig(LineLayer());
        rig.layer->SetLayerParentBone(c.layerBone);
        T_Point* p = PointOf(rig.layer, 0);
        p->fParent = c.pointBone;
        rig.bones.SetCurFrame(1);
        if (c.deformed) {
            EXPECT_POS_NEAR(p, 0.0f, 1.0f);
        } else {
            EXPECT_POS_NEAR(p, 1.0f, 0.0f);
        }
    }
}

TEST_F(MeshLayerTest, PointsNamingMissingBonesInAFileStayInPlace)
{
    Rig rig(LineLayer());
    // Bone 3 is missing from the one-bone skeleton; bone 0 exists.
    PointOf(rig.layer, 0)->fParent = 3;
    PointOf(rig.layer, 1)->fParent = 0;
    std::string text = WriteToMemory(rig.bones);

    BoneLayer copy;
    std::string error;
    ASSERT_TRUE(ReadFromMemory(copy, text, &error)) << error;
    ASSERT_EQ(1, copy.CountLayers());
    MeshLayer* layer = static_cast<MeshLayer*>(copy.Layer(0));
    // Stepping through frames 0 to 2 must not move point 0. Point 1 starts at (2, 0) and ends at
    // (0, 2), a quarter turn.
    for (int f = 0; f <= 2; f++)
        copy.SetCurFrame(f);
    EXPECT_POS_NEAR(PointOf(layer, 0), 1.0f, 0.0f);
    EXPECT_POS_NEAR(PointOf(layer, 1), 0.0f, 2.0f);
}

TEST_F(MeshLayerTest, DeletingABoneRenumbersThePoints)
{
    BoneLayer bones;
    T_Skeleton* sk = bones.Skeleton();
    // Three bones, with bone 1 a child of bone 0.
    sk->AddBone(0);              // 0
    sk->AddBone(0)->fParent = 0; // 1, below 0
    sk->AddBone(0);              // 2
    MeshLayer* layer = LineLayer();
    // Adds points 3 and 4, giving the five points the binding tables cover.
    BuildCurve(*layer->Mesh(), {KW_Vector2(0, 1), KW_Vector2(0, 2)});
    bones.AddLayer(layer);
    // Deleting bone 1 moves bone 2's points to 1. A point on bone 1 ends on 0, which is both its
    // parent and the index one below, so this table cannot tell those two rules apart. Negative
    // bindings and bone 0 stay as they are.
    int before[] = {1, 2, -1, -2, 0};
    int after[] = {0, 1, -1, -2, 0};
    for (int i = 0; i < 5; i++)
        PointOf(layer, i)->fParent = before[i];
    layer->SetLayerParentBone(-1);

    layer->DeleteParentBone(1);
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(after[i], PointOf(layer, i)->fParent) << i;

    // Outside a bone layer nothing changes.
    std::unique_ptr<MeshLayer> loose(LineLayer());
    PointOf(loose.get(), 0)->fParent = 2;
    loose->DeleteParentBone(0);
    EXPECT_EQ(2, PointOf(loose.get(), 0)->fParent);
}

// ---------------------------------------------------------------------------
// Flatness

TEST_F(MeshLayerTest, FlatLayersChangeOnlyByMovingTurningAndUniformScaling)
{
    // A layer counts as flat when nothing inside it changes and its own transform changes only by
    // moving, turning, flipping or uniform scaling. Scale going from 2 x 1 to 1 x 1 changes the
    // aspect and is not flat; 2 x 2 to 1 x 1 keeps it and is flat; a single 2 x 1 key never
    // changes and is flat.
    struct Case {
        const char* name;
        void (*setup)(MeshLayer* layer, GroupLayer* parent);
        bool flat;
    } cases[] = {
        {"untouched", [](MeshLayer*, GroupLayer*) {}, true},
        {"moved, turned and flipped",
         [](MeshLayer* l, GroupLayer*) {
             l->fTranslation.SetValue(5, KW_Vector3(1, 2, 0));
             l->fRotationZ.SetValue(5, 1.0f);
             l->fFlipH.SetValue(5, true);
         },
         true},
        {"scaled 2 x 1 and 1 x 1",
         [](MeshLayer* l, GroupLayer*) {
             l->fScale.SetValue(0, KW_Vector3(2, 1, 1));
             l->fScale.SetValue(5, KW_Vector3(1, 1, 1));
         },
         false},
        {"scaled 2 x 2 and 1 x 1",
         [](MeshLayer* l, GroupLayer*) {
             l->fScale.SetValue(0, KW_Vector3(2, 2, 1));
             l->fScale.SetValue(5, KW_Vector3(1, 1, 1));
         },
         true},
        {"held at 2 x 1", [](MeshLayer* l, GroupLayer*) { l->fScale.SetValue(0, KW_Vector3(2, 1, 1)); },
         true},
        {"a parent scaled unevenly",
         [](MeshLayer*, GroupLayer* g) {
             // Uneven scale changing on the parent group counts against the child layer.
             g->fScale.SetValue(0, KW_Vector3(1, 3, 1));
             g->fScale.SetValue(5, KW_Vector3(1, 1, 1));
         },
         false},
        {"turned about x", [](MeshLayer* l, GroupLayer*) { l->fRotationX.SetValue(5, 0.0f); }, false},
        {"a moving point", [](MeshLayer* l, GroupLayer*) { PointOf(l, 0)->SetPos(KW_Vector2(0, 0), 5); },
         false},
        {"a changing width", [](MeshLayer* l, GroupLayer*) { PointOf(l, 0)->fWidth.SetValue(5, 2.0f); },
         false},
        {"a changing curvature",
         [](MeshLayer* l, GroupLayer*) { l->Mesh()->GetCurve(0)->SetCurvature(0, 0.1f, 5); }, false},
        {"a changing line colour",
         [](MeshLayer* l, GroupLayer*) {
             AddShapeWithEdges(*l->Mesh(), {{0, 0}})->fMyStyle.fLineCol.SetValue(5, MakeColor(1, 1, 1, 1));
         },
         false},
    };
    for (const Case& c : cases) {
        GroupLayer group;
        MeshLayer* layer = LineLayer();
        group.AddLayer(layer);
        c.setup(layer, &group);
        EXPECT_EQ(c.flat, layer->IsFlat()) << c.name;
    }
}

TEST_F(MeshLayerTest, PointsBoundToBonesAreNotFlat)
{
    struct Case {
        int pointBone;
        bool withBone;
        bool flat;
    } cases[] = {{0, true, false}, {-2, true, false}, {-1, true, true}, {0, false, true}};
    for (const Case& c : cases) {
        BoneLayer bones;
        if (c.withBone)
            bones.Skeleton()->AddBone(0);
        MeshLayer* layer = LineLayer();
        PointOf(layer, 1)->fParent = c.pointBone;
        bones.AddLayer(layer);
        EXPECT_EQ(c.flat, layer->IsFlat()) << c.pointBone << " " << c.withBone;
    }
}

TEST_F(MeshLayerTest, FlatnessIsKeptExceptForTheCurrentLayer)
{
    TavuDoc doc;
    MeshLayer* layer = LineLayer();
    MeshLayer* other = LineLayer();
    doc.AddLayer(layer);
    doc.AddLayer(other);
    // While another layer is current, the first layer's flatness answer is kept.
    doc.SetCurrentLayer(other);
    EXPECT_TRUE(layer->IsFlat());
    // Adds a moving key at frame 3; the kept answer still says flat.
    PointOf(layer, 0)->SetPos(KW_Vector2(5, 5), 3);
    EXPECT_TRUE(layer->IsFlat()); // kept
    // The current layer is checked afresh, so it now sees the key.
    doc.SetCurrentLayer(layer);
    EXPECT_FALSE(layer->IsFlat()); // the edited layer is always asked again
    doc.SetCurrentLayer(other);
    // The key is gone, but the answer false kept from the last check stays.
    PointOf(layer, 0)->fAnimPos.DeleteKey(3);
    EXPECT_FALSE(layer->IsFlat()); // kept again

    // Reading forgets the kept answer.
    std::string error;
    // The other layer's text is an untouched line, so once the kept answer is dropped the layer is
    // flat again.
    ASSERT_TRUE(ReadFromMemory(*layer, WriteToMemory(*other), &error)) << error;
    EXPECT_TRUE(layer->IsFlat());
}

// ---------------------------------------------------------------------------
// Channel groups

TEST_F(MeshLayerTest, ChannelGroupsDescribeThePointsShapesAndSelection)
{
    std::unique_ptr<MeshLayer> layer(LineLayer());
    T_Mesh* mesh = layer->Mesh();
    AddShapeWithEdges(*mesh, {{0, 0}, {0, 1}});
    AddShapeWithEdges(*mesh, {{0, 1}}, false);
    // Points 1 and 2 are selected and no shape is, so the selected colour groups are empty with no
    // palette style set.
    mesh->SelectNone();
    PointOf(layer.get(), 1)->fSelected = true;
    PointOf(layer.get(), 2)->fSelected = true;

    struct Case {
        int group;
        int id;
        const char* name;
        int count;
        bool follows, graphable, gap;
    } cases[] = {
        {0, 10020, "Point Motion", 3, false, false, false},
        {1, 10021, "Selected Point Motion", 2, true, true, false},
        {2, 10022, "Point Curvature", 3, false, false, false},
        {3, 10023, "Selected Point Curvature", 2, true, true, false},
        {4, 10024, "Fill Color", 2, false, false, false},
        {5, 10025, "Selected Fill Color", 0, true, false, false},
        {6, 10026, "Line Color", 2, false, false, false},
        {7, 10027, "Selected Line Color", 0, true, false, false},
        {8, 10028, "Line Width", 3, false, false, false},
        {9, 10029, "Selected Line Width", 2, true, true, true},
        {10, 10000, "Layer Translation", 1, false, true, false},
        {17, 10007, "Layer Shear", 1, false, true, true},
    };
    for (const Case& c : cases) {
        ChannelGroupInfo info;
        layer->DescribeChannelGroup(c.group, &info);
        EXPECT_EQ(c.id, info.id) << c.group;
        EXPECT_EQ(std::string(c.name), info.name.Text()) << c.group;
        EXPECT_EQ(c.count, info.channelCount) << c.group;
        EXPECT_EQ(c.follows, info.followsSelection) << c.group;
        EXPECT_EQ(c.graphable, info.graphable) << c.group;
        EXPECT_EQ(c.gap, info.gapAfter) << c.group;
        EXPECT_FALSE(info.showsOnSpans) << c.group;
        EXPECT_FALSE(info.angular) << c.group;
    }

    T_Point* p1 = PointOf(layer.get(), 1);
    T_Point* p2 = PointOf(layer.get(), 2);
    // Channel takes a group and an index within it. Selected groups count through the selected
    // points in order, so group 1 index 0 is point 1. Group 9 index 1 and group 8 index 2 are both
    // point 2's width. Group 3 index 1 is the curvature at position 2 of curve 0, the second
    // selected point.
    EXPECT_EQ(&PointOf(layer.get(), 0)->fAnimPos, layer->Channel(0, 0, nullptr));
    EXPECT_EQ(&p1->fAnimPos, layer->Channel(1, 0, nullptr));
    EXPECT_EQ(&p2->fWidth, layer->Channel(9, 1, nullptr));
    EXPECT_EQ(&p2->fWidth, layer->Channel(8, 2, nullptr));
    EXPECT_EQ(&mesh->GetShape(1)->fMyStyle.fLineCol, layer->Channel(6, 1, nullptr));
    EXPECT_EQ(&mesh->GetShape(0)->fMyStyle.fFillCol, layer->Channel(4, 0, nullptr));
    EXPECT_EQ(mesh->GetCurve(0)->CurvatureChannel(2), layer->Channel(3, 1, nullptr));
    EXPECT_EQ(&layer->fTranslation, layer->Channel(10, 0, nullptr));
    // No message is logged for any lookup inside a group.
    EXPECT_TRUE(Lines().empty());

    // Beyond the selection or the shapes: null without a message; beyond the
    // points: the mesh's own message.
    EXPECT_EQ(nullptr, layer->Channel(1, 2, nullptr));
    EXPECT_EQ(nullptr, layer->Channel(9, 2, nullptr));
    EXPECT_EQ(nullptr, layer->Channel(4, 2, nullptr));
    EXPECT_EQ(nullptr, layer->Channel(3, 2, nullptr));
    EXPECT_EQ(nullptr, layer->Channel(2, -1, nullptr));
    EXPECT_TRUE(Lines().empty());
    // Index 3 is past the three points; the mesh logs its own message for it.
    EXPECT_EQ(nullptr, layer->Channel(0, 3, nullptr));
    EXPECT_FALSE(Lines().empty());
}

TEST_F(MeshLayerTest, CurvatureSubChannelsFollowEveryCurveThroughAPoint)
{
    std::unique_ptr<MeshLayer> layer(LineLayer());
    T_Mesh* mesh = layer->Mesh();
    // A second curve starting at the middle point of the first.
    BuildCurve(*mesh, {KW_Vector2(2, 1), KW_Vector2(2, 2)});
    // Welds the new curve's first point onto point 1. The curvature group then counts 5: one
    // channel for each end of the line, two for the junction, and one for the second curve's far
    // end.
    ASSERT_TRUE(mesh->WeldPoints(3, 1, 0));
    mesh->SelectNone();
    T_Point* junction = mesh->GetPoint(1);
    ASSERT_EQ(2, junction->GetNumCurves());

    ChannelGroupInfo info;
    layer->DescribeChannelGroup(2, &info);
    EXPECT_EQ(5, info.channelCount);
    for (int j = 0; j < 2; j++) {
        AnimChannel* expected =
            mesh->GetCurve(junction->CurveRefID(j))->CurvatureChannel(junction->CurveRefPos(j));
        // The junction's two channels follow point 0's one, at indices 1 and 2.
        EXPECT_EQ(expected, layer->Channel(2, 1 + j, nullptr)) << j;
    }
    EXPECT_EQ(nullptr, layer->Channel(2, 5, nullptr));

    junction->fSelected = true;
    layer->DescribeChannelGroup(3, &info);
    EXPECT_EQ(2, info.channelCount);
    // With only the junction selected, its second curve's channel is index 1 of the selected group
    // and index 2 of the full group.
    EXPECT_EQ(layer->Channel(2, 2, nullptr), layer->Channel(3, 1, nullptr));
}

// A whole group at once is the group channel by channel, for every group,
// over a point on two curves, a partial selection and a count beyond the
// channels (nulls at its end).
TEST_F(MeshLayerTest, GroupChannelsAreTheChannelsOneByOne)
{
    std::unique_ptr<MeshLayer> layer(LineLayer());
    T_Mesh* mesh = layer->Mesh();
    BuildCurve(*mesh, {KW_Vector2(2, 1), KW_Vector2(2, 2), KW_Vector2(3, 2)});
    ASSERT_TRUE(mesh->WeldPoints(3, 1, 0));
    AddShapeWithEdges(*mesh, {{0, 0}, {1, 0}});
    mesh->SelectNone();
    // Point 1 is the junction and point 4 the far end of the second curve.
    for (int selected : {1, 4})
        mesh->GetPoint(selected)->fSelected = true;
    mesh->GetShape(0)->fSelected = true;

    std::vector<AnimChannel*> whole;
    ChannelGroupInfo info;
    for (int g = 0; g < layer->CountChannelGroups(); g++) {
        layer->DescribeChannelGroup(g, &info);
        for (int count : {0, info.channelCount, info.channelCount + 2}) {
            // Count 0 must give an empty vector, and a count past the group must give nulls for
            // the extra slots, as Channel does for those indices.
            layer->GroupChannels(g, count, nullptr, &whole);
            ASSERT_EQ((size_t)count, whole.size()) << g;
            for (int n = 0; n < count; n++)
                EXPECT_EQ(layer->Channel(g, n, nullptr), whole[(size_t)n])
                    << "group " << g << " channel " << n;
        }
    }
    layer->DescribeChannelGroup(3, &info);
    EXPECT_EQ(3, info.channelCount); // the junction's two curves and the last point's one
}

TEST_F(MeshLayerTest, SelectedColourGroupsUseTheSelectedShapeOrThePalette)
{
    std::unique_ptr<MeshLayer> layer(LineLayer());
    T_Mesh* mesh = layer->Mesh();
    T_Shape* first = AddShapeWithEdges(*mesh, {{0, 0}, {0, 1}});
    T_Shape* second = AddShapeWithEdges(*mesh, {{0, 1}}, false);
    mesh->SelectNone();
    ChannelGroupInfo info;

    // Nothing selected, nothing published.
    layer->DescribeChannelGroup(5, &info);
    // No selected shape and no palette style: the group has no channels.
    EXPECT_EQ(0, info.channelCount);
    EXPECT_EQ(nullptr, layer->Channel(5, 0, nullptr));

    // The palette's style.
    T_Style palette(0);
    // A style held only for this test; TearDown clears the pointer before the style goes away.
    MeshLayer::SetPaletteStyle(&palette);
    layer->DescribeChannelGroup(7, &info);
    EXPECT_EQ(1, info.channelCount);
    EXPECT_EQ(&palette.fLineCol, layer->Channel(7, 0, nullptr));
    // While the palette style stands in, every index gives the same channel.
    EXPECT_EQ(&palette.fFillCol, layer->Channel(5, 3, nullptr)); // the number is not used

    // A selected shape: asking for the group forgets the palette's style.
    second->fSelected = true;
    // Describing the group with a shape selected drops the palette style, so it cannot shadow the
    // shape's channel afterwards.
    layer->DescribeChannelGroup(5, &info);
    EXPECT_EQ(1, info.channelCount);
    EXPECT_EQ(nullptr, MeshLayer::PaletteStyle());
    EXPECT_EQ(&second->fMyStyle.fFillCol, layer->Channel(5, 0, nullptr));
    first->fSelected = true;
    // With both shapes selected, the lower-index shape's channel is the one returned.
    EXPECT_EQ(&first->fMyStyle.fLineCol, layer->Channel(7, 0, nullptr));
}
