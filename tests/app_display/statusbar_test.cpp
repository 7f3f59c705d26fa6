// The status bar's painting, probed in its pane's image and on the screen:
// the info at the right, the message clipped 16 pixels before it.
#include <gtk/gtk.h>

#include <memory>
#include <string>

#include "app/panels/statusbar.h"
#include "graphics/kw_font.h"
#include "tests/ui/kw_ui_test_support.h"
#include "tests/ui/kw_widget_test_support.h"
#include "ui/core/kw_settings_colors.h"
#include "ui/kw_app.h"

using namespace kwtest;

namespace {

const int kWidth = 400;
const int kHeight = 60;
const KW_Rect kBarFrame(0, 36, kWidth - 1, 55);

class StatusBarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        KW_REQUIRE_DISPLAY();
        fDisplayLock = std::make_unique<DisplayLock>();
        EnsureInterfaceFonts();
        fWindow = new KW_Wnd("Status", KW_Rect(0, 0, kWidth - 1, kHeight - 1), false, WINDOW_PLAIN, nullptr);
        fPane = new RecordingLayer(FOLLOW_LEFT | FOLLOW_TOP | FOLLOW_RIGHT | FOLLOW_BOTTOM, false);
        fPane->ResizeTo(kWidth, kHeight);
        fWindow->AddLayer(fPane);
        fBar = new StatusBar(kBarFrame);
        fPane->AddView(fBar);
    }
    void TearDown() override
    {
        if (fWindow != nullptr)
            fWindow->Close();
        Pump(10);
    }

    // Whether column x of the bar (bar coordinates) holds text: a pixel of
    // its inner rows that is not the fill.
    bool Inked(int x) const
    {
        const KW_Rect f = fBar->Frame();
        for (int y = f.top + 3; y <= f.bottom - 3; y++) {
            const uint8_t* p = fPane->Image()->PixelAddress(f.left + x, y);
            const rgb_color fill = gColors.WidgetFill;
            if (p[0] != fill.r || p[1] != fill.g || p[2] != fill.b)
                return true;
        }
        return false;
    }
    // The first and last inked columns inside [from, to], -1 when none.
    int FirstInk(int from, int to) const
    {
        for (int x = from; x <= to; x++) {
            if (Inked(x))
                return x;
        }
        return -1;
    }
    int LastInk(int from, int to) const
    {
        for (int x = to; x >= from; x--) {
            if (Inked(x))
                return x;
        }
        return -1;
    }

    std::unique_ptr<DisplayLock> fDisplayLock;
    KW_Wnd* fWindow = nullptr;
    RecordingLayer* fPane = nullptr;
    StatusBar* fBar = nullptr;
};

TEST_F(StatusBarTest, TheMessageStopsSixteenPixelsBeforeTheInfo)
{
    const std::string longMessage(80, 'M');
    const int inner = kWidth - 1 - StatusBar::kTextInset; // right end of the texts
    // Inside the frame's rounded corners.
    const int from = StatusBar::kTextInset;
    const int to = kWidth - 1 - StatusBar::kTextInset;
    for (const char* info : {"24.00 fps", "", "frame 1234 of 99999"}) {
        SCOPED_TRACE(info);
        fBar->SetInfo(info);
        fBar->SetMessage(longMessage.c_str());
        const int infoWidth = KW_RegularFont()->StringWidth(info);
        const int clip = inner - infoWidth - StatusBar::kInfoGap; // the message's last column
        const int lastMessageInk = LastInk(from, clip + StatusBar::kInfoGap / 2);
        EXPECT_LE(lastMessageInk, clip);
        // The message is long enough to reach the clip.
        EXPECT_GE(lastMessageInk, clip - 12);
        if (infoWidth > 0) {
            // Nothing between the message's end and the info.
            const int infoInk = FirstInk(clip + 1, to);
            EXPECT_GT(infoInk, clip + StatusBar::kInfoGap - 4);
            EXPECT_LE(LastInk(from, to), inner);
        } else {
            EXPECT_EQ(-1, FirstInk(clip + 1, to));
        }
    }
    EXPECT_STREQ(longMessage.c_str(), fBar->Message());
}

TEST_F(StatusBarTest, SettingATextRepaintsTheWholeBarAtOnce)
{
    fWindow->Show();
    ASSERT_TRUE(WaitMapped(fWindow, kWidth, kHeight));
    Pump(50);
    fBar->SetMessage("Draw a shape");
    fBar->SetInfo("12.00 fps");
    EXPECT_STREQ("12.00 fps", fBar->Info());
    // The screen shows the pane's image at once, with no repaint asked for.
    const KW_Point origin = ScreenOrigin(fWindow);
    int compared = 0;
    for (int x = 0; x < kWidth; x += 3) {
        const int y = kBarFrame.top + kBarFrame.Height() / 2;
        const uint8_t* p = fPane->Image()->PixelAddress(x, y);
        EXPECT_EQ((Rgb{p[0], p[1], p[2]}), ScreenPixel(origin.x + x, origin.y + y)) << "x " << x;
        compared++;
    }
    EXPECT_GT(compared, 100);
    // Shorter texts leave no trace of the longer ones.
    fBar->SetMessage("");
    fBar->SetInfo("");
    EXPECT_EQ(-1, FirstInk(StatusBar::kTextInset, kWidth - 1 - StatusBar::kTextInset));
}

} // namespace
