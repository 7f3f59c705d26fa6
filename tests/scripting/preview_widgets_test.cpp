// The preview views of script dialogs, drawn into a pane without window:
// the font preview's background by text colour, its text size and an unknown
// font; the mesh preview's fit before and after its first Draw and its
// shapes from selected segments; both as scripts make and call them.
#include <cmath>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "graphics/kw_font.h"
#include "graphics/kw_graphics.h"
#include "lib_tavu/defaultstyleshape.h"
#include "lib_tavu/t_curve.h"
#include "lib_tavu/t_mesh.h"
#include "lib_tavu/t_point.h"
#include "lib_tavu/t_shape.h"
#include "scripting/previewwidgets.h"
#include "tests/scripting/script_fixture.h"
#include "tests/test_support/font_folder.h"
#include "ui/core/kw_settings_colors.h"
#include "ui/core/kw_settings_prefs.h"
#include "ui/kw_fontlist.h"
#include "ui/kw_layer.h"
#include "ui/kw_layout.h"

namespace {

// Backgrounds the font preview may choose; SameRgb ignores the alpha byte, so only r, g and b
// matter in these checks.
const rgb_color kWhite = {255, 255, 255, 255};
const rgb_color kBlack = {0, 0, 0, 255};

// Compares only red, green and blue, so a pixel read back with any alpha still matches a colour
// given with alpha 255.
bool SameRgb(const rgb_color& a, const rgb_color& b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b;
}

// Formats a colour for failure messages; {0, 0, 255} prints as "(0, 0, 255)".
std::string Str(const rgb_color& c)
{
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")";
}

// Each test draws into a 300 by 200 pane with no window. SetUp restores the preferences, the
// interface colours and the global DefaultStyleShape, so a value one test sets does not reach the
// next.
class PreviewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test_support::UseFontFolder();
        gPrefs.SetDefaults();
        KW_ResetInterfaceColors();
        // Tests point DefaultStyleShape at a local shape; clearing it here and in TearDown keeps
        // the global from pointing at a shape that has gone out of scope.
        DefaultStyleShape = nullptr;
        pane.ResizeTo(300, 200);
    }
    void TearDown() override
    {
        DefaultStyleShape = nullptr;
        gPrefs.SetDefaults();
    }
    // Adds the view at 10, 10 (the pane owns it).
    template <class V> V* Place(V* view)
    {
        // Putting every view at 10, 10 lets Pixel take coordinates in the view's own frame.
        view->MoveTo(10, 10);
        pane.AddView(view);
        return view;
    }
    // A pixel of the view at 10, 10.
    rgb_color Pixel(int x, int y)
    {
        // The bytes are read in order as r, g, b, a, offset by the 10, 10 that Place used.
        const uint8_t* p = pane.Image()->PixelAddress(10 + x, 10 + y);
        return rgb_color{p[0], p[1], p[2], p[3]};
    }
    static bool HaveSans()
    {
        // A null font means the family is missing from the test font folder, and the text-size
        // test skips; the unique_ptr closes the font again.
        std::unique_ptr<KW_Font> font(OpenFontByFamily(test_support::kSansFontName));
        return font != nullptr;
    }

    KW_Layer pane{0};
};

