#include "app/colorwell.h"

#include "foundation/kw_geometry.h"
#include "graphics/kw_graphics.h"
#include "ui/core/kw_settings_colors.h"
#include "ui/kw_wnd.h"

namespace {

// The well is this many standard heights wide.
const int kWidthInHeights = 2;
const uint8_t kOpaque = 255;

ColorWellChooser* sChooser = nullptr;

} // namespace

ColorWellChooser* SetColorWellChooser(ColorWellChooser* chooser)
{
    ColorWellChooser* previous = sChooser;
    sChooser = chooser;
    return previous;
}

ColorWell::ColorWell(rgb_color color, int message, bool withAlpha, int followFlags)
    : KW_BaseWidget(true, followFlags),
      fColor(color),
      fMessage(message),
      fWithAlpha(withAlpha)
{
    if (!fWithAlpha)
        fColor.a = kOpaque;
    const int h = StandardHeight();
    ResizeTo(h * kWidthInHeights, h);
}

ColorWell::~ColorWell() = default;

void ColorWell::SetValue(rgb_color color)
{
    if (!fWithAlpha)
        color.a = kOpaque;
    fColor = color;
    Redraw(true);
}

void ColorWell::ChangeLive(rgb_color color)
{
    SetValue(color);
    if (fLiveUpdate && fMessage != 0)
        PostMessage(fMessage);
}

void ColorWell::Pick()
{
    if (sChooser == nullptr || !IsEnabled())
        return;
    rgb_color color = fColor;
    if (!sChooser->Choose(this, &color, fWithAlpha))
        return;
    SetValue(color);
    if (fMessage != 0)
        PostMessage(fMessage);
}

void ColorWell::MouseDown(KW_Point point, int button, int modifiers, KW_Message* message)
{
    KW_BaseWidget::MouseDown(point, button, modifiers, message);
    if (button == MOUSE_LEFT)
        Pick();
}

void ColorWell::DrawWidget(KW_Graphics* graphics)
{
    if (graphics == nullptr)
        return;
    KW_Rect b = Bounds();
    graphics->SetColor(IsEnabled() ? gColors.WidgetOutline : gColors.DisabledText);
    graphics->FrameRect(b);
    b.Inset(1, 1);
    graphics->SetColor(gColors.WidgetHighlight);
    graphics->FrameRect(b);
    b.Inset(1, 1);
    rgb_color shown = fColor;
    shown.a = kOpaque;
    graphics->SetColor(shown);
    graphics->FillRect(b);
}
