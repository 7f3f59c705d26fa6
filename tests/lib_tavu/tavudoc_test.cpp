// The document model: defaults, the layer tree, the current layer, setting
// the time, depth sorting, style references, outside views and the
// soundtrack's MP3 companion.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "lib_tavu/grouplayer.h"
#include "lib_tavu/meshlayer.h"
#include "lib_tavu/t_shape.h"
#include "lib_tavu/t_style.h"
#include "lib_tavu/tavudoc.h"
#include "lib_tavu/tavulayer.h"
#include "tests/lib_tavu/layer_test_support.h"

using namespace layer_test;

namespace {

// Adds nothing to LayerTest. Lines(), Project(), ExpectMatrixNear, MakeColor, TempFolder and
// WriteWholeFile are used below without being defined here, so they come from the base fixture or
// the layer_test support header.
class DocTest : public LayerTest {};

// Creates a plain layer, keys its position at frame 0, and adds it to the top of the stack with
// AddLayer. The tests never delete a layer that is still in a document. A layer taken out with
// RemoveLayer is deleted by the test itself.
TavuLayer* LayerAt(TavuDoc& doc, float x, float y, float z, const char* name = "")
{
    TavuLayer* l = new TavuLayer();
    l->SetName(name);
    // The key sits at frame 0, which is a new document's current frame, so depth sorting reads
    // this position straight away.
    l->fTranslation.SetValue(0, KW_Vector3(x, y, z));
    doc.AddLayer(l);
    return l;
}

// Reads LayerByDepth, the drawing order that depth sorting can reorder. StackOrder below reads
// Layer(i), the order of insertion, so comparing the two shows what sorting changed.
std::vector<std::string> DepthOrder(TavuDoc& doc)
{
    std::vector<std::string> names;
    for (int i = 0; i < doc.CountLayers(); i++)
        names.push_back(doc.LayerByDepth(i)->Name());
    return names;
}

std::vector<std::string> StackOrder(TavuDoc& doc)
{
    std::vector<std::string> names;
    for (int i = 0; i < doc.CountLayers(); i++)
        names.push_back(doc.Layer(i)->Name());
    return names;
}

typedef std::vector<std::string> Names;

} // namespace

// ---------------------------------------------------------------------------
// Defaults and settings

TEST_F(DocTest, NewDocumentDefaults)
{
    // A new document is 320x240, so the aspect ratio is 4/3. It runs frames 1 to 72 at 24 fps,
    // three seconds, and has an opaque white background.
    TavuDoc doc;
    EXPECT_EQ(320, doc.Width());
    EXPECT_EQ(240, doc.Height());
    int w = 0, h = 0;
    doc.GetShape(&w, &h);
    EXPECT_EQ(320, w);
    EXPECT_EQ(240, h);
    EXPECT_FLOAT_EQ(320.0f / 240.0f, doc.AspectRatio());
    EXPECT_EQ(1, doc.StartFrame());
    EXPECT_EQ(72, doc.StoredEndFrame());
    EXPECT_EQ(72, doc.EndFrame());
    EXPECT_FLOAT_EQ(24.0f, doc.Fps());
    rgb_color back = doc.BackColor();
    EXPECT_EQ(255, back.r);
    EXPECT_EQ(255, back.g);
    EXPECT_EQ(255, back.b);
    EXPECT_EQ(255, back.a);
    EXPECT_EQ(0, doc.NoiseGrain());
    EXPECT_TRUE(doc.Is3DAllowed());
    EXPECT_FALSE(doc.DoesDepthSort());
    EXPECT_FALSE(doc.DoesDistanceSort());
    float focus = 0, range = 0, blur = 0;
    // Depth of field starts off, so the call returns false, yet it still fills all three outputs
    // with the stored 2, 1 and 0.05.
    EXPECT_FALSE(doc.GetDepthOfField(&focus, &range, &blur));
    EXPECT_FLOAT_EQ(2.0f, focus);
    EXPECT_FLOAT_EQ(1.0f, range);
    EXPECT_FLOAT_EQ(0.05f, blur);
    EXPECT_FLOAT_EQ(-1.0f, doc.StereoSeparation());
    EXPECT_FALSE(doc.HasExtraSwfFrame());
    EXPECT_STREQ("", doc.Soundtrack(false));
    EXPECT_STREQ("Untitled.tavu", doc.Name());
    EXPECT_FALSE(doc.HasPath());
    EXPECT_FALSE(doc.IsDirty());
    EXPECT_FALSE(doc.HasReadError());
    EXPECT_EQ(14, doc.Version());
    EXPECT_EQ(0, doc.CurrentFrame());
    EXPECT_EQ(0, doc.CountLayers());
    EXPECT_EQ(0, doc.CountStyles());
    EXPECT_EQ(nullptr, doc.CurrentLayer());
    EXPECT_STREQ("", doc.CurrentToolName());
    EXPECT_FALSE(doc.IsOutsideViewEnabled());

    // Every camera track starts with a single key at frame 0. The camera sits at z 1.7321 on the
    // axis, and the later sorting tests measure depth from that point.
    EXPECT_EQ(1, doc.fCameraTrack.CountKeys());
    EXPECT_VEC3_NEAR(doc.fCameraTrack.GetValue(0), 0, 0, 1.7321f, 0);
    EXPECT_EQ(1, doc.fCameraZoom.CountKeys());
    EXPECT_EQ(1.0f, doc.fCameraZoom.GetValue(0));
    EXPECT_EQ(1, doc.fCameraRoll.CountKeys());
    EXPECT_EQ(0.0f, doc.fCameraRoll.GetValue(0));
    EXPECT_EQ(1, doc.fCameraPanTilt.CountKeys());
    EXPECT_EQ(0.0f, doc.fCameraPanTilt.GetValue(0).x);
    EXPECT_EQ(0.0f, doc.fCameraPanTilt.GetValue(0).y);

    doc.SetDirty();
    EXPECT_TRUE(doc.IsDirty());
}