TEST_F(PreviewTest, FontPreviewBackgroundFollowsTheNewShapeColour)
{
    // The own fill colour, or an applied style's when only that defines one;
    // without the palette's shape the preference.
    T_Style applied(0);
    applied.fDefineFillCol = true;
    applied.fFillCol.value = rgb_color{250, 250, 250, 255};
    struct Case {
        const char* what;
        bool withShape;
        rgb_color own;
        bool ownDefined;
        T_Style* style;
        rgb_color background;
    } cases[] = {
        {"blue, length 1", true, {0, 0, 255, 255}, true, nullptr, kBlack},
        {"grey, length 0.68", true, {100, 100, 100, 255}, true, nullptr, kWhite},
        {"applied light style", true, {0, 0, 0, 255}, false, &applied, kBlack},
        {"own colour defined wins", true, {0, 0, 0, 255}, true, &applied, kWhite},
    };
    for (const Case& c : cases) {
        // A fresh shape per case; DefaultStyleShape points at it only while the case runs and is
        // cleared before the shape is destroyed.
        T_Shape shape(0);
        shape.fMyStyle.fFillCol.value = c.own;
        shape.fMyStyle.fDefineFillCol = c.ownDefined;
        shape.fLineStyle = c.style;
        DefaultStyleShape = c.withShape ? &shape : nullptr;
        // 120 by 40 pixels with follow flags 3; the pane owns it until it is removed.
        auto* preview = Place(new KW_FontPreview(120, 40, 3));
        preview->SetPreviewText("Hg");
        // With a font name that cannot be found, nothing but the background and the outline may be
        // drawn.
        preview->SetFontName("No Such Font Regular");
        preview->Draw();
        EXPECT_TRUE(SameRgb(Pixel(3, 3), c.background)) << c.what << " " << Str(Pixel(3, 3));
        // An unknown font: only the background and the outline.
        bool plain = true;
        // Scans x 1 to 118 and y 1 to 38, leaving out the one-pixel border where the outline lies.
        for (int y = 1; y < 39; y++) {
            for (int x = 1; x < 119; x++)
                plain = plain && SameRgb(Pixel(x, y), c.background);
        }
        EXPECT_TRUE(plain) << c.what;
        // The corners 0, 0 and 119, 39 are on the border, so they must have the outline colour.
        EXPECT_TRUE(SameRgb(Pixel(0, 0), gColors.WidgetOutline)) << c.what;
        EXPECT_TRUE(SameRgb(Pixel(119, 39), gColors.WidgetOutline)) << c.what;
        // Removing the view first means the pane holds no pointer to it once it is deleted here,
        // and the next case draws in the same place.
        pane.RemoveView(preview);
        delete preview;
        DefaultStyleShape = nullptr;
    }
    // Without the palette's shape: the preference (white by default: black behind it).
    gPrefs.TavuColFill = rgb_color{20, 20, 20, 255};
    auto* preview = Place(new KW_FontPreview(120, 40, 3));
    preview->Draw();
    EXPECT_TRUE(SameRgb(Pixel(3, 3), kWhite)) << Str(Pixel(3, 3));
}

TEST_F(PreviewTest, FontPreviewOf101PixelsDrawsTheTextAt51)
{
    if (!HaveSans())
        GTEST_SKIP() << test_support::kSansFontName << " not in the fonts folder";
    // An odd height of 101; the test shows the preview draws its text at 51 pixels.
    const int w = 160, h = 101;
    T_Shape shape(0);
    shape.fMyStyle.fFillCol.value = rgb_color{200, 30, 30, 255};
    DefaultStyleShape = &shape;
    auto* preview = Place(new KW_FontPreview(w, h, 3));
    preview->SetPreviewText("Hg");
    preview->SetFontName(test_support::kSansFontName);
    preview->Draw();

    // The same text drawn on its own at a pixel size, centred both ways.
    auto differences = [&](int pixels) {
        KW_BaseImage image;
        image.Allocate(w, h, 32);
        KW_Graphics g;
        g.SetBuffer(image.BitmapInfo());
        g.SetViewMode(VIEW_PIXELS);
        g.BeginDraw();
        // Cleared to white: with this red text the preview's own background must also be white for
        // the count at 51 to come out zero.
        g.Clear(kWhite);
        std::unique_ptr<KW_Font> font(OpenFontByFamily(test_support::kSansFontName));
        font->SetPixelSize(pixels);
        g.SetFont(font.get());
        g.SetColor(shape.fMyStyle.fFillCol.value);
        g.DrawText("Hg", KW_Rect(0, 0, w - 1, h - 1), TEXT_CENTER, TEXT_CENTER);
        // The font is unset before the unique_ptr frees it at the end of the lambda.
        g.SetFont(nullptr);
        int count = 0;
        // The one-pixel border is skipped because the preview draws its outline there and the
        // reference image has none.
        for (int y = 1; y < h - 1; y++) {
            for (int x = 1; x < w - 1; x++) {
                const uint8_t* p = image.PixelAddress(x, y);
                count += SameRgb(Pixel(x, y), rgb_color{p[0], p[1], p[2], p[3]}) ? 0 : 1;
            }
        }
        return count;
    };
    // Zero differences at 51 and some at both 50 and 52 fix the size to exactly 51.
    EXPECT_EQ(differences(51), 0);
    EXPECT_GT(differences(50), 0);
    EXPECT_GT(differences(52), 0);
}

