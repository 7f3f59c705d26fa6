// KW_PressControl: the base of the controls that are clicked with the mouse
// (the push buttons, the check box and the radio button). The control is
// pressed while the mouse, held down on it, is over it. A release over it
// calls Released (a redraw unless the control does more) and then posts the
// control's message; a release elsewhere only redraws. Disabled controls
// ignore the mouse. Main thread, under the window lock.
#ifndef TAVU_UI_KW_PRESSCONTROL_H
#define TAVU_UI_KW_PRESSCONTROL_H

#include <cstdint>

#include "ui/kw_basewidget.h"

class KW_PressControl : public KW_BaseWidget {
public:
    ~KW_PressControl() override;

    void MouseDown(KW_Point point, int button, int modifiers, KW_Message* message) override;
    void MouseMoved(KW_Point point, int modifiers, KW_Message* message) override;
    void MouseUp(KW_Point point, int button, int modifiers, KW_Message* message) override;

    int Message() const { return fMessage; }
    // The mouse went down on the control and the pointer is over it.
    bool IsPressed() const { return fPressed; }

protected:
    // A buffered control that posts message.
    KW_PressControl(int message, int followFlags);

    // A release over the control, before its message is posted: redraws.
    virtual void Released();
    // Pressed, with the mouse still down: the control is drawn held.
    bool IsHeld() const;

private:
    int32_t fMessage;
    bool fPressed = false;
};

#endif
