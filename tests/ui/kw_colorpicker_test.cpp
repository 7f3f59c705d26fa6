// The colour picker and swatch: hex texts, picks in the square and the bars
// (edges, drags beyond them, zero extents), the number fields' clamping, the
// starting colour restored from the preview, the colour messages with and
// without live update, the swatch's checkerboard; then, in shown windows, a
// swatch that opens the modal picker and follows it live, back to its colour
// on Cancel, read back from the X server.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/kw_color.h"
#include "tests/ui/kw_ui_test_support.h"
#include "tests/ui/kw_widget_test_support.h"
#include "ui/core/kw_message.h"
#include "ui/kw_colorpicker.h"
#include "ui/kw_textfield.h"

using namespace kwtest;

namespace {

// The message code the picker and the swatches are given; ColorLog records it for each message,
// and the swatch only takes messages that carry it.
const int kColorMessage = 77;

// Writes a colour as "(r, g, b, a)" in decimal, so a failed comparison shows all four channels.
// The HSL values go through it as well, with hue in r, saturation in g and lightness in b.
std::string Str(const rgb_color& c)
{
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ", " +
           std::to_string(c.a) + ")";
}

// Each int is cast to uint8_t, so a value outside 0..255 would wrap. The tests pass only values
// inside that range.
rgb_color Rgba(int r, int g, int b, int a)
{
    return rgb_color{(uint8_t)r, (uint8_t)g, (uint8_t)b, (uint8_t)a};
}

// Records the colours of the colour messages it gets.
class ColorLog : public KW_Handler {
public:
    // Pushes one entry into each of the three vectors for every message, so index i in all three
    // describes the i-th message. c starts zeroed, so an entry is pushed even when FindColor
    // reports no colour.
    void HandleMessage(KW_Message* m) override
    {
        codes.push_back(m->fWhat);
        rgb_color c = {0, 0, 0, 0};
        hasColor.push_back(m->FindColor("color", &c));
        colors.push_back(Str(c));
    }
    std::vector<int> codes;
    std::vector<bool> hasColor;
    std::vector<std::string> colors;
};

// A picker on a pane without window, drawn once.
struct OnScreenlessPicker {
    // Declared before picker so that it is destroyed after it, because the picker keeps &log as
    // its handler for the whole of its life.
    ColorLog log;
    std::unique_ptr<KW_ColorPicker> picker;

