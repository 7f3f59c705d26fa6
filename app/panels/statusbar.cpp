/*
 * Paints the status strip: a filled and framed background, the info text right-aligned, then the
 * message left-aligned in the width left over and clipped there. Both setters and Draw go through
 * Paint, so each change repaints the whole bar.
 */
#include "app/panels/statusbar.h"

#include "graphics/kw_font.h"
#include "graphics/kw_graphics.h"
#include "ui/core/kw_settings_colors.h"
#include "ui/kw_app.h"
#include "ui/kw_basewidget.h"

StatusBar::StatusBar(KW_Rect frame) : KW_View(FOLLOW_LEFT | FOLLOW_RIGHT | FOLLOW_BOTTOM)
{
    MoveTo(frame.left, frame.top);
    ResizeTo(frame.Width(), frame.Height());
}

void StatusBar::SetMessage(const char* text)
{
    fMessage = text != nullptr ? text : "";
    Paint();
    Refresh();
}

void StatusBar::SetInfo(const char* text)
{
    fInfo = text != nullptr ? text : "";
    Paint();
    Refresh();
}

void StatusBar::Draw()
{
    Paint();
}

void StatusBar::Paint()
{
    KW_Graphics* g = GetGraphics();
    if (g == nullptr)
        return;
    const KW_Rect bounds = Bounds();
    KW_Rect fill = bounds;
    g->SetColor(gColors.WidgetFill);
    g->FillRect(fill);
    g->SetColor(gColors.WidgetOutline);
    g->FrameRect(bounds);
    g->SetSmoothing(true);
    g->FrameRoundRect(bounds, KW_BaseWidget::SmallCornerRadius());
    g->SetSmoothing(false);

    KW_Font* font = KW_RegularFont();
    g->SetFont(font);
    g->SetColor(gColors.Text);
    KW_Rect r(bounds.left + kTextInset, bounds.top, bounds.right - kTextInset, bounds.bottom);
    g->DrawText(fInfo.Text(), r, TEXT_RIGHT, TEXT_CENTER);

    // Example: bounds 0 to 399 and info 60 wide give r 4 to 395, so the message ends at 395 - 76 =
    // 319.
    const int infoWidth = font != nullptr ? font->StringWidth(fInfo.Text()) : 0;
    r.right -= infoWidth + kInfoGap;
    // The message is skipped when the info leaves no room, or when setting the clip does not
    // return 0.
    if (r.right >= r.left && g->SetClipRect(r) == 0)
        g->DrawText(fMessage.Text(), r, TEXT_LEFT, TEXT_CENTER);
    g->ResetClip();
}
