// Group layers: children in stacking and depth order, depth sorting, the
// group layer block, and masking children as a group.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/kw_filestream.h"
#include "foundation/kw_memstream.h"
#include "lib_tavu/bonelayer.h"
#include "lib_tavu/grouplayer.h"
#include "lib_tavu/meshlayer.h"
#include "lib_tavu/tavudoc.h"
#include "tests/lib_tavu/layer_test_support.h"

using namespace layer_test;

namespace {

// Adds no state of its own, only the shared layer fixture.
class GroupLayerTest : public LayerTest {};

// Records every frame it is set to, in a shared log with its tag.
class FrameLog : public TavuLayer {
public:
    FrameLog(std::vector<std::string>* log, const char* tag) : fLog(log), fTag(tag) {}
    void SetCurFrame(int frame) override
    {
        // Entries read like "a4", tag then frame. Several layers sharing one log show the order in
        // which they were set.
        fLog->push_back(fTag + std::to_string(frame));
        // Passing the frame on keeps CurrentFrame correct, which the group test also checks.
        TavuLayer::SetCurFrame(frame);
    }

private:
    std::vector<std::string>* fLog;
    std::string fTag;
};

// The caller owns the new layer until it is added to a group. Evaluating frame 0 here puts the z
// translation into the layer's position before any depth sort reads it.
template <class Kind = TavuLayer> Kind* Named(const char* name, float z = 0.0f)
{
    Kind* l = new Kind();
    l->SetName(name);
    l->fTranslation.SetValue(0, KW_Vector3(0.0f, 0.0f, z));
    l->SetCurFrame(0);
    return l;
}

// Names are single letters in these tests, so "ba" reads as b then a, with index 0 first.
std::string StackNames(GroupLayer& g)
{
    std::string s;
    for (int i = 0; i < g.CountLayers(); i++)
        s += g.Layer(i)->Name();
    return s;
}

std::string DepthNames(GroupLayer& g)
{
    std::string s;
    for (int i = 0; i < g.CountLayers(); i++)
        s += g.LayerByDepth(i)->Name();
    return s;
}

using layer_test::ReadFromMemory;
using layer_test::WriteToMemory;

} // namespace

// ---------------------------------------------------------------------------
// Children

TEST_F(GroupLayerTest, AddedChildrenBelongToTheGroupAndTakeItsFrame)
{
    TavuDoc doc;
    GroupLayer group;
    group.SetDocument(&doc);
    group.SetCurFrame(7);

    // AddLayer sets the parent, passes on the group's document and brings the child to the group's
    // current frame of 7.
    TavuLayer* a = Named("a");
    EXPECT_TRUE(group.AddLayer(a));
    EXPECT_EQ(&group, a->Parent());
    EXPECT_EQ(&doc, a->Document());
    EXPECT_EQ(7, a->CurrentFrame());

    // Inserted children take the document but not the frame.
    TavuLayer* b = Named("b");
    // Inserting before a puts b at index 0. Unlike AddLayer, it leaves b at its own frame 0.
    group.InsertLayer(b, a, false);
    EXPECT_EQ(&group, b->Parent());
    EXPECT_EQ(&doc, b->Document());
    EXPECT_EQ(0, b->CurrentFrame());
    EXPECT_EQ("ba", StackNames(group));

    // After removal b has no parent and is in neither order, so the test owns it and deletes it.
    group.RemoveLayer(b);
    EXPECT_EQ(nullptr, b->Parent());
    EXPECT_EQ("a", StackNames(group));
    EXPECT_EQ("a", DepthNames(group));
    delete b;

    // A document set later reaches every descendant.
    GroupLayer* inner = new GroupLayer();
    TavuLayer* c = Named("c");
    inner->AddLayer(c);
    group.AddLayer(inner);
    TavuDoc other;
    // SetDocument reaches c through the inner group, two levels down.
    group.SetDocument(&other);
    EXPECT_EQ(&other, c->Document());
}

