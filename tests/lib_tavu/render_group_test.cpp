// A group's render step: children in depth order, blend modes between
// children, the group's matrix, and group masking.
#include <gtest/gtest.h>

#include "tests/lib_tavu/render_test_support.h"

using namespace render_test;

namespace {

class RenderGroupTest : public RenderTest {};

// Renders a 120 x 90 document (one unit = 45 pixels) over a transparent
// background, unpremultiplied.
struct GroupScene {
    GroupScene()
    {
        doc = NewDoc(120, 90);
        group = new GroupLayer();
        doc->AddLayer(group);
    }
    Render* Run()
    {
        doc->SetCurrentFrame(0);
        render.reset(new Render(doc.get()));
        render->settings.format = PngWriterIndex;
        render->Run();
        return render.get();
    }
    std::unique_ptr<TavuDoc> doc;
    GroupLayer* group;
    std::unique_ptr<Render> render;
};

// A grey square under a coloured one with the blend mode; the overlap is
// checked against the blend formula.
TEST_F(RenderGroupTest, BlendModesBetweenChildren)
{
    struct Case {
        int mode;
        rgb_color expected;
    } cases[] = {
        {0, Rgba(200, 100, 50, 255)},  {1, Rgba(125, 62, 31, 255)}, // multiply: a x b / 255
        {2, Rgba(235, 197, 178, 255)},                              // screen: 255 - (255 - a)(255 - b) / 255
        {4, Rgba(255, 255, 210, 255)},                              // add, clamped
        {5, Rgba(40, 60, 110, 255)},                                // difference
    };
    for (const Case& c : cases) {
        GroupScene s;
        AddSquareLayer(s.doc.get(), s.group, 0, 0, 0.5f, Rgba(160, 160, 160, 255), "under");
        MeshLayer* top = AddSquareLayer(s.doc.get(), s.group, 0.5f, 0, 0.5f, Rgba(200, 100, 50, 255), "over");
        top->SetBlendingMode(c.mode);
        Render* r = s.Run();
        // Overlap at x = 60 + 0.25 x 45; the top square alone further right.
        EXPECT_PIXEL_NEAR(r->Pixel(72, 45), c.expected, 2) << c.mode;
        EXPECT_PIXEL_NEAR(r->Pixel(40, 45), Rgba(160, 160, 160, 255), 0) << c.mode;
        EXPECT_EQ(r->Pixel(100, 45).a, 255) << c.mode;
        EXPECT_EQ(r->Pixel(5, 5).a, 0);
    }
}

TEST_F(RenderGroupTest, GroupMatrixMovesItsChildren)
{
    GroupScene s;
    AddSquareLayer(s.doc.get(), s.group, 0, 0, 0.25f, Rgba(0, 200, 0, 255));
    s.group->fTranslation.SetValue(0, KW_Vector3(0.5f, 0.5f, 0));
    Render* r = s.Run();
    // Centre moves 22.5 pixels right and up.
    EXPECT_PIXEL_NEAR(r->Pixel(82, 22), Rgba(0, 200, 0, 255), 0);
    EXPECT_EQ(r->Pixel(60, 45).a, 0);
}

TEST_F(RenderGroupTest, ChildOpacityInsideTheGroup)
{
    GroupScene s;
    MeshLayer* child = AddSquareLayer(s.doc.get(), s.group, 0, 0, 0.5f, Rgba(10, 20, 250, 255));
    child->fAlpha.SetValue(0, 0.5f);
    Render* r = s.Run();
    EXPECT_PIXEL_NEAR(r->Pixel(60, 45), Rgba(10, 20, 250, 128), 1);
}

// Hide-all masks: masked children show only where an invisible mask child
// added to the mask; a clearing child throws away what came before it.
TEST_F(RenderGroupTest, GroupMasking)
{
    struct Child {
        float cx;
        float half;
        int mode;
        rgb_color color;
    };
    struct Case {
        const char* what;
        int groupMask;
        std::vector<Child> children; // bottom first
        // Expected alpha at the left (x 20), centre (x 60) and right (x 100).
        int left, centre, right;
    } cases[] = {
        {"hide all, masked only", 2, {{0, 1.3f, MM_MASKED, Rgba(255, 0, 0, 255)}}, 0, 0, 0},
        {"show all, masked only", 1, {{0, 1.3f, MM_MASKED, Rgba(255, 0, 0, 255)}}, 255, 255, 255},
        {"reveal by invisible add",
         2,
         {{-0.9f, 0.5f, MM_ADD_MASK_INVIS, Rgba(0, 255, 0, 255)}, {0, 1.3f, MM_MASKED, Rgba(255, 0, 0, 255)}},
         255,
         0,
         0},
        {"visible add shows itself too",
         2,
         {{0.9f, 0.5f, MM_ADD_MASK, Rgba(0, 255, 0, 255)}, {-0.9f, 0.4f, MM_MASKED, Rgba(255, 0, 0, 255)}},
         0,
         0,
         255},
        {"subtract",
         1,
         {{0, 0.5f, MM_SUB_MASK_INVIS, Rgba(0, 255, 0, 255)}, {0, 1.3f, MM_MASKED, Rgba(255, 0, 0, 255)}},
         255,
         0,
         255},
        {"clear then add",
         2,
         {{-0.9f, 0.5f, MM_ADD_MASK_INVIS, Rgba(0, 255, 0, 255)},
          {0.9f, 0.5f, MM_CLEAR_ADD_MASK, Rgba(0, 0, 255, 255)},
          {0, 1.3f, MM_MASKED, Rgba(255, 0, 0, 255)}},
         0,
         0,
         255},
        {"not masked", 2, {{0, 1.3f, MM_NOTMASKED, Rgba(255, 0, 0, 255)}}, 255, 255, 255},
        {"no group mask ignores modes",
         0,
         {{-0.9f, 0.5f, MM_ADD_MASK_INVIS, Rgba(0, 255, 0, 255)},
          {0.9f, 0.4f, MM_MASKED, Rgba(255, 0, 0, 255)}},
         255,
         0,
         255},
    };
    for (const Case& c : cases) {
        GroupScene s;
        s.group->SetGroupMask(c.groupMask);
        for (const Child& child : c.children) {
            MeshLayer* l = AddSquareLayer(s.doc.get(), s.group, child.cx, 0, child.half, child.color);
            l->SetMaskingMode(child.mode);
        }
        Render* r = s.Run();
        EXPECT_EQ(r->Pixel(20, 45).a, c.left) << c.what;
        EXPECT_EQ(r->Pixel(60, 45).a, c.centre) << c.what;
        EXPECT_EQ(r->Pixel(100, 45).a, c.right) << c.what;
    }
}

// The revealed part of a masked child keeps its own colour, and a partly
// opaque mask scales its alpha.
TEST_F(RenderGroupTest, MaskedChildKeepsItsColourAndScalesAlpha)
{
    GroupScene s;
    s.group->SetGroupMask(2);
    MeshLayer* mask = AddSquareLayer(s.doc.get(), s.group, 0, 0, 0.5f, Rgba(0, 0, 0, 128));
    mask->SetMaskingMode(MM_ADD_MASK_INVIS);
    MeshLayer* shown = AddSquareLayer(s.doc.get(), s.group, 0, 0, 1.3f, Rgba(30, 60, 90, 255));
    shown->SetMaskingMode(MM_MASKED);
    Render* r = s.Run();
    EXPECT_PIXEL_NEAR(r->Pixel(60, 45), Rgba(30, 60, 90, 128), 1);
    EXPECT_EQ(r->Pixel(10, 45).a, 0);
}

TEST_F(RenderGroupTest, EmptyGroupAndHiddenChildrenDrawNothing)
{
    GroupScene s;
    EXPECT_EQ(s.group->CountRenderItems(), 0);
    MeshLayer* hidden = AddSquareLayer(s.doc.get(), s.group, 0, 0, 0.5f, Rgba(255, 0, 0, 255));
    hidden->SetVisible(false);
    MeshLayer* editOnly = AddSquareLayer(s.doc.get(), s.group, 0, 0, 0.5f, Rgba(255, 0, 0, 255));
    editOnly->SetEditOnly(true);
    Render* r = s.Run();
    for (int y = 0; y < 90; y += 5)
        for (int x = 0; x < 120; x += 5)
            ASSERT_EQ(r->Pixel(x, y).a, 0);
}

// A group inside a group, with the outer one off-screen (half opacity).
TEST_F(RenderGroupTest, NestedGroupsComposite)
{
    GroupScene s;
    s.group->fAlpha.SetValue(0, 0.5f);
    GroupLayer* inner = new GroupLayer();
    s.group->AddLayer(inner);
    AddSquareLayer(s.doc.get(), inner, 0, 0, 0.5f, Rgba(0, 100, 200, 255));
    inner->fTranslation.SetValue(0, KW_Vector3(-0.5f, 0, 0));
    Render* r = s.Run();
    EXPECT_PIXEL_NEAR(r->Pixel(38, 45), Rgba(0, 100, 200, 128), 1);
    EXPECT_EQ(r->Pixel(70, 45).a, 0);
}

} // namespace
