/*
 * Lays out the mark-and-label control: the constructor derives the mark side from the standard
 * height and sizes the control to hold mark and label, and DrawLabel paints the label to the right
 * of the mark.
 */
#include "ui/kw_labelledmark.h"

#include "graphics/kw_font.h"
#include "graphics/kw_graphics.h"
#include "ui/core/kw_settings_colors.h"

namespace {

// Space between the mark and the label, and after the label.
const int kLabelGap = 4;
const int kLabelMargin = 8;

} // namespace

KW_LabelledMark::KW_LabelledMark(const char* label, int message, int followFlags)
    : KW_PressControl(message, followFlags),
      fLabel(label)
{
    const int h = StandardHeight();
    // Integer division: with h = 24 the side is 12 + 4 = 16.
    fMarkSide = h / 2 + h / 6;
    const int labelWidth = Font() != nullptr ? Font()->StringWidth(fLabel.Text()) : 0;
    ResizeTo(fMarkSide + labelWidth + kLabelMargin, h);
}

KW_LabelledMark::~KW_LabelledMark() = default;

void KW_LabelledMark::DrawLabel(KW_Graphics* graphics) const
{
    graphics->SetColor(IsEnabled() ? gColors.Text : gColors.DisabledText);
    const KW_Rect b = Bounds();
    // The label starts kLabelGap past the mark; those 4 pixels come out of the width's
    // kLabelMargin.
    const KW_Rect label(b.left + fMarkSide + kLabelGap, b.top, b.right, b.bottom);
    graphics->DrawText(fLabel.Text(), label, TEXT_LEFT, TEXT_CENTER);
}
