/*
 * Implements a radio mark: a round mark drawn with a dot when set, grouped through its parent
 * view. Both SetValue(true) and a release over the button call ClearOthers. ClearOthers hands
 * kClearMessage to sibling radio buttons by a direct HandleMessage call and posts it to every
 * other child. HandleMessage consumes only that message and leaves the rest to KW_BaseWidget.
 */
#include "ui/kw_radiobutton.h"

#include "graphics/kw_graphics.h"
#include "ui/core/kw_message.h"
#include "ui/core/kw_settings_colors.h"

namespace {

// The inset of the set mark's dot.
const int kDotInset = 3;

} // namespace

KW_RadioButton::KW_RadioButton(const char* label, int message, int followFlags)
    : KW_LabelledMark(label, message, followFlags)
{
}

KW_RadioButton::~KW_RadioButton() = default;

void KW_RadioButton::ClearOthers()
{
    KW_View* parent = Parent();
    if (parent == nullptr)
        return;
    // Only the button that was set is skipped, so every other child, radio or not, gets the
    // clearing message.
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
    // SetValue(false) touches only this button and may leave its group with none set.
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

void KW_RadioButton::Released()
{
    // This sets the value even when it was already set. KW_PressControl then posts the button's
    // message after this returns.
    fValue = true;
    Redraw(true);
    ClearOthers();
}

void KW_RadioButton::DrawWidget(KW_Graphics* graphics)
{
    if (graphics == nullptr)
        return;
    KW_Graphics* g = graphics;
    const bool held = IsHeld();
    const KW_Rect b = Bounds();
    const int cy = b.top + b.Height() / 2;
    const int m = fMarkSide;
    // The mark is an m by m square at the left edge, centred vertically. With top 0, height 20 and
    // m 13, cy is 10 and the square covers rows 4 to 16.
    const KW_Rect mark(b.left, cy - m / 2, b.left + m - 1, cy - m / 2 + m - 1);

    g->SetSmoothing(true);
    g->SetColor(gColors.WidgetFill);
    g->FillEllipse(mark);
    // q is the mark shrunk by two pixels at the right and bottom. Framing q and q moved two pixels
    // down-right gives a two-tone ring, and held swaps the tones so the mark looks pushed in.
    const KW_Rect q(mark.left, mark.top, mark.right - 2, mark.bottom - 2);
    g->SetColor(held ? gColors.WidgetHighlight : gColors.WidgetShadow);
    g->FrameEllipse(q);
    g->SetColor(held ? gColors.WidgetShadow : gColors.WidgetHighlight);
    g->FrameEllipse(KW_Rect(q.left + 2, q.top + 2, q.right + 2, q.bottom + 2));
    // A disabled button gets no outer outline, only the two-tone ring.
    if (IsEnabled()) {
        g->SetColor(gColors.WidgetOutline);
        g->FrameEllipse(mark);
    }
    if (fValue) {
        rgb_color dot = gColors.WidgetOutline;
        // A set but disabled button shows its dot faded to kDisabledMarkAlpha.
        if (!IsEnabled())
            dot.a = kDisabledMarkAlpha;
        g->SetColor(dot);
        // With m 13 and an inset of 3 on every side, the dot's rectangle runs from left + 3 to
        // right - 3, 7 pixels across.
        g->FillEllipse(KW_Rect(mark.left + kDotInset, mark.top + kDotInset, mark.right - kDotInset,
                               mark.bottom - kDotInset));
    }
    g->SetSmoothing(false);

    DrawLabel(g);
}
