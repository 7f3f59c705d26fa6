// KW_Slider: a horizontal or vertical groove with a thumb that picks a whole
// number between a minimum and a maximum (1 .. 10 at first), optionally with
// a tick mark at every whole value. Every press and every drag event posts
// the slider's message, also when the value did not change; SetValue and
// SetRange post nothing. A vertical slider has its minimum at the top.
//
// A range whose minimum equals its maximum, or a slider no longer than its
// thickness, has its thumb at the start and every point means the minimum.
//
// Main thread, under the window lock.
#ifndef TAVU_UI_KW_SLIDER_H
#define TAVU_UI_KW_SLIDER_H

#include <cstdint>

#include "ui/kw_basewidget.h"

class KW_Slider : public KW_BaseWidget {
public:
    KW_Slider(int length, bool vertical, bool ticks, int message, int followFlags);
    ~KW_Slider() override;

    void MouseDown(KW_Point point, int button, int modifiers, KW_Message* message) override;
    void MouseMoved(KW_Point point, int modifiers, KW_Message* message) override;
    void MouseUp(KW_Point point, int button, int modifiers, KW_Message* message) override;
    void DrawWidget(KW_Graphics* graphics) override;

    // The cross size, also the thumb's length along the groove.
    static int Thickness();

    // Clamped to the range; redraws, posts nothing.
    void SetValue(int value);
    int Value() const { return fValue; }
    // Stores both and clamps the value; redraws, posts nothing.
    void SetRange(int minimum, int maximum);
    int Minimum() const { return fMinimum; }
    int Maximum() const { return fMaximum; }
    bool IsVertical() const { return fVertical; }
    bool HasTicks() const { return fTicks; }

    // The value a press at that point gives (clamped to the range).
    int ValueAtPoint(const KW_Point& point) const;
    // The thumb's centre along the slider.
    int ThumbCentre() const;

private:
    int Clamped(int value) const;
    void TakePoint(const KW_Point& point);

    bool fVertical = false;
    bool fTicks = false;
    int32_t fThickness = 0;
    int32_t fMessage = 0;
    int32_t fMinimum = 1;
    int32_t fMaximum = 10;
    int32_t fValue = 1;
};

#endif
