// The KW.GUI package without a display: its constants, the widget methods
// whose results a script reads back, the argument checks of the widget
// functions and layouts, the message record, the drawing object, and the
// binding and lifetime of script dialogs.
#include "tests/scripting/script_fixture.h"

#include "foundation/kw_bitmap.h"
#include "graphics/kw_graphics.h"
#include "scripting/simpledialog.h"
#include "ui/core/kw_message.h"
#include "ui/kw_dynamictext.h"
#include "ui/kw_layout.h"
#include "ui/kw_textlist.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

using KWGUIPackageTest = ScriptFixture;

// Each name is read as KW.GUI.<name> and compared on its own, because several constants share a
// value: ALIGN_LEFT and ALIGN_TOP are both 0, and ALIGN_RIGHT and ALIGN_BOTTOM are both 2.
TEST_F(KWGUIPackageTest, ConstantsHaveTheirValues)
{
    const struct {
        const char* name;
        double value;
    } cases[] = {
        {"KEY_RETURN", -1},    {"KEY_ESCAPE", -2},    {"KEY_TAB", -3},        {"KEY_BACKSPACE", -4},
        {"KEY_DELETE", -5},    {"KEY_HOME", -6},      {"KEY_END", -7},        {"KEY_PAGEUP", -8},
        {"KEY_PAGEDOWN", -9},  {"KEY_LEFT", -10},     {"KEY_UP", -11},        {"KEY_RIGHT", -12},
        {"KEY_DOWN", -13},     {"KEY_F1", -20},       {"KEY_F5", -24},        {"KEY_F10", -29},
        {"KEY_F11", -30},      {"KEY_F12", -31},      {"FOLLOW_LEFT", 1},     {"FOLLOW_TOP", 2},
        {"FOLLOW_RIGHT", 4},   {"FOLLOW_BOTTOM", 8},  {"DEFAULT_PADDING", 8}, {"DEFAULT_INDENT", 16},
        {"ALIGN_LEFT", 0},     {"ALIGN_TOP", 0},      {"ALIGN_CENTER", 1},    {"ALIGN_RIGHT", 2},
        {"ALIGN_BOTTOM", 2},   {"ALIGN_FILL", 3},     {"FIELD_TEXT", 0},      {"FIELD_INT", 1},
        {"FIELD_FLOAT", 2},    {"FIELD_UINT", 3},     {"FIELD_UFLOAT", 4},    {"FIELD_NODIGITS", 5},
        {"MSG_OK", -1006},     {"MSG_CANCEL", -1007}, {"ALERT_INFO", 0},      {"ALERT_WARNING", 1},
        {"ALERT_QUESTION", 2},
    };
    // The table checks 18 KEY_ names by value. The count below walks every string key of KW.GUI
    // and must reach 25, so an added, dropped or renamed KEY_ constant fails even when the table
    // doesn't list it.
    for (const auto& c : cases)
        EXPECT_EQ(Number(std::string("KW.GUI.") + c.name), c.value) << c.name;
    // All 25 key codes are there.
    EXPECT_EQ(Number("(function() local n = 0 for k in pairs(KW.GUI) do "
                     "if type(k) == 'string' and k:find('^KEY_') then n = n + 1 end end return n end)()"),
              25);
}