TEST_F(DocTest, PathSetsTheDisplayName)
{
    TavuDoc doc;
    doc.SetPath("/home/anna/films/scene.tavu");
    EXPECT_STREQ("/home/anna/films/scene.tavu", doc.Path());
    EXPECT_STREQ("scene.tavu", doc.Name());
    EXPECT_TRUE(doc.HasPath());
    doc.SetPath("scene.tavu"); // no '/': no display name
    EXPECT_STREQ("", doc.Name());
    doc.SetName("Shown");
    EXPECT_STREQ("Shown", doc.Name());
}

// A stored end frame of 0 or less asks EndFrame for the latest key anywhere in the tree, camera
// tracks included. The nested alpha key gives 90. The camera roll key at 120 then raises it to
// 120, and -3 also yields 120. A positive value such as 50 wins even though keys reach 120.
TEST_F(DocTest, EndFrameZeroMeansTheLastKey)
{
    TavuDoc doc;
    doc.SetEndFrame(0);
    EXPECT_EQ(0, doc.EndFrame());
    EXPECT_EQ(0, doc.StoredEndFrame());
    GroupLayer* group = new GroupLayer();
    doc.AddLayer(group);
    TavuLayer* nested = new TavuLayer();
    group->AddLayer(nested);
    nested->fAlpha.SetValue(90, 0.5f);
    EXPECT_EQ(90, doc.EndFrame());
    doc.fCameraRoll.SetValue(120, 1.0f);
    EXPECT_EQ(120, doc.EndFrame());
    doc.SetEndFrame(-3);
    EXPECT_EQ(120, doc.EndFrame());
    doc.SetEndFrame(50);
    EXPECT_EQ(50, doc.EndFrame());
}

// After ClearAnimation each track keeps only its frame-0 key. Reading any frame then gives the
// frame-0 value, which is why frame 30 shows 0.1. Nested layers and the camera are cleared too,
// and AnimDuration drops to 0.
TEST_F(DocTest, ClearAnimationKeepsOnlyFrameZeroEverywhere)
{
    TavuDoc doc;
    GroupLayer* group = new GroupLayer();
    doc.AddLayer(group);
    TavuLayer* nested = new TavuLayer();
    group->AddLayer(nested);
    nested->fBlur.SetValue(0, 0.1f);
    nested->fBlur.SetValue(30, 0.2f);
    group->fShear.SetValue(12, KW_Vector3(1, 0, 0));
    doc.fCameraTrack.SetValue(40, KW_Vector3(1, 1, 1));
    doc.ClearAnimation();
    EXPECT_EQ(1, nested->fBlur.CountKeys());
    EXPECT_FLOAT_EQ(0.1f, nested->fBlur.GetValue(30));
    EXPECT_EQ(1, group->fShear.CountKeys());
    EXPECT_EQ(1, doc.fCameraTrack.CountKeys());
    EXPECT_EQ(0, doc.AnimDuration());
}

// ---------------------------------------------------------------------------
// The layer tree

