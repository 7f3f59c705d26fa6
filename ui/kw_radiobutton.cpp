#include "ui/kw_radiobutton.h"

#include "graphics/kw_font.h"
#include "graphics/kw_graphics.h"
#include "ui/core/kw_message.h"
#include "ui/core/kw_settings_colors.h"

namespace {

// Space between the mark and the label, and after the label.
const int kLabelGap = 4;
const int kLabelMargin = 8;
// The inset of the set mark's dot, and its alpha when disabled.
const int kDotInset = 3;
const uint8_t kDisabledDotAlpha = 128;

} // namespace

KW_RadioButton::KW_RadioButton(const char* label, int message, int followFlags)
    : KW_BaseWidget(true, followFlags),
      fLabel(label),
      fMessage(message)
{
    const int h = StandardHeight();
    fMarkSize = h / 2 + h / 6;
    const int labelWidth = Font() != nullptr ? Font()->StringWidth(fLabel.Text()) : 0;
    ResizeTo(fMarkSize + labelWidth + kLabelMargin, h);
}

KW_RadioButton::~KW_RadioButton() = default;

void KW_RadioButton::ClearOthers()
{
    KW_View* parent = Parent();
    if (parent == nullptr)
        return;
    for (int i = 0; i < parent->CountChildren(); i++) {
        KW_View* child = parent->ChildAt(i);
        if (child == this)
            continue;
        // A button whose messages go to a target would hand the clearing
        // message to the target and stay set, so buttons take it directly.
        if (auto* radio = dynamic_cast<KW_RadioButton*>(child)) {
            KW_Message clear(kClearMessage);
            radio->HandleMessage(&clear);
        } else {
            child->PostMessage(kClearMessage);
        }
    }
}

void KW_RadioButton::SetValue(bool value)
{
    fValue = value;
    Redraw(true);
    if (value)
        ClearOthers();
}

void KW_RadioButton::HandleMessage(KW_Message* message)
{
    if (message != nullptr && message->fWhat == kClearMessage) {
        fValue = false;
        Redraw(true);
        return;
    }
    KW_BaseWidget::HandleMessage(message);
}

void KW_RadioButton::MouseDown(KW_Point point, int button, int modifiers, KW_Message* message)
{
    KW_BaseWidget::MouseDown(point, button, modifiers, message);
    if (!IsEnabled())
        return;
    fPressed = true;
    Redraw(true);
}

void KW_RadioButton::MouseMoved(KW_Point point, int modifiers, KW_Message* message)
{
    KW_BaseWidget::MouseMoved(point, modifiers, message);
    if (!IsEnabled())
        return;
    fPressed = Bounds().Contains(point);
    if (IsMouseDown(0))
        Redraw(true);
}

void KW_RadioButton::MouseUp(KW_Point point, int button, int modifiers, KW_Message* message)
{
    KW_BaseWidget::MouseUp(point, button, modifiers, message);
    if (!IsEnabled())
        return;
    fPressed = false;
    if (!Bounds().Contains(point)) {
        Redraw(true);
        return;
    }
    fValue = true;
    Redraw(true);
    ClearOthers();
    PostMessage(fMessage);
}

void KW_RadioButton::DrawWidget(KW_Graphics* graphics)
{
    if (graphics == nullptr)
        return;
    KW_Graphics* g = graphics;
    const bool held = fPressed && IsMouseDown(0);
    const KW_Rect b = Bounds();
    const int cy = b.top + b.Height() / 2;
    const int m = fMarkSize;
    const KW_Rect mark(b.left, cy - m / 2, b.left + m - 1, cy - m / 2 + m - 1);

    g->SetSmoothing(true);
    g->SetColor(gColors.WidgetFill);
    g->FillEllipse(mark);
    const KW_Rect q(mark.left, mark.top, mark.right - 2, mark.bottom - 2);
    g->SetColor(held ? gColors.WidgetHighlight : gColors.WidgetShadow);
    g->FrameEllipse(q);
    g->SetColor(held ? gColors.WidgetShadow : gColors.WidgetHighlight);
    g->FrameEllipse(KW_Rect(q.left + 2, q.top + 2, q.right + 2, q.bottom + 2));
    if (IsEnabled()) {
        g->SetColor(gColors.WidgetOutline);
        g->FrameEllipse(mark);
    }
    if (fValue) {
        rgb_color dot = gColors.WidgetOutline;
        if (!IsEnabled())
            dot.a = kDisabledDotAlpha;
        g->SetColor(dot);
        g->FillEllipse(KW_Rect(mark.left + kDotInset, mark.top + kDotInset, mark.right - kDotInset,
                               mark.bottom - kDotInset));
    }
    g->SetSmoothing(false);

    g->SetColor(IsEnabled() ? gColors.Text : gColors.DisabledText);
    const KW_Rect label(b.left + m + kLabelGap, b.top, b.right, b.bottom);
    g->DrawText(fLabel.Text(), label, TEXT_LEFT, TEXT_CENTER);
}
