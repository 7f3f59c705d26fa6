// The editing canvas as the X server shows it, read back pixel by pixel: the
// document fitted at zoom 0.9, a shape of it, the grid, the output-only
// bands, the document frame, and the focus mark - a soft shadow where the
// canvas draws into its pane's 32-bit image, an outline of the background
// times 0.7 where it draws through its low-depth buffer ("Fast buffer").
#include <gtk/gtk.h>

#include <cstdlib>
#include <memory>

#include "app/tavu.h"
#include "app/tavuview.h"
#include "lib_tavu/meshlayer.h"
#include "lib_tavu/tavudoc.h"
#include "tests/lib_tavu/anim_test_support.h"
#include "tests/lib_tavu/render_test_support.h"
#include "tests/ui/kw_ui_test_support.h"
#include "ui/core/kw_settings_prefs.h"

using namespace kwtest;

namespace {

const int kWidth = 400;
const int kHeight = 300;

class CanvasScreenTest : public AnimTest {
protected:
    void SetUp() override
    {
        AnimTest::SetUp();
        KW_REQUIRE_DISPLAY();
        displayLock = std::make_unique<DisplayLock>();
        gPrefs.SetDefaults();
        gRunSettings = TavuRunSettings();
        gRunSettings.GridOn = true;
        gRunSettings.OutputOnly = true;
        doc = std::make_unique<TavuDoc>();
        doc->SetShape(320, 240);
        MeshLayer* layer = render_test::AddSquareLayer(doc.get(), nullptr, 0.0f, 0.0f, 0.2f,
                                                       render_test::Rgba(255, 0, 0, 255));
        doc->SetCurrentLayer(layer);
        window = new KW_Wnd("Canvas", KW_Rect(0, 0, kWidth - 1, kHeight - 1), false, WINDOW_PLAIN, nullptr);
        pane = new KW_Layer(0);
        pane->ResizeTo(kWidth, kHeight);
        window->AddLayer(pane);
        view = new TavuView(KW_Rect(0, 0, kWidth - 1, kHeight - 1), doc.get(), 0, true);
        pane->AddView(view);
        window->MoveTo(80, 80);
        window->Show();
        ASSERT_TRUE(WaitMapped(window, kWidth, kHeight));
        gdk_window_raise(GTK_WIDGET(window->GtkWindow())->window);
        origin = ScreenOrigin(window);
    }
    void TearDown() override
    {
        if (window != nullptr && KW_Wnd::IsLive(window))
            window->Close();
        Pump(10);
        doc.reset();
        gRunSettings = TavuRunSettings();
        gPrefs.SetDefaults();
        AnimTest::TearDown();
    }
    Rgb At(int x, int y) { return ScreenPixel(origin.x + x, origin.y + y); }
    // Whether the colour is on screen at (x, y) or a pixel beside it.
    bool Near(int x, int y, const Rgb& c, int tolerance)
    {
        for (int dx = -1; dx <= 1; dx++) {
            const Rgb p = At(x + dx, y);
            if (std::abs(p.r - c.r) <= tolerance && std::abs(p.g - c.g) <= tolerance &&
                std::abs(p.b - c.b) <= tolerance)
                return true;
        }
        return false;
    }

    std::unique_ptr<DisplayLock> displayLock;
    std::unique_ptr<TavuDoc> doc;
    KW_Wnd* window = nullptr;
    KW_Layer* pane = nullptr;
    TavuView* view = nullptr;
    KW_Point origin;
};

// The window's own pixels (a 32-bit image) or, with "Fast buffer", the
// canvas's 8-bit low-depth buffer copied to the window by the canvas itself
// (its colour map holds near values of the colours).
TEST_F(CanvasScreenTest, TheDocumentGuidesAndFocusMarkReachTheScreen)
{
    for (const bool fast : {false, true}) {
        SCOPED_TRACE(fast ? "fast buffer" : "pane image");
        gPrefs.QualityFlags = fast ? (gPrefs.QualityFlags | kQualityFastBuffer) : (gPrefs.QualityFlags & ~kQualityFastBuffer);
        pane->SetFocus(nullptr);
        view->Draw();
        view->Refresh();
        // The 8-bit colour map holds near values; a server of fewer than 24
        // bits dithers.
        const int tolerance = (fast ? 12 : 0) + (gdk_visual_get_system()->depth < 24 ? 8 : 0);
        const Rgb shape = {255, 0, 0}, grid = {216, 216, 216}, band = {210, 210, 210};
        const Rgb frame = {TavuView::kFrameColor.r, TavuView::kFrameColor.g, TavuView::kFrameColor.b};
        // 320 x 240 in 400 x 300: zoom 0.9, one unit = 135 pixels; the
        // frame's sides at x = 20 and 380, y = 15 and 285; grid lines every
        // 22.5 pixels from the centre.
        ASSERT_TRUE(PumpUntil([&] { return Near(211, 139, shape, tolerance) && Near(200, 1, band, tolerance); }));
        EXPECT_FLOAT_EQ(view->Graphics()->Zoom(), 0.9f);
        EXPECT_EQ(view->DrawsToWindow(), fast);
        EXPECT_TRUE(Near(200, 230, grid, tolerance));
        EXPECT_TRUE(Near(12, 150, band, tolerance));
        EXPECT_TRUE(Near(200, 292, band, tolerance));
        EXPECT_TRUE(Near(20, 150, frame, tolerance));
        EXPECT_TRUE(Near(200, 8, band, tolerance));

        pane->SetFocus(view);
        view->DrawMe();
        if (fast) {
            // Two lines of the background times 0.7 along the edges.
            const Rgb outline = {168, 168, 168};
            ASSERT_TRUE(PumpUntil([&] { return Near(200, 0, outline, tolerance); }));
            EXPECT_TRUE(Near(200, 1, outline, tolerance));
            EXPECT_TRUE(Near(0, 150, outline, tolerance));
            EXPECT_TRUE(Near(200, 2, band, tolerance));
        } else {
            // A shadow fading inward from the edges.
            ASSERT_TRUE(PumpUntil([&] { return At(200, 0).r < band.r; }));
            EXPECT_LT(At(200, 0).r, At(200, 3).r);
            EXPECT_LT(At(0, 150).r, band.r);
            EXPECT_TRUE(Near(200, 10, band, tolerance));
        }
    }
}

} // namespace
