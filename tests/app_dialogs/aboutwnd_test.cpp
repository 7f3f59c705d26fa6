// The About box: its credit lines, the scrolling strip with its soft edges,
// and the ways it closes.
#include "app/dialogs/aboutwnd.h"

#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "graphics/kw_font.h"
#include "tests/app_dialogs/dialog_test_support.h"
#include "ui/core/kw_message.h"
#include "ui/kw_app.h"
#include "ui/kw_dialog.h"

using dialog_test::ModalScript;

namespace {

// Adds nothing to DialogTest: display lock, fonts, and preferences and colours reset around each
// test.
class AboutTest : public dialog_test::DialogTest {};

// Address of the pixel's first byte at four bytes per pixel; byte [3] is read as alpha further
// down.
const uint8_t* Pixel(const KW_BaseImage& image, int x, int y)
{
    return image.Bits() + y * image.BytesPerRow() + x * 4;
}

// Whether any pixel of the image row range is darker than the strip's
// background (text was drawn there).
bool HasDarkPixels(const KW_BaseImage& image, int top, int bottom)
{
    // Rows top to bottom inclusive; only the first channel is compared with 100.
    for (int y = top; y <= bottom; y++)
        for (int x = 0; x < image.Width(); x++)
            if (Pixel(image, x, y)[0] < 100)
                return true;
    return false;
}

TEST(AboutText, VersionAndBuildTime)
{
    EXPECT_STREQ(AboutVersionText().Text(), "Version 5.4");
    const std::string built = AboutBuildText().Text();
    // A three-letter month, a day padded with a space or digit, a four-digit year, then hh:mm:ss.
    EXPECT_TRUE(
        std::regex_match(built, std::regex("[A-Z][a-z]{2} [ 0-9][0-9] [0-9]{4}, [0-9]{2}:[0-9]{2}:[0-9]{2}")))
        << built;
}

TEST_F(AboutTest, CreditsHaveEveryLibraryInOrderWithEmptyLinesBetween)
{
    AboutLayer layer;
    const auto& lines = layer.CreditLines();
    std::vector<std::string> headings;
    for (int i = 0; i < lines.CountItems(); i++) {
        const std::string line = lines.GetItem(i)->Text();
        // A line starting with '.' counts as a library heading.
        if (!line.empty() && line[0] == '.') {
            headings.push_back(line);
            // A heading comes first or after an empty line, and has lines.
            EXPECT_TRUE(i == 0 || std::string(lines.GetItem(i - 1)->Text()).empty()) << line;
            ASSERT_LT(i + 1, lines.CountItems());
            EXPECT_FALSE(std::string(lines.GetItem(i + 1)->Text()).empty()) << line;
        }
    }
    const std::vector<std::string> expected = {
        ".Anti-Grain Geometry", ".FreeType", ".libjpeg", ".libpng", ".libsndfile", ".Lua", ".Ming",
        ".PortAudio",           ".zlib"};
    EXPECT_EQ(headings, expected);
    // The credits must not end on an empty line.
    EXPECT_FALSE(std::string(lines.GetItem(lines.CountItems() - 1)->Text()).empty());
}

TEST_F(AboutTest, TheCreditsEnterFromBelowAndStartAgainOnceGone)
{
    AboutLayer layer;
    EXPECT_EQ(layer.Bounds().Width(), 400);
    EXPECT_EQ(layer.Bounds().Height(), 225);
    layer.Draw();
    const KW_Rect strip = layer.CreditsRect();
    EXPECT_EQ(strip.Width(), 392);
    EXPECT_EQ(strip.Height(), 51);
    // The strip's top sits 96 pixels above the layer's last row.
    EXPECT_EQ(strip.top, 224 - 96);
    const KW_BaseImage& image = layer.CreditsImage();
    ASSERT_EQ(image.Height(), 51);
    EXPECT_FALSE(HasDarkPixels(image, 0, image.Height() - 1)); // nothing entered yet

    // Each scroll message advances the position by one, as checked just after.
    KW_Message tick(AboutLayer::kScrollMessage);
    layer.DispatchMessage(&tick);
    EXPECT_EQ(layer.ScrollPosition(), 1);
    // Half the strip's height later the first heading is in its lower half.
    for (int i = 1; i < 30; i++)
        layer.DispatchMessage(&tick);
    EXPECT_TRUE(HasDarkPixels(image, 20, image.Height() - 1));
    // Soft edges: the top row is transparent, the middle opaque.
    EXPECT_LT(Pixel(image, 100, 0)[3], 128);
    EXPECT_EQ(Pixel(image, 100, image.Height() / 2)[3], 255);

    const int lineHeight = KW_InterfaceFontSlot(kFontSmallRegular)->LineHeight();
    // The position at which every line has scrolled out above the strip. For example, 51 + 40
    // lines × 12 = 531; one more tick wraps to 0.
    const int last = image.Height() + layer.CreditLines().CountItems() * lineHeight;
    while (layer.ScrollPosition() < last)
        layer.DispatchMessage(&tick);
    EXPECT_EQ(layer.ScrollPosition(), last);
    layer.DispatchMessage(&tick); // drawn at the last position, then back
    EXPECT_EQ(layer.ScrollPosition(), 0);
}

TEST_F(AboutTest, AnyKeyOrClickInsideOrOutsideClosesIt)
{
    // The application's name becomes the window title checked below.
    KW_App app("Tavu", "5.4", false);
    // A key, a right click inside the box at (200, 100), and a left press outside delivered
    // through the layer's MouseDownOutside.
    const std::vector<std::function<void(KW_Wnd*)>> closers = {
        [](KW_Wnd* w) { w->KeyDown('x', 0); },
        [](KW_Wnd* w) {
            KW_Message down;
            w->DispatchMouseDown(KW_Point(200, 100), MOUSE_RIGHT, 0, &down);
        },
        [](KW_Wnd* w) {
            KW_Message down;
            w->LayerAt(0)->MouseDownOutside(KW_Point(-5, -5), MOUSE_LEFT, 0, &down);
        },
    };
    for (size_t i = 0; i < closers.size(); i++) {
        KW_Wnd* window = nullptr;
        int kind = -1;
        KW_Rect bounds;
        std::string title;
        int scrolled = 0;
        std::vector<ModalScript::Step> steps;
        // The first step records the window's kind, bounds and title while it is open.
        steps.push_back([&](KW_Wnd* w) {
            window = w;
            kind = w->Kind();
            bounds = w->Bounds();
            title = gtk_window_get_title(GTK_WINDOW(w->GtkWindow()));
        });
        // The timer moves the credits meanwhile (every 40 ms).
        for (int k = 0; k < 6; k++)
            steps.push_back([](KW_Wnd*) {});
        // i is copied because the step runs later, inside ShowAboutBox.
        steps.push_back([&, i](KW_Wnd* w) {
            scrolled = static_cast<AboutLayer*>(w->LayerAt(0))->ScrollPosition();
            closers[i](w);
        });
        ModalScript script(steps);
        EXPECT_EQ(ShowAboutBox(nullptr), MSG_OK) << i;
        EXPECT_TRUE(script.Done());
        EXPECT_EQ(kind, WINDOW_BORDERLESS);
        EXPECT_EQ(bounds.Width(), 400);
        EXPECT_EQ(bounds.Height(), 225);
        EXPECT_EQ(title, "Tavu");
        // A position above 0 shows the timer scrolled the credits before the close.
        EXPECT_GT(scrolled, 0) << i;
        kwtest::Pump(20);
        // After pumping, the closed window is no longer live.
        EXPECT_FALSE(KW_Wnd::IsLive(window)) << i;
    }
}

} // namespace