TEST_F(PreviewTest, MeshPreviewFitsOnlyOnceItHasDrawn)
{
    auto* preview = Place(new KW_MeshPreview(200, 100, 3));
    XGraphics& g = preview->Graphics();
    const float zoom = g.Zoom();
    // Before the first Draw there is nothing to fit, so the zoom stays at its starting value.
    preview->AutoZoom(); // no target yet: nothing
    EXPECT_FLOAT_EQ(g.Zoom(), zoom);
    preview->Draw();
    preview->AutoZoom(); // the empty drawing: the document frame
    // An empty mesh fits the document frame: zoom 0.9, pan at the origin.
    EXPECT_FLOAT_EQ(g.Zoom(), 0.9f);
    EXPECT_FLOAT_EQ(g.Pan().x, 0.0f);
    EXPECT_FLOAT_EQ(g.Pan().y, 0.0f);

    // The 200 by 100 view spans 2 units across and 1 up. The zoom is 0.9 times the smaller of 2
    // over the half-width and 1 over the half-height, at least 0.01, and the pan is minus the box
    // centre. For box 0..8 by 0..0.5 that is 0.9 times 2/4, pan (-4, -0.25); for width 1000 it is
    // 0.0036, raised to 0.01.
    struct Case {
        KW_Vector2 a, b;
        float zoom;
        KW_Vector2 pan;
    } cases[] = {
        {{-1.0f, -0.5f}, {1.0f, 0.5f}, 0.9f * 2.0f, {0.0f, 0.0f}},  // height decides (1 / 0.5)
        {{0.0f, 0.0f}, {8.0f, 0.5f}, 0.9f * 0.5f, {-4.0f, -0.25f}}, // width decides (2 / 4)
        {{1.0f, 1.0f}, {3.0f, 1.0f}, 0.9f, {-2.0f, -1.0f}},         // no height: 0.9
        {{0.0f, 0.0f}, {1000.0f, 1.0f}, 0.01f, {-500.0f, -0.5f}},   // not below 0.01
    };
    for (const Case& c : cases) {
        T_Mesh* mesh = preview->Mesh();
        // The preview keeps one mesh across cases, so it is emptied before each box is built.
        while (mesh->GetNumPoints() > 0)
            mesh->DeletePoint(0);
        mesh->AddLonePoint(c.a, 0);
        mesh->AppendPoint(c.b, 0);
        preview->AutoZoom();
        // The layer's full transform is not exactly the identity.
        auto near = [](float got, float want) {
            // The tolerance grows with the expected size, so a pan of -500 is allowed about 0.05
            // of slack.
            return std::fabs(got - want) <= 1e-4f * (1.0f + std::fabs(want));
        };
        EXPECT_TRUE(near(g.Zoom(), c.zoom)) << c.b.x << ": " << g.Zoom();
        EXPECT_TRUE(near(g.Pan().x, c.pan.x)) << c.b.x << ": " << g.Pan().x;
        EXPECT_TRUE(near(g.Pan().y, c.pan.y)) << c.b.x << ": " << g.Pan().y;
    }
}