TEST_F(GroupLayerTest, InsertLayerPlacesBeforeOrAfterTheOtherChild)
{
    struct Case {
        int other; // index of the other child; -1 a layer outside the group
        bool after;
        const char* stack;
    } cases[] = {
        {0, false, "nabc"}, {0, true, "anbc"}, {1, false, "anbc"},
        {2, false, "abnc"}, {2, true, "abcn"}, {-1, false, "abcn"}, // not a child: on top
        {-1, true, "nabc"},                                         // not a child, after: at the bottom
    };
    for (const Case& c : cases) {
        GroupLayer group;
        group.AddLayer(Named("a"));
        group.AddLayer(Named("b"));
        group.AddLayer(Named("c"));
        TavuLayer outsider;
        TavuLayer* other = c.other < 0 ? &outsider : group.Layer(c.other);
        group.InsertLayer(Named("n"), other, c.after);
        EXPECT_EQ(c.stack, StackNames(group)) << c.other << " " << c.after;
        // With depth sorting off, the depth order matches the stacking order after every insert.
        EXPECT_EQ(c.stack, DepthNames(group)) << c.other << " " << c.after;
    }
}

TEST_F(GroupLayerTest, LookupsByIndexNameAndContainment)
{
    GroupLayer group;
    TavuLayer* a = Named("a");
    TavuLayer* b = Named("b");
    GroupLayer* inner = new GroupLayer();
    inner->SetName("b");
    TavuLayer* deep = Named("deep");
    inner->AddLayer(deep);
    group.AddLayer(a);
    group.AddLayer(b);
    group.AddLayer(inner);

    // LayerByName returns the first direct child with that name; inner, also named "b", comes
    // later. It does not search grandchildren and returns nullptr for a null name.
    EXPECT_EQ(b, group.LayerByName("b"));          // the first of two
    EXPECT_EQ(nullptr, group.LayerByName("deep")); // not recursive
    EXPECT_EQ(nullptr, group.LayerByName(nullptr));
    EXPECT_EQ(1, group.LayerID(b));
    EXPECT_EQ(-1, group.LayerID(deep));
    EXPECT_EQ(-1, group.LayerID(nullptr));

    // ContainsLayer does search descendants, unlike the lookups above, but a group does not
    // contain itself.
    EXPECT_TRUE(group.ContainsLayer(a));
    EXPECT_TRUE(group.ContainsLayer(deep));
    EXPECT_FALSE(group.ContainsLayer(&group));
    EXPECT_FALSE(inner->ContainsLayer(a));

    EXPECT_EQ(a, group.Layer(0));
    EXPECT_EQ(nullptr, group.Layer(3));
    EXPECT_EQ(nullptr, group.Layer(-1));
    EXPECT_EQ(nullptr, group.LayerByDepth(3));
    std::vector<std::string> expected = {"GroupLayer:Layer - out of range", "GroupLayer:Layer - out of range",
                                         "GroupLayer:LayerByDepth - out of range"};
    // Only the three out-of-range index lookups leave messages, one each and in call order. The
    // LayerID and LayerByName misses leave none.
    EXPECT_EQ(expected, Lines());
}

TEST_F(GroupLayerTest, FramesGoToTheGroupThenEveryChildInStackingOrder)
{
    std::vector<std::string> log;
    GroupLayer group;
    group.AddLayer(new FrameLog(&log, "a"));
    group.AddLayer(new FrameLog(&log, "b"));
    // Clears any entries made while the children were added, so only the frame change below is
    // checked.
    log.clear();
    group.SetCurFrame(4);
    EXPECT_EQ(4, group.CurrentFrame());
    EXPECT_EQ((std::vector<std::string>{"a4", "b4"}), log);
}

TEST_F(GroupLayerTest, DurationRenderItemsAndEmptyGroups)
{
    GroupLayer group;
    group.fAlpha.SetValue(12, 0.5f);
    // The group's own keys count toward its duration, and an empty group has nothing to render.
    EXPECT_EQ(12, group.AnimDuration());
    EXPECT_EQ(0, group.CountRenderItems());

    TavuLayer* child = Named("a");
    child->fRotationZ.SetValue(30, 1.0f);
    group.AddLayer(child);
    group.AddLayer(Named("b"));
    // The duration is the largest over the group and its children (30 from a), and each child
    // counts as one render item.
    EXPECT_EQ(30, group.AnimDuration());
    EXPECT_EQ(2, group.CountRenderItems());
}

// ---------------------------------------------------------------------------
// Depth sorting