TEST_F(KWGUIPackageTest, TextFieldsShowNumbersByTheirKind)
{
    // The value is Lua source spliced into the script: quoted entries such as "'abc'" pass a
    // string, and bare entries pass a number.
    const struct {
        const char* kind;
        const char* value;
        const char* shown;
    } cases[] = {
        {"FIELD_FLOAT", "2.5", "2.50"},  {"FIELD_FLOAT", "2.125", "2.1250"},
        {"FIELD_FLOAT", "4", "4"},       {"FIELD_FLOAT", "-0.0000001", "0"},
        {"FIELD_TEXT", "1.5", "1.50"},   {"FIELD_INT", "2.5", "3"},
        {"FIELD_INT", "-2.5", "-3"},     {"FIELD_UINT", "7.49", "7"},
        {"FIELD_FLOAT", "'abc'", "abc"},
    };
    // Each case builds, for example, "t = KW.GUI.TextControl(80, 'x', 0, KW.GUI.FIELD_FLOAT)
    // t:SetValue(2.5)". Run returns "" on success and the error text otherwise, so the assertion
    // shows any script error.
    for (const auto& c : cases) {
        ASSERT_EQ(Run(std::string("t = KW.GUI.TextControl(80, 'x', 0, KW.GUI.") + c.kind + ") t:SetValue(" +
                      c.value + ")"),
                  "")
            << c.kind << " " << c.value;
        // The cases pin the formatting. Floats show at least two decimals (2.5 gives "2.50") and
        // keep further digits (2.125 gives "2.1250"). A whole 4 shows "4", and -0.0000001 shows
        // "0", not "-0". An int field rounds halves away from zero (2.5 gives 3, -2.5 gives -3). A
        // text field also formats a number (1.5 gives "1.50"), and a string stays as typed.
        EXPECT_EQ(Text("t:Value()"), c.shown) << c.kind << " " << c.value;
    }
    // These read typed text back as numbers. Leading digits count ("12abc" gives 12), empty or
    // non-numeric text gives 0, and 5000000 is capped at 1000000. IntValue truncates -2.75 to -2,
    // unlike SetValue's rounding of -2.5 to -3.
    const struct {
        const char* text;
        double intValue;
        double floatValue;
    } reads[] = {
        {"12abc", 12, 12}, {"", 0, 0}, {"5000000", 1000000, 1000000}, {"-2.75", -2, -2.75}, {"x1", 0, 0},
    };
    for (const auto& r : reads) {
        // No kind argument is given here. The text is passed quoted, so it reaches the field
        // unchanged and only the Int/Float readers interpret it.
        ASSERT_EQ(Run(std::string("t = KW.GUI.TextControl(80, '') t:SetValue('") + r.text + "')"), "");
        EXPECT_EQ(Number("t:IntValue()"), r.intValue) << r.text;
        EXPECT_EQ(Number("t:FloatValue()"), r.floatValue) << r.text;
    }
}

TEST_F(KWGUIPackageTest, DynamicTextTakesNumbersFirst)
{
    const struct {
        const char* value;
        const char* shown;
    } cases[] = {{"3", "3.00"}, {"'3'", "3.00"}, {"'abc'", "abc"}, {"nil", ""}, {"-1.005", "-1.00"}};
    ASSERT_EQ(Run("d = KW.GUI.DynamicText('start', 40)"), "");
    // GlobalAddress returns the native object behind a script global, so the test reads the
    // widget's own text and not a value the binding reports.
    auto* text = static_cast<KW_DynamicText*>(GlobalAddress("d"));
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text->Text(), "start");
    for (const auto& c : cases) {
        ASSERT_EQ(Run(std::string("d:SetValue(") + c.value + ")"), "") << c.value;
        EXPECT_STREQ(text->Text(), c.shown) << c.value;
    }
    // The argument error describes the text form, registered first.
    EXPECT_EQ(Run("d:SetValue({})"), ArgError("SetValue", 2, "table", "string"));
}

TEST_F(KWGUIPackageTest, TextListSelectsByTextEvenForNumbers)
{
    ASSERT_EQ(Run("l = KW.GUI.TextList(100, 80, -9999)"), "");
    auto* list = static_cast<KW_TextList*>(GlobalAddress("l"));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->Frame().Width(), 100);
    EXPECT_EQ(list->Frame().Height(), 80);
    // With nothing selected, the label reads back as nil (Text turns it into "nil"), and SelItem
    // gives -1. An index outside the list also gives nil.
    EXPECT_EQ(Text("l:SelItemLabel()"), "nil");
    EXPECT_EQ(Number("l:SelItem()"), -1);
    EXPECT_EQ(Text("l:GetItem(0)"), "nil"); // outside the list: nil, nothing read

    ASSERT_EQ(Run("l:AddItem('a') l:AddItem('b')"), "");
    EXPECT_EQ(Number("l:SelItem()"), 0); // the first line added was selected
    ASSERT_EQ(Run("l:SetSelItem('b')"), "");
    EXPECT_FALSE(Truth("l:SetSelItem(0)")); // no line reads 0
    EXPECT_EQ(Number("l:SelItem()"), 1);
    EXPECT_EQ(Run("l:SetSelItem({})"), ArgError("SetSelItem", 2, "table", "number"));

    // "0" sorts before 'a', so it lands at index 0. From now on SetSelItem(0) finds a line whose
    // text is "0".
    ASSERT_EQ(Run("l:AddItemAlphabetically('0')"), "");
    EXPECT_EQ(Text("l:GetItem(0)"), "0");
    EXPECT_TRUE(Truth("l:SetSelItem(0)"));
    EXPECT_EQ(Text("l:SelItemLabel()"), "0");

    // Removing index 5 and relabelling index -1 are out of range and change nothing. Index 1 now
    // holds 'a' (shifted by the inserted "0"), so it becomes 'A'. That leaves "0", "A", "b".
    ASSERT_EQ(Run("l:RemoveItem(5) l:SetItemLabel(-1, 'z') l:SetItemLabel(1, 'A')"), "");
    EXPECT_EQ(Number("l:CountItems()"), 3);
    EXPECT_EQ(Text("l:GetItem(1) .. l:GetItem(2)"), "Ab");
}

