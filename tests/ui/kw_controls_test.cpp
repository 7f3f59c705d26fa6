// Controls without a window: push buttons, check boxes and group boxes
// (sizes, presses and their messages), the text field (number reading and
// printing, typing, selection, wheel and drag steps, focus messages), the
// dialog's range checks and the content of an alert.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/kw_thread.h"
#include "graphics/kw_font.h"
#include "tests/ui/kw_ui_test_support.h"
#include "tests/ui/kw_widget_test_support.h"
#include "ui/core/kw_settings_colors.h"
#include "ui/kw_alert.h"
#include "ui/kw_button.h"
#include "ui/kw_checkbox.h"
#include "ui/kw_dialog.h"
#include "ui/kw_groupbox.h"
#include "ui/kw_layout.h"
#include "ui/kw_statictext.h"
#include "ui/kw_textfield.h"

using namespace kwtest;

namespace {

// Width in pixels of a string in the bold interface font; the expected sizes below are built from
// it, so they hold for whatever font metrics are loaded.
int Bold(const char* text)
{
    return KW_BoldFont()->StringWidth(text);
}

// Same as Bold, but for the regular interface font, which check-box labels and text fields use.
int Regular(const char* text)
{
    return KW_RegularFont()->StringWidth(text);
}

// --- Push buttons -------------------------------------------------------------------

TEST(Button, SizesFromTheLabelTheMinimumAndThePicture)
{
    EnsureInterfaceFonts();
    // The button height is the base widget height scaled and rounded, so this check holds for any
    // font.
    const int height = KW_Graphics::RoundF(1.222f * (float)KW_BaseWidget::StandardHeight());
    EXPECT_EQ(KW_Button::StandardHeight(), height);
    // The exact pixel values are checked only with a regular font whose ascent is 11; other fonts
    // rely on the scaled check above.
    if (KW_RegularFont()->Ascent() == 11) {
        EXPECT_EQ(KW_BaseWidget::StandardHeight(), 18);
        EXPECT_EQ(KW_Button::StandardHeight(), 22); // 21.996
    }

    const int ok = Bold("OK");
    struct Case {
        int minimum;
        int width;
    };
    // Each case gives a minimum width and the width expected from it. The label needs ok + 16. A
    // minimum of 0 or -5 is ignored. ok + 15 is still smaller than the label, so the label wins.
    // 80 + ok is larger, so it is used as is.
    const Case cases[] = {{0, ok + 16}, {ok + 15, ok + 16}, {80 + ok, 80 + ok}, {-5, ok + 16}};
    for (const Case& c : cases) {
        KW_Button button("OK", 1, c.minimum, false, 3);
        EXPECT_EQ(button.Size(), KW_Point(c.width, height)) << "minimum " << c.minimum;
        // Button labels use the bold font, which is why the expected widths come from Bold.
        EXPECT_EQ(button.Font(), KW_BoldFont());
    }

    SolidPicture picture(24, 17, 1, 2, 3);
    // A picture button takes its size from the picture, not from its label.
    KW_Button pictureButton(picture.Info(), "Tip", 2, false, 3);
    EXPECT_EQ(pictureButton.Size(), KW_Point(24, 17));
    // Changing the label keeps the picture's size.
    pictureButton.SetLabel("New tip");
    EXPECT_STREQ(pictureButton.Label(), "New tip");
    EXPECT_EQ(pictureButton.Size(), KW_Point(24, 17));
}

TEST(Button, AReleaseOverTheButtonPostsAndOneElsewhereDoesNot)
{
    EnsureInterfaceFonts();
    // The pane records every posted message code; 77 is the code this button posts.
    OnPane<KW_Button> p(new KW_Button("Go", 77, 60, false, 3));
    KW_Button* b = p.control;

    // Press, drag off, come back, then release off the button. The pressed look follows the
    // pointer, but nothing is posted.
    p.Down(5, 5);
    EXPECT_TRUE(b->IsPressed());
    p.Move(200, 5); // off the button: drawn unpressed
    EXPECT_FALSE(b->IsPressed());
    p.Move(6, 6); // back while held
    EXPECT_TRUE(b->IsPressed());
    p.Move(200, 5);
    p.Up(200, 5);
    EXPECT_FALSE(b->IsPressed());
    EXPECT_TRUE(p.posted.codes.empty());

    // A press and release both over the button post its code once.
    p.Down(5, 5);
    p.Up(5, 5);
    EXPECT_EQ(p.posted.codes, std::vector<int>{77});

    // A disabled button neither shows the press nor posts, so the count stays at one.
    b->Enable(false);
    p.Down(5, 5);
    EXPECT_FALSE(b->IsPressed());
    p.Up(5, 5);
    EXPECT_EQ(p.posted.codes.size(), 1u);
}

TEST(Button, HeldButtonsSwapTheGradientAndDefaultButtonsHaveADoubleOutline)
{
    EnsureInterfaceFonts();
    // Two buttons at the same spot on separate panes, differing only in the default flag.
    OnPane<KW_Button> plain(new KW_Button("Go", 1, 60, false, 3));
    OnPane<KW_Button> def(new KW_Button("Go", 1, 60, true, 3));
    // Just inside the outline on the left, halfway down.
    const int midY = 10 + KW_Button::StandardHeight() / 2;
    // Reads the RGB of one pixel of a pane's image; the first three bytes of the pixel are taken
    // as red, green, blue.
    auto px = [&](KW_Layer& pane, int x, int y) {
        const uint8_t* p = pane.Image()->PixelAddress(x, y);
        return Rgb{p[0], p[1], p[2]};
    };
    // Only the default button's second outline puts the outline colour one pixel inside the frame.
    const Rgb outline{gColors.WidgetOutline.r, gColors.WidgetOutline.g, gColors.WidgetOutline.b};
    EXPECT_EQ(px(def.pane, 11, midY), outline);
    EXPECT_FALSE(px(plain.pane, 11, midY) == outline);

    // The top row inside the button: light while up, darker while held.
    const Rgb up = px(plain.pane, 40, 13);
    plain.Down(5, 5);
    const Rgb held = px(plain.pane, 40, 13);
    // The sum of the three channels serves as brightness. A held button is drawn darker at the
    // top.
    EXPECT_GT(up.r + up.g + up.b, held.r + held.g + held.b);
    plain.Up(5, 5);
    // Releasing restores exactly the up colours.
    EXPECT_EQ(px(plain.pane, 40, 13), up);
}

TEST(Button, KeyboardPressShowsThePressAndPostsLikeAClick)
{
    EnsureInterfaceFonts();
    OnPane<KW_Button> p(new KW_Button("Go", 12, 0, false, 3));
    // A keyboard press posts the code like a click and leaves the button drawn unpressed
    // afterwards.
    KW_PressFromKeyboard(p.control);
    EXPECT_EQ(p.posted.codes, std::vector<int>{12});
    EXPECT_FALSE(p.control->IsPressed());
}

// --- Check boxes ---------------------------------------------------------------------

TEST(CheckBox, BoxSideAndSize)
{
    EnsureInterfaceFonts();
    KW_CheckBox box("Loop", 5, 3);
    const int h = KW_BaseWidget::StandardHeight();
    // The box side comes from the standard height. With h = 18 it is 9 + 3 = 12, as checked below.
    EXPECT_EQ(box.BoxSide(), h / 2 + h / 6);
    // Width is box, label and an 8-pixel gap. Height is the standard widget height.
    EXPECT_EQ(box.Size(), KW_Point(box.BoxSide() + Regular("Loop") + 8, h));
    EXPECT_EQ(KW_CheckBox::StandardHeight(), h);
    if (KW_RegularFont()->Ascent() == 11) {
        EXPECT_EQ(box.BoxSide(), 12);
    }
    EXPECT_FALSE(box.Value());
}

TEST(CheckBox, AClickFlipsThenPostsAndSetValuePostsNothing)
{
    EnsureInterfaceFonts();
    OnPane<KW_CheckBox> p(new KW_CheckBox("Loop", 5, 3));
    KW_CheckBox* box = p.control;
    std::vector<bool> seen;
    // Records the value at the moment each message arrives, so the test can tell whether the flip
    // came before or after the post.
    p.posted.onMessage = [&](int) { seen.push_back(box->Value()); };

    // Setting the value directly changes it without posting.
    box->SetValue(true);
    EXPECT_TRUE(box->Value());
    EXPECT_TRUE(p.posted.codes.empty());

    // A click inside the box flips it from true to false and posts code 5.
    p.Down(3, 3);
    p.Up(3, 3);
    EXPECT_EQ(p.posted.codes, std::vector<int>{5});
    EXPECT_EQ(seen, std::vector<bool>{false}); // flipped before the message

    // Releasing off the control cancels: no flip and no post.
    p.Down(3, 3);
    p.Move(250, 3);
    p.Up(250, 3);
    EXPECT_FALSE(box->Value());
    EXPECT_EQ(p.posted.codes.size(), 1u);

    // A disabled box ignores clicks entirely.
    box->Enable(false);
    p.Down(3, 3);
    p.Up(3, 3);
    EXPECT_FALSE(box->Value());
    EXPECT_EQ(p.posted.codes.size(), 1u);
}

TEST(CheckBox, TheMarkIsDrawnOnlyWhenChecked)
{
    EnsureInterfaceFonts();
    OnPane<KW_CheckBox> p(new KW_CheckBox("Loop", 5, 3));
    const int s = p.control->BoxSide();
    const int m = 10 + KW_BaseWidget::StandardHeight() / 2;
    // Where the mark's two strokes meet, near the box's lower middle.
    const int x = 10 + s / 2, y = m - s / 2 + s - 4;
    const uint8_t before = p.pane.Image()->PixelAddress(x, y)[0];
    p.control->SetValue(true);
    const uint8_t checked = p.pane.Image()->PixelAddress(x, y)[0];
    // Unchecked, the spot shows the widget fill colour. The mark darkens its red channel, and
    // clearing restores it.
    EXPECT_EQ(before, gColors.WidgetFill.r);
    EXPECT_LT(checked, before);
    p.control->SetValue(false);
    EXPECT_EQ(p.pane.Image()->PixelAddress(x, y)[0], before);
}

// --- Group boxes ----------------------------------------------------------------------

TEST(GroupBox, SizesAroundItsOneContentUnderTheTitle)
{
    EnsureInterfaceFonts();
    // The bold ascent is the height the title takes in the box's layout.
    const int a = KW_BoldFont()->Ascent();
    for (const char* title : {"A", "A much longer title than the content is wide, surely"}) {
        KW_Box box(title, 3);
        box.AddChild(new KW_PadView(100, 50, 3));
        // Width is the content's 100 plus 16 of insets, or the title plus 32, whichever is larger.
        // Height is the content, the title ascent and 16.
        const int width = std::max(116, Bold(title) + 32);
        EXPECT_EQ(box.PreferredSize(), KW_Point(width, 50 + a + 16)) << title;
        box.SizeToPreferred();
        EXPECT_EQ(box.Size(), KW_Point(width, 50 + a + 16));
        // The content sits 8 pixels in from the left and 8 below the title ascent, at its own
        // size.
        EXPECT_EQ(box.ChildAt(0)->LeftTop(), KW_Point(8, a + 8));
        EXPECT_EQ(box.ChildAt(0)->Size(), KW_Point(100, 50));
    }

    // Arranging gives the content the room inside the frame.
    KW_Box box("T", 3);
    KW_View* content = new KW_View(3);
    box.AddChild(content);
    // Arranging after a resize hands the content whatever room the frame leaves, not the content's
    // preferred size.
    box.ResizeTo(200, 120);
    box.ArrangeChildren();
    // Frames are inclusive, hence the -1s. The 200 x 120 box leaves 200 - 16 = 184 by 120 - a - 16
    // for the content.
    EXPECT_EQ(Str(content->Frame()), Str(KW_Rect(8, a + 8, 8 + 184 - 1, a + 8 + 120 - a - 16 - 1)));

    // No child, or two: a title-sized plain view.
    KW_Box empty("Title", 3);
    // Without exactly one child, the box is only as large as its title plus 16 each way.
    EXPECT_EQ(empty.PreferredSize(), KW_Point(Bold("Title") + 16, a + 16));
    KW_Box two("Title", 3);
    two.AddChild(new KW_PadView(10, 10, 3));
    two.AddChild(new KW_PadView(10, 10, 3));
    EXPECT_EQ(two.PreferredSize(), KW_Point(Bold("Title") + 16, a + 16));
}

// --- Text fields: numbers ----------------------------------------------------------------

TEST(TextField, ReadsNumbersClampedAndZeroWhenUnreadable)
{
    EnsureInterfaceFonts();
    struct Case {
        const char* text;
        long asInt;
        float asFloat;
    };
    // Leading numbers are read and trailing text ignored. Unreadable text gives 0. Values are
    // clamped to plus or minus 1000000. Integer reading of "  -7.75" truncates to -7. Integer
    // reading of "1e300" stops at the e and gives 1, while float reading takes the exponent and
    // clamps.
    const Case cases[] = {
        {"12abc", 12, 12.0f},
        {"abc", 0, 0.0f},
        {"", 0, 0.0f},
        {"5000000", 1000000, 1000000.0f},
        {"-5000000", -1000000, -1000000.0f},
        {"99999999999999999999999", 1000000, 1000000.0f},
        {"  -7.75", -7, -7.75f},
        {"1e300", 1, 1000000.0f},
        {"nan", 0, 0.0f},
    };
    // A plain text field still answers numeric reads of its text.
    KW_TextControl field(0, "", 1, FIELD_TEXT, 3);
    for (const Case& c : cases) {
        field.SetValue(c.text);
        EXPECT_EQ(field.IntValue(), c.asInt) << c.text;
        EXPECT_EQ(field.FloatValue(), c.asFloat) << c.text;
    }
}

TEST(TextField, PrintsNumbersByKind)
{
    EnsureInterfaceFonts();
    struct Case {
        int kind;
        float value;
        const char* shown;
    };
    // Floats show at least two decimals and up to four; whole values show none, and tiny values
    // show 0. Integer kinds round halves away from zero, so 2.5 gives 3 and -2.5 gives -3. An
    // unsigned kind still prints a negative value, and a huge integer prints as the fixed cap
    // shown.
    const Case cases[] = {
        {FIELD_FLOAT, 2.5f, "2.50"},
        {FIELD_FLOAT, 0.1234f, "0.1234"},
        {FIELD_FLOAT, 7.0000001f, "7"},
        {FIELD_FLOAT, 2.125f, "2.1250"},
        {FIELD_FLOAT, 3.0f, "3"},
        {FIELD_FLOAT, 1e-7f, "0"},
        {FIELD_FLOAT, -2.5f, "-2.50"},
        {FIELD_FLOAT, -0.75f, "-0.75"},
        {FIELD_UFLOAT, 1.5f, "1.50"},
        {FIELD_TEXT, 0.5f, "0.50"},
        {FIELD_INT, 2.5f, "3"},
        {FIELD_INT, -2.5f, "-3"},
        {FIELD_INT, 2.49f, "2"},
        {FIELD_UINT, -2.5f, "-3"},
        {FIELD_INT, 1e30f, "9000000000000000000"},
    };
    for (const Case& c : cases) {
        KW_TextControl field(0, "", 1, c.kind, 3);
        field.SetValue(c.value);
        EXPECT_STREQ(field.Value(), c.shown) << "kind " << c.kind << " value " << c.value;
        // Setting a value leaves the caret at the end with nothing selected.
        EXPECT_EQ(field.Caret(), (int)std::string(c.shown).size());
        EXPECT_EQ(field.Anchor(), field.Caret());
    }
    KW_TextControl field(0, "", 1, FIELD_FLOAT, 3);
    // A whole number in a float field prints without decimals.
    field.SetValue(-42);
    EXPECT_STREQ(field.Value(), "-42");
}

TEST(TextField, WidthHeightAndDefaultsByKind)
{
    EnsureInterfaceFonts();
    const int w = Regular("forty pixels or so");
    struct Case {
        int width;
        int expected;
    };
    // A requested width below text + 16 is raised to it. Zero, negative and small widths all give
    // w + 16, while w + 100 is kept.
    for (const Case& c : {Case{10, w + 16}, Case{0, w + 16}, Case{-3, w + 16}, Case{w + 100, w + 100}}) {
        KW_TextControl field(c.width, "forty pixels or so", 1, FIELD_TEXT, 3);
        EXPECT_EQ(field.Size(), KW_Point(c.expected, KW_BaseWidget::StandardHeight())) << c.width;
        // The constructor selects its initial text: anchor 0, caret after the 18 characters.
        // SetValue, by contrast, leaves the selection empty.
        EXPECT_EQ(field.Caret(), 18);
        EXPECT_EQ(field.Anchor(), 0);
    }
    // Default wheel steps indexed by kind numbers 0 to 6; a step of 0 leaves the kind without a
    // wheel step.
    const float increments[] = {0.0f, 1.0f, 0.25f, 1.0f, 0.25f, 0.0f, 0.0f};
    for (int kind = 0; kind <= 6; kind++)
        EXPECT_EQ(KW_TextControl(0, "", 1, kind, 3).WheelInc(), increments[kind]) << kind;
    EXPECT_EQ(KW_TextControl::StandardHeight(), KW_BaseWidget::StandardHeight());
    // Every kind of text field accepts keyboard focus; kind 0 is the one checked here.
    EXPECT_TRUE(KW_TextControl(0, "", 1, 0, 3).TakesFocus());
}

// --- Text fields: keys -----------------------------------------------------------------

TEST(TextField, KindsFilterTypedCharactersAndRefusalsBeep)
{
    EnsureInterfaceFonts();
    // Counts the beeps a field gives for each refused character.
    BeepCounter beeps;
    struct Case {
        int kind;
        const char* typed;
        const char* text;
        int refused;
    };
    // Traced for the integer kind: "-", "1", "2" and "5" are kept, while "." and "x" are refused
    // with two beeps. Floats refuse "e". Unsigned kinds refuse "-", and the unsigned integer kind
    // also refuses ".". The no-digits kind refuses "1". Kind 7 accepts everything.
    const Case cases[] = {
        {FIELD_TEXT, "a1-. ~", "a1-. ~", 0},
        {FIELD_INT, "-12.5x", "-125", 2},
        {FIELD_FLOAT, "-1.5e", "-1.5", 1},
        {FIELD_UINT, "-12.", "12", 2},
        {FIELD_UFLOAT, "-1.5", "1.5", 1},
        {FIELD_NODIGITS, "a1b", "ab", 1},
        {7, "a1-", "a1-", 0},
    };
    for (const Case& c : cases) {
        KW_TextControl field(0, "", 1, c.kind, 3);
        const int before = beeps.Count();
        for (const char* p = c.typed; *p != 0; p++)
            field.KeyDown(*p, 0);
        EXPECT_STREQ(field.Value(), c.text) << "kind " << c.kind;
        EXPECT_EQ(beeps.Count() - before, c.refused) << "kind " << c.kind;
    }
}

TEST(TextField, CaretSelectionAndDeletion)
{
    EnsureInterfaceFonts();
    KW_TextControl field(0, "abc", 1, FIELD_TEXT, 3);
    // SetValue clears the selection that the constructor made, leaving the caret at 3.
    field.SetValue("abc");
    field.KeyDown(KEY_LEFT, MOD_SHIFT); // selects "c"
    EXPECT_EQ(field.Caret(), 2);
    EXPECT_EQ(field.Anchor(), 3);
    // Typing replaces the selected "c".
    field.KeyDown('x', 0);
    EXPECT_STREQ(field.Value(), "abx");

    field.KeyDown(KEY_HOME, 0);
    field.KeyDown(KEY_DELETE, 0);
    EXPECT_STREQ(field.Value(), "bx");
    field.KeyDown(KEY_BACKSPACE, 0); // nothing before the caret
    EXPECT_STREQ(field.Value(), "bx");
    field.KeyDown(KEY_END, 0);
    field.KeyDown(KEY_DELETE, 0); // nothing after it
    field.KeyDown(KEY_RIGHT, 0);  // stays at the end
    EXPECT_EQ(field.Caret(), 2);
    field.KeyDown(KEY_BACKSPACE, 0);
    EXPECT_STREQ(field.Value(), "b");

    field.SetValue("hello");
    field.KeyDown('a', MOD_CONTROL); // select all
    EXPECT_EQ(field.Anchor(), 0);
    EXPECT_EQ(field.Caret(), 5);
    field.KeyDown('x', MOD_CONTROL); // cut (no clipboard here): deletes
    EXPECT_STREQ(field.Value(), "");
    field.SetValue("hello");
    // From the end, shift-Home selects everything, and control-Backspace then deletes the
    // selection.
    field.KeyDown(KEY_HOME, MOD_SHIFT);
    field.KeyDown(KEY_BACKSPACE, MOD_CONTROL);
    EXPECT_STREQ(field.Value(), "");
    field.SetValue("q");
    field.KeyDown('z', MOD_ALT); // other shortcuts: nothing
    // Return inserts nothing into the text.
    field.KeyDown(KEY_RETURN, 0);
    EXPECT_STREQ(field.Value(), "q");

    // A disabled field ignores typing.
    field.Enable(false);
    field.KeyDown('w', 0);
    EXPECT_STREQ(field.Value(), "q");
}

TEST(TextField, WhichKeysPostTheMessage)
{
    EnsureInterfaceFonts();
    OnPane<KW_TextControl> p(new KW_TextControl(0, "12", 9, FIELD_INT, 3));
    KW_TextControl* field = p.control;
    BeepCounter beeps;
    // Editing, refused, navigation, return, escape and tab keys. Without constant messages none of
    // them posts, and neither do select-all, copy, SetValue or SelectAll.
    const int keys[] = {'3', 'x', KEY_LEFT, KEY_BACKSPACE, KEY_RETURN, KEY_ESCAPE, KEY_TAB};
    for (int key : keys)
        field->KeyDown(key, 0);
    field->KeyDown('a', MOD_CONTROL);
    field->KeyDown('c', MOD_CONTROL);
    field->SetValue(4);
    field->SelectAll();
    EXPECT_TRUE(p.posted.codes.empty());

    // With constant messages, the seven keys and the cut give eight messages in all. Select-all,
    // copy and another control shortcut add none.
    field->SetConstantMessages(true);
    for (int key : keys)
        field->KeyDown(key, 0);
    field->KeyDown('x', MOD_CONTROL);
    EXPECT_EQ(p.posted.codes.size(), 8u);
    field->KeyDown('a', MOD_CONTROL);
    field->KeyDown('c', MOD_CONTROL);
    field->KeyDown('q', MOD_CONTROL);
    EXPECT_EQ(p.posted.codes.size(), 8u);
}

// --- Text fields: wheel, drag and focus --------------------------------------------------

TEST(TextField, WheelStepsByKindAndModifier)
{
    EnsureInterfaceFonts();
    struct Case {
        int kind;
        const char* start;
        float distance;
        int modifiers;
        const char* shown;
    };
    // An integer field steps by 1; control halves the step and shift doubles it, and both together
    // cancel out. Traces: 5 + 0.5 rounds to 6, empty reads 0 and goes to -1, and unsigned fields
    // stop at 0. A float field steps by 0.25: 2.5 - 0.5 = 2, and 0.5 + 0.125 gives "0.6250". Kind
    // 7 keeps its text.
    const Case cases[] = {
        {FIELD_INT, "5", 1, 0, "6"},
        {FIELD_INT, "5", -1, MOD_CONTROL, "4"}, // -0.5 still lowers by 1
        {FIELD_INT, "5", 1, MOD_CONTROL, "6"},  // 5.5 rounds up
        {FIELD_INT, "5", 1, MOD_SHIFT, "7"},
        {FIELD_INT, "5", 1, MOD_SHIFT | MOD_CONTROL, "6"},
        {FIELD_INT, "", -1, 0, "-1"},
        {FIELD_UINT, "0", -1, 0, "0"},
        {FIELD_UINT, "3", -1, 0, "2"},
        {FIELD_FLOAT, "2.5", 1, 0, "2.75"},
        {FIELD_FLOAT, "2.5", -1, MOD_SHIFT, "2"},
        {FIELD_FLOAT, "1000000", 1, 0, "1000000.25"},
        {FIELD_UFLOAT, "0.1", -1, 0, "0"},
        {FIELD_UFLOAT, "0.5", 1, MOD_CONTROL, "0.6250"},
        {7, "keep", 1, 0, "keep"},
    };
    for (const Case& c : cases) {
        OnPane<KW_TextControl> p(new KW_TextControl(0, c.start, 3, c.kind, 3));
        p.control->MouseWheel(c.distance, KW_Point(2, 2), c.modifiers, nullptr);
        EXPECT_STREQ(p.control->Value(), c.shown) << c.kind << " " << c.start << " " << c.distance;
        // Every turn in the table posts the field's code once, even where the text stays the same.
        EXPECT_EQ(p.posted.codes, std::vector<int>{3}) << c.kind << " " << c.start;
    }
    // Plain and no-digits fields ignore the wheel and post nothing.
    for (int kind : {FIELD_TEXT, FIELD_NODIGITS}) {
        OnPane<KW_TextControl> p(new KW_TextControl(0, "5", 3, kind, 3));
        p.control->MouseWheel(1, KW_Point(2, 2), 0, nullptr);
        EXPECT_STREQ(p.control->Value(), "5");
        EXPECT_TRUE(p.posted.codes.empty());
    }
    OnPane<KW_TextControl> custom(new KW_TextControl(0, "5", 3, FIELD_INT, 3));
    // A custom step replaces the kind's default: 5 - 10 = -5.
    custom.control->SetWheelInc(10);
    custom.control->MouseWheel(-1, KW_Point(2, 2), 0, nullptr);
    EXPECT_STREQ(custom.control->Value(), "-5");
}

TEST(TextField, RightDragStepsEveryEightPixels)
{
    EnsureInterfaceFonts();
    OnPane<KW_TextControl> p(new KW_TextControl(80, "10", 3, FIELD_INT, 3));
    // A right press starts drag stepping; steps are counted from x 20.
    p.Down(20, 5, MOUSE_RIGHT);
    p.posted.codes.clear(); // the press gave the focus
    // Traced: 27 is 7 pixels from 20, so no step. 36 is 16 pixels from 20, so two steps with one
    // message. Back to 28 is 8 pixels, so one step down.
    p.Move(27, 5);          // 7 pixels: no step
    EXPECT_STREQ(p.control->Value(), "10");
    EXPECT_TRUE(p.posted.codes.empty());
    p.Move(36, 5); // 16 from the last step point: two steps at once
    EXPECT_STREQ(p.control->Value(), "12");
    EXPECT_EQ(p.posted.codes.size(), 1u);
    p.Move(28, 5); // back 8: one step down
    EXPECT_STREQ(p.control->Value(), "11");
    p.Up(28, 5, MOUSE_RIGHT);
}

TEST(TextField, FocusSelectsAllAndLosingItAlwaysPosts)
{
    EnsureInterfaceFonts();
    OnPane<KW_TextControl> p(new KW_TextControl(80, "hello", 4, FIELD_TEXT, 3));
    KW_TextControl* field = p.control;
    // Focusing sets both static focus pointers and selects the whole text, but posts nothing.
    field->SetFocused(true);
    EXPECT_EQ(KW_TextControl::sFocused, field);
    EXPECT_EQ(KW_Layer::sFocusedTextField, field);
    EXPECT_EQ(field->Anchor(), 0);
    EXPECT_EQ(field->Caret(), 5);
    EXPECT_TRUE(p.posted.codes.empty());

    // Losing focus clears the pointer and posts code 4 even though nothing was edited.
    field->SetFocused(false);
    EXPECT_EQ(KW_TextControl::sFocused, nullptr);
    EXPECT_EQ(p.posted.codes, std::vector<int>{4});

    field->SetFocused(true);
    p.pane.RemoveView(field); // losing the pane also commits
    delete field;
    // Removing the focused field from its pane clears the static pointer, so it is not left
    // holding the deleted field.
    EXPECT_EQ(KW_TextControl::sFocused, nullptr);
}

TEST(TextField, PressesPlaceTheCaretAndLeftDragsSelect)
{
    EnsureInterfaceFonts();
    OnPane<KW_TextControl> p(new KW_TextControl(200, "abcdef", 4, FIELD_TEXT, 3));
    KW_TextControl* field = p.control;
    // Click positions are measured from the left edge of the text area.
    const int left = field->TextRect().left;
    const int ab = Regular("ab");
    // Just right of "ab" is index 2; far left 0; far right the end.
    p.Down(left + ab + 1, 5);
    EXPECT_EQ(field->Caret(), 2);
    EXPECT_EQ(field->Anchor(), 2);
    // Dragging moves only the caret; the anchor stays at 2, so "cd" is selected.
    p.Move(left + Regular("abcd") + 1, 5);
    EXPECT_EQ(field->Caret(), 4);
    EXPECT_EQ(field->Anchor(), 2);
    p.Up(left + Regular("abcd") + 1, 5);
    // A press left of the text puts the caret at 0. One at x 190, past "abcdef", puts it at the
    // end, 6.
    p.Down(1, 5);
    p.Up(1, 5);
    EXPECT_EQ(field->Caret(), 0);
    p.Down(190, 5);
    EXPECT_EQ(field->Caret(), 6);
    p.Up(190, 5);
}

TEST(TextField, TheTextScrollsToKeepTheCaretInsideAndOnlyWhileFocused)
{
    EnsureInterfaceFonts();
    const char* text = "a text much longer than the field that holds it";
    OnPane<KW_TextControl> p(new KW_TextControl(60, "", 4, FIELD_TEXT, 3));
    KW_TextControl* field = p.control;
    // An unfocused field always shows its text from the start.
    field->SetValue(text);
    EXPECT_EQ(field->ScrollOffset(), 0); // not focused: from the start
    field->SetFocused(true);
    const KW_Rect area = field->TextRect();
    // Caret at the end: the end sits 8 pixels inside the right edge.
    EXPECT_EQ(field->ScrollOffset(), area.left + Regular(text) - area.right + 8);
    field->KeyDown(KEY_HOME, 0);
    EXPECT_EQ(field->ScrollOffset(), 0);
    field->KeyDown(KEY_END, 0);
    // After losing focus, the next redraw scrolls back to the start.
    field->SetFocused(false);
    field->Redraw(false);
    EXPECT_EQ(field->ScrollOffset(), 0);
}

TEST(TextField, TheCaretBlinksTwelveFramesOfTwenty)
{
    EnsureInterfaceFonts();
    KW_TextControl field(0, "", 4, FIELD_TEXT, 3);
    std::vector<int> counters;
    // Runs 21 frames and records the blink counter after each one. It counts up to 19 and then
    // wraps to 0.
    for (int i = 0; i < 21; i++) {
        field.AnimateFrame(nullptr, i, 0, 20);
        counters.push_back(field.BlinkCounter());
    }
    EXPECT_EQ(counters[18], 19);
    EXPECT_EQ(counters[19], 0);
    EXPECT_EQ(counters[20], 1);
}

// --- Dialog range checks -------------------------------------------------------------------

TEST(Dialog, RangeChecksShowTheBoundTheyCrossed)
{
    EnsureInterfaceFonts();
    KW_Dialog dialog("Range", nullptr, 3);
    // The dialog takes the field as a child view.
    KW_TextControl* field = new KW_TextControl(60, "", 1, FIELD_INT, 3);
    dialog.AddView(field);
    struct Case {
        const char* text;
        bool ok;
        const char* after;
    };
    // Out-of-range values fail, and the text is replaced with the bound that was crossed. An
    // in-range value passes unchanged, and so do empty and unreadable text.
    const Case ints[] = {{"300", false, "255"},
                         {"-5", false, "0"},
                         {"255", true, "255"},
                         {"", true, ""},
                         {"abc", true, "abc"}};
    for (const Case& c : ints) {
        field->SetValue(c.text);
        EXPECT_EQ(dialog.ValidateInt(field, 0, 255), c.ok) << c.text;
        EXPECT_STREQ(field->Value(), c.after) << c.text;
    }
    KW_TextControl* real = new KW_TextControl(60, "", 1, FIELD_FLOAT, 3);
    dialog.AddView(real);
    // 1.5 is above 1.0, so it becomes "1". -0.5 is below -0.25, so it becomes "-0.25".
    const Case floats[] = {{"1.5", false, "1"}, {"-0.5", false, "-0.25"}, {"0.5", true, "0.5"}};
    for (const Case& c : floats) {
        real->SetValue(c.text);
        EXPECT_EQ(dialog.Validate(real, -0.25f, 1.0f), c.ok) << c.text;
        EXPECT_STREQ(real->Value(), c.after) << c.text;
    }
    EXPECT_TRUE(dialog.BlocksClose());
    EXPECT_FALSE(dialog.IsPopup());
    EXPECT_TRUE(dialog.UsesTabNavigation());
}

// --- Alert content ------------------------------------------------------------------------

TEST(AlertContent, ShortcutsCancelCodeAndButtons)
{
    EnsureInterfaceFonts();
    struct Case {
        const char* labels[3];
        int letters[3];
        int cancel;
    };
    // The cancel code is minus the button count, and -1 when there are no buttons. A letter of -1
    // marks a slot with no shortcut, whether or not it has a button.
    const Case cases[] = {
        {{"Yes", "No", "Cancel"}, {'y', 'n', 'c'}, -3}, {{"OK", "open", nullptr}, {-1, -1, -1}, -2},
        {{"OK", nullptr, nullptr}, {'o', -1, -1}, -1},  {{nullptr, nullptr, nullptr}, {-1, -1, -1}, -1},
        {{"Save", "Don't", "stop"}, {-1, -1, -1}, -3},
    };
    for (const Case& c : cases) {
        // A null label leaves that button slot empty.
        AlertLayer pane(ALERT_QUESTION, "Line", nullptr, nullptr, c.labels[0], c.labels[1], c.labels[2]);
        EXPECT_EQ(pane.CancelCode(), c.cancel);
        for (int i = 0; i < 3; i++) {
            EXPECT_EQ(pane.ShortcutAt(i), c.letters[i]) << i;
            EXPECT_EQ(pane.ButtonAt(i) != nullptr, c.labels[i] != nullptr) << i;
        }
        // The first button is the default one, and the second never is.
        if (pane.ButtonAt(0) != nullptr) {
            EXPECT_TRUE(pane.ButtonAt(0)->IsDefault());
        }
        if (pane.ButtonAt(1) != nullptr) {
            EXPECT_FALSE(pane.ButtonAt(1)->IsDefault());
        }
    }
}

// Counts the static texts of a view tree.
int CountTexts(KW_View* view)
{
    // Counts the view itself, then recurses into every child.
    int n = dynamic_cast<KW_StaticText*>(view) != nullptr ? 1 : 0;
    for (int i = 0; i < view->CountChildren(); i++)
        n += CountTexts(view->ChildAt(i));
    return n;
}

TEST(AlertContent, LinesButtonWidthsAndThePanesWidth)
{
    EnsureInterfaceFonts();
    AlertLayer two(ALERT_INFO, "First", nullptr, "Third", "OK", nullptr, nullptr);
    // The null second line is skipped, leaving two static texts.
    EXPECT_EQ(CountTexts(two.ViewAt(0)), 2);
    // A button is its label plus 32 wide, but at least 48.
    EXPECT_EQ(two.ButtonAt(0)->Size().x, std::max(48, Bold("OK") + 32));

    const char* longLabel = "A rather long button label";
    AlertLayer wide(ALERT_WARNING, "x", nullptr, nullptr, "Yes", longLabel, nullptr);
    // Every button in a row takes the width of the widest label.
    EXPECT_EQ(wide.ButtonAt(0)->Size().x, Bold(longLabel) + 32);
    EXPECT_EQ(wide.ButtonAt(1)->Size().x, Bold(longLabel) + 32);
    wide.FitToContents();
    // The button row (two buttons, 8 apart) is the widest line, plus insets.
    EXPECT_EQ(wide.Size().x, 2 * (Bold(longLabel) + 32) + 8 + 16);

    const char* longLine = "A line of text that is longer than any row of buttons could be.";
    AlertLayer text(ALERT_INFO, longLine, nullptr, nullptr, "OK", nullptr, nullptr);
    text.FitToContents();
    const int iconWidth = KW_AlertIcon(ALERT_INFO)->width;
    // Traced: icon, an 8-pixel gap, the line, 4 more, then the 16 of insets.
    EXPECT_EQ(text.Size().x, iconWidth + 8 + Regular(longLine) + 4 + 16);
}

TEST(AlertContent, IconSizesByKind)
{
    EnsureInterfaceFonts();
    // Icons for kinds 0 to 2, each with 32-bit pixels.
    const KW_Point sizes[] = {{50, 50}, {56, 50}, {52, 50}};
    for (int kind = 0; kind < 3; kind++) {
        const KW_BitmapInfo* icon = KW_AlertIcon(kind);
        EXPECT_EQ(KW_Point(icon->width, icon->height), sizes[kind]) << kind;
        EXPECT_EQ(icon->depth, 32);
    }
}

} // namespace