TEST_F(GroupLayerTest, DepthSortWithoutDocumentLooksDownFromTheDefaultCamera)
{
    GroupLayer group;
    // Without a document the camera sits on the +z side looking down, so larger z is nearer.
    // Sorting puts the farthest (-2) first and the nearest (0.5) last.
    group.AddLayer(Named("n", 0.5f));  // near
    group.AddLayer(Named("f", -2.0f)); // far
    group.AddLayer(Named("m", 0.0f));
    EXPECT_EQ("nfm", DepthNames(group)); // sorting is off
    group.SetDepthSort(true);
    EXPECT_EQ("fmn", DepthNames(group)); // farthest first
    // Sorting changes only the depth order; the stacking order stays as added.
    EXPECT_EQ("nfm", StackNames(group));
    group.SetDepthSort(false);
    EXPECT_EQ("nfm", DepthNames(group));
}

TEST_F(GroupLayerTest, DepthSortKeepsEqualDepthsAndMovesCameraImmuneChildren)
{
    GroupLayer group;
    group.AddLayer(Named("a", 0.0f));
    group.AddLayer(Named("b", 0.0f));
    TavuLayer* immune = Named("i", -1.0f);
    immune->SetImmuneToCamera(true);
    group.AddLayer(immune);
    group.AddLayer(Named("c", 0.0f));
    group.SetDepthSort(true);
    // a, b and c share a depth and keep their stacking order. The camera-immune child comes first.
    EXPECT_EQ("iabc", DepthNames(group));
}

// Depth along the view: side 1.73, back 2.73, so back is farther. True distance: side sqrt(10^2 +
// 1.73^2), about 10.15, back 2.73, so side is farther. The two measures give opposite orders.
TEST_F(GroupLayerTest, DistanceSortMeasuresTrueDistance)
{
    // Seen from (0, 0, 1.7321): "side" lies far off to the side but at a
    // smaller depth along the view direction than "back".
    auto place = [](const char* name, float x, float z) {
        TavuLayer* l = Named(name);
        l->fTranslation.SetValue(0, KW_Vector3(x, 0.0f, z));
        l->SetCurFrame(0);
        return l;
    };
    GroupLayer group;
    group.AddLayer(place("side", 10.0f, 0.0f));
    group.AddLayer(place("back", 0.0f, -1.0f));
    group.SetDepthSort(true);
    EXPECT_EQ("backside", DepthNames(group));
    group.SetDistanceSort(true);
    // Turning distance sorting on does not re-sort by itself; only FullDepthSort applies the new
    // measure.
    EXPECT_EQ("backside", DepthNames(group)); // the flag alone does not sort
    group.FullDepthSort();
    EXPECT_EQ("sideback", DepthNames(group));
}

TEST_F(GroupLayerTest, DepthSortReachesNestedGroupsWhetherOrNotTheOuterSorts)
{
    GroupLayer outer;
    GroupLayer* inner = new GroupLayer();
    inner->AddLayer(Named("n", 0.5f));
    inner->AddLayer(Named("f", -0.5f));
    inner->SetDepthSort(true);
    outer.AddLayer(inner);
    EXPECT_EQ("fn", DepthNames(*inner));

    // "f" comes nearest; the outer group (not sorting itself) re-sorts the inner.
    TavuLayer* f = inner->Layer(1);
    f->fTranslation.SetValue(0, KW_Vector3(0.0f, 0.0f, 1.0f));
    // The new translation only counts once the child is evaluated at frame 0 again.
    f->SetCurFrame(0);
    // The outer group does not sort its own children but still passes the sort down, so the inner
    // group uses f's new z of 1, nearer than 0.5.
    outer.DepthSort(nullptr);
    EXPECT_EQ("nf", DepthNames(*inner));
}

TEST_F(GroupLayerTest, SortDocumentIsRemembered)
{
    TavuDoc doc;
    // A camera behind the children looking the other way reverses the order.
    doc.fCameraTrack.SetValue(0, KW_Vector3(0.0f, 0.0f, -10.0f));
    // The camera stands at z = -10 and is turned half a turn, so it looks toward +z and the nearer
    // child at 0.5 becomes the farther one.
    doc.fCameraPanTilt.SetValue(0, KW_Vector2(0.0f, 3.14159265f));
    doc.SetCurrentFrame(0);
    GroupLayer group;
    group.AddLayer(Named("n", 0.5f));
    group.AddLayer(Named("f", -2.0f));
    group.SetDepthSort(true);
    // The group was never given this document, so sorting still uses the default camera until
    // FullDepthSort receives it.
    EXPECT_EQ("fn", DepthNames(group));
    group.FullDepthSort(&doc);
    EXPECT_EQ("nf", DepthNames(group));
    // A null document reuses the last one passed in rather than falling back to the default
    // camera.
    group.FullDepthSort(nullptr); // the remembered document
    EXPECT_EQ("nf", DepthNames(group));
}

