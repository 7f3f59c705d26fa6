// KW_CheckBox: a square box with a check mark and a label beside it, in the
// regular interface font. A release over the control flips the value and
// then posts the control's message; SetValue changes the value without a
// message. Disabled check boxes ignore the mouse.
//
// The box side is h / 2 + h / 6 with h the base widget's standard height;
// the control is box side + label width + 8 wide and h high.
#ifndef TAVU_UI_KW_CHECKBOX_H
#define TAVU_UI_KW_CHECKBOX_H

#include <cstdint>

#include "foundation/kw_string.h"
#include "ui/kw_basewidget.h"

class KW_CheckBox : public KW_BaseWidget {
public:
    KW_CheckBox(const char* label, int message, int followFlags);
    ~KW_CheckBox() override;

    void MouseDown(KW_Point point, int button, int modifiers, KW_Message* message) override;
    void MouseMoved(KW_Point point, int modifiers, KW_Message* message) override;
    void MouseUp(KW_Point point, int button, int modifiers, KW_Message* message) override;
    void DrawWidget(KW_Graphics* graphics) override;

    // Redraws; posts nothing.
    void SetValue(bool value);
    bool Value() const { return fValue; }
    const char* Label() const { return fLabel.Text(); }
    int Message() const { return fMessage; }
    int BoxSide() const { return fBoxSide; }
    bool IsPressed() const { return fPressed; }

    static int StandardHeight() { return KW_BaseWidget::StandardHeight(); }

private:
    bool fValue = false;
    KW_String fLabel;
    int32_t fMessage;
    int32_t fBoxSide;
    bool fPressed = false;
};

#endif