TEST_F(PreviewTest, MeshPreviewDrawsItsShapesOnTheBackground)
{
    // An unusual background preference, so the pixel checks can tell it apart from any default.
    gPrefs.TavuColBack = rgb_color{10, 20, 30, 255};
    auto* preview = Place(new KW_MeshPreview(200, 100, 3));
    T_Mesh* mesh = preview->Mesh();
    mesh->AddLonePoint(KW_Vector2(-0.5f, -0.5f), 0);
    mesh->AppendPoint(KW_Vector2(0.5f, -0.5f), 0);
    mesh->AppendPoint(KW_Vector2(0.5f, 0.5f), 0);
    mesh->AppendPoint(KW_Vector2(-0.5f, 0.5f), 0);
    // The square is closed so that the fill has an enclosed area.
    mesh->GetCurve(0)->fClosed = true;
    mesh->SelectAll();
    T_Shape defaults(0);
    defaults.fMyStyle.fFillCol.SetValue(0, rgb_color{0, 200, 0, 255});
    DefaultStyleShape = &defaults;
    ASSERT_TRUE(preview->CreateShape(true));
    // The quality flags are recorded so the test can check that Draw leaves them as they were.
    const int quality = gPrefs.QualityFlags;
    preview->Draw();
    EXPECT_EQ(gPrefs.QualityFlags, quality);
    // The centre 100, 50 lies inside the square and shows the fill; 5, 50 is outside it and shows
    // the background; 0, 50 is on the border and shows the outline.
    EXPECT_TRUE(SameRgb(Pixel(100, 50), rgb_color{0, 200, 0, 255})) << Str(Pixel(100, 50));
    EXPECT_TRUE(SameRgb(Pixel(5, 50), gPrefs.TavuColBack)) << Str(Pixel(5, 50));
    EXPECT_TRUE(SameRgb(Pixel(0, 50), gColors.WidgetOutline)) << Str(Pixel(0, 50));
}

TEST_F(PreviewTest, MeshPreviewShapesFromSelectedSegments)
{
    // A closed square (curve 0) with a tail from corner 1 (curve 1).
    auto build = [](T_Mesh* mesh, int selectedSquarePoints, bool tail) {
        mesh->AddLonePoint(KW_Vector2(0, 0), 0);
        mesh->AppendPoint(KW_Vector2(1, 0), 0);
        mesh->AppendPoint(KW_Vector2(1, 1), 0);
        mesh->AppendPoint(KW_Vector2(0, 1), 0);
        mesh->GetCurve(0)->fClosed = true;
        if (tail) {
            mesh->AddLonePoint(KW_Vector2(1, 0), 0);
            mesh->AppendPoint(KW_Vector2(2, -1), 0);
            mesh->WeldPoints(4, 1, 0);
        }
        for (int i = 0; i < mesh->GetNumPoints(); i++)
            mesh->GetPoint(i)->fSelected = i >= 4 || i < selectedSquarePoints;
    };
    // Three selected square points (two segments) make no filled shape, and neither does that with
    // a tail. One segment makes a one-edge outline. The whole square with its tail makes a filled
    // shape of 5 edges.
    struct Case {
        const char* what;
        int selected;
        bool tail;
        bool fill;
        bool made;
        int edges;
    } cases[] = {
        {"fill of two segments", 3, false, true, false, 0},
        {"outline of one segment", 2, false, false, true, 1},
        {"nothing selected", 0, false, false, false, 0},
        {"fill of the square keeps the dangling tail", 4, true, true, true, 5},
        {"fill of two segments and a tail", 3, true, true, false, 0},
    };
    for (const Case& c : cases) {
        KW_MeshPreview preview(200, 100, 3);
        T_Mesh* mesh = preview.Mesh();
        build(mesh, c.selected, c.tail);
        // A selected older shape, so the test can check that a new shape deselects it; the mesh
        // has one shape when nothing is made.
        T_Shape* older = new T_Shape(0);
        older->fSelected = true;
        mesh->AddShape(older);
        EXPECT_EQ(preview.CreateShape(c.fill), c.made) << c.what;
        ASSERT_EQ(mesh->GetNumShapes(), c.made ? 2 : 1) << c.what;
        // The flags are left as the mesh itself sees them: only the tail's end dangles.
        for (int i = 0; i < 4; i++)
            EXPECT_FALSE(mesh->GetPoint(i)->fDangling) << c.what << " point " << i;
        if (!c.made)
            continue;
        T_Shape* shape = mesh->GetShape(1);
        EXPECT_EQ(shape->GetNumEdges(), c.edges) << c.what;
        EXPECT_EQ(shape->fHasFill, c.fill) << c.what;
        EXPECT_TRUE(shape->fHasOutline) << c.what;
        EXPECT_FALSE(older->fSelected) << c.what;
    }
}

