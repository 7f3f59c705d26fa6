// A progress bar in a shown window fed by a worker thread that takes the
// window's lock with the short time-out a render job uses, while the main
// thread runs the bar's animation ticks on a manual clock under that lock.
#include <atomic>
#include <thread>

#include "tests/ui/kw_ui_test_support.h"
#include "tests/ui/kw_widget_test_support.h"
#include "ui/core/kw_settings_colors.h"
#include "ui/kw_progressbar.h"

using namespace kwtest;

namespace {

const int kJobSteps = 200;
const int kWorkerLockMs = 50;

TEST(ProgressBarOnScreen, RedrawsWhileAWorkerFeedsItUnderTheWindowLock)
{
    KW_REQUIRE_DISPLAY();
    DisplayLock displayLock;
    EnsureInterfaceFonts();
    ManualClock clock; // outlives the window and its widgets
    KW_Wnd* wnd = new KW_Wnd("progress", KW_Rect(0, 0, 219, 59), false, WINDOW_PLAIN, nullptr);
    KW_Layer* pane = new KW_Layer(15);
    wnd->AddLayer(pane);
    pane->ResizeTo(220, 60);
    wnd->MoveTo(620, 140);
    wnd->Show();
    ASSERT_TRUE(WaitMapped(wnd, 220, 60));
    Pump(10);

    auto* bar = new KW_ProgressBar(200, 3);
    bar->SetClock(&clock);
    bar->MoveTo(10, 10);
    pane->AddView(bar);
    ASSERT_TRUE(bar->IsRunning());

    std::atomic<int> stored{0};
    std::atomic<bool> done{false};
    std::thread worker([&] {
        for (int i = 1; i <= kJobSteps; i++) {
            if (wnd->Lock(kWorkerLockMs)) {
                bar->SetValue((float)i / kJobSteps);
                wnd->Unlock();
                stored++;
            }
        }
        done = true;
    });
    int ticks = 0;
    while (!done || ticks < 3) {
        ASSERT_TRUE(wnd->Lock(1000));
        clock.Advance(1.0 / KW_ProgressBar::kFramesPerSecond);
        wnd->Unlock();
        ticks++;
        Pump(1);
        // Between frames GTK's loop waits with the GDK lock let go; so does
        // this one, until the worker has fed the bar once more or ended (a
        // lock only let go for an instant starves the worker on a busy
        // machine).
        const int fed = stored.load();
        GdkReleased released;
        for (int waited = 0; stored.load() == fed && !done && waited < 1000; waited++)
            g_usleep(1000);
    }
    worker.join();
    EXPECT_GT(stored.load(), 0);
    ASSERT_TRUE(wnd->Lock(1000));
    clock.Advance(1.0 / KW_ProgressBar::kFramesPerSecond);
    const int frames = bar->FrameCount();
    EXPECT_GE(frames, ticks);
    if (stored.load() == kJobSteps) {
        EXPECT_EQ(bar->FilledRight(), 199);
        // The filled part's gradient now reaches the bar's right end.
        const uint8_t* p = pane->Image()->PixelAddress(10 + 190, 10 + KW_BaseWidget::StandardHeight() / 2);
        const rgb_color pulse = bar->PulseColor();
        EXPECT_FALSE(p[0] == pulse.r && p[1] == pulse.g && p[2] == pulse.b);
    }
    wnd->Unlock();
    wnd->Close();
    Pump(10);
}

} // namespace
