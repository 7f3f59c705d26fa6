/*
 * Measures its text once at construction and draws it in the Text colour across the full bounds,
 * with the stored alignment and vertical centring.
 */
#include "ui/kw_statictext.h"

#include "graphics/kw_font.h"
#include "graphics/kw_graphics.h"
#include "ui/core/kw_settings_colors.h"

namespace {

// Added to the text's width.
const int kTextMargin = 4;

} // namespace

KW_StaticText::KW_StaticText(const char* text, int alignment, int followFlags)
    : KW_BaseWidget(false, followFlags),
      fText(text),
      fTextAlignment(alignment)
{
    // A null font gives width 0, so the label is 4 pixels wide.
    const int width = Font() != nullptr ? Font()->StringWidth(fText.Text()) : 0;
    ResizeTo(width + kTextMargin, StandardHeight());
}

KW_StaticText::~KW_StaticText() = default;

void KW_StaticText::DrawWidget(KW_Graphics* graphics)
{
    if (graphics == nullptr)
        return;
    graphics->SetColor(gColors.Text);
    graphics->DrawText(fText.Text(), Bounds(), fTextAlignment, TEXT_CENTER);
}