TEST_F(KWGUIPackageTest, MenusFindItemsByCodeAndLabel)
{
    ASSERT_EQ(Run("m = KW.GUI.Menu('Mode')"), "");
    // An empty menu answers -1 for the checked index and code, "" for labels, and false for
    // IsEnabled of an unknown code.
    EXPECT_EQ(Number("m:FirstCheckedMsg()"), -1);
    EXPECT_EQ(Number("m:FirstChecked()"), -1);
    EXPECT_EQ(Text("m:FirstCheckedLabel()"), "");
    EXPECT_EQ(Text("m:ItemLabel(5)"), "");
    EXPECT_FALSE(Truth("m:IsEnabled(5)"));

    // -9001, -9002 and -9003 are the codes the later calls look items up by. The label 'Pen' is
    // used twice so the label-based calls below hit both items.
    ASSERT_EQ(Run("m:AddItem('Pen', 256 + 80, -9001) m:AddItemAlphabetically('Brush', 0, -9002)"
                  "m:AddItem('Pen', 0, -9003)"),
              "");
    EXPECT_EQ(Number("m:CountItems()"), 3);
    EXPECT_EQ(Text("m:ItemLabel(-9002)"), "Brush");
    // Checking by label checks every item with that label (-9001 and -9003). Brush was inserted
    // alphabetically at index 0, so the first checked item is at index 1, and its code is -9001,
    // the earlier Pen.
    ASSERT_EQ(Run("m:SetCheckedLabel('Pen', true)"), "");
    EXPECT_TRUE(Truth("m:IsChecked(-9001) and m:IsChecked(-9003)"));
    EXPECT_EQ(Number("m:FirstChecked()"), 1); // Brush went first
    EXPECT_EQ(Number("m:FirstCheckedMsg()"), -9001);
    ASSERT_EQ(Run("m:UncheckAll() m:SetChecked(-9002, true) m:SetEnabled(-9002, false)"), "");
    EXPECT_EQ(Text("m:FirstCheckedLabel()"), "Brush");
    EXPECT_FALSE(Truth("m:IsEnabled(-9002)"));
    ASSERT_EQ(Run("m:RemoveAllItems()"), "");
    EXPECT_EQ(Number("m:CountItems()"), 0);

    // The expected messages name SetChecked, PushH2 and PushV2 rather than the names the script
    // called. These strings must change if those functions are renamed.
    ExpectErrors({
        {"m.SetCheckedLabel(nil, 'Pen', true)", "invalid 'self' in function 'SetChecked'"},
        {"m:SetCheckedLabel(1, 2)", ArgError("SetCheckedLabel", 3, "number", "boolean")},
        {"KW.GUI.KW_LayoutView.PushH(nil)", "invalid 'self' in function 'PushH2'"},
        {"KW.GUI.KW_LayoutView.PushV(nil)", "invalid 'self' in function 'PushV2'"},
    });
}