TEST_F(DocTest, AddInsertRemoveAndFindLayers)
{
    TavuDoc doc;
    // The frame is set before adding, so the checks can show that AddLayer passes the document's
    // current frame to the new layer. InsertLayer does not, as the loop below expects frame 0.
    doc.SetCurrentFrame(5);
    TavuLayer* a = LayerAt(doc, 0, 0, 0, "a");
    EXPECT_EQ(&doc, a->Document());
    EXPECT_EQ(5, a->CurrentFrame());
    TavuLayer* b = LayerAt(doc, 0, 0, 0, "b");
    EXPECT_EQ(Names({"a", "b"}), StackOrder(doc));

    // other is the reference layer and after says whether the new layer goes just above it. If
    // other is not in the document, after false appends on top and after true puts the layer at
    // the bottom. A null other appends on top.
    struct Case {
        const char* name;
        TavuLayer* other;
        bool after;
        Names order;
    };
    // Lives on the stack and is never added, so it exists only to be a layer the document does not
    // contain.
    TavuLayer stranger;
    Case cases[] = {
        {"c", a, false, {"c", "a", "b"}},
        {"d", a, true, {"c", "a", "d", "b"}},
        {"e", b, true, {"c", "a", "d", "b", "e"}},
        {"f", &stranger, false, {"c", "a", "d", "b", "e", "f"}},     // appended on top
        {"g", &stranger, true, {"g", "c", "a", "d", "b", "e", "f"}}, // at the bottom
        {"h", nullptr, false, {"g", "c", "a", "d", "b", "e", "f", "h"}},
    };
    for (const Case& c : cases) {
        TavuLayer* l = new TavuLayer();
        l->SetName(c.name);
        doc.InsertLayer(l, c.other, c.after);
        EXPECT_EQ(&doc, l->Document());
        EXPECT_EQ(0, l->CurrentFrame()) << c.name; // not set to the frame
        EXPECT_EQ(c.order, StackOrder(doc)) << c.name;
        // With depth sorting off, the depth list must match the stack after every insert, so each
        // InsertLayer rebuilds it.
        EXPECT_EQ(c.order, DepthOrder(doc)) << c.name; // depth list rebuilt
    }

    EXPECT_EQ(a, doc.LayerByName("a"));
    EXPECT_EQ(nullptr, doc.LayerByName("zz"));
    // LayerID is the stack index: a sits third in g, c, a. A layer outside the document gives -1.
    EXPECT_EQ(2, doc.LayerID(a));
    EXPECT_EQ(-1, doc.LayerID(&stranger));

    // RemoveLayer takes a out of both lists but neither deletes it nor clears its document
    // pointer, so the test deletes it.
    doc.RemoveLayer(a);
    EXPECT_EQ(Names({"g", "c", "d", "b", "e", "f", "h"}), StackOrder(doc));
    EXPECT_EQ(Names({"g", "c", "d", "b", "e", "f", "h"}), DepthOrder(doc));
    EXPECT_EQ(&doc, a->Document()); // left as it was
    delete a;

    // Nested layers are not found by name.
    GroupLayer* group = new GroupLayer();
    // A group child gets the document pointer too, but LayerByName searches only the top-level
    // layers.
    doc.AddLayer(group);
    TavuLayer* nested = new TavuLayer();
    nested->SetName("nested");
    group->AddLayer(nested);
    EXPECT_EQ(&doc, nested->Document());
    EXPECT_EQ(nullptr, doc.LayerByName("nested"));
}

// Layer and LayerByDepth print a message and return null for an index below 0 or at or past the
// count. Style returns null for the same indexes without printing anything.
TEST_F(DocTest, OutOfRangeIndexesPrintAndGiveNull)
{
    TavuDoc doc;
    LayerAt(doc, 0, 0, 0, "a");
    doc.AddStyle(new T_Style(0));
    EXPECT_NE(nullptr, doc.Layer(0));
    EXPECT_EQ(nullptr, doc.Layer(1));
    EXPECT_EQ(nullptr, doc.Layer(-1));
    EXPECT_EQ(nullptr, doc.LayerByDepth(1));
    EXPECT_EQ(Names({"TavuDoc:Layer - out of range", "TavuDoc:Layer - out of range",
                     "TavuDoc:LayerByDepth - out of range"}),
              Lines());
    EXPECT_NE(nullptr, doc.Style(0));
    EXPECT_EQ(nullptr, doc.Style(1));
    EXPECT_EQ(nullptr, doc.Style(-1));
    EXPECT_TRUE(Lines().empty()); // styles give null silently
}

// ---------------------------------------------------------------------------
// The current layer

