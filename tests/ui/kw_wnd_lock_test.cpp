// The window lock: time-outs on and off the main thread, the GDK lock
// taken first off the main thread, and a worker that draws into a window
// while the main loop runs.
#include <atomic>
#include <thread>

#include "foundation/kw_timer.h"
#include "tests/ui/kw_ui_test_support.h"
#include "ui/kw_platformimage.h"

using namespace kwtest;

namespace {

// Runs fn on a worker thread and waits for it.
void OnWorker(const std::function<void()>& fn)
{
    std::thread t(fn);
    t.join();
}

// Counts GDK's complaints while it lives.
class GdkComplaints {
public:
    GdkComplaints()
    {
        fHandler = g_log_set_handler("Gdk", GLogLevelFlags(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING),
                                     &GdkComplaints::Count, this);
    }
    ~GdkComplaints() { g_log_remove_handler("Gdk", fHandler); }
    int count = 0;

private:
    static void Count(const gchar*, GLogLevelFlags, const gchar*, gpointer self)
    {
        static_cast<GdkComplaints*>(self)->count++;
    }
    guint fHandler = 0;
};

TEST(WndLock, InstallingTheGdkLockAgainIsQuiet)
{
    KW_REQUIRE_DISPLAY(); // the toolkit has installed it already
    GdkComplaints complaints;
    KW_InstallGdkLock();
    KW_InstallGdkLock();
    EXPECT_EQ(complaints.count, 0);
}

TEST(WndLock, TimeOutsOfAWindowHeldByTheMainThread)
{
    KW_REQUIRE_DISPLAY();
    KW_Wnd* w = new KW_Wnd("lock", KW_Rect(0, 0, 99, 99), false, WINDOW_PLAIN, nullptr);
    // The main thread waits here like the main loop: without the GDK lock.
    // (Taking that lock back while holding a window lock would break the
    // lock order.)
    GdkReleased released;
    ASSERT_TRUE(w->Lock(0));
    ASSERT_TRUE(w->Lock(-1)); // recursive
    EXPECT_TRUE(w->HoldsLock());

    OnWorker([&] {
        EXPECT_FALSE(w->HoldsLock());
        EXPECT_FALSE(w->Lock(0));
        KW_Timer timer;
        timer.Start();
        EXPECT_FALSE(w->Lock(120));
        EXPECT_GE(timer.Elapsed(), 0.115f);
        EXPECT_LT(timer.Elapsed(), 2.0f);
        // A failed take leaves the GDK lock free again.
        EXPECT_TRUE(KW_GdkLock(0));
        KW_GdkUnlock();
    });

    w->Unlock();
    w->Unlock();
    w->Unlock(); // one release too many is ignored
    EXPECT_FALSE(w->HoldsLock());

    OnWorker([&] {
        ASSERT_TRUE(w->Lock(100));
        EXPECT_TRUE(w->HoldsLock());
        w->Unlock();
        EXPECT_FALSE(w->HoldsLock());
    });
    delete w;
}

TEST(WndLock, OffTheMainThreadTheGdkLockComesFirst)
{
    KW_REQUIRE_DISPLAY();
    KW_Wnd* w = new KW_Wnd("lock", KW_Rect(0, 0, 99, 99), false, WINDOW_PLAIN, nullptr);

    // While a worker holds the window lock, it also holds the GDK lock.
    GdkReleased released;
    std::atomic<int> stage{0};
    std::thread worker([&] {
        ASSERT_TRUE(w->Lock(-1));
        stage = 1;
        while (stage != 2)
            std::this_thread::yield();
        w->Unlock();
        stage = 3;
    });
    while (stage != 1)
        std::this_thread::yield();
    EXPECT_FALSE(KW_GdkLock(0));
    stage = 2;
    worker.join();
    EXPECT_TRUE(KW_GdkLock(0)); // released with the window lock
    KW_GdkUnlock();

    // With the GDK lock held elsewhere, a worker's take times out without
    // touching the window's own lock.
    ASSERT_TRUE(KW_GdkLock(-1));
    std::thread blocked([&] {
        KW_Timer timer;
        timer.Start();
        EXPECT_FALSE(w->Lock(80));
        EXPECT_GE(timer.Elapsed(), 0.075f);
    });
    blocked.join();
    KW_GdkUnlock();
    EXPECT_TRUE(w->Lock(0)); // the window lock itself was never taken
    w->Unlock();
    delete w;
}

// Draws a colour over the pane and copies it to the window.
void Paint(KW_Layer* pane, uint8_t r, uint8_t g, uint8_t b)
{
    KW_Graphics* gr = pane->GetGraphics();
    ASSERT_NE(gr, nullptr);
    gr->SetColor(r, g, b, 255);
    KW_Rect all = pane->Bounds();
    gr->FillRect(all);
    pane->Refresh();
}

TEST(WndLock, WorkerDrawsWhileTheMainLoopRuns)
{
    KW_REQUIRE_DISPLAY();
    DisplayLock displayLock;
    KW_Wnd* w = new KW_Wnd("soak", KW_Rect(0, 0, 119, 89), false, WINDOW_PLAIN, nullptr);
    KW_Layer* pane = new KW_Layer(0);
    w->AddLayer(pane);
    pane->ResizeTo(120, 90);
    w->MoveTo(700, 100);
    w->Show();
    ASSERT_TRUE(WaitMapped(w, 120, 90));

    const int kRounds = 400;
    std::atomic<int> rounds{0};
    std::atomic<int> timeouts{0};
    std::atomic<bool> done{false};

    // The main thread keeps the window busy: timers that repaint and
    // invalidate it, so that exposures race with the worker.
    std::atomic<int> tickCount{0};
    CountingHandler ticks;
    ticks.onMessage = [&](int) {
        tickCount++;
        Paint(pane, 0, 0, 255);
        w->Invalidate();
    };
    w->AddTimer(0.002f, &ticks, 1);
    CountingHandler quit;
    quit.onMessage = [&](int) {
        if (done && gtk_main_level() > 0)
            gtk_main_quit();
    };
    w->AddTimer(0.01f, &quit, 2);
    CountingHandler guard;
    guard.onMessage = [&](int) { // never hang the suite
        if (gtk_main_level() > 0)
            gtk_main_quit();
    };
    w->AddTimer(20.0f, &guard, 3);

    std::thread worker([&] {
        for (int i = 0; i < kRounds; i++) {
            if (!w->Lock(50)) {
                timeouts++;
                continue;
            }
            Paint(pane, 0, (uint8_t)(i & 0x7F), 0);
            w->Unlock();
            rounds++;
            g_usleep(200); // a render step between two updates
        }
        for (int i = 0; i < 1000 && tickCount == 0; i++)
            g_usleep(2000);
        // The last picture is the worker's.
        while (!w->Lock(50))
            timeouts++;
        w->RemoveTimer(1);
        Paint(pane, 255, 0, 0);
        w->Unlock();
        done = true;
    });

    KW_Timer elapsed;
    elapsed.Start();
    gtk_main(); // lets go of the GDK lock while it waits
    {
        GdkReleased released;
        worker.join();
    }
    EXPECT_TRUE(done);
    EXPECT_LT(elapsed.Elapsed(), 15.0f);
    EXPECT_GT(rounds.load(), kRounds / 2);
    EXPECT_GT(tickCount.load(), 0);

    // The worker's last colour is on the screen.
    const KW_Point o = ScreenOrigin(w);
    PumpUntil([&] { return ScreenPixel(o.x + 60, o.y + 45) == Rgb{255, 0, 0}; });
    EXPECT_EQ(ScreenPixel(o.x + 60, o.y + 45), (Rgb{255, 0, 0}));
    w->Close();
    Pump(10);
}

} // namespace
