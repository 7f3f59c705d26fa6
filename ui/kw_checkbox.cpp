#include "ui/kw_checkbox.h"

#include "foundation/kw_geometry.h"
#include "graphics/kw_font.h"
#include "graphics/kw_graphics.h"
#include "ui/core/kw_settings_colors.h"

namespace {

// Space between the box and the label, and after the label.
const int kLabelGap = 4;
const int kLabelMargin = 8;
// The alpha of a disabled check mark.
const uint8_t kDisabledMarkAlpha = 128;

} // namespace

KW_CheckBox::KW_CheckBox(const char* label, int message, int followFlags)
    : KW_BaseWidget(true, followFlags),
      fLabel(label),
      fMessage(message)
{
    const int h = StandardHeight();
    fBoxSide = h / 2 + h / 6;
    const int labelWidth = Font() != nullptr ? Font()->StringWidth(fLabel.Text()) : 0;
    ResizeTo(fBoxSide + labelWidth + kLabelMargin, h);
}

KW_CheckBox::~KW_CheckBox() = default;

void KW_CheckBox::SetValue(bool value)
{
    fValue = value;
    Redraw(true);
}

void KW_CheckBox::MouseDown(KW_Point point, int button, int modifiers, KW_Message* message)
{
    KW_BaseWidget::MouseDown(point, button, modifiers, message);
    if (!IsEnabled())
        return;
    fPressed = true;
    Redraw(true);
}

void KW_CheckBox::MouseMoved(KW_Point point, int modifiers, KW_Message* message)
{
    KW_BaseWidget::MouseMoved(point, modifiers, message);
    if (!IsEnabled())
        return;
    fPressed = Bounds().Contains(point);
    if (IsMouseDown(0))
        Redraw(true);
}

void KW_CheckBox::MouseUp(KW_Point point, int button, int modifiers, KW_Message* message)
{
    KW_BaseWidget::MouseUp(point, button, modifiers, message);
    if (!IsEnabled())
        return;
    fPressed = false;
    if (Bounds().Contains(point)) {
        fValue = !fValue;
        Redraw(true);
        PostMessage(fMessage);
    } else {
        Redraw(true);
    }
}

void KW_CheckBox::DrawWidget(KW_Graphics* graphics)
{
    if (graphics == nullptr)
        return;
    const bool held = fPressed && IsMouseDown(0);
    const int s = fBoxSide;
    const KW_Rect b = Bounds();
    const int m = b.top + b.Height() / 2;
    const KW_Rect box(b.left, m - s / 2, b.left + s - 1, m - s / 2 + s - 1);

    KW_Rect fill = box;
    graphics->SetColor(gColors.WidgetFill);
    graphics->FillRect(fill);
    if (IsEnabled()) {
        graphics->SetColor(gColors.WidgetOutline);
        graphics->FrameRect(box);
    }

    // Bevel just inside the frame: lit from the top left, pressed from the
    // bottom right.
    const KW_Rect in(box.left + 1, box.top + 1, box.right - 1, box.bottom - 1);
    graphics->SetColor(held ? gColors.WidgetHighlight : gColors.WidgetShadow);
    graphics->DrawHLine(in.left, in.right, in.bottom);
    graphics->DrawVLine(in.top, in.bottom, in.right);
    graphics->SetColor(held ? gColors.WidgetShadow : gColors.WidgetHighlight);
    graphics->DrawHLine(in.left, in.right, in.top);
    graphics->DrawVLine(in.top, in.bottom, in.left);

    if (fValue) {
        rgb_color mark = gColors.WidgetOutline;
        if (!IsEnabled())
            mark.a = kDisabledMarkAlpha;
        graphics->SetColor(mark);
        graphics->SetSmoothing(true);
        const float x = (float)box.left;
        const float y = (float)box.top;
        const KW_Vector2 points[4] = {
            KW_Vector2(x + 2, y + s / 4),
            KW_Vector2(x + s / 2, y + s - 2),
            KW_Vector2(x + s + 2, y - 2),
            KW_Vector2(x + s / 2, y + s / 2),
        };
        graphics->BeginShape();
        for (int i = 0; i < 4; i++)
            graphics->AddLine(points[i], points[(i + 1) % 4]);
        graphics->EndShape();
        graphics->SetSmoothing(false);
    }

    graphics->SetColor(IsEnabled() ? gColors.Text : gColors.DisabledText);
    const KW_Rect label(b.left + s + kLabelGap, b.top, b.right, b.bottom);
    graphics->DrawText(fLabel.Text(), label, TEXT_LEFT, TEXT_CENTER);
}