// ---------------------------------------------------------------------------
// The layer block

TEST_F(GroupLayerTest, BlockRoundTripsThroughMemoryAndFiles)
{
    GroupLayer group;
    group.SetName("outer");
    group.Expand(true);
    group.SetGroupMask(GROUP_MASK_HIDE_ALL);
    group.SetDepthSort(true);
    group.SetDistanceSort(true);
    MeshLayer* vector = new MeshLayer();
    vector->SetName("v");
    vector->SetMaskingMode(MM_ADD_MASK_INVIS);
    group.AddLayer(vector);
    GroupLayer* inner = new GroupLayer();
    inner->SetName("inner");
    inner->AddLayer(Named<MeshLayer>("plain"));
    group.AddLayer(inner);

    std::string text = WriteToMemory(group);
    // The group's values come first, with group_mask 2 for GROUP_MASK_HIDE_ALL, then the children.
    // A vector child is written as layer_type 1 and a group as 3; the nested child is indented one
    // extra tab.
    EXPECT_NE(std::string::npos, text.find("\t### group layer values\n\texpanded true\n\tgroup_mask 2\n"
                                           "\tdepth_sort true\n\tdistance_sort true\n\n"
                                           "\t### sub-layers\n\tlayer_type 1\n\t{\n"));
    EXPECT_NE(std::string::npos, text.find("\tlayer_type 3\n\t{\n"));
    EXPECT_NE(std::string::npos, text.find("\t\tlayer_type 1\n\t\t{\n"));
    EXPECT_EQ("}\n", text.substr(text.size() - 2));

    GroupLayer copy;
    std::string error;
    ASSERT_TRUE(ReadFromMemory(copy, text, &error)) << error;
    EXPECT_STREQ("outer", copy.Name());
    EXPECT_TRUE(copy.IsExpanded());
    EXPECT_EQ(GROUP_MASK_HIDE_ALL, copy.GetGroupMask());
    EXPECT_TRUE(copy.DoesDepthSort());
    EXPECT_TRUE(copy.DoesDistanceSort());
    ASSERT_EQ(2, copy.CountLayers());
    EXPECT_EQ(LT_VECTOR, copy.Layer(0)->LayerType());
    EXPECT_EQ(MM_ADD_MASK_INVIS, copy.Layer(0)->MaskingMode());
    // Reading sets each child's parent to the reading group.
    EXPECT_EQ(&copy, copy.Layer(0)->Parent());
    ASSERT_EQ(LT_GROUP, copy.Layer(1)->LayerType());
    GroupLayer* copyInner = static_cast<GroupLayer*>(copy.Layer(1));
    ASSERT_EQ(1, copyInner->CountLayers());
    EXPECT_STREQ("plain", copyInner->Layer(0)->Name());
    // Writing the copy must reproduce the memory text exactly, nested group included.
    EXPECT_EQ(text, WriteToMemory(copy));

    TempFolder folder;
    ASSERT_TRUE(folder.Ok());
    std::string path = folder.File("group.txt");
    {
        KW_FileStream out;
        ASSERT_EQ(0, out.Open(path.c_str(), false));
        group.Write(&out);
    }
    // The written file is kept as text so the rewrite from the read-back copy can be compared with
    // it.
    std::string fileText = ReadWholeFile(path);
    GroupLayer fromFile;
    {
        KW_FileStream in;
        ASSERT_EQ(0, in.Open(path.c_str(), true));
        in.SetVersion(TavuDoc::kFormatVersion);
        ASSERT_TRUE(fromFile.Read(&in)) << in.Error().Text();
    }
    std::string again = folder.File("again.txt");
    {
        KW_FileStream out;
        ASSERT_EQ(0, out.Open(again.c_str(), false));
        fromFile.Write(&out);
    }
    // The file written after reading must equal the first file byte for byte.
    EXPECT_EQ(fileText, ReadWholeFile(again));
    EXPECT_LT(fileText.size(), text.size()); // files leave default effects out
}

