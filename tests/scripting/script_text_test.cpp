// What the script interface does with text and new shapes: InsertText and
// FillInFontList through the font list of the system's DejaVu fonts, the
// line width and style a new shape takes from the style palette's shape.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "graphics/kw_font.h"
#include "lib_tavu/defaultstyleshape.h"
#include "lib_tavu/grouplayer.h"
#include "lib_tavu/meshlayer.h"
#include "lib_tavu/t_curve.h"
#include "lib_tavu/t_mesh.h"
#include "lib_tavu/t_point.h"
#include "lib_tavu/t_shape.h"
#include "lib_tavu/t_style.h"
#include "lib_tavu/tavudoc.h"
#include "scripting/scriptinterface.h"
#include "tests/scripting/script_fixture.h"
#include "tests/test_support/font_folder.h"
#include "ui/kw_fontlist.h"
#include "ui/kw_textlist.h"

namespace {

// Documents in these tests are 480 pixels high, and line widths are stored in document units, so a
// width of n pixels is n / kDocHeight; for example, 3 pixels are 3 / 480 = 0.00625.
const int kDocHeight = 480;

class ScriptTextTest : public ScriptFixture {
protected:
    void SetUp() override
    {
        ScriptFixture::SetUp();
        test_support::UseFontFolder();
        // The palette shape is cleared before each test because the cases below point it at shapes
        // on their own stack, and none of them may carry over into the next test.
        DefaultStyleShape = nullptr;
        fDoc.SetShape(640, kDocHeight);
        fLayer = new MeshLayer();
        fDoc.AddLayer(fLayer);
        fDoc.SetCurrentLayer(fLayer);
    }
    void TearDown() override
    {
        // Cleared again before the base TearDown, since the pointer may still name a T_Shape from
        // the test body that has just ended.
        DefaultStyleShape = nullptr;
        ScriptFixture::TearDown();
    }
    // Runs the chunk with the global si bound to a fresh interface.
    std::string WithInterface(const std::string& chunk)
    {
        // The interface lives only for this call, so setting si to nil afterwards keeps the script
        // from holding the address of a destroyed object.
        ScriptInterface si(&fDoc, nullptr);
        SetGlobalObject("si", &si, "ScriptInterface");
        const std::string error = Run(chunk);
        Run("si = nil");
        return error;
    }
    static bool HaveSans()
    {
        // Whether the sans font of the test font folder opens; the InsertText test is skipped when
        // it does not.
        std::unique_ptr<KW_Font> font(OpenFontByFamily(test_support::kSansFontName));
        return font != nullptr;
    }
    T_Mesh* Mesh() { return fLayer->Mesh(); }

