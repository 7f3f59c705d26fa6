/*
 * Sizes a one-line label once from its first text. The SetValue overloads turn numbers into text,
 * replace the text and redraw. Later text, wider or not, keeps the first size.
 */
#include "ui/kw_dynamictext.h"

#include <cstdio>

#include "graphics/kw_font.h"
#include "graphics/kw_graphics.h"
#include "ui/core/kw_settings_colors.h"

namespace {

const int kTextMargin = 4;

} // namespace

KW_DynamicText::KW_DynamicText(const char* text, int minimumWidth, int alignment, int followFlags)
    : KW_BaseWidget(true, followFlags),
      fText(text),
      fAlignment(alignment)
{
    // Without a font the width is only the margin of 4. For example, text 50 wide gives 54, which
    // a minimumWidth of 80 raises to 80.
    int width = (Font() != nullptr ? Font()->StringWidth(fText.Text()) : 0) + kTextMargin;
    if (minimumWidth > 0 && minimumWidth > width)
        width = minimumWidth;
    ResizeTo(width, StandardHeight());
}

KW_DynamicText::~KW_DynamicText() = default;

void KW_DynamicText::SetValue(const char* text)
{
    // A null text is stored as empty text.
    fText = text != nullptr ? text : "";
    Redraw(true);
}

void KW_DynamicText::SetValue(int value)
{
    char buffer[32];
    // The cast to long matches %ld; for example, -5 shows as "-5".
    snprintf(buffer, sizeof buffer, "%ld", (long)value);
    SetValue(buffer);
}

void KW_DynamicText::SetValue(float value)
{
    char buffer[64];
    // The float is shown with two decimals; for example, 3.14159 shows as "3.14".
    snprintf(buffer, sizeof buffer, "%0.2f", value);
    SetValue(buffer);
}

void KW_DynamicText::DrawWidget(KW_Graphics* graphics)
{
    if (graphics == nullptr)
        return;
    graphics->SetColor(IsEnabled() ? gColors.Text : gColors.DisabledText);
    // The horizontal alignment is the caller's, while the text is always centred vertically.
    graphics->DrawText(fText.Text(), Bounds(), fAlignment, TEXT_CENTER);
}
