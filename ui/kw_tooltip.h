// KW_ToolTip: the small pane that shows a help text near the pointer after
// a delay.
//
// Widgets call Show on every pointer move over them; the delay (0.75 s by
// default) restarts from the newest point, and the tip appears on top of the
// window once the pointer has rested within 10 pixels of that point. It
// hides after 3 s, on a click (which still reaches what lies under the
// tip), a key (passed on to the window), a pointer move more than 10 pixels
// from the point, another tip appearing, or Hide. At most one tip is visible
// in the program: sCurrent.
//
// A tip is owned by the widget that shows it (IsPopup): its window never
// deletes it. Timers and time come from a KW_WidgetClock (the real one
// unless SetClock gives another). A tip whose window has been destroyed
// only forgets it. Main thread, under the window lock.
#ifndef TAVU_UI_KW_TOOLTIP_H
#define TAVU_UI_KW_TOOLTIP_H

#include <cstdint>

#include "foundation/kw_geometry.h"
#include "foundation/kw_string.h"
#include "ui/kw_layer.h"

class KW_WidgetClock;
class KW_Wnd;

// The what code of the tool tip's hide timer (its show timer posts the
// widget tick, MSG_WIDGET_TICK).
const int MSG_TOOLTIP_HIDE = -1005;

class KW_ToolTip : public KW_Layer {
public:
    KW_ToolTip();
    ~KW_ToolTip() override;

    // The show and hide timers; other codes go to the window.
    void HandleMessage(KW_Message* message) override;
    void MouseDown(KW_Point point, int button, int modifiers, KW_Message* message) override;
    void MouseDownOutside(KW_Point point, int button, int modifiers, KW_Message* message) override;
    void MouseMoved(KW_Point point, int modifiers, KW_Message* message) override;
    void KeyDown(int key, int modifiers) override;
    void Draw() override;
    bool BlocksClose() override { return false; }
    bool IsPopup() override { return true; }

    void SetDelay(float seconds) { fDelay = seconds; }
    float Delay() const { return fDelay; }
    // point: the pointer in window coordinates.
    void Show(KW_Wnd* window, const KW_Point& point, const char* text);
    void Hide();

    bool IsVisible() const { return fVisible; }
    const char* Text() const { return fText.Text(); }
    bool IsTwoLines() const { return fTwoLines; }
    const char* FirstLine() const { return fFirstLine.Text(); }
    const char* SecondLine() const { return fSecondLine.Text(); }
    KW_Point Anchor() const { return fAnchor; }
    // The clock is not owned; null restores the real one.
    void SetClock(KW_WidgetClock* clock);

    // The visible tool tip of the program, null when none.
    static KW_ToolTip* sCurrent;

private:
    // Sizes the pane for the text in the window's bounds and places it by
    // the anchor.
    void Layout(const KW_Rect& windowBounds);
    void RemoveTimer(int32_t& id);
    bool NearAnchor(KW_Point windowPoint) const;

    KW_Point fAnchor;
    KW_String fText;
    KW_Wnd* fWindow = nullptr; // the window the tip was last shown for
    float fDelay;
    int32_t fShowTimer = 0;
    int32_t fHideTimer = 0;
    bool fVisible = false;
    bool fTwoLines = false;
    KW_String fFirstLine;
    KW_String fSecondLine;
    KW_WidgetClock* fClock;
};

#endif
