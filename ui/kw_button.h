// KW_Button: the push button, with a text label in the bold interface font
// or a 32-bit picture (not owned; it must outlive the button) whose text is
// shown as a tool tip. A press shows the button pressed while the pointer
// stays over it; a release over it posts the button's message, a release
// elsewhere posts nothing. A default button (the one Return clicks in a
// dialog) has a 2-pixel outline. Disabled buttons ignore the mouse; a
// picture button still shows its tool tip.
//
// Text buttons are the label's width + 16 wide (or the minimum width when
// that is larger) and StandardHeight high: round(1.222 x the base widget's
// standard height). Picture buttons take the picture's size.
#ifndef TAVU_UI_KW_BUTTON_H
#define TAVU_UI_KW_BUTTON_H

#include "foundation/kw_bitmap.h"
#include "foundation/kw_string.h"
#include "ui/kw_presscontrol.h"
#include "ui/kw_tooltip.h"

class KW_Button : public KW_PressControl {
public:
    KW_Button(const char* label, int message, int minimumWidth, bool isDefault, int followFlags);
    KW_Button(KW_BitmapInfo* picture, const char* toolTipText, int message, bool isDefault, int followFlags);
    ~KW_Button() override;

    // Shows the tool tip of a picture button while no mouse button is down.
    void MouseMoved(KW_Point point, int modifiers, KW_Message* message) override;
    void DrawWidget(KW_Graphics* graphics) override;

    // Replaces the text; no resize, no redraw.
    void SetLabel(const char* text) { fText = text; }
    const char* Label() const { return fText.Text(); }
    bool IsDefault() const { return fDefault; }
    const KW_BitmapInfo* Picture() const { return fPicture; }
    KW_ToolTip& ToolTip() { return fToolTip; }

    static int StandardHeight();

private:
    bool fDefault;
    KW_String fText;
    KW_BitmapInfo* fPicture;
    KW_ToolTip fToolTip;
};

// Clicks a control from the keyboard: a left press at (1, 1) in its own
// coordinates, 200 ms during which it shows pressed, and the release at the
// same point, which posts the control's message.
void KW_PressFromKeyboard(KW_View* control);

#endif
