/*
 * Sizes itself once in the constructor. It then draws two one-pixel lines across the middle of its
 * bounds, shadow first, then highlight.
 */
#include "ui/kw_divider.h"

#include "graphics/kw_graphics.h"
#include "ui/core/kw_settings_colors.h"

namespace {

const int kThickness = 2;
const int kLength = 32;
// How far the line stops short of each end.
const int kEndInset = 8;

} // namespace

KW_Divider::KW_Divider(bool vertical, int followFlags) : KW_BaseWidget(true, followFlags), fVertical(vertical)
{
    if (vertical)
        ResizeTo(kThickness, kLength);
    else
        ResizeTo(kLength, kThickness);
}

KW_Divider::~KW_Divider() = default;

void KW_Divider::DrawWidget(KW_Graphics* graphics)
{
    if (graphics == nullptr)
        return;
    const KW_Rect b = Bounds();
    if (fVertical) {
        // The highlight sits at the centre and the shadow one pixel before it. For example, width
        // 2 from left 0 gives x 1, shadow at 0 and highlight at 1. In a divider shorter than 16,
        // the end insets cross.
        const int x = b.left + b.Width() / 2;
        const int top = b.top + kEndInset;
        const int bottom = b.bottom - kEndInset;
        graphics->SetColor(gColors.WidgetShadow);
        graphics->DrawVLine(top, bottom, x - 1);
        graphics->SetColor(gColors.WidgetHighlight);
        graphics->DrawVLine(top, bottom, x);
    } else {
        const int y = b.top + b.Height() / 2;
        const int left = b.left + kEndInset;
        const int right = b.right - kEndInset;
        graphics->SetColor(gColors.WidgetShadow);
        graphics->DrawHLine(left, right, y - 1);
        graphics->SetColor(gColors.WidgetHighlight);
        graphics->DrawHLine(left, right, y);
    }
}