TEST_F(KWGUIPackageTest, WidgetFunctionsCheckTheirArguments)
{
    ExpectErrors({
        {"KW.GUI.Divider(1)", ArgError("Divider", 1, "number", "boolean")},
        {"KW.GUI.Divider()", ArgError("Divider", 1, "[no object]", "boolean")},
        {"KW.GUI.TextControl(80)", ArgError("TextControl", 2, "[no object]", "string")},
        {"KW.GUI.Button({})", ArgError("Button", 1, "table", "string")},
        {"KW.GUI.PopupMenu(80, 1)", ArgError("PopupMenu", 2, "number", "boolean")},
        {"KW.GUI.ColorSwatch()", ArgError("ColorSwatch", 1, "[no object]", "boolean")},
        {"KW.GUI.OpenFile()", ArgError("OpenFile", 1, "[no object]", "string")},
        {"KW.GUI.SaveFile(false)", ArgError("SaveFile", 1, "boolean", "string")},
        {"KW.GUI.Alert('x')", ArgError("Alert", 1, "string", "number")},
        {"KW.GUI.StaticText('a'):Redraw(1)", ArgError("Redraw", 2, "number", "[no object]")},
        {"KW.GUI.KW_BaseWidget.Redraw(nil)", "invalid 'self' in function 'Redraw'"},
    });
    // An explicit nil is accepted where a missing argument is refused (Divider() above fails as
    // "[no object]").
    ASSERT_EQ(Run("d = KW.GUI.Divider(nil) v = KW.GUI.Divider(true)"), "");
    EXPECT_EQ(Text("tolua.type(d) .. ' ' .. tolua.type(KW.GUI.AngleWidget())"), "KW_Divider KW_AngleWidget");
    // Views: every widget is enabled at first and can be switched.
    ASSERT_EQ(Run("c = KW.GUI.CheckBox('On', 3) c:Enable(false)"), "");
    EXPECT_FALSE(Truth("c:IsEnabled()"));
    ASSERT_EQ(Run("c:SetValue(true) r = KW.GUI.RadioButton('R')"), "");
    EXPECT_TRUE(Truth("c:Value()"));
    EXPECT_FALSE(Truth("r:Value()"));
    // Widgets given to no owner are never deleted; these leave with the test.
    Run("for _, w in ipairs({d, v, c, r}) do end");
}

TEST_F(KWGUIPackageTest, LayoutsPlaceChildrenAndRefuseSecondOwners)
{
    KW_LayoutView layout(1, 8, KW_Point(8, 8), 3);
    // The layout is native and lives on this test's stack. SetGlobalObject only exposes it to the
    // script as the global lay.
    SetGlobalObject("lay", &layout, "KW_LayoutView");
    // PushH opens a row that b and c go into. The first Pop closes it, and the two further Pops
    // find no open level and are ignored, as NestingIndex -1 confirms.
    ASSERT_EQ(
        Run("a = KW.GUI.Button('A') lay:AddChild(a)"
            "lay:PushH() b = KW.GUI.Button('B') c = KW.GUI.Button('C') lay:AddChild(b) lay:AddChild(c, 0) "
            "lay:Pop() lay:Pop() lay:Pop()"),
        "");
    ASSERT_EQ(layout.CountChildren(), 2); // a and the row
    auto* a = static_cast<KW_View*>(GlobalAddress("a"));
    auto* b = static_cast<KW_View*>(GlobalAddress("b"));
    auto* c = static_cast<KW_View*>(GlobalAddress("c"));
    EXPECT_EQ(a->Alignment(), ALIGN_CENTER); // no alignment given: centred
    EXPECT_EQ(b->Parent(), c->Parent());
    EXPECT_NE(b->Parent(), &layout);
    EXPECT_EQ(layout.NestingIndex(), -1); // the extra Pops changed nothing
    // After sizing, b and c share a top edge and b ends left of c, which shows that the row lays
    // out horizontally.
    layout.SizeToPreferred();
    EXPECT_EQ(b->Frame().top, c->Frame().top);
    EXPECT_LT(b->Frame().right, c->Frame().left);

    // A view that already has an owner stays where it is.
    ASSERT_EQ(Run("lay:AddChild(a) lay:AddChild(b) lay:AddChild(lay)"), "");
    EXPECT_EQ(layout.CountChildren(), 2);
    EXPECT_EQ(b->Parent(), c->Parent());

    ASSERT_EQ(
        Run("lay:Indent() lay:Indent(4) lay:Unindent() d = KW.GUI.StaticText('D') lay:AddChild(d, 0, 2) "
            "lay:AddPadding()"),
        "");
    // 6 is what this exact sequence of Indent, Indent(4), Unindent and AddChild(d, 0, 2) produces.
    // Changing any of those calls changes the expected indent.
    EXPECT_EQ(static_cast<KW_View*>(GlobalAddress("d"))->LayoutIndent(), 6);
    // The four children are a, the row, d and the padding. AddPadding adds a child of height
    // DEFAULT_PADDING.
    EXPECT_EQ(layout.CountChildren(), 4);
    EXPECT_EQ(layout.ChildAt(3)->Frame().Height(), DEFAULT_PADDING);
}