TEST_F(DocTest, ChoosingLayersReturnsThemToTheMainTimelineUnlessRelated)
{
    // Choosing a current layer resets the chosen layer to its main timeline (empty pose) and makes
    // it visible again. Both the old and the new current layer keep their pose only if one is the
    // other's parent or child and both show the same pose.
    TavuDoc doc;
    GroupLayer* group = new GroupLayer();
    doc.AddLayer(group);
    TavuLayer* child = new TavuLayer();
    group->AddLayer(child);
    TavuLayer* other = new TavuLayer();
    doc.AddLayer(other);

    // Null is accepted and simply leaves no current layer.
    doc.SetCurrentLayer(nullptr);
    EXPECT_EQ(nullptr, doc.CurrentLayer());

    // The first choice returns the layer to its main timeline.
    other->ActivatePose("x", true);
    other->SetVisible(false);
    doc.SetCurrentLayer(other);
    EXPECT_EQ(other, doc.CurrentLayer());
    EXPECT_STREQ("", other->CurrentPose());
    EXPECT_TRUE(other->IsVisible());

    // Choosing the same layer again does too.
    other->ActivatePose("x", true);
    doc.SetCurrentLayer(other);
    EXPECT_STREQ("", other->CurrentPose());

    // A child of the current group showing the same action keeps it.
    doc.SetCurrentLayer(group);
    group->ActivatePose("walk", true);
    doc.SetCurrentLayer(child);
    EXPECT_STREQ("walk", group->CurrentPose());
    EXPECT_STREQ("walk", child->CurrentPose());
    // ...and back up to the group as well.
    doc.SetCurrentLayer(group);
    EXPECT_STREQ("walk", child->CurrentPose());

    // Related but on different actions: both return.
    child->ActivatePose("run", true);
    doc.SetCurrentLayer(child);
    EXPECT_STREQ("", group->CurrentPose());
    EXPECT_STREQ("", child->CurrentPose());

    // Unrelated: both return.
    child->ActivatePose("run", true);
    other->ActivatePose("run", true);
    doc.SetCurrentLayer(other);
    EXPECT_STREQ("", child->CurrentPose());
    EXPECT_STREQ("", other->CurrentPose());
}

// ---------------------------------------------------------------------------
// Setting the time

namespace {

// Notes what the camera and the first style show when it is set to a frame.
class OrderProbe : public TavuLayer {
public:
    explicit OrderProbe(TavuDoc* d) : doc(d) {}
    void SetCurFrame(int frame) override
    {
        // Reads the track's current value rather than evaluating a frame, so it shows only what
        // the document has already applied.
        zoomSeen = doc->fCameraZoom.value;
        if (doc->CountStyles() > 0)
            styleSeen = doc->Style(0)->fFillCol.value;
        TavuLayer::SetCurFrame(frame);
    }
    TavuDoc* doc;
    // Zero starting values make it visible if SetCurFrame was never called.
    float zoomSeen = 0;
    rgb_color styleSeen = MakeColor(0, 0, 0, 0);
};

} // namespace

// At frame 10 the zoom key gives 3 and the style's green channel gives 20. The mover's key at
// frame 10 moves it to z -5, so sorting after the layers update puts mover first.
TEST_F(DocTest, SettingTheTimeMovesCameraStylesThenLayersThenSorts)
{
    TavuDoc doc;
    doc.fCameraZoom.SetValue(10, 3.0f);
    T_Style* style = new T_Style(0);
    style->fFillCol.SetValue(10, MakeColor(10, 20, 30, 255));
    doc.AddStyle(style);
    OrderProbe* probe = new OrderProbe(&doc);
    probe->SetName("probe");
    doc.AddLayer(probe);
    TavuLayer* mover = LayerAt(doc, 0, 0, 0, "mover");
    mover->fTranslation.SetValue(10, KW_Vector3(0, 0, -5));
    doc.SetDepthSort(true);
    // At frame 0 both layers are at z 0, an equal depth, so stack order is kept.
    EXPECT_EQ(Names({"probe", "mover"}), DepthOrder(doc));

    doc.SetCurrentFrame(10);
    EXPECT_EQ(10, doc.CurrentFrame());
    EXPECT_FLOAT_EQ(3.0f, probe->zoomSeen);
    EXPECT_EQ(20, probe->styleSeen.g);
    EXPECT_EQ(10, mover->CurrentFrame());
    EXPECT_EQ(Names({"mover", "probe"}), DepthOrder(doc)); // sorted at frame 10

    probe->zoomSeen = 0;
    // UpdateCurFrame reapplies the current frame, 10, in the same order without changing the
    // frame.
    doc.UpdateCurFrame();
    EXPECT_FLOAT_EQ(3.0f, probe->zoomSeen);
    EXPECT_EQ(10, probe->CurrentFrame());
}

// ---------------------------------------------------------------------------
// Depth sorting

