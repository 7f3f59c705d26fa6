/*
 * Tracks one press of the mouse on a control. MouseDown marks it pressed, and MouseMoved keeps
 * fPressed equal to whether the pointer is inside the bounds. MouseUp clears it, and only when the
 * release lands inside does it call Released and post fMessage. Each handler lets KW_BaseWidget
 * see the event first, then stops for a disabled control.
 */
#include "ui/kw_presscontrol.h"

KW_PressControl::KW_PressControl(int message, int followFlags)
    : KW_BaseWidget(true, followFlags),
      fMessage(message)
{}

KW_PressControl::~KW_PressControl() = default;

void KW_PressControl::MouseDown(KW_Point point, int button, int modifiers, KW_Message* message)
{
    KW_BaseWidget::MouseDown(point, button, modifiers, message);
    if (!IsEnabled())
        return;
    fPressed = true;
    Redraw(true);
}

void KW_PressControl::MouseMoved(KW_Point point, int modifiers, KW_Message* message)
{
    KW_BaseWidget::MouseMoved(point, modifiers, message);
    if (!IsEnabled())
        return;
    fPressed = Bounds().Contains(point);
    // fPressed follows the pointer even with no button held, but a redraw happens only while
    // button 0 is down.
    if (IsMouseDown(0))
        Redraw(true);
}

void KW_PressControl::MouseUp(KW_Point point, int button, int modifiers, KW_Message* message)
{
    KW_BaseWidget::MouseUp(point, button, modifiers, message);
    if (!IsEnabled())
        return;
    fPressed = false;
    if (!Bounds().Contains(point)) {
        Redraw(true);
        return;
    }
    // Released runs before the post, so a subclass's state (a radio button's value) is already
    // updated when the message goes out.
    Released();
    PostMessage(fMessage);
}

void KW_PressControl::Released()
{
    Redraw(true);
}

bool KW_PressControl::IsHeld() const
{
    return fPressed && IsMouseDown(0);
}