TEST_F(KWGUIPackageTest, SwatchesAndAngleWidgetsKeepTheirValues)
{
    ASSERT_EQ(
        Run("s = KW.GUI.ColorSwatch(false) c = KW.rgb_color:new_local() c.r = 10 c.g = 20 c.b = 30 c.a = 10 "
            "s:SetValue(c) v = s:Value() w = s:Value()"),
        "");
    // A swatch made with false reads alpha back as 255 although 10 was set. The one made with true
    // below starts opaque white and keeps alpha 10.
    EXPECT_EQ(Text("string.format('%d %d %d %d', v.r, v.g, v.b, v.a)"), "10 20 30 255");
    // Each Value call returns a separate object, so changing v never reaches w or the swatch.
    EXPECT_FALSE(Truth("rawequal(v, w)"));
    ASSERT_EQ(Run("s2 = KW.GUI.ColorSwatch(true) u = s2:Value() s2:SetValue(c) x = s2:Value()"), "");
    EXPECT_EQ(Text("string.format('%d %d %d %d / %d', u.r, u.g, u.b, u.a, x.a)"), "255 255 255 255 / 10");
    EXPECT_EQ(Run("s:SetValue(nil)"), ArgError("SetValue", 2, "nil", "rgb_color"));

    ASSERT_EQ(Run("g = KW.GUI.AngleWidget(-9000) g:SetValue(-1)"), "");
    // A negative angle reads back wrapped into one turn: -1 becomes 2π - 1, about 5.2832.
    EXPECT_NEAR(Number("g:Value()"), 2 * M_PI - 1, 1e-5);
}

TEST_F(KWGUIPackageTest, MessageRecordCodeIsAnInteger)
{
    KW_Message message(42);
    SetGlobalObject("msg", &message, "KW_Message");
    EXPECT_EQ(Number("msg.fWhat"), 42);
    // Assigning 3.7 to the integer field stores 3, while a string is refused. The record offers no
    // constructor to scripts (new is nil).
    ASSERT_EQ(Run("msg.fWhat = 3.7"), "");
    EXPECT_EQ(message.fWhat, 3);
    ExpectErrors({
        {"msg.fWhat = 'x'", AssignError("string", "number")},
    });
    EXPECT_EQ(Text("KW.GUI.KW_Message.new"), "nil");
}

// A 32-bit target with the drawing object over it, reachable as the global g.
class KWGUIGraphicsTest : public ScriptFixture {
protected:
    static constexpr int kSide = 40;

    void SetUp() override
    {
        ScriptFixture::SetUp();
        // One uint32_t per pixel, matching depth 32 and bytesPerRow of 40 * 4 = 160 bytes.
        // fInfo.bits points into this vector, so it must not be resized while fGraphics draws.
        fPixels.assign(kSide * kSide, 0);
        fInfo.width = kSide;
        fInfo.height = kSide;
        fInfo.depth = 32;
        fInfo.bytesPerPixel = 4;
        fInfo.bytesPerRow = kSide * 4;
        fInfo.bits = reinterpret_cast<uint8_t*>(fPixels.data());
        fGraphics.SetBuffer(&fInfo);
        // SetUp runs the base fixture first, so the script state exists before the drawing object
        // is exposed as g.
        SetGlobalObject("g", &fGraphics, "KW_Graphics");
    }

    // Row-major: pixel (3, 3) is element 3 * 40 + 3 = 123.
    uint32_t Pixel(int x, int y) const { return fPixels[(size_t)y * kSide + x]; }

    std::vector<uint32_t> fPixels;
    KW_BitmapInfo fInfo;
    KW_Graphics fGraphics;
};