TEST_F(DocTest, DepthSortPutsTheFarthestFirstOnlyWhenOn)
{
    // Depth is measured from the camera at z 1.7321 along its view down -z. The farthest layer is
    // drawn first: far at -5, then middle at -2, then near at 1. Turning sorting off gives the
    // stack order back.
    TavuDoc doc;
    LayerAt(doc, 0, 0, 1, "near");
    LayerAt(doc, 0, 0, -5, "far");
    LayerAt(doc, 0, 0, -2, "middle");
    EXPECT_EQ(Names({"near", "far", "middle"}), DepthOrder(doc));
    doc.SetDepthSort(true);
    EXPECT_EQ(Names({"far", "middle", "near"}), DepthOrder(doc));
    EXPECT_EQ(Names({"near", "far", "middle"}), StackOrder(doc)); // unchanged
    doc.SetDepthSort(false);
    EXPECT_EQ(Names({"near", "far", "middle"}), DepthOrder(doc));
}

// An immune layer keeps its stack slot, 1, and the other layers are sorted into the remaining
// slots. a, b and c sort to c, b, a and fill slots 0, 2 and 3.
TEST_F(DocTest, CameraImmuneLayersKeepTheirPlaces)
{
    TavuDoc doc;
    LayerAt(doc, 0, 0, 0, "a");
    TavuLayer* hud = LayerAt(doc, 0, 0, 1, "hud");
    hud->SetImmuneToCamera(true);
    LayerAt(doc, 0, 0, -5, "b");
    LayerAt(doc, 0, 0, -9, "c");
    doc.SetDepthSort(true);
    EXPECT_EQ(Names({"c", "hud", "b", "a"}), DepthOrder(doc));
}

// a and b differ only in x, which depth along the view ignores. c is only a hair farther, and the
// test expects even that not to reorder, so ties keep stack order.
TEST_F(DocTest, EqualDepthsKeepTheirOrder)
{
    TavuDoc doc;
    LayerAt(doc, 1, 0, -1, "a");
    LayerAt(doc, -1, 0, -1, "b");
    LayerAt(doc, 0, 0, -1.0000001f, "c");
    doc.SetDepthSort(true);
    EXPECT_EQ(Names({"a", "b", "c"}), DepthOrder(doc));
}

TEST_F(DocTest, DistanceSortMeasuresTrueDistance)
{
    TavuDoc doc;
    LayerAt(doc, 3, 0, 0, "side");
    LayerAt(doc, 0, 0, -1, "behind");
    doc.SetDepthSort(true);
    // Along the view direction "behind" is deeper (2.73 against 1.73)...
    EXPECT_EQ(Names({"behind", "side"}), DepthOrder(doc));
    // ...but "side" is farther away (3.46 against 2.73).
    doc.SetDistanceSort(true);
    // DepthSort is called explicitly, so the new measure is applied before the order is read.
    doc.DepthSort();
    EXPECT_EQ(Names({"side", "behind"}), DepthOrder(doc));
}

// left and right at x = ±4 have equal depth. Panning the view towards one side makes the layer on
// that side deeper, so it is drawn first. UpdateCurFrame is needed after changing the key so the
// new pan-tilt is applied and the layers are sorted again.
TEST_F(DocTest, TheViewerFollowsPanTiltAndTheOutsideView)
{
    TavuDoc doc;
    LayerAt(doc, -4, 0, 0, "left");
    LayerAt(doc, 4, 0, 0, "right");
    doc.SetDepthSort(true);
    EXPECT_EQ(Names({"left", "right"}), DepthOrder(doc)); // equal: kept
    doc.fCameraPanTilt.SetValue(0, KW_Vector2(0, 0.5f));  // looking a little to the left
    doc.UpdateCurFrame();
    EXPECT_EQ(Names({"left", "right"}), DepthOrder(doc));
    doc.fCameraPanTilt.SetValue(0, KW_Vector2(0, -0.5f)); // to the right
    doc.UpdateCurFrame();
    EXPECT_EQ(Names({"right", "left"}), DepthOrder(doc));

    TavuDoc other;
    LayerAt(other, 0, 0, 1, "front");
    LayerAt(other, 0, 0, -5, "back");
    other.SetDepthSort(true);
    EXPECT_EQ(Names({"back", "front"}), DepthOrder(other));
    // An outside view from behind the scene turns the order round.
    other.EnableOutsideView(true);
    // The angle π places the viewer behind the scene, so front at z 1 becomes the farthest layer.
    other.SetOutsideView(0, 3.14159265f, 8);
    other.DepthSort();
    EXPECT_EQ(Names({"front", "back"}), DepthOrder(other));
}

