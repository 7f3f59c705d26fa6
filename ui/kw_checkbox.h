// KW_CheckBox: a square box with a check mark and a label beside it (sizes
// and mouse in KW_LabelledMark). A release over the control flips the value
// and then posts the control's message; SetValue changes the value without
// a message.
#ifndef TAVU_UI_KW_CHECKBOX_H
#define TAVU_UI_KW_CHECKBOX_H

#include "ui/kw_labelledmark.h"

class KW_CheckBox : public KW_LabelledMark {
public:
    KW_CheckBox(const char* label, int message, int followFlags);
    ~KW_CheckBox() override;

    void DrawWidget(KW_Graphics* graphics) override;

    // Redraws; posts nothing.
    void SetValue(bool value);
    int BoxSide() const { return fMarkSide; }

    static int StandardHeight() { return KW_BaseWidget::StandardHeight(); }

protected:
    void Released() override;
};

#endif