// Pen positions are cut to whole world units, toward zero. (0.9, 0.9) becomes (0, 0), pixel (10,
// 20), and (1.9, -0.2) becomes (1, 0), pixel (20, 20). So every lit pixel lies on row 20 between x
// 10 and 20.
TEST_F(KWGUIGraphicsTest, PenPositionsAreWholeWorldUnits)
{
    // World unit = 10 pixels, world origin at pixel (10, 20).
    ASSERT_EQ(
        Run("g:BeginDraw() g:Clear(0, 0, 0) g:SetSmoothing(false) g:SetPenWidth(1) g:SetColor(255, 255, 255) "
            "g:Translate(10, 20) g:Scale(10, 10) g:MoveTo(0.9, 0.9) g:LineTo(1.9, -0.2) g:EndDraw()"),
        "");
    EXPECT_EQ(Number("g:Width() * 100 + g:Height()"), kSide * 100 + kSide);
    int lit = 0;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
            if (Pixel(x, y) != Pixel(0, 0)) {
                ++lit;
                EXPECT_EQ(y, 20) << x;
                EXPECT_TRUE(x >= 10 && x <= 20) << x;
            }
    // The line spans 11 pixels. At least 10 must be lit, which leaves one end pixel free.
    EXPECT_GE(lit, 10);
}

TEST_F(KWGUIGraphicsTest, ColourComponentsKeepTheirLowByte)
{
    // 256 keeps only its low byte, 0, so the scripted clear matches a native clear with red 0 and
    // alpha 128.
    ASSERT_EQ(Run("g:Clear(256, 0, 0, 128)"), "");
    const uint32_t scripted = Pixel(3, 3);
    rgb_color c;
    c.r = 0;
    c.g = 0;
    c.b = 0;
    c.a = 128;
    fGraphics.Clear(c);
    EXPECT_EQ(scripted, Pixel(3, 3));
    // With alpha left out, the script clear matches a native clear with alpha 255. red is read
    // before the native clear overwrites the buffer.
    ASSERT_EQ(Run("g:Clear(255, 0, 0)"), "");
    c.r = 255;
    c.a = 255;
    const uint32_t red = Pixel(3, 3);
    fGraphics.Clear(c);
    EXPECT_EQ(red, Pixel(3, 3));
}

TEST_F(KWGUIGraphicsTest, TransformStackAndOverloads)
{
    // A Pop with nothing pushed is harmless. CurrentTransform hands out a copy each time, so m1
    // and m2 are distinct.
    ASSERT_EQ(
        Run("g:BeginDraw() g:Pop() m1 = g:CurrentTransform() g:Translate(5, 0) m2 = g:CurrentTransform()"),
        "");
    EXPECT_FALSE(Truth("rawequal(m1, m2)"));
    // A copy: changing it does not change the drawing object.
    ASSERT_EQ(Run("m2:Translate(100, 0, 0) p = KW.Point:new_local() v = KW.Vector2:new_local() v:Set(0, 0) "
                  "g:WorldToScreen(v, p)"),
              "");
    EXPECT_EQ(Number("p.x"), 5);
    // 31 pushes reach the last level; a further one is refused, so one Pop
    // goes back to the level below it.
    ASSERT_EQ(Run("for i = 1, 31 do g:Push() end g:Translate(3, 0) g:Push() g:Translate(4, 0) g:Pop() "
                  "g:WorldToScreen(v, p)"),
              "");
    EXPECT_EQ(Number("p.x"), 5);
    // WorldToScreen returns true, and ScreenToWorld writes into either a Vector2 or a Vector3.
    // Screen (5, 0) maps back to world x 0 under the remaining Translate(5, 0).
    ASSERT_EQ(Run("w = KW.Vector2:new_local() ok = g:WorldToScreen(v, w) q = KW.Vector2:new_local() "
                  "p.x = 5 p.y = 0 g:ScreenToWorld(p, q) r = KW.Vector3:new_local() g:ScreenToWorld(p, r)"),
              "");
    EXPECT_TRUE(Truth("ok"));
    EXPECT_NEAR(Number("q.x"), 0, 1e-5);
    EXPECT_NEAR(Number("r.x"), 0, 1e-5);
    ExpectErrors({
        {"g:WorldToScreen(v, KW.Vector3:new_local())",
         ArgError("WorldToScreen", 3, "KW_Vector3", "KW_Point")},
        {"g:ScreenToWorld(p, KW.Point:new_local())", ArgError("ScreenToWorld", 3, "KW_Point", "KW_Vector2")},
        {"KW.GUI.KW_Graphics.WorldToScreen(nil, v, p)", "invalid 'self' in function 'WorldToScreen'"},
    });
    // Picking outside the bitmap finds nothing.
    ASSERT_EQ(Run("p.x = -50 p.y = -50 g:BeginPicking(p)"), "");
    EXPECT_FALSE(Truth("g:Pick()"));
    EXPECT_FALSE(Truth("g:IsFullWhite(p)"));
}