// Sorting is turned on only for the group. The top level keeps its stack order, group first, while
// the group's own depth list puts far at z -3 before near. The group's stack stays unchanged.
TEST_F(DocTest, GroupsSortTheirChildrenEvenWhenTheDocumentDoesNot)
{
    TavuDoc doc;
    GroupLayer* group = new GroupLayer();
    group->SetName("group");
    doc.AddLayer(group);
    TavuLayer* near = new TavuLayer();
    near->SetName("near");
    group->AddLayer(near);
    TavuLayer* far = new TavuLayer();
    far->SetName("far");
    far->fTranslation.SetValue(0, KW_Vector3(0, 0, -3));
    group->AddLayer(far);
    LayerAt(doc, 0, 0, 1, "top near");
    LayerAt(doc, 0, 0, -7, "top far");

    group->SetDepthSort(true);
    doc.DepthSort();
    EXPECT_EQ(Names({"group", "top near", "top far"}), DepthOrder(doc));
    EXPECT_EQ(far, group->LayerByDepth(0));
    EXPECT_EQ(near, group->LayerByDepth(1));
    EXPECT_EQ(near, group->Layer(0));
}

// ---------------------------------------------------------------------------
// Styles and their references

class DocStyles : public DocTest {
protected:
    // Two styles are built, plus shapes on a top-level mesh layer and on a mesh nested in a group.
    // One shape names a style that does not exist, Green, and one has an empty line style name.
    // ResolveStyles then turns all the names into pointers.
    void SetUp() override
    {
        DocTest::SetUp();
        red = NewStyle("Red");
        blue = NewStyle("Blue");
        top = new MeshLayer();
        doc.AddLayer(top);
        group = new GroupLayer();
        doc.AddLayer(group);
        nested = new MeshLayer();
        group->AddLayer(nested);
        a = AddShape(top, "Red", "Blue");
        b = AddShape(nested, "Blue", "");
        c = AddShape(nested, "Green", "Red");
        // A plain layer at stack index 2 with no shapes, used to check IsStyleUsed on a layer that
        // holds no references.
        doc.AddLayer(new TavuLayer()); // no references
        doc.ResolveStyles();
    }
    T_Style* NewStyle(const char* name)
    {
        T_Style* s = new T_Style(0);
        s->fName.Set(name);
        doc.AddStyle(s);
        return s;
    }
    T_Shape* AddShape(MeshLayer* layer, const char* fill, const char* line)
    {
        T_Shape* s = new T_Shape(0);
        s->fFillStyleName.Set(fill);
        s->fLineStyleName.Set(line);
        layer->Mesh()->AddShape(s);
        return s;
    }

    TavuDoc doc;
    T_Style* red = nullptr;
    T_Style* blue = nullptr;
    MeshLayer* top = nullptr;
    GroupLayer* group = nullptr;
    MeshLayer* nested = nullptr;
    T_Shape* a = nullptr;
    T_Shape* b = nullptr;
    T_Shape* c = nullptr;
};

TEST_F(DocStyles, ResolveLinksNamesThroughTheWholeTree)
{
    // Each name is matched against the style list. A name with no match, or an empty name, leaves
    // the pointer null.
    EXPECT_EQ(red, a->fFillStyle);
    EXPECT_EQ(blue, a->fLineStyle);
    EXPECT_EQ(blue, b->fFillStyle);
    EXPECT_EQ(nullptr, b->fLineStyle);
    EXPECT_EQ(nullptr, c->fFillStyle); // no style of that name
    EXPECT_EQ(red, c->fLineStyle);
    EXPECT_EQ(red, doc.StyleByName("Red"));
    EXPECT_EQ(nullptr, doc.StyleByName("Green"));

    // An optional layer limits the search to that layer and what it contains: the group holds
    // nested, which uses Blue. A null style is never used.
    EXPECT_TRUE(doc.IsStyleUsed(red));
    EXPECT_TRUE(doc.IsStyleUsed(blue, group));
    EXPECT_FALSE(doc.IsStyleUsed(blue, doc.Layer(2)));
    EXPECT_FALSE(doc.IsStyleUsed(nullptr));
    T_Style unused(0);
    EXPECT_FALSE(doc.IsStyleUsed(&unused));

    // Resolving one layer leaves the others alone.
    a->fFillStyle = nullptr;
    b->fFillStyle = nullptr;
    doc.ResolveStyles(nested);
    EXPECT_EQ(nullptr, a->fFillStyle);
    EXPECT_EQ(blue, b->fFillStyle);
}