class PreviewScriptTest : public ScriptFixture {};

TEST_F(PreviewScriptTest, ScriptsMakeAndCallPreviews)
{
    // A script dialog's layout takes them like any view and owns them.
    KW_LayoutView layout(1, 8, KW_Point(8, 8), 3);
    // Exposes the layout to Lua under the global name "lay".
    SetGlobalObject("lay", &layout, "KW_LayoutView");
    // The width 64.9 becomes 64, as the size check below shows.
    ASSERT_EQ(Run("fp = TAVU.FontPreview(64.9, 32) mp = TAVU.MeshPreview(200, 100) "
                  "lay:AddChild(fp) lay:AddChild(mp, KW.GUI.ALIGN_FILL)"),
              "");
    auto* font = static_cast<KW_FontPreview*>(GlobalAddress("fp"));
    auto* mesh = static_cast<KW_MeshPreview*>(GlobalAddress("mp"));
    ASSERT_NE(font, nullptr);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(font->Parent(), &layout);
    EXPECT_EQ(mesh->Parent(), &layout);
    EXPECT_EQ(font->Size().x, 64);
    EXPECT_EQ(font->Size().y, 32);
    EXPECT_EQ(font->FollowFlags(), 3);
    EXPECT_EQ(mesh->FollowFlags(), 3);
    EXPECT_EQ(Text("tolua.type(fp) .. ' ' .. tolua.type(mp)"), "KW_FontPreview KW_MeshPreview");
    // The layout owns the views once they are added, so the script does not own them.
    EXPECT_FALSE(IsScriptOwned(font));
    EXPECT_FALSE(IsScriptOwned(mesh));
    // With no delete or new in these classes, scripts make previews only through TAVU.FontPreview
    // and TAVU.MeshPreview.
    EXPECT_EQ(Text("TAVU.KW_FontPreview.delete"), "nil");
    EXPECT_EQ(Text("TAVU.KW_MeshPreview.new"), "nil");
    // The view methods of KW.GUI through the registered base.
    ASSERT_EQ(Run("fp:Enable(false) mp:Enable(false)"), "");
    EXPECT_FALSE(font->IsEnabled());
    EXPECT_EQ(Text("tostring(mp:IsEnabled())"), "false");

    ASSERT_EQ(Run("fp:SetPreviewText('Abc') fp:SetFontName('Some Face') fp:Refresh()"), "");
    EXPECT_STREQ(font->PreviewText(), "Abc");
    EXPECT_STREQ(font->FontName(), "Some Face");
    // Passing nil sets both strings to empty.
    ASSERT_EQ(Run("fp:SetPreviewText(nil) fp:SetFontName(nil)"), "");
    EXPECT_STREQ(font->PreviewText(), "");
    EXPECT_STREQ(font->FontName(), "");

    // The preview's own mesh, built by the script and made into a shape.
    ASSERT_EQ(Run("m = mp:Mesh() v = KW.Vector2:new_local() m:AddPoint(v, -1, 0) v:Set(1, 0) "
                  "m:AppendPoint(v, 0) m:SelectAll() A = mp:CreateShape(nil) B = mp:CreateShape(true) "
                  "mp:AutoZoom() mp:Refresh()"),
              "");
    // Mesh() gives the same Lua object on each call, and it wraps the preview's own mesh.
    EXPECT_TRUE(Truth("rawequal(m, mp:Mesh())"));
    EXPECT_EQ(static_cast<void*>(mesh->Mesh()), GlobalAddress("m"));
    // Of the two calls only A makes a shape, so the mesh ends with exactly one.
    EXPECT_EQ(Text("tostring(A) .. ' ' .. tostring(B)"), "true false");
    EXPECT_EQ(mesh->Mesh()->GetNumShapes(), 1);
    // Too few arguments raise argument errors naming argument 2: FontPreview with one number, and
    // CreateShape with none.
    ExpectErrors({
        {"TAVU.FontPreview(10)", ArgError("FontPreview", 2, "[no object]", "number")},
        {"mp:CreateShape()", ArgError("CreateShape", 2, "[no object]", "boolean")},
    });
}

} // namespace
