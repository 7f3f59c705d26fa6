// KW_LabelledMark: the base of the check box and the radio button, a mark
// (box or circle) of side h / 2 + h / 6, with h the base widget's standard
// height, and a label beside it in the regular interface font; the control
// is mark side + label width + 8 wide and h high.
//
// The mouse is handled as by every pressed control (kw_presscontrol.h);
// Released sets the value the control's way and redraws. Main thread, under
// the window lock.
#ifndef TAVU_UI_KW_LABELLEDMARK_H
#define TAVU_UI_KW_LABELLEDMARK_H

#include <cstdint>

#include "foundation/kw_string.h"
#include "ui/kw_presscontrol.h"

class KW_LabelledMark : public KW_PressControl {
public:
    ~KW_LabelledMark() override;

    bool Value() const { return fValue; }
    const char* Label() const { return fLabel.Text(); }

protected:
    // The alpha of a set mark drawn disabled.
    static constexpr uint8_t kDisabledMarkAlpha = 128;

    KW_LabelledMark(const char* label, int message, int followFlags);

    // A release over the control: sets fValue and redraws.
    void Released() override = 0;
    // The label right of the mark, in the text colour (disabled or not).
    void DrawLabel(KW_Graphics* graphics) const;

    bool fValue = false;
    int32_t fMarkSide;

private:
    KW_String fLabel;
};

#endif