TEST_F(DocStyles, RenameChangesTheNamesThatShapesHold)
{
    // RenameStyle does not rename the style object, so the test sets fName itself. The call then
    // rewrites every matching shape name, and the resolved pointers stay as they were.
    red->fName.Set("Crimson");
    doc.RenameStyle("Red", "Crimson");
    EXPECT_STREQ("Crimson", a->fFillStyleName.Text());
    EXPECT_STREQ("Crimson", c->fLineStyleName.Text());
    EXPECT_EQ(red, c->fLineStyle);

    // Within one layer only, and without resolving.
    doc.RenameStyle("Blue", "Navy", nested);
    EXPECT_STREQ("Navy", b->fFillStyleName.Text());
    EXPECT_STREQ("Blue", a->fLineStyleName.Text());
    EXPECT_EQ(blue, b->fFillStyle);
}

TEST_F(DocStyles, DeleteDropsEveryReferenceAndTheListEntry)
{
    // With a layer given, only that layer's shapes lose both the pointer and the name, and the
    // style stays in the list.
    doc.DeleteStyle(red, nested); // one layer: the list stays
    EXPECT_EQ(nullptr, c->fLineStyle);
    EXPECT_STREQ("", c->fLineStyleName.Text());
    EXPECT_EQ(red, a->fFillStyle);
    EXPECT_EQ(2, doc.CountStyles());

    // Without a layer, every shape in the tree is cleared and the style leaves the list. The
    // object is not deleted, so the test deletes it.
    doc.DeleteStyle(red);
    EXPECT_EQ(nullptr, a->fFillStyle);
    EXPECT_STREQ("", a->fFillStyleName.Text());
    EXPECT_EQ(blue, a->fLineStyle);
    EXPECT_EQ(1, doc.CountStyles());
    EXPECT_EQ(nullptr, doc.StyleByName("Red"));
    EXPECT_FALSE(doc.IsStyleUsed(red));
    EXPECT_STREQ("Red", red->fName.Text()); // still there: the caller owns it
    delete red;
}

// ---------------------------------------------------------------------------
// Outside views

TEST_F(DocTest, EachEditingViewKeepsItsOwnSlot)
{
    TavuDoc doc;
    int views[5];
    KW_View* v[5];
    for (int i = 0; i < 5; i++)
        v[i] = reinterpret_cast<KW_View*>(&views[i]);

    // Each view gets its own slot, up to four, and each slot has its own outside-view flag.
    // Enabling applies only to the current slot, which is why v[1] reads false while v[0] reads
    // true.
    doc.SelectOutsideView(v[0]);
    doc.EnableOutsideView(true);
    EXPECT_EQ(0, doc.CurrentViewSlot());
    doc.SelectOutsideView(v[1]);
    EXPECT_EQ(1, doc.CurrentViewSlot());
    EXPECT_FALSE(doc.IsOutsideViewEnabled());
    doc.SelectOutsideView(v[0]);
    EXPECT_EQ(0, doc.CurrentViewSlot());
    EXPECT_TRUE(doc.IsOutsideViewEnabled());
    doc.SelectOutsideView(v[2]);
    doc.SelectOutsideView(v[3]);
    EXPECT_EQ(3, doc.CurrentViewSlot());

    // A fifth view empties all four slots and takes slot 0.
    doc.SelectOutsideView(v[4]);
    EXPECT_EQ(0, doc.CurrentViewSlot());
    EXPECT_FALSE(doc.IsOutsideViewEnabled());
    doc.SelectOutsideView(v[0]);
    EXPECT_EQ(1, doc.CurrentViewSlot());
    EXPECT_FALSE(doc.IsOutsideViewEnabled());
}

