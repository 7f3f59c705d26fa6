/*
 * Builds push buttons with a text label or a picture. The constructors size the button, and
 * DrawWidget paints a rounded gradient body whose colours swap while the button is held, outlines
 * that only an enabled button gets, and content moved one pixel down and right while held. A
 * picture button shows its text as a tool tip while the pointer moves over it with no mouse button
 * down. KW_PressFromKeyboard presses a control from the keyboard by sending it a mouse press and,
 * after a pause, a mouse release.
 */
#include "ui/kw_button.h"

#include "foundation/kw_thread.h"
#include "graphics/kw_font.h"
#include "graphics/kw_graphics.h"
#include "ui/core/kw_settings_colors.h"
#include "ui/kw_app.h"
#include "ui/kw_wnd.h"

namespace {

// Added to the label's width.
const int kLabelMargin = 16;
// The button's height over the base widget's standard height.
const float kHeightFactor = 1.222f;
// How much a disabled picture is faded.
const int kDisabledFade = 160;
// How long a control clicked from the keyboard shows pressed.
const int kKeyboardPressMs = 200;

} // namespace

KW_Button::KW_Button(const char* label, int message, int minimumWidth, bool isDefault, int followFlags)
    : KW_PressControl(message, followFlags),
      fDefault(isDefault),
      fText(label),
      fPicture(nullptr)
{
    SetFont(KW_BoldFont());
    // Example: a label 40 wide gives 56. With a minimum width of 75 the button is 75 wide. A null
    // font gives 16.
    int width = (Font() != nullptr ? Font()->StringWidth(fText.Text()) : 0) + kLabelMargin;
    if (minimumWidth > 0 && minimumWidth > width)
        width = minimumWidth;
    ResizeTo(width, StandardHeight());
}

KW_Button::KW_Button(KW_BitmapInfo* picture, const char* toolTipText, int message, bool isDefault,
                     int followFlags)
    : KW_PressControl(message, followFlags),
      fDefault(isDefault),
      fText(toolTipText),
      fPicture(picture)
{
    SetFont(KW_BoldFont());
    // Without a picture the button is 1 x 1, and DrawWidget draws text in its place.
    if (fPicture != nullptr)
        ResizeTo(fPicture->width, fPicture->height);
    else
        ResizeTo(1, 1);
}

KW_Button::~KW_Button()
{
    // Hidden here so that no tip is left showing after the button is gone.
    fToolTip.Hide();
}

int KW_Button::StandardHeight()
{
    // Example: a base height of 18 gives round(1.222 x 18) = round(22.0) = 22.
    return KW_Graphics::RoundF(kHeightFactor * (float)KW_BaseWidget::StandardHeight());
}

void KW_Button::MouseMoved(KW_Point point, int modifiers, KW_Message* message)
{
    // The press redraws only while a mouse button is down and the tip shows
    // only while none is, so the order of the two does not matter.
    KW_PressControl::MouseMoved(point, modifiers, message);
    KW_Wnd* window = Window();
    if (fPicture != nullptr && !fText.IsEmpty() && window != nullptr && !IsMouseDown(0)) {
        KW_Point inWindow = point;
        // The tip is placed in window coordinates, so the point is converted from the control's
        // own coordinates.
        ConvertToWindow(inWindow);
        fToolTip.Show(window, inWindow, fText.Text());
    }
}

void KW_Button::DrawWidget(KW_Graphics* graphics)
{
    if (graphics == nullptr)
        return;
    const bool held = IsHeld();
    const int radius = fPicture != nullptr ? SmallCornerRadius() : ButtonCornerRadius();
    const KW_Rect b = Bounds();
    graphics->SetSmoothing(true);

    // The body is 1 pixel narrower and the outline 1 pixel shorter than the bounds; the two frames
    // together round off the corners.
    const KW_Rect body(b.left + 1, b.top, b.right - 1, b.bottom);
    KW_Rect fill = body;
    graphics->FillGradientRect(fill, radius, true, held ? gColors.ButtonGradient2 : gColors.ButtonGradient1,
                               held ? gColors.ButtonGradient1 : gColors.ButtonGradient2);
    graphics->SetColor(gColors.WidgetShadow);
    graphics->FrameRoundRect(body, radius);

    // A disabled button gets no outline at all, not even the default outline.
    if (IsEnabled()) {
        const KW_Rect outline(b.left, b.top + 1, b.right, b.bottom - 1);
        graphics->SetColor(gColors.WidgetOutline);
        graphics->FrameRoundRect(outline, radius);
        if (fDefault) {
            // Three more outlines, one pixel in, make the outline 2 pixels.
            graphics->FrameRoundRect(
                KW_Rect(outline.left + 1, outline.top, outline.right - 1, outline.bottom), radius);
            graphics->FrameRoundRect(
                KW_Rect(outline.left, outline.top + 1, outline.right, outline.bottom - 1), radius);
            graphics->FrameRoundRect(
                KW_Rect(outline.left + 1, outline.top + 1, outline.right - 1, outline.bottom - 1), radius);
        }
    }

    KW_Rect content = b;
    if (held)
        content.Offset(1, 1);
    // The picture replaces the text entirely: a picture button's text is used only for the tool
    // tip.
    if (fPicture != nullptr) {
        if (IsEnabled())
            graphics->BlendBitmap(fPicture, (float)content.left, (float)content.top, false);
        else
            graphics->BlendBitmapFaded(fPicture, (float)content.left, (float)content.top, -kDisabledFade,
                                       false);
        return;
    }
    graphics->SetColor(IsEnabled() ? gColors.Text : gColors.DisabledText);
    graphics->DrawText(fText.Text(), content, TEXT_CENTER, TEXT_CENTER);
}

void KW_PressFromKeyboard(KW_View* control)
{
    if (control == nullptr)
        return;
    const KW_Point point(1, 1);
    // (1, 1) lies inside any control of at least 2 x 2, so the release counts as being over the
    // control.
    control->DispatchMouseDown(point, MOUSE_LEFT, 0, nullptr);
    // Blocks the calling thread for the whole 200 ms.
    Snooze(kKeyboardPressMs);
    control->DispatchMouseUp(point, MOUSE_LEFT, 0, nullptr);
}