// --- Script dialogs ---------------------------------------------------------------------

using SimpleDialogTest = ScriptFixture;

TEST_F(SimpleDialogTest, KeyNamesFollowTheLiveDialogsAndNeverRepeat)
{
    ASSERT_EQ(KW_SimpleDialog::LiveCount(), 0);
    // SimpleDialog registers each dialog as a global KW_SimpleDialog<n>, the same object the
    // script holds.
    ASSERT_EQ(Run("d1 = KW.GUI.SimpleDialog('One', {}) d2 = KW.GUI.SimpleDialog('Two', {})"), "");
    EXPECT_TRUE(Truth("rawequal(KW_SimpleDialog1, d1) and rawequal(KW_SimpleDialog2, d2)"));
    // The first dies first: the next dialog must not take the second's key.
    ASSERT_EQ(Run("d1:delete()"), "");
    EXPECT_EQ(Text("KW_SimpleDialog1"), "nil");
    // With d2 still live, d3 is given 3 rather than reusing the 1 that d1 freed.
    ASSERT_EQ(Run("d3 = KW.GUI.SimpleDialog('Three', {})"), "");
    EXPECT_TRUE(Truth("rawequal(KW_SimpleDialog2, d2)"));
    EXPECT_TRUE(Truth("rawequal(KW_SimpleDialog3, d3)"));
    EXPECT_EQ(KW_SimpleDialog::LiveCount(), 2);
    // Once no dialog is live, d4 is numbered 1 again. It is made with new, not SimpleDialog, so it
    // is unbound and no global is set.
    ASSERT_EQ(Run("d2:delete() d3:delete() d4 = KW.GUI.KW_SimpleDialog:new('Four')"), "");
    auto* d4 = static_cast<KW_SimpleDialog*>(GlobalAddress("d4"));
    EXPECT_STREQ(d4->KeyName(), "KW_SimpleDialog1");
    EXPECT_FALSE(d4->IsBound());
    EXPECT_EQ(Text("KW_SimpleDialog1"), "nil"); // never registered
    ASSERT_EQ(Run("d4:delete()"), "");
    EXPECT_EQ(KW_SimpleDialog::LiveCount(), 0);
    // A deleted dialog is no object any more.
    EXPECT_EQ(Run("d2:GetLayout()"), "invalid 'self' in function 'GetLayout'");
}

