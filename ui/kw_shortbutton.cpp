/*
 * Draws a compact push button whose press handling comes from KW_PressControl: a rounded gradient
 * body that flips while the button is held, a shadow frame, an outline while it is enabled, and
 * the centred label. The constructor sets the bold font before it measures the label, so the width
 * fits that font.
 */
#include "ui/kw_shortbutton.h"

#include "graphics/kw_font.h"
#include "graphics/kw_graphics.h"
#include "ui/core/kw_settings_colors.h"
#include "ui/kw_app.h"

KW_ShortButton::KW_ShortButton(const char* label, int message, int minimumWidth, int followFlags)
    : KW_PressControl(message, followFlags),
      fLabel(label)
{
    SetFont(KW_BoldFont());
    // With a label 40 wide and a standard height of 22, the width is 62; a minimum width of 80
    // makes it 80. A null font gives only the standard height.
    int width = (Font() != nullptr ? Font()->StringWidth(fLabel.Text()) : 0) + StandardHeight();
    if (minimumWidth > 0 && minimumWidth > width)
        width = minimumWidth;
    ResizeTo(width, StandardHeight());
}

KW_ShortButton::~KW_ShortButton() = default;

void KW_ShortButton::DrawWidget(KW_Graphics* graphics)
{
    if (graphics == nullptr)
        return;
    const int radius = SmallCornerRadius();
    const bool pressed = IsHeld();
    const KW_Rect b = Bounds();
    graphics->SetSmoothing(true);

    KW_Rect body(b.left + 1, b.top, b.right - 1, b.bottom);
    // Swapping the gradient's ends while the button is held makes the pressed body look sunk.
    const rgb_color top = pressed ? gColors.ButtonGradient2 : gColors.ButtonGradient1;
    const rgb_color bottom = pressed ? gColors.ButtonGradient1 : gColors.ButtonGradient2;
    KW_Rect fill = body;
    graphics->FillGradientRect(fill, radius, true, top, bottom);
    graphics->SetColor(gColors.WidgetShadow);
    graphics->FrameRoundRect(body, radius);
    if (IsEnabled()) {
        graphics->SetColor(gColors.WidgetOutline);
        graphics->FrameRoundRect(KW_Rect(b.left, b.top + 1, b.right, b.bottom - 1), radius);
    }

    graphics->SetColor(IsEnabled() ? gColors.Text : gColors.DisabledText);
    KW_Rect label = b;
    // The held label moves one pixel right and down, together with the flipped gradient.
    if (pressed)
        label.Offset(1, 1);
    graphics->DrawText(fLabel.Text(), label, TEXT_CENTER, TEXT_CENTER);
}
