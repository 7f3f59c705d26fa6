#include "app/app_drawing.h"

#include "graphics/kw_graphics.h"
#include "ui/core/kw_settings_colors.h"

void DrawBeveledFrame(KW_Graphics* g, const KW_Rect& r, bool raised)
{
    g->SetColor(gColors.WidgetOutline);
    g->FrameRect(r);
    g->SetColor(raised ? gColors.WidgetShadow : gColors.WidgetHighlight);
    g->DrawHLine(r.left + 1, r.right - 1, r.bottom - 1);
    g->DrawVLine(r.top + 1, r.bottom - 1, r.right - 1);
    g->SetColor(raised ? gColors.WidgetHighlight : gColors.WidgetShadow);
    g->DrawHLine(r.left + 1, r.right - 1, r.top + 1);
    g->DrawVLine(r.top + 1, r.bottom - 1, r.left + 1);
}