TEST_F(GroupLayerTest, ReadingReplacesChildrenAndActions)
{
    GroupLayer group;
    group.AddLayer(Named("old"));
    group.ActivatePose("walk", true);
    std::string error;
    ASSERT_TRUE(ReadFromMemory(group, "{ }", &error)) << error;
    EXPECT_EQ(0, group.CountLayers());
    EXPECT_EQ(0, group.CountPoses());
    // Reading an empty block clears the current pose and resets the expanded flag as well as
    // dropping children and poses.
    EXPECT_STREQ("", group.CurrentPose());
    EXPECT_FALSE(group.IsExpanded());
    EXPECT_EQ(0, group.CountRenderItems());
}

TEST_F(GroupLayerTest, ReadErrorsNameTheFailingCheck)
{
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"{ expanded true", "Read error at line 1. In code file lib_tavu/grouplayer, line 50."},
        {"{ expanded", "Read error at line 1. In code file lib_tavu/grouplayer, line 62."},
        {"{ name \"g\"\n", "Read error at line 2. In code file lib_tavu/grouplayer, line 50."},
        {"{ expanded maybe }", "Read error at line 1. In code file lib_tavu/grouplayer, line 62."},
        {"{\n group_mask x }", "Read error at line 2. In code file lib_tavu/grouplayer, line 63."},
        {"{ depth_sort 7x }", "Read error at line 1. In code file lib_tavu/grouplayer, line 64."},
        {"{ distance_sort }", "Read error at line 1. In code file lib_tavu/grouplayer, line 65."},
        {"{ layer_type one }", "Read error at line 1. In code file lib_tavu/grouplayer, line 69."},
        {"{\n\n wobble 3 }", "Unknown keyword: wobble at line 3"},
        // A child's own reader names itself; the group keeps that first text.
        {"{ layer_type 3 { expanded 2x } }",
         "Read error at line 1. In code file lib_tavu/grouplayer, line 62."},
        {"{ layer_type 1 { noise_amp loud } }",
         "Read error at line 1. In code file lib_tavu/meshlayer, line 109."},
    };
    for (const Case& c : cases) {
        GroupLayer group;
        std::string error;
        EXPECT_FALSE(ReadFromMemory(group, c.text, &error)) << c.text;
        EXPECT_EQ(c.error, error) << c.text;
    }
}

TEST_F(GroupLayerTest, FailedChildIsDroppedAndEarlierChildrenStay)
{
    GroupLayer group;
    std::string error;
    EXPECT_FALSE(ReadFromMemory(group, "{ group_mask 1 layer_type 3 { name \"ok\" } layer_type 1 { bogus } }",
                                &error));
    // The read stops at the second child's unknown word. The child read before it, "ok", stays,
    // and the failed child is not added.
    EXPECT_EQ("Unknown keyword: bogus at line 1", error);
    ASSERT_EQ(1, group.CountLayers());
    EXPECT_STREQ("ok", group.Layer(0)->Name());
    EXPECT_EQ(GROUP_MASK_SHOW_ALL, group.GetGroupMask());
}

TEST_F(GroupLayerTest, AbsurdNestingIsRefusedWithoutExhaustingTheStack)
{
    std::string text = "{ ";
    const int depth = 5000;
    for (int i = 0; i < depth; i++)
        text += "layer_type 3 { ";
    for (int i = 0; i <= depth; i++)
        text += "} ";
    GroupLayer group;
    std::string error;
    EXPECT_FALSE(ReadFromMemory(group, text, &error));
    EXPECT_EQ("Read error at line 1. In code file lib_tavu/grouplayer, line 69.", error);

    // Ordinary nesting reads.
    std::string modest = "{ layer_type 3 { layer_type 4 { layer_type 3 { layer_type 1 { } } } } }";
    GroupLayer ok;
    ASSERT_TRUE(ReadFromMemory(ok, modest, &error)) << error;
    EXPECT_EQ(1, ok.CountLayers());
}

// ---------------------------------------------------------------------------
// Masking children as a group