    TavuDoc fDoc;
    MeshLayer* fLayer = nullptr; // owned by fDoc
};

TEST_F(ScriptTextTest, FillInFontListAddsEveryFontAlphabetically)
{
    KW_TextList list(0, 3);
    list.AddItem("M"); // lines already there keep their place among the fonts
    SetGlobalObject("list", &list, "KW_TextList");
    // The second call passes nil for the list and must still raise no script error.
    ASSERT_EQ(WithInterface("si:FillInFontList(list) si:FillInFontList(nil)"), "");
    std::vector<std::string> lines;
    for (int i = 0; i < list.CountItems(); i++)
        lines.push_back(list.GetItem(i));
    std::vector<std::string> expected = {"M"};
    for (int i = 0; i < CountFonts(); i++)
        expected.push_back(FontDisplayName(i));
    // The expected lines are the existing "M" and every font's display name, sorted together, so
    // "M" falls among the fonts wherever its spelling puts it.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(lines, expected);
}

TEST_F(ScriptTextTest, InsertTextBuildsOnTheVectorLayerOnly)
{
    if (!HaveSans())
        GTEST_SKIP() << test_support::kSansFontName << " not in the fonts folder";
    const std::string font = std::string("'") + test_support::kSansFontName + "'";
    // Nothing without a text or a known font, or on another layer kind.
    ASSERT_EQ(WithInterface("si:InsertText(nil, " + font +
                            ", true, true, 0) "
                            "si:InsertText('HI', nil, true, true, 0) "
                            "si:InsertText('HI', 'No Such Font Regular', true, true, 0)"),
              "");
    // None of the three calls added points: one has no text, one has no font name, and one names
    // an unknown font.
    EXPECT_EQ(Mesh()->GetNumPoints(), 0);
    auto* group = new GroupLayer();
    fDoc.AddLayer(group);
    fDoc.SetCurrentLayer(group);
    ASSERT_EQ(WithInterface("si:InsertText('HI', " + font + ", true, true, 0)"), "");
    // With a group layer current, InsertText builds nothing, and Mesh() still reads the untouched
    // vector layer.
    EXPECT_EQ(Mesh()->GetNumPoints(), 0);

    // One fill per glyph, centred, on line 1 at the interface's frame.
    fDoc.SetCurrentLayer(fLayer);
    ASSERT_EQ(WithInterface("si.frame = 6 si:InsertText('HI', " + font + ", false, true, 1)"), "");
    T_Mesh* mesh = Mesh();
    ASSERT_GT(mesh->GetNumPoints(), 0);
    // 'HI' has two glyphs, so it makes two shapes.
    EXPECT_EQ(mesh->GetNumShapes(), 2);
    // The start values lie outside any real coordinate, so the first point sets all three.
    float lo = 1e9f, hi = -1e9f, top = -1e9f;
    for (int i = 0; i < mesh->GetNumPoints(); i++) {
        const KW_Vector2 p = mesh->GetPoint(i)->fAnimPos.GetValue(6);
        lo = std::min(lo, p.x);
        hi = std::max(hi, p.x);
        top = std::max(top, p.y);
        EXPECT_TRUE(mesh->GetPoint(i)->fSelected) << i;
    }
    // Centred means the leftmost and rightmost x are equal and opposite, so their sum is about
    // zero.
    EXPECT_NEAR(lo + hi, 0.0f, 1e-5);
    EXPECT_LT(top, 0.0f); // a line down: below the first baseline
    // The first key of the points is at frame 6, the frame set on si before the call.
    EXPECT_EQ(mesh->GetPoint(0)->fAnimPos.GetKeyWhen(0), 6);
}

TEST_F(ScriptTextTest, NewShapesTakeThePaletteShapesStyle)
{
    ASSERT_EQ(WithInterface("W = si:NewShapeLineWidth()"), "");
    // With no palette shape the width is one pixel, that is 1 / 480.
    EXPECT_NEAR(Number("W"), 1.0 / kDocHeight, 1e-7);

    T_Style first(0), second(0);
    first.fLineWidth = 5.0f / kDocHeight;
    second.fLineWidth = 7.0f / kDocHeight;
    struct Case {
        const char* what;
        bool ownDefined;
        bool firstDefined;
        bool secondDefined;
        float pixels;
    } cases[] = {
        {"own width", true, true, true, 3},
        {"first applied style", false, true, false, 5},
        {"second wins over first", false, true, true, 7},
        {"none defined: own value", false, false, false, 3},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh palette shape, while the shared styles first and second only have
        // their define flags changed, so each case sets all three flags.
        T_Shape defaults(0);
        defaults.fMyStyle.fLineWidth = 3.0f / kDocHeight;
        defaults.fMyStyle.fDefineLineWidth = c.ownDefined;
        first.fDefineLineWidth = c.firstDefined;
        second.fDefineLineWidth = c.secondDefined;
        defaults.fFillStyle = &first;
        defaults.fLineStyle = &second;
        // This points at a loop-local shape, so it is cleared at the end of each pass before the
        // shape goes away.
        DefaultStyleShape = &defaults;
        ASSERT_EQ(WithInterface("W = si:NewShapeLineWidth()"), "");
        // Back to pixels: in the "second wins over first" case, 7 / 480 * 480 = 7.
        EXPECT_NEAR(Number("W") * kDocHeight, c.pixels, 1e-4) << c.what;
        DefaultStyleShape = nullptr;
    }

    // A shape made from the selection copies the palette shape's style.
    T_Mesh* mesh = Mesh();
    mesh->AddLonePoint(KW_Vector2(0, 0), 0);
    mesh->AppendPoint(KW_Vector2(1, 0), 0);
    // Two points on one curve, both selected, give CreateShape one selected edge.
    mesh->SelectAll();
    T_Shape defaults(0);
    defaults.fMyStyle.fFillCol.SetValue(0, rgb_color{1, 2, 3, 255});
    defaults.fMyStyle.fLineWidth = 9.0f / kDocHeight;
    defaults.fLineStyle = &second;
    DefaultStyleShape = &defaults;
    ASSERT_EQ(WithInterface("N = si:CreateShape(false, 0, false)"), "");
    ASSERT_EQ(Number("N"), 0);
    T_Shape* made = mesh->GetShape(0);
    EXPECT_EQ(made->fMyStyle.fFillCol.GetValue(0).AsColorStruct().b, 3);
    EXPECT_FLOAT_EQ(made->fMyStyle.fLineWidth, 9.0f / kDocHeight);
    // The palette shape's line style pointer is carried over as the same object.
    EXPECT_EQ(made->fLineStyle, &second);
}

} // namespace
