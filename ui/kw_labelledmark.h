// KW_LabelledMark: the base of the check box and the radio button, a mark
// (box or circle) of side h / 2 + h / 6, with h the base widget's standard
// height, and a label beside it in the regular interface font; the control
// is mark side + label width + 8 wide and h high.
//
// The control is pressed while the mouse, held down on it, is over it. A
// release over it calls Released, which sets the value the control's way
// and redraws, and then posts the control's message; a release elsewhere
// only redraws. Disabled controls ignore the mouse. Main thread, under the
// window lock.
#ifndef TAVU_UI_KW_LABELLEDMARK_H
#define TAVU_UI_KW_LABELLEDMARK_H

#include <cstdint>

#include "foundation/kw_string.h"
#include "ui/kw_basewidget.h"

class KW_LabelledMark : public KW_BaseWidget {
public:
    ~KW_LabelledMark() override;

    void MouseDown(KW_Point point, int button, int modifiers, KW_Message* message) override;
    void MouseMoved(KW_Point point, int modifiers, KW_Message* message) override;
    void MouseUp(KW_Point point, int button, int modifiers, KW_Message* message) override;

    bool Value() const { return fValue; }
    const char* Label() const { return fLabel.Text(); }
    int Message() const { return fMessage; }
    bool IsPressed() const { return fPressed; }

protected:
    // The alpha of a set mark drawn disabled.
    static constexpr uint8_t kDisabledMarkAlpha = 128;

    KW_LabelledMark(const char* label, int message, int followFlags);

    // A release over the control: sets fValue and redraws.
    virtual void Released() = 0;
    // Pressed, with the mouse still down: the mark is drawn held.
    bool IsHeld() const;
    // The label right of the mark, in the text colour (disabled or not).
    void DrawLabel(KW_Graphics* graphics) const;

    bool fValue = false;
    int32_t fMarkSide;

private:
    KW_String fLabel;
    int32_t fMessage;
    bool fPressed = false;
};

#endif
