// KW_AngleKnob: a round dial whose pointer the user drags, or turns with the
// wheel, to choose an angle in radians (counter-clockwise from the positive
// x axis, y up on the screen). Press, every drag motion, release and wheel
// step post the knob's message; SetAngle posts nothing. Shift snaps a drag
// to multiples of 45 degrees. A disabled knob ignores the mouse.
//
// KW_AngleWidget: a knob over a number field in degrees, kept in step; a
// change in either posts the widget's message.
//
// Main thread, under the window lock.
#ifndef TAVU_UI_KW_ANGLEKNOB_H
#define TAVU_UI_KW_ANGLEKNOB_H

#include <cstdint>

#include "ui/kw_basewidget.h"

class KW_TextControl;

class KW_AngleKnob : public KW_BaseWidget {
public:
    static constexpr float kTwoPi = 6.2831855f;
    static constexpr float kPi = 3.1415927f;

    KW_AngleKnob(bool guides, int message, int followFlags);
    ~KW_AngleKnob() override;

    void MouseDown(KW_Point point, int button, int modifiers, KW_Message* message) override;
    void MouseMoved(KW_Point point, int modifiers, KW_Message* message) override;
    void MouseWheel(float distance, KW_Point point, int modifiers, KW_Message* message) override;
    void MouseUp(KW_Point point, int button, int modifiers, KW_Message* message) override;
    void DrawWidget(KW_Graphics* graphics) override;

    // Normalised into [0, 2 pi); redraws, posts nothing.
    void SetAngle(float radians);
    // Normalised into [0, 2 pi).
    float Angle() const;
    // As stored: a drag keeps atan2's (-pi, pi].
    float StoredAngle() const { return fAngle; }
    // The angle a press at that point gives with those modifiers.
    float AngleAtPoint(const KW_Point& point, int modifiers) const;

    // round(a / 11 x 30) with a the regular interface font's ascent.
    static int KnobSize();
    static float Normalised(float radians);

private:
    void TakePoint(const KW_Point& point, int modifiers);

    bool fGuides = false;
    int32_t fMessage = 0;
    float fAngle = 0.0f;
};

class KW_AngleWidget : public KW_BaseWidget {
public:
    // Inner codes: a value changed inside the compound control.
    static constexpr int32_t kKnobMessage = -1000;
    static constexpr int32_t kFieldMessage = -1001;

    KW_AngleWidget(int message, bool guides, int followFlags);
    ~KW_AngleWidget() override;

    // The inner codes stop here; others go up the tree.
    void HandleMessage(KW_Message* message) override;

    // The knob's SetAngle; the field shows the degrees as given (not
    // normalised). Posts nothing.
    void SetValue(float radians);
    float Value() const { return fKnob->Angle(); }
    KW_AngleKnob* Knob() const { return fKnob; }
    KW_TextControl* Field() const { return fField; }

private:
    int32_t fMessage = 0;
    KW_AngleKnob* fKnob = nullptr;    // in the view tree
    KW_TextControl* fField = nullptr; // in the view tree
};

#endif