TEST_F(SimpleDialogTest, DialogDestroyedByItsOwnerIsNotDestroyedAgain)
{
    // As a window destroys its dialog: natively, while the script owns it.
    ASSERT_EQ(Run("d = KW.GUI.KW_SimpleDialog:new_local('Mine') KW.GUI.SimpleDialogRegister(d)"), "");
    auto* dialog = static_cast<KW_SimpleDialog*>(GlobalAddress("d"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(IsScriptOwned(dialog));
    // The native delete clears the script ownership, the script's value of d and the
    // KW_SimpleDialog1 global. The later collection therefore has nothing left to destroy.
    delete dialog;
    EXPECT_FALSE(IsScriptOwned(dialog));
    EXPECT_EQ(GlobalAddress("d"), nullptr);
    EXPECT_EQ(Text("KW_SimpleDialog1"), "nil");
    EXPECT_EQ(Run("d = nil"), "");
    CollectAll(); // no second destruction (run under ASan or valgrind)
    EXPECT_EQ(KW_SimpleDialog::LiveCount(), 0);

    // Unbound and script-owned: the same.
    ASSERT_EQ(Run("e = KW.GUI.KW_SimpleDialog:new_local('Unbound')"), "");
    auto* unbound = static_cast<KW_SimpleDialog*>(GlobalAddress("e"));
    delete unbound;
    EXPECT_EQ(Run("e:DoModal()"), "invalid 'self' in function 'DoModal'");
    ASSERT_EQ(Run("e = nil"), "");
    CollectAll();

    // Collected while still script-owned: destroyed once, by the collector.
    ASSERT_EQ(Run("KW.GUI.KW_SimpleDialog:new_local('Dropped')"), "");
    EXPECT_EQ(KW_SimpleDialog::LiveCount(), 1);
    CollectAll();
    EXPECT_EQ(KW_SimpleDialog::LiveCount(), 0);
}

TEST_F(SimpleDialogTest, CallbacksAndMessagesOfABoundDialog)
{
    ASSERT_EQ(Run("log = {} "
                  "Kind = { HandleMessage = function(self, what) log[#log + 1] = 'H' .. what end, "
                  "  OnValidate = function(self) log[#log + 1] = 'V' return self.allow end, "
                  "  OnOK = function(self) log[#log + 1] = 'OK' end, "
                  "  UpdateWidgets = function(self) log[#log + 1] = 'U' end, allow = false } "
                  "d = KW.GUI.SimpleDialog('Kinds', Kind)"),
              "");
    auto* dialog = static_cast<KW_SimpleDialog*>(GlobalAddress("d"));
    ASSERT_TRUE(dialog->IsBound());
    // OnValidate returns the script's self.allow. False refuses, while nil, or an error in the
    // script function, lets the acceptance go on, and the error text reaches the console.
    EXPECT_FALSE(dialog->OnValidate());
    ASSERT_EQ(Run("d.allow = nil"), "");
    EXPECT_TRUE(dialog->OnValidate()); // not a boolean: the acceptance goes on
    ASSERT_EQ(Run("d.OnValidate = function() error('broken') end"), "");
    EXPECT_TRUE(dialog->OnValidate());
    // TransferValues(false) calls UpdateWidgets and TransferValues(true) calls OnOK, giving "U OK"
    // in the log. Only two V entries appear, because the replacement OnValidate raises its error
    // before logging anything.
    dialog->TransferValues(false);
    dialog->TransferValues(true);
    for (int what : {-9990, 5, 0, -10000, -9000, -8999}) {
        KW_Message message(what);
        dialog->HandleMessage(&message);
    }
    // Message 0 is the only code not passed to the script's HandleMessage. Negative, positive and
    // large codes all reach it.
    EXPECT_EQ(Text("table.concat(log, ' ')"), "V V U OK H-9990 H5 H-10000 H-9000 H-8999");
    EXPECT_NE(fConsole.find("broken"), std::string::npos);
    ASSERT_EQ(Run("d:delete()"), "");
}

TEST_F(SimpleDialogTest, TheTableOfTheKindBecomesFieldsOfTheObject)
{
    ASSERT_EQ(Run("d = KW.GUI.SimpleDialog('T', { DoModal = 7, helper = 'h' })"), "");
    // Fields of the kind table are copied onto the object and take precedence over its methods, so
    // d.DoModal reads 7.
    EXPECT_EQ(Number("d.DoModal"), 7); // the field hides the method
    EXPECT_EQ(Text("d.helper"), "h");
    EXPECT_EQ(Text("tolua.type(d:GetLayout())"), "KW_LayoutView");
    ExpectErrors({
        {"KW.GUI.SimpleDialogRegister(d:GetLayout())",
         ArgError("SimpleDialogRegister", 1, "KW_LayoutView", "KW_SimpleDialog")},
        {"KW.GUI.SimpleDialogRegister(nil)", ArgError("SimpleDialogRegister", 1, "nil", "KW_SimpleDialog")},
        {"KW.GUI.KW_SimpleDialog:new(3, 4)", ArgError("new", 3, "number", "[no object]")},
        {"KW.GUI.KW_SimpleDialog.Validate(nil, KW.GUI.TextControl(10, ''), 0, 1)",
         "invalid 'self' in function 'ValidateFloat'"},
    });
    // Not a table: the error comes from the script function, after the dialog was made.
    const std::string error = Run("KW.GUI.SimpleDialog('T', 5)");
    // The failing call still made its dialog, so two are live: d and the one this call left
    // behind.
    EXPECT_NE(error.find("tolua: embedded Lua code 1"), std::string::npos) << error;
    EXPECT_EQ(KW_SimpleDialog::LiveCount(), 2);
    // Validate clamps a number field to the crossed bound.
    ASSERT_EQ(Run("t = KW.GUI.TextControl(60, '12', 0, KW.GUI.FIELD_FLOAT) ok = d:Validate(t, 0, 10)"), "");
    EXPECT_FALSE(Truth("ok"));
    EXPECT_EQ(Text("t:Value()"), "10");
    EXPECT_TRUE(Truth("d:Validate(t, 0, 10)"));
    ASSERT_EQ(Run("d:GetLayout():AddChild(t) d:delete()"), "");
}

} // namespace
