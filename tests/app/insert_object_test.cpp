// Moving a layer of another document into the open one: free style names
// with a counter, only the used styles copied and renamed, the place above
// the current layer (in its group, at the top level, in an empty document),
// the current layer and the emptied undo history.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "app/dialogs/insertlayerdlog.h"
#include "lib_tavu/grouplayer.h"
#include "lib_tavu/meshlayer.h"
#include "lib_tavu/t_mesh.h"
#include "lib_tavu/t_shape.h"
#include "lib_tavu/t_style.h"
#include "lib_tavu/tavudoc.h"

namespace {

// Tests of MoveLayerIntoDocument and UnusedStyleName, on documents rebuilt for each test. The
// source holds layer Arm, whose one shape fills with style Skin, beside a style no shape uses. The
// target holds Bottom then Top, with Bottom current. Each test moves Arm, or has a bad layer
// refused, and checks the copied styles and their names, the shape's fill link, where the layer
// lands, which layer is current, and the undo history and dirty flag. The helpers give each new
// style, shape and layer to the document, mesh or caller that adds it.
T_Style* NewStyle(TavuDoc& doc, const char* name)
{
    T_Style* s = new T_Style(0);
    s->fName.Set(name);
    doc.AddStyle(s);
    return s;
}

T_Shape* AddShape(MeshLayer* layer, const char* fill)
{
    T_Shape* s = new T_Shape(0);
    s->fFillStyleName.Set(fill);
    layer->Mesh()->AddShape(s);
    return s;
}

MeshLayer* NamedLayer(const char* name)
{
    MeshLayer* l = new MeshLayer();
    l->SetName(name);
    return l;
}

class InsertObject : public ::testing::Test {
protected:
    void SetUp() override
    {
        arm = NamedLayer("Arm");
        source.AddLayer(arm);
        shape = AddShape(arm, "Skin");
        NewStyle(source, "Skin")->fLineWidth = 0.125f;
        NewStyle(source, "Unused");
        // Styles are resolved after both exist, so the shape's fill pointer is linked to Skin
        // before the move; the first test checks that the move repoints it to the copy.
        source.ResolveStyles();
        bottom = NamedLayer("Bottom");
        top = NamedLayer("Top");
        target.AddLayer(bottom);
        target.AddLayer(top);
        // With Bottom current, a moved layer belongs between Bottom and Top, at index 1.
        target.SetCurrentLayer(bottom);
    }
    TavuDoc source;
    TavuDoc target;
    MeshLayer* arm = nullptr;
    T_Shape* shape = nullptr;
    MeshLayer* bottom = nullptr;
    MeshLayer* top = nullptr;
};

TEST_F(InsertObject, NamesTakeTheNextFreeCounter)
{
    // Both taken names push the counter to 3, and a free name such as the Leg one comes back
    // unchanged. The copy's name joins the layer name and the style name.
    NewStyle(target, "Arm - Skin");
    NewStyle(target, "Arm - Skin 2");
    EXPECT_EQ(UnusedStyleName(&target, "Arm - Skin"), "Arm - Skin 3");
    EXPECT_EQ(UnusedStyleName(&target, "Leg - Skin"), "Leg - Skin");

    ASSERT_TRUE(MoveLayerIntoDocument(&target, &source, arm));
    T_Style* copied = target.StyleByName("Arm - Skin 3");
    ASSERT_NE(copied, nullptr);
    EXPECT_FLOAT_EQ(copied->fLineWidth, 0.125f); // the copy keeps the style's values
    EXPECT_STREQ(shape->fFillStyleName.Text(), "Arm - Skin 3");
    EXPECT_EQ(shape->fFillStyle, copied);
    EXPECT_EQ(target.StyleByName("Arm - Unused"), nullptr); // not used by the layer
    // Three styles: the two placeholders and the single copy.
    EXPECT_EQ(target.CountStyles(), 3);
}

TEST_F(InsertObject, LandsAboveTheCurrentTopLevelLayer)
{
    // A prepared undo step, so the test can see that the move empties the history.
    target.PrepUndo(top);
    ASSERT_TRUE(target.CanUndo());
    ASSERT_TRUE(MoveLayerIntoDocument(&target, &source, arm));
    EXPECT_EQ(target.CountLayers(), 3);
    EXPECT_EQ(target.LayerID(arm), 1);
    EXPECT_EQ(target.CurrentLayer(), arm);
    EXPECT_EQ(source.CountLayers(), 0);
    EXPECT_FALSE(target.CanUndo());
    EXPECT_TRUE(target.IsDirty());
}

TEST_F(InsertObject, LandsInsideTheCurrentLayersGroup)
{
    GroupLayer* group = new GroupLayer();
    target.AddLayer(group);
    MeshLayer* lower = NamedLayer("Lower");
    MeshLayer* upper = NamedLayer("Upper");
    group->AddLayer(lower);
    group->AddLayer(upper);
    // The current layer sits in a group, so Arm goes into that group above Lower. The top level
    // still counts Bottom, Top and the group.
    target.SetCurrentLayer(lower);
    ASSERT_TRUE(MoveLayerIntoDocument(&target, &source, arm));
    EXPECT_EQ(target.CountLayers(), 3);
    ASSERT_EQ(group->CountLayers(), 3);
    EXPECT_EQ(group->Layer(1), arm);
    EXPECT_EQ(arm->Parent(), group);
    EXPECT_EQ(target.CurrentLayer(), arm);
}

TEST_F(InsertObject, EmptyDocumentTakesItAtTheTopLevel)
{
    TavuDoc empty;
    ASSERT_TRUE(MoveLayerIntoDocument(&empty, &source, arm));
    ASSERT_EQ(empty.CountLayers(), 1);
    EXPECT_EQ(empty.Layer(0), arm);
    EXPECT_EQ(empty.CurrentLayer(), arm);
}

TEST_F(InsertObject, ALayerNotInTheSourceChangesNothing)
{
    target.PrepUndo(top);
    // Both nullptr and a layer of the target itself are refused, and the prepared undo step
    // survives.
    EXPECT_FALSE(MoveLayerIntoDocument(&target, &source, nullptr));
    EXPECT_FALSE(MoveLayerIntoDocument(&target, &source, top));
    EXPECT_TRUE(target.CanUndo());
    EXPECT_EQ(target.CountLayers(), 2);
    EXPECT_EQ(source.CountLayers(), 1);
}

} // namespace
