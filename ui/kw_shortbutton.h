// KW_ShortButton: a compact text push button in the bold interface font. It
// posts its message when the mouse goes down on it and comes up over it;
// dragging off and back before the release still posts. Nothing happens
// while it is disabled. Size: the label's width + StandardHeight (or the
// minimum width when that is larger) by StandardHeight.
#ifndef TAVU_UI_KW_SHORTBUTTON_H
#define TAVU_UI_KW_SHORTBUTTON_H

#include "foundation/kw_string.h"
#include "ui/kw_presscontrol.h"

class KW_ShortButton : public KW_PressControl {
public:
    KW_ShortButton(const char* label, int message, int minimumWidth, int followFlags);
    ~KW_ShortButton() override;

    void DrawWidget(KW_Graphics* graphics) override;

    // Replaces the label; no resize, no redraw.
    void SetLabel(const char* label) { fLabel = label; }
    const char* Label() const { return fLabel.Text(); }
    // The mouse went down on the button and the pointer is over it.
    bool IsPressedInside() const { return IsPressed(); }
    static int StandardHeight() { return KW_BaseWidget::StandardHeight(); }

private:
    KW_String fLabel;
};

#endif
