// Shared helpers of the application dialogs' tests: steps run on the modal
// window from inside its own loop, clicks on a dialog's views, and the
// preferences and colour scheme put back after each test.
#ifndef TAVU_TESTS_APP_DIALOGS_DIALOG_TEST_SUPPORT_H
#define TAVU_TESTS_APP_DIALOGS_DIALOG_TEST_SUPPORT_H

#include <functional>
#include <vector>

#include <gtk/gtk.h>

#include "tests/ui/kw_ui_test_support.h"
#include "tests/ui/kw_widget_test_support.h"
#include "ui/core/kw_settings_colors.h"
#include "ui/core/kw_settings_prefs.h"
#include "ui/kw_view.h"
#include "ui/kw_wnd.h"

namespace dialog_test {

using kwtest::ModalScript;

template <class D> D* DialogOf(KW_Wnd* w)
{
    return static_cast<D*>(w->LayerAt(0));
}

// A left click in the middle of the view, through the window.
inline void Click(KW_Wnd* w, KW_View* view)
{
    const KW_Rect b = view->Bounds();
    KW_Point p(b.left + b.Width() / 2, b.top + b.Height() / 2);
    view->ConvertToWindow(p);
    KW_Message down;
    w->DispatchMouseDown(p, MOUSE_LEFT, 0, &down);
    KW_Message up;
    w->DispatchMouseUp(p, MOUSE_LEFT, 0, &up);
}

// The display, fonts and a clean slate: the preferences and the interface
// colours at their defaults before the test and again after it.
class DialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!kwtest::EnsureToolkit())
            GTEST_SKIP() << "no X display (DISPLAY not set)";
        kwtest::EnsureInterfaceFonts();
        gPrefs.SetDefaults();
        KW_ResetInterfaceColors();
    }
    void TearDown() override
    {
        gPrefs.SetDefaults();
        KW_ResetInterfaceColors();
    }
    kwtest::DisplayLock fDisplayLock;
};

inline bool SameColor(const rgb_color& a, const rgb_color& b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

} // namespace dialog_test

#endif