TEST_F(DocTest, SwitchingTheOutsideViewOnFramesTheScene)
{
    TavuDoc doc;
    float ax = 0, ay = 0, dist = 0;
    KW_Vector3 target(9, 9, 9);
    // Enabling frames the scene. With no layers the target is the origin, the angles are -π/4 and
    // π/4, and the distance is twice the camera distance plus 2, about 5.46.
    doc.EnableOutsideView(true);
    EXPECT_TRUE(doc.GetOutsideView(&ax, &ay, &dist, &target));
    EXPECT_FLOAT_EQ(-3.14159265f / 4, ax);
    EXPECT_FLOAT_EQ(3.14159265f / 4, ay);
    EXPECT_NEAR(2 * 1.7321f + 2, dist, 1e-5f);
    EXPECT_VEC3_NEAR(target, 0, 0, 0, 1e-6f);

    // Visible layers that the camera moves count; hidden and immune ones do not.
    LayerAt(doc, 2, 0, 0, "seen");
    // If hidden at x 50 or immune at x -50 were counted, they would pull the target far off. Only
    // seen at x 2 counts, moving the target to x 1 with a distance of about √16 + 2 = 6.
    LayerAt(doc, 50, 0, 0, "hidden")->SetVisible(false);
    LayerAt(doc, -50, 0, 0, "immune")->SetImmuneToCamera(true);
    // Enabling again reframes the view to take in the new layers.
    doc.EnableOutsideView(true);
    EXPECT_TRUE(doc.GetOutsideView(&ax, &ay, &dist, &target));
    EXPECT_VEC3_NEAR(target, 1, 0, 0, 1e-5f);
    EXPECT_NEAR(std::sqrt(4.0f + 3.4642f * 3.4642f) + 2, dist, 1e-4f);

    // SetOutsideView sets the angles and distance directly, and GetOutsideView accepts a null
    // target.
    doc.SetOutsideView(0.1f, 0.2f, 3.0f);
    EXPECT_TRUE(doc.GetOutsideView(&ax, &ay, &dist, nullptr));
    EXPECT_FLOAT_EQ(0.1f, ax);
    EXPECT_FLOAT_EQ(3.0f, dist);

    doc.EnableOutsideView(false);
    EXPECT_FALSE(doc.IsOutsideViewEnabled());
    KW_Matrix m;
    m.Translate(1, 2, 3);
    // When the outside view is off, the matrix is overwritten with the identity, so the earlier
    // Translate leaves no trace.
    doc.GetOutsideViewMatrix(&m);
    ExpectMatrixNear(KW_Matrix(), m, 0);

    // Without 3D the outside view stays off.
    doc.SetAllow3D(false);
    // With 3D disallowed, enabling is refused.
    doc.EnableOutsideView(true);
    EXPECT_FALSE(doc.IsOutsideViewEnabled());
}

TEST_F(DocTest, OutsideViewMatrixLooksAtTheTargetFromTheOrbit)
{
    TavuDoc doc;
    doc.EnableOutsideView(true);
    // Orbits at distance 4 on the +x side. The expected edge value, 1/(4·tan 30°) ≈ 0.433, is the
    // scale a 60-degree field of view gives at that distance.
    doc.SetOutsideView(0, 3.14159265f / 2, 4); // from +x towards the target
    KW_Matrix m;
    doc.GetOutsideViewMatrix(&m);
    // The target and the line of sight are in the middle; a point 1 above
    // the target shows at 1 / (4 tan 30 degrees), one 1 towards -z as far
    // to the right.
    float edge = 1.0f / (4.0f * std::tan(3.14159265f / 6));
    // The target and a point on the +x axis between it and the viewer both lie on the line of
    // sight. Each z is compared with itself, so only x and y are checked.
    EXPECT_VEC3_NEAR(Project(m, 0, 0, 0), 0, 0, Project(m, 0, 0, 0).z, 1e-4f);
    EXPECT_VEC3_NEAR(Project(m, 2, 0, 0), 0, 0, Project(m, 2, 0, 0).z, 1e-4f);
    EXPECT_NEAR(edge, Project(m, 0, 1, 0).y, 1e-4f);
    EXPECT_NEAR(edge, Project(m, 0, 0, -1).x, 1e-4f);
}

// ---------------------------------------------------------------------------
// Soundtrack

TEST_F(DocTest, SoundtrackPrefersAnExistingMp3Companion)
{
    TempFolder folder;
    ASSERT_TRUE(folder.Ok());
    std::string wav = folder.File("music.wav");
    std::string upper = folder.File("music.MP3");
    std::string lower = folder.File("music.mp3");
    TavuDoc doc;
    doc.SetSoundtrack(wav.c_str());

    // Without a companion file the stored path is returned. An .MP3 file is found, and a .mp3 file
    // is preferred once both exist. Soundtrack(false) skips the lookup and returns the stored
    // path.
    EXPECT_EQ(wav, doc.Soundtrack(true)); // no companion
    WriteWholeFile(upper, "x");
    EXPECT_EQ(upper, doc.Soundtrack(true));
    WriteWholeFile(lower, "x");
    EXPECT_EQ(lower, doc.Soundtrack(true));
    EXPECT_EQ(wav, doc.Soundtrack(false));

    // Nothing is looked for without a soundtrack or without an extension.
    std::string bare = std::string(folder.Path()) + "/music";
    // With no extension there is nothing to replace, so the path comes back unchanged.
    doc.SetSoundtrack(bare.c_str());
    EXPECT_EQ(bare, doc.Soundtrack(true));
    doc.SetSoundtrack("");
    EXPECT_STREQ("", doc.Soundtrack(true));
}