namespace {

// A 32-bit image of one row with the given alphas (colour 10, 20, 30).
struct Row {
    explicit Row(std::vector<int> alphas)
    {
        // One row, 32 bits per pixel: bytes 0 to 2 hold the colour and byte 3 the alpha given for
        // that pixel.
        image.Allocate(static_cast<int>(alphas.size()), 1, 32);
        for (size_t i = 0; i < alphas.size(); i++) {
            uint8_t* p = image.PixelAddress(static_cast<int>(i), 0);
            p[0] = 10;
            p[1] = 20;
            p[2] = 30;
            p[3] = static_cast<uint8_t>(alphas[i]);
        }
    }
    // Reads back byte 3 of each pixel, the alpha that masking may have changed.
    std::vector<int> Alphas() const
    {
        std::vector<int> a;
        for (int i = 0; i < image.Width(); i++)
            a.push_back(image.PixelAddress(i, 0)[3]);
        return a;
    }
    KW_BaseImage image;
};

// Collects byte 0 of each 8-bit mask pixel, row by row, so a 3 x 2 mask gives six values.
std::vector<int> MaskValues(GroupLayer& g)
{
    std::vector<int> m;
    KW_BaseImage* mask = g.MaskImage();
    for (int y = 0; y < mask->Height(); y++) {
        for (int x = 0; x < mask->Width(); x++)
            m.push_back(mask->PixelAddress(x, y)[0]);
    }
    return m;
}

} // namespace

TEST_F(GroupLayerTest, GroupMaskStartsFullOrEmpty)
{
    GroupLayer group;
    // Without a group mask nothing is started and the mask image stays invalid.
    EXPECT_FALSE(group.StartGroupMask(3, 2)); // no group mask
    EXPECT_FALSE(group.MaskImage()->IsValid());
    group.SetGroupMask(GROUP_MASK_SHOW_ALL);
    ASSERT_TRUE(group.StartGroupMask(3, 2));
    // GROUP_MASK_SHOW_ALL starts an 8-bit mask full at 255 and GROUP_MASK_HIDE_ALL starts it empty
    // at 0.
    EXPECT_EQ(8, group.MaskImage()->Depth());
    EXPECT_EQ(std::vector<int>(6, 255), MaskValues(group));
    group.SetGroupMask(GROUP_MASK_HIDE_ALL);
    ASSERT_TRUE(group.StartGroupMask(3, 2));
    EXPECT_EQ(std::vector<int>(6, 0), MaskValues(group));
}

TEST_F(GroupLayerTest, ChildrenShapeAndUseTheGroupMaskInOrder)
{
    // A step feeds one child: its masking mode and alphas, whether MaskChild says the child is
    // composited, and the child's alphas and the mask afterwards.
    struct Step {
        int mode;
        std::vector<int> alphas;
        bool composited;
        std::vector<int> alphasAfter;
        std::vector<int> maskAfter;
    };
    struct Case {
        const char* name;
        int groupMask;
        std::vector<Step> steps;
    } cases[] = {
        {"hidden masked children do not show",
         GROUP_MASK_HIDE_ALL,
         {{MM_MASKED, {255, 128, 0}, true, {0, 0, 0}, {0, 0, 0}}}},
        {"an invisible mask child reveals where it is opaque",
         GROUP_MASK_HIDE_ALL,
         {{MM_ADD_MASK_INVIS, {255, 128, 0}, false, {255, 128, 0}, {255, 128, 0}},
          {MM_MASKED, {255, 255, 255}, true, {255, 128, 0}, {255, 128, 0}}}},
        {"a clearing child throws away what came before",
         GROUP_MASK_HIDE_ALL,
         {{MM_ADD_MASK, {255, 255, 0}, true, {255, 255, 0}, {255, 255, 0}},
          {MM_CLEAR_ADD_MASK, {0, 100, 50}, true, {0, 100, 50}, {0, 100, 50}},
          {MM_MASKED, {255, 255, 255}, true, {0, 100, 50}, {0, 100, 50}}}},
        {"subtracting children cut holes",
         GROUP_MASK_SHOW_ALL,
         {{MM_SUB_MASK_INVIS, {255, 55, 0}, false, {255, 55, 0}, {0, 200, 255}},
          {MM_SUB_MASK, {0, 255, 0}, true, {0, 255, 0}, {0, 0, 255}},
          {MM_NOTMASKED, {9, 9, 9}, true, {9, 9, 9}, {0, 0, 255}}}},
        {"adding saturates at full",
         GROUP_MASK_HIDE_ALL,
         {{MM_ADD_MASK, {200, 200, 10}, true, {200, 200, 10}, {200, 200, 10}},
          {MM_ADD_MASK, {100, 55, 0}, true, {100, 55, 0}, {255, 255, 10}}}},
        {"partial mask values scale alpha, rounded",
         GROUP_MASK_HIDE_ALL,
         {{MM_ADD_MASK_INVIS, {128, 85, 1}, false, {128, 85, 1}, {128, 85, 1}},
          // 255 x 128 / 255 = 128; 3 x 85 / 255 = 1; 200 x 1 / 255 = 0.78 -> 1
          {MM_MASKED, {255, 3, 200}, true, {128, 1, 1}, {128, 85, 1}}}},
        {"unknown modes leave both alone",
         GROUP_MASK_HIDE_ALL,
         {{9, {255, 255, 255}, true, {255, 255, 255}, {0, 0, 0}}}},
    };
    for (const Case& c : cases) {
        GroupLayer group;
        group.SetGroupMask(c.groupMask);
        // A mask three pixels wide and one high matches each Row, so pixel i of the child meets
        // mask value i.
        ASSERT_TRUE(group.StartGroupMask(3, 1));
        for (size_t i = 0; i < c.steps.size(); i++) {
            const Step& s = c.steps[i];
            // A new Row per step, so each step starts from the alphas it lists.
            Row work(s.alphas);
            EXPECT_EQ(s.composited, group.MaskChild(s.mode, work.image.BitmapInfo())) << c.name << " " << i;
            EXPECT_EQ(s.alphasAfter, work.Alphas()) << c.name << " " << i;
            EXPECT_EQ(s.maskAfter, MaskValues(group)) << c.name << " " << i;
            // Masking changes only alpha; the colour byte written as 20 stays.
            EXPECT_EQ(20, work.image.PixelAddress(0, 0)[1]) << "colour stays";
        }
    }
}

