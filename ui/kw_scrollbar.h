// KW_ScrollBar: a horizontal or vertical bar with an arrow at each end, a
// trough and a fixed-size thumb (twice the bar's thickness long), holding an
// integer value inside a range. Arrow and trough presses step at once and
// repeat every 0.11 s on a window timer while the button stays down; the
// thumb follows the pointer. Every step and thumb move posts the bar's
// message (also when the value is already at a limit); SetValue and SetRange
// post nothing.
//
// A bar shorter than four times its thickness, or a range whose minimum
// equals its maximum, has its thumb at the start of the track and every
// point of it means the minimum.
//
// Main thread, under the window lock.
#ifndef TAVU_UI_KW_SCROLLBAR_H
#define TAVU_UI_KW_SCROLLBAR_H

#include <cstdint>

#include "ui/kw_basewidget.h"

class KW_WidgetClock;

class KW_ScrollBar : public KW_BaseWidget {
public:
    enum {
        PART_NONE = 0,
        PART_FIRST_ARROW = 1,
        PART_LAST_ARROW = 2,
        PART_THUMB = 4,
        PART_TROUGH_BEFORE = 8,
        PART_TROUGH_AFTER = 16
    };
    // The step message, posted at the press and by the repeat timer.
    static constexpr int32_t kStepMessage = -1004;
    static constexpr float kRepeatSeconds = 0.11f;

    KW_ScrollBar(int length, bool vertical, int message, int followFlags);
    ~KW_ScrollBar() override;

    void HandleMessage(KW_Message* message) override;
    void MouseDown(KW_Point point, int button, int modifiers, KW_Message* message) override;
    void MouseMoved(KW_Point point, int modifiers, KW_Message* message) override;
    void MouseUp(KW_Point point, int button, int modifiers, KW_Message* message) override;
    void DrawWidget(KW_Graphics* graphics) override;

    static int Thickness();

    void SetValue(int value);
    int Value() const { return fValue; }
    void SetRange(int minimum, int maximum);
    int Minimum() const { return fMinimum; }
    int Maximum() const { return fMaximum; }
    void SetSteps(int arrowStep, int pageStep);

    int HitTest(const KW_Point& point) const;
    int ValueAtPoint(const KW_Point& point) const;
    // The thumb's first and last pixel along the bar.
    void ThumbSpan(int* first, int* last) const;

    bool IsVertical() const { return fVertical; }
    int PressedPart() const { return fPressedPart; }
    int HotPart() const { return fHotPart; }
    bool IsRepeating() const { return fTimer != 0; }
    // The time source of the repeat timer (not owned; null: the real clock).
    void SetClock(KW_WidgetClock* clock) { fClock = clock; }

private:
    int CrossSize() const;
    int Along(const KW_Point& p) const { return fVertical ? p.y : p.x; }
    void BarEnds(int* start, int* end) const;
    void TrackEnds(int* start, int* end) const;
    KW_Rect ArrowRect(bool last) const;
    KW_Rect ThumbRect() const;
    void RemoveRepeatTimer();
    KW_WidgetClock* Clock() const;
    void DrawArrow(KW_Graphics* g, bool last);

    bool fVertical = false;
    int32_t fPressedPart = PART_NONE;
    int32_t fHotPart = PART_NONE;
    KW_Point fLastMouse;
    int32_t fTimer = 0;
    int32_t fMessage = 0;
    int32_t fMinimum = 0;
    int32_t fMaximum = 100;
    int32_t fValue = 0;
    int32_t fArrowStep = 5;
    int32_t fPageStep = 20;
    KW_WidgetClock* fClock = nullptr;
    KW_Wnd* fTimerWindow = nullptr;
};

#endif