    // Pixel reads the picture made by the single Draw here. The later preview checks show that
    // picks and restores repaint that picture themselves.
    OnScreenlessPicker(rgb_color colour, bool withAlpha)
    {
        EnsureInterfaceFonts();
        picker.reset(new KW_ColorPicker(colour, withAlpha, &log, kColorMessage, nullptr));
        picker->TransferValues(false);
        picker->Draw();
    }
    KW_ColorPicker* operator->() { return picker.get(); }
    // Reads the four bytes at PixelAddress in r, g, b, a order, which is how the tests compare
    // them with Rgba.
    rgb_color Pixel(int x, int y)
    {
        const uint8_t* p = picker->Image()->PixelAddress(x, y);
        return Rgba(p[0], p[1], p[2], p[3]);
    }
    // Points are in the picker's own pane coordinates, the same ones SquareRect, HueRect,
    // AlphaRect and PreviewRect use.
    void Press(KW_Point p) { PaneDown(picker.get(), p.x, p.y); }
    void Drag(KW_Point p) { PaneMove(picker.get(), p.x, p.y); }
    void Release(KW_Point p) { PaneUp(picker.get(), p.x, p.y); }
    // Gives "R G B[ A] #HEX", with A only for a picker made with alpha. For example, opaque orange
    // without alpha gives "255 128 0 #FF8000".
    std::string Fields()
    {
        std::string s = std::string(picker->RedField()->Value()) + " " + picker->GreenField()->Value() + " " +
                        picker->BlueField()->Value();
        if (picker->AlphaField() != nullptr)
            s += std::string(" ") + picker->AlphaField()->Value();
        return s + " #" + picker->HexField()->Value();
    }
};

// --- Values ----------------------------------------------------------------------------

TEST(ColorPicker, HexTextsAreReadFromTheBlueEnd)
{
    // The expected values show how ReadHexText works. It reads from the last digit, and each pair
    // fills blue, then green, then red. Every channel is written: the starting 1, 2, 3 become 0
    // for "". Alpha 9 is left alone. "1234567" gives blue 0x67, green 0x45 and red 0x23, and its
    // leading 1 is dropped. In "12G1" the pair holding G gives blue 0.
    const struct {
        const char* text;
        rgb_color colour;
    } cases[] = {
        {"FF8000", Rgba(255, 128, 0, 9)}, {"ABC", Rgba(0, 0x0A, 0xBC, 9)},        {"", Rgba(0, 0, 0, 9)},
        {"12G1", Rgba(0, 0x12, 0, 9)},    {"1234567", Rgba(0x23, 0x45, 0x67, 9)}, {"ff", Rgba(0, 0, 255, 9)},
    };
    for (const auto& c : cases) {
        rgb_color read = Rgba(1, 2, 3, 9);
        KW_ColorPicker::ReadHexText(c.text, &read);
        EXPECT_EQ(Str(read), Str(c.colour)) << c.text;
    }
    // HexText writes two upper-case digits per channel and leaves out alpha. So (0, 10, 171) gives
    // "000AAB".
    EXPECT_STREQ(KW_ColorPicker::HexText(Rgba(255, 128, 0, 0)).Text(), "FF8000");
    EXPECT_STREQ(KW_ColorPicker::HexText(Rgba(0, 10, 171, 0)).Text(), "000AAB");
}

TEST(ColorPicker, PickedValuesAreRoundedClampedAndZeroForAnAreaWithoutExtent)
{
    // The cases show the rules: a zero extent gives 0, a pick before the start gives 0, and a pick
    // beyond the end is held at the top value.
    EXPECT_EQ(KW_ColorPicker::PickValue(0, 0, 255, 255), 0);
    EXPECT_EQ(KW_ColorPicker::PickValue(125, 249, 255, 255), 128); // 127.99 rounds up
    EXPECT_EQ(KW_ColorPicker::PickValue(-5, 249, 255, 255), 0);
    EXPECT_EQ(KW_ColorPicker::PickValue(300, 249, 255, 255), 255);
    EXPECT_EQ(KW_ColorPicker::PickValue(249, 249, 254, 254), 254);
}

// Without alpha, the given alpha 40 becomes 255 in both the colour and the starting colour.
// Building the picker also focuses the red field with its whole text selected.
TEST(ColorPicker, WithoutAlphaTheColourIsOpaqueAndTheFieldsShowIt)
{
    OnScreenlessPicker p(Rgba(255, 128, 0, 40), false);
    EXPECT_EQ(Str(p->Color()), Str(Rgba(255, 128, 0, 255)));
    EXPECT_EQ(Str(p->StartingColor()), Str(Rgba(255, 128, 0, 255)));
    EXPECT_EQ(p->AlphaField(), nullptr);
    EXPECT_EQ(p.Fields(), "255 128 0 #FF8000");
    EXPECT_EQ(KW_TextControl::sFocused, p->RedField());
    EXPECT_EQ(p->RedField()->Anchor(), 0); // selected whole
    EXPECT_EQ(p->SquareRect().Size(), KW_Point(250, 250));
    EXPECT_EQ(p->HueRect().Size(), KW_Point(20, 250));
    EXPECT_EQ(p->PreviewRect().Height(), 48);
}

// --- Pictures and picks ------------------------------------------------------------------

TEST(ColorPicker, TheHueBarRunsFromHue255AtTheTopToHue0AtTheBottom)
{
    // The bar is drawn with hue (1 - row / 249) x 255 truncated, so the top row is 255 and row 125
    // is 126. A press on the top row picks 254, as the next test shows, so drawing and picking do
    // not map the row in the same way.
    OnScreenlessPicker p(Rgba(40, 90, 200, 255), true);
    const KW_Rect bar = p->HueRect();
    uint8_t r, g, b;
    HSLToRGB(255, 255, 128, &r, &g, &b);
    EXPECT_EQ(Str(p.Pixel(bar.left, bar.top)), Str(Rgba(r, g, b, 255)));
    HSLToRGB(0, 255, 128, &r, &g, &b);
    EXPECT_EQ(Str(p.Pixel(bar.right, bar.bottom)), Str(Rgba(r, g, b, 255)));
    HSLToRGB(126, 255, 128, &r, &g, &b); // row 125: (1 - 125 / 249) x 255 = 126.99
    EXPECT_EQ(Str(p.Pixel(bar.left + 10, bar.top + 125)), Str(Rgba(r, g, b, 255)));

    // The square: white at the top left, black along the bottom, the pure
    // hue at the middle of the right edge.
    const KW_Rect sq = p->SquareRect();
    // At the top left, any hue gives white, and along the whole bottom row it gives black.
    EXPECT_EQ(Str(p.Pixel(sq.left, sq.top)), Str(Rgba(255, 255, 255, 255)));
    EXPECT_EQ(Str(p.Pixel(sq.left + 100, sq.bottom)), Str(Rgba(0, 0, 0, 255)));
    // The preview: the colour above, the starting colour below (both opaque).
    const KW_Rect pv = p->PreviewRect();
    // Right after construction, both halves of the preview show the starting colour.
    EXPECT_EQ(Str(p.Pixel(pv.left + 3, pv.top + 3)), Str(Rgba(40, 90, 200, 255)));
    EXPECT_EQ(Str(p.Pixel(pv.left + 3, pv.bottom - 3)), Str(Rgba(40, 90, 200, 255)));
}

TEST(ColorPicker, PressesAtTheEdgesGiveTheExtremesAndDragsBeyondThemKeepThem)
{
    // The pick follows the pointer even outside the bar until the release, and is held to the
    // bar's range. A drag 40 pixels above the top keeps 254.
    OnScreenlessPicker p(Rgba(40, 90, 200, 255), true);
    const KW_Rect bar = p->HueRect();
    p.Press(KW_Point(bar.left + 5, bar.top));
    EXPECT_EQ(p->HSL().r, 254);
    p.Drag(KW_Point(bar.left + 5, bar.top - 40));
    EXPECT_EQ(p->HSL().r, 254);
    p.Drag(KW_Point(bar.left + 5, bar.bottom));
    EXPECT_EQ(p->HSL().r, 0);
    p.Release(KW_Point(bar.left + 5, bar.bottom));
    // After the release moves pick nothing.
    p.Drag(KW_Point(bar.left + 5, bar.top));
    EXPECT_EQ(p->HSL().r, 0);

    const KW_Rect sq = p->SquareRect();
    // The top right of the square gives saturation and lightness 255, which is white, and the
    // number and hex fields follow. Dragging beyond the bottom left holds both at 0, which is
    // black.
    p.Press(KW_Point(sq.right, sq.top));
    EXPECT_EQ(p->HSL().g, 255);
    EXPECT_EQ(p->HSL().b, 255);
    EXPECT_EQ(Str(p->Color()), Str(Rgba(255, 255, 255, 255)));
    EXPECT_EQ(p.Fields(), "255 255 255 255 #FFFFFF");
    p.Drag(KW_Point(sq.left - 30, sq.bottom + 30));
    EXPECT_EQ(p->HSL().g, 0);
    EXPECT_EQ(p->HSL().b, 0);
    EXPECT_EQ(p.Fields(), "0 0 0 255 #000000");
    p.Release(KW_Point(sq.left, sq.bottom));

    // The alpha bar sets the alpha of both the colour and the HSL.
    const KW_Rect ab = p->AlphaRect();
    // The bottom of the alpha bar gives alpha 0.
    p.Press(KW_Point(ab.left + 3, ab.bottom));
    p.Release(KW_Point(ab.left + 3, ab.bottom));
    EXPECT_EQ(p->Color().a, 0);
    EXPECT_EQ(p->HSL().a, 0);
    EXPECT_STREQ(p->AlphaField()->Value(), "0");
    // No live update: nothing was sent.
    EXPECT_TRUE(p.log.codes.empty());
}

// With live update, each pick that changes the colour sends one message. The drag to the same
// point adds none, so there is exactly one entry.
TEST(ColorPicker, LiveUpdateSendsEveryChangeAndTheLowerPreviewRestoresTheStartSilently)
{
    OnScreenlessPicker p(Rgba(200, 40, 40, 255), false);
    p->SetLiveUpdate(true);
    const KW_Rect bar = p->HueRect();
    p.Press(KW_Point(bar.left, bar.top + 125));
    p.Drag(KW_Point(bar.left, bar.top + 125)); // the same hue: nothing new
    p.Release(KW_Point(bar.left, bar.top + 125));
    ASSERT_EQ(p.log.codes, std::vector<int>{kColorMessage});
    EXPECT_EQ(p.log.colors[0], Str(p->Color()));
    EXPECT_NE(Str(p->Color()), Str(Rgba(200, 40, 40, 255)));
    const KW_Rect pv = p->PreviewRect();
    EXPECT_EQ(Str(p.Pixel(pv.left + 3, pv.top + 3)), Str(p->Color()));

    // The upper half of the preview does nothing; the lower half restores.
    p.Press(KW_Point(pv.left + 3, pv.top + 3));
    p.Release(KW_Point(pv.left + 3, pv.top + 3));
    EXPECT_NE(Str(p->Color()), Str(Rgba(200, 40, 40, 255)));
    // The vertical middle of the preview already counts as its lower half. The restore brings back
    // the colour, the HSL, the fields and the preview picture, and sends nothing: the log stays at
    // one message.
    p.Press(KW_Point(pv.left + 3, pv.top + (pv.bottom - pv.top) / 2));
    p.Release(KW_Point(pv.left + 3, pv.top + (pv.bottom - pv.top) / 2));
    EXPECT_EQ(Str(p->Color()), Str(Rgba(200, 40, 40, 255)));
    EXPECT_EQ(Str(p->HSL()), Str(RGBToHSL(Rgba(200, 40, 40, 255))));
    EXPECT_EQ(p.Fields(), "200 40 40 #C82828");
    EXPECT_EQ(Str(p.Pixel(pv.left + 3, pv.top + 3)), Str(Rgba(200, 40, 40, 255)));
    EXPECT_EQ(p.log.codes.size(), 1u);
}

// A hex edit is only taken when kHexMessage is handled. It keeps the current alpha, 128 here.
TEST(ColorPicker, FieldAndHexEditsRecolourEverythingAndOutOfRangeNumbersAreClamped)
{
    OnScreenlessPicker p(Rgba(10, 20, 30, 128), true);
    p->SetLiveUpdate(true);
    p->HexField()->SetValue("FF8000");
    KW_Message hex(KW_ColorPicker::kHexMessage);
    p->HandleMessage(&hex);
    EXPECT_EQ(Str(p->Color()), Str(Rgba(255, 128, 0, 128)));
    EXPECT_EQ(p.Fields(), "255 128 0 128 #FF8000");
    EXPECT_EQ(Str(p->HSL()), Str(RGBToHSL(Rgba(255, 128, 0, 128))));

    // After "ABC" the number fields and colour follow as (0, 10, 188), while the hex field keeps
    // the text as typed.
    p->HexField()->SetValue("ABC"); // not rewritten by its own edit
    p->HandleMessage(&hex);
    EXPECT_EQ(p.Fields(), "0 10 188 128 #ABC");

    p->RedField()->SetValue("300");
    p->AlphaField()->SetValue("64");
    // The first OnValidate finds 300 out of range and returns false. It also clamps the field to
    // 255, takes the alpha 64 and rewrites the hex field. The second call sees only values in
    // range and returns true.
    EXPECT_FALSE(p->OnValidate());
    EXPECT_STREQ(p->RedField()->Value(), "255");
    EXPECT_EQ(Str(p->Color()), Str(Rgba(255, 10, 188, 64)));
    EXPECT_EQ(p.Fields(), "255 10 188 64 #FF0ABC");
    EXPECT_TRUE(p->OnValidate());

    p->GreenField()->SetValue("7");
    KW_Message number(KW_ColorPicker::kNumberMessage);
    p->HandleMessage(&number);
    EXPECT_EQ(Str(p->Color()), Str(Rgba(255, 7, 188, 64)));
    EXPECT_EQ(p.Fields(), "255 7 188 64 #FF07BC");
    // The OnValidate change is not in the log. Only the two hex edits and the number edit were
    // sent.
    const std::vector<std::string> sent = {Str(Rgba(255, 128, 0, 128)), Str(Rgba(0, 10, 188, 128)),
                                           Str(Rgba(255, 7, 188, 64))};
    EXPECT_EQ(p.log.colors, sent);
}

// Without live update, OK sends the final colour once and Cancel sends nothing. With live update,
// the hex edit has already been sent. OK then sends the colour again, and Cancel sends the
// starting colour with its alpha 4 made opaque, because the picker has no alpha.
TEST(ColorPicker, FinishingSendsTheColourOnOkAndTheStartOnCancelOnlyWithLiveUpdate)
{
    const struct {
        int result;
        bool live;
        std::vector<std::string> sent;
    } cases[] = {
        {MSG_OK, false, {Str(Rgba(0, 0, 255, 255))}},
        {MSG_OK, true, {Str(Rgba(0, 0, 255, 255)), Str(Rgba(0, 0, 255, 255))}},
        {MSG_CANCEL, false, {}},
        {MSG_CANCEL, true, {Str(Rgba(0, 0, 255, 255)), Str(Rgba(1, 2, 3, 255))}},
    };
    for (const auto& c : cases) {
        OnScreenlessPicker p(Rgba(1, 2, 3, 4), false);
        p->SetLiveUpdate(c.live);
        p->HexField()->SetValue("0000FF");
        KW_Message hex(KW_ColorPicker::kHexMessage);
        p->HandleMessage(&hex);
        p->Finished(c.result);
        EXPECT_EQ(p.log.colors, c.sent) << c.result << " live " << c.live;
    }
}

// --- Swatch -----------------------------------------------------------------------------

TEST(ColorSwatch, KeepsItsColourOpaqueWithoutAlphaAndTakesColourMessages)
{
    EnsureInterfaceFonts();
    // A swatch without alpha stores every colour with alpha 255, whether it comes from the
    // constructor, SetValue or a message.
    auto* swatch = new KW_ColorSwatch(Rgba(10, 20, 30, 40), kColorMessage, false, 3);
    OnPane<KW_ColorSwatch> p(swatch);
    swatch->SetMessageTarget(nullptr); // messages it takes go up to the pane
    EXPECT_EQ(Str(swatch->Value()), Str(Rgba(10, 20, 30, 255)));
    EXPECT_EQ(swatch->Size(), KW_Point(48, 32));
    swatch->SetValue(Rgba(1, 2, 3, 4));
    EXPECT_EQ(Str(swatch->Value()), Str(Rgba(1, 2, 3, 255)));

    // A colour message with "color" sets the value. One without it is dropped and the value stays
    // the same.
    KW_Message withColour(kColorMessage);
    withColour.AddColor("color", Rgba(9, 8, 7, 6));
    swatch->DispatchMessage(&withColour);
    EXPECT_EQ(Str(swatch->Value()), Str(Rgba(9, 8, 7, 255)));
    KW_Message without(kColorMessage);
    swatch->DispatchMessage(&without); // dropped
    EXPECT_EQ(Str(swatch->Value()), Str(Rgba(9, 8, 7, 255)));
}

TEST(ColorSwatch, OnlyATranslucentColourShowsTheCheckerboard)
{
    EnsureInterfaceFonts();
    const struct {
        rgb_color colour;
        bool checkered;
    } cases[] = {{Rgba(200, 30, 30, 255), false}, {Rgba(200, 30, 30, 128), true}};
    for (const auto& c : cases) {
        auto* swatch = new KW_ColorSwatch(c.colour, kColorMessage, true, 3);
        OnPane<KW_ColorSwatch> p(swatch);
        // Two pixels inside the rounded box in neighbouring checker squares.
        const uint8_t* a = p.pane.Image()->PixelAddress(10 + 12, 10 + 12);
        const uint8_t* b = p.pane.Image()->PixelAddress(10 + 20, 10 + 12);
        const bool differ = a[0] != b[0] || a[1] != b[1] || a[2] != b[2];
        EXPECT_EQ(differ, c.checkered) << Str(c.colour);
        if (!c.checkered) {
            EXPECT_EQ(Str(Rgba(a[0], a[1], a[2], 255)), Str(Rgba(200, 30, 30, 255)));
        }
    }
}

// --- On the display ---------------------------------------------------------------------

TEST(ColorSwatchOnScreen, ThePickerUpdatesTheSwatchLiveAndCancelRestoresIt)
{
    // For each case, a fresh window gets a swatch at (10, 10). Clicking it runs the modal picker,
    // whose script picks hue row 125 and then presses Escape or Return. Escape leaves the swatch
    // at its start even with live update. Return without live update changes it only after the
    // picker has closed.
    KW_REQUIRE_DISPLAY();
    DisplayLock displayLock;
    EnsureInterfaceFonts();
    const rgb_color start = Rgba(200, 40, 40, 255);
    const struct {
        bool live;
        int key;
        bool changedWhileOpen;
        bool changedAfter;
    } cases[] = {
        {true, KEY_ESCAPE, true, false},
        {true, KEY_RETURN, true, true},
        {false, KEY_ESCAPE, false, false},
        {false, KEY_RETURN, false, true},
    };
    for (const auto& c : cases) {
        KW_Wnd* wnd = new KW_Wnd("swatch", KW_Rect(0, 0, 119, 79), false, WINDOW_PLAIN, nullptr);
        KW_Layer* pane = new KW_Layer(15);
        wnd->AddLayer(pane);
        pane->ResizeTo(120, 80);
        wnd->MoveTo(1100, 900);
        wnd->Show();
        ASSERT_TRUE(WaitMapped(wnd, 120, 80));
        auto* swatch = new KW_ColorSwatch(start, kColorMessage, false, 3);
        swatch->SetLiveUpdate(c.live);
        swatch->MoveTo(10, 10);
        pane->AddView(swatch);
        pane->Draw();
        pane->Refresh();
        // (34, 26) in the window lies inside the swatch, which spans 48 x 32 from (10, 10).
        auto onScreen = [&] {
            const KW_Point o = ScreenOrigin(wnd);
            return ScreenPixel(o.x + 34, o.y + 26);
        };
        // The result is not checked here; the EXPECT_EQ that follows reports a colour that never
        // arrived.
        PumpUntil([&] { return onScreen() == Rgb{start.r, start.g, start.b}; });
        EXPECT_EQ(onScreen(), (Rgb{start.r, start.g, start.b}));

        rgb_color whileOpen = start;
        // The channels of whileOpen are 0..255, so if the script step never runs, the check after
        // the run fails.
        Rgb shownWhileOpen = {-1, -1, -1};
        std::string title;
        ModalScript script({
            [&](KW_Wnd* w) {
                auto* picker = static_cast<KW_ColorPicker*>(w->LayerAt(0));
                title = picker->Title();
                const KW_Rect bar = picker->HueRect();
                // The hue-bar point is turned into window coordinates so that the press goes
                // through the picker window as a real click would.
                const KW_Point at = picker->LayerToWindow(KW_Point(bar.left + 5, bar.top + 125));
                KW_Message down, up;
                w->DispatchMouseDown(at, MOUSE_LEFT, 0, &down);
                w->DispatchMouseUp(at, MOUSE_LEFT, 0, &up);
                whileOpen = swatch->Value();
                // The swatch's window redraws from its own loop turn: what it
                // shows is read once it has had the time to show the value.
                const Rgb value{whileOpen.r, whileOpen.g, whileOpen.b};
                PumpUntil([&] { return onScreen() == value; }, 2000);
                shownWhileOpen = onScreen();
            },
            Key(c.key),
        });
        KW_Message down, up;
        wnd->DispatchMouseDown(KW_Point(30, 20), MOUSE_LEFT, 0, &down);
        // DispatchMouseUp returns only after the modal picker has ended. So the script has already
        // run, and CurrentModalWindow is null again.
        wnd->DispatchMouseUp(KW_Point(30, 20), MOUSE_LEFT, 0, &up); // runs the picker
        EXPECT_TRUE(script.Done());
        EXPECT_EQ(title, "Color Picker");
        EXPECT_EQ(KW_Wnd::CurrentModalWindow(), nullptr);

        const bool changed = Str(whileOpen) != Str(start);
        EXPECT_EQ(changed, c.changedWhileOpen) << "live " << c.live;
        EXPECT_EQ(shownWhileOpen, (Rgb{whileOpen.r, whileOpen.g, whileOpen.b}));
        const rgb_color after = swatch->Value();
        EXPECT_EQ(Str(after) != Str(start), c.changedAfter) << "live " << c.live << " key " << c.key;
        PumpUntil([&] { return onScreen() == Rgb{after.r, after.g, after.b}; });
        EXPECT_EQ(onScreen(), (Rgb{after.r, after.g, after.b}));
        // Each case closes its window and pumps, so the next case starts with no window from the
        // last one still open.
        wnd->Close();
        Pump(10);
    }
}

} // namespace
