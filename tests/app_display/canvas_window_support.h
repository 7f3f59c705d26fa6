// One editing canvas on screen for the tests that drive it with X input: a
// plain window whose pane (recording its messages) holds the canvas.
#ifndef TAVU_TESTS_APP_DISPLAY_CANVAS_WINDOW_SUPPORT_H
#define TAVU_TESTS_APP_DISPLAY_CANVAS_WINDOW_SUPPORT_H

#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <cmath>

#include "app/tavuview.h"
#include "tests/app/canvas_test_support.h"
#include "tests/ui/kw_ui_test_support.h"
#include "ui/kw_wnd.h"

namespace canvas_test {

struct CanvasWindow {
    // Shows the window at (60, 60) with the canvas at the frame of its pane
    // and waits for the first paint (the document frame fitted: zoom 0.9);
    // then parks the pointer at the screen's corner, since a synchronous
    // xdotool move waits for the pointer to move. Fails through gtest: call
    // it inside ASSERT_NO_FATAL_FAILURE.
    void Open(TavuDoc* doc, int paneWidth, int paneHeight, const KW_Rect& canvasFrame)
    {
        window =
            new KW_Wnd("Canvas", KW_Rect(0, 0, paneWidth - 1, paneHeight - 1), false, WINDOW_PLAIN, nullptr);
        pane = new MessagePane();
        pane->ResizeTo(paneWidth, paneHeight);
        window->AddLayer(pane);
        view = new TavuView(canvasFrame, doc, 0, false);
        pane->AddView(view);
        window->MoveTo(60, 60);
        window->Show();
        ASSERT_TRUE(kwtest::WaitMapped(window, paneWidth, paneHeight));
        gdk_window_raise(GTK_WIDGET(window->GtkWindow())->window);
        ASSERT_TRUE(kwtest::PumpUntil([&] { return std::fabs(view->Graphics()->Zoom() - 0.9f) < 1e-6f; }));
        origin = kwtest::ScreenOrigin(window);
        ASSERT_TRUE(kwtest::RunWithLoop({"xdotool", "mousemove", "0", "0"}));
    }
    void Close()
    {
        if (window != nullptr && KW_Wnd::IsLive(window))
            window->Close();
        kwtest::Pump(10);
    }

    KW_Wnd* window = nullptr;
    MessagePane* pane = nullptr; // owned by the window
    TavuView* view = nullptr;    // owned by the pane
    KW_Point origin;             // the pane's top-left on screen
};

} // namespace canvas_test

#endif