TEST_F(GroupLayerTest, MaskMatchesTheMiddleOfALargerWorkImage)
{
    GroupLayer group;
    group.SetGroupMask(GROUP_MASK_HIDE_ALL);
    ASSERT_TRUE(group.StartGroupMask(2, 1));
    // Work 5 x 3, mask 2 x 1: offset (1, 1) (half of 3 and of 2, truncated).
    KW_BaseImage work;
    ASSERT_EQ(0, work.Allocate(5, 3, 32));
    for (int y = 0; y < 3; y++) {
        for (int x = 0; x < 5; x++)
            work.PixelAddress(x, y)[3] = static_cast<uint8_t>(10 * (y * 5 + x) + 5);
    }
    EXPECT_TRUE(group.MaskChild(MM_ADD_MASK, work.BitmapInfo()));
    EXPECT_EQ((std::vector<int>{65, 75}), MaskValues(group)); // pixels (1, 1) and (2, 1)

    // A mask larger than the work image only uses the overlap.
    GroupLayer big;
    big.SetGroupMask(GROUP_MASK_SHOW_ALL);
    ASSERT_TRUE(big.StartGroupMask(7, 5));
    EXPECT_TRUE(big.MaskChild(MM_SUB_MASK, work.BitmapInfo()));
    // The 7 x 5 mask is offset by (1, 1) over the 5 x 3 work image. Mask pixel (0, 0) lies outside
    // the overlap and stays 255. Mask (1, 1) loses work (0, 0)'s 5 and mask (5, 3) loses work (4,
    // 2)'s 145.
    std::vector<int> mask = MaskValues(big);
    EXPECT_EQ(255, mask[0]);
    EXPECT_EQ(255 - 5, mask[1 * 7 + 1]);   // work (0, 0)
    EXPECT_EQ(255 - 145, mask[3 * 7 + 5]); // work (4, 2)
}

TEST_F(GroupLayerTest, WithoutAGroupMaskOnlyTheInvisibleModesAreLeftOut)
{
    GroupLayer group;
    Row work({255});
    // Without a group mask, a masked child is still composited with its alpha unchanged. The
    // invisible modes report false, so they are not composited.
    EXPECT_TRUE(group.MaskChild(MM_MASKED, work.image.BitmapInfo()));
    EXPECT_FALSE(group.MaskChild(MM_ADD_MASK_INVIS, work.image.BitmapInfo()));
    EXPECT_FALSE(group.MaskChild(MM_SUB_MASK_INVIS, work.image.BitmapInfo()));
    EXPECT_EQ(std::vector<int>{255}, work.Alphas());
}
