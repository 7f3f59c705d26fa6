/*
 * Draws a check box: a bevelled square at the left of the bounds, centred vertically, a check mark
 * inside while fValue is set, then the label. SetValue and Released only change fValue and redraw.
 */
#include "ui/kw_checkbox.h"

#include "foundation/kw_geometry.h"
#include "graphics/kw_graphics.h"
#include "ui/core/kw_settings_colors.h"

KW_CheckBox::KW_CheckBox(const char* label, int message, int followFlags)
    : KW_LabelledMark(label, message, followFlags)
{
}

KW_CheckBox::~KW_CheckBox() = default;

void KW_CheckBox::SetValue(bool value)
{
    fValue = value;
    Redraw(true);
}

void KW_CheckBox::Released()
{
    fValue = !fValue;
    Redraw(true);
}

void KW_CheckBox::DrawWidget(KW_Graphics* graphics)
{
    if (graphics == nullptr)
        return;
    const bool held = IsHeld();
    const int s = fMarkSide;
    const KW_Rect b = Bounds();
    // m is the middle row. With b.top 0, a height of 20 and a side of 12, m is 10 and the box
    // covers rows 4 to 15 (twelve rows), since right and bottom are inclusive.
    const int m = b.top + b.Height() / 2;
    const KW_Rect box(b.left, m - s / 2, b.left + s - 1, m - s / 2 + s - 1);

    KW_Rect fill = box;
    graphics->SetColor(gColors.WidgetFill);
    graphics->FillRect(fill);
    // A disabled box has no outline, only the fill and the bevel.
    if (IsEnabled()) {
        graphics->SetColor(gColors.WidgetOutline);
        graphics->FrameRect(box);
    }

    // Bevel just inside the frame: lit from the top left, pressed from the
    // bottom right.
    const KW_Rect in(box.left + 1, box.top + 1, box.right - 1, box.bottom - 1);
    // While held, highlight and shadow swap sides so the box looks pressed in.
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
        // Each point joins the next, and the last joins the first. With s 12 they lie at x+2,y+3,
        // x+6,y+10, x+14,y-2 and x+6,y+6, so the tip reaches two pixels past the box's top right.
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
        // Smoothing goes off again before the label is drawn.
        graphics->SetSmoothing(false);
    }

    DrawLabel(graphics);
}
