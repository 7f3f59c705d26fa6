#include "app/colorswatch_seam.h"

#include "graphics/kw_graphics.h"
#include "ui/core/kw_settings_colors.h"

namespace {
const uint8_t kOpaque = 255;
}

PlainColorSwatch::PlainColorSwatch(rgb_color color, bool alpha, int message, int width, int height,
                                   int followFlags)
    : KW_BaseWidget(true, followFlags),
      fColor(color),
      fAlpha(alpha),
      fMessage(message)
{
    if (!fAlpha)
        fColor.a = kOpaque;
    SetPreferredSize(width, height);
    ResizeTo(width, height);
}

void PlainColorSwatch::SetColor(rgb_color color)
{
    fColor = color;
    if (!fAlpha)
        fColor.a = kOpaque;
    Redraw(true);
}

void PlainColorSwatch::DrawWidget(KW_Graphics* graphics)
{
    if (graphics == nullptr)
        return;
    KW_Rect r = Bounds();
    graphics->SetColor(fColor);
    graphics->FillRect(r);
    graphics->SetColor(IsEnabled() ? gColors.WidgetOutline : gColors.DisabledText);
    graphics->FrameRect(Bounds());
}
