/*
 * Forwards a control's messages to its message target when one is set and otherwise to its own
 * handler. A buffered control keeps a cached copy of the background under it: Draw refreshes that
 * copy from the visible bitmap and Redraw paints it back before DrawWidget, so a control can
 * repaint itself without its parent. Control sizes and radii are the design sizes scaled by the
 * regular font's ascent.
 */
#include "ui/kw_basewidget.h"

#include <algorithm>

#include "graphics/kw_blit.h"
#include "graphics/kw_font.h"
#include "graphics/kw_graphics.h"
#include "ui/core/kw_message.h"
#include "ui/kw_app.h"

namespace {

// The ascent the widget sizes are designed for.
const float kDesignAscent = 11.0f;

// round(ascent / 11 x size) with the regular interface font's ascent.
int ScaledSize(float size)
{
    // Example: ascent 13 and size 18 give round(13 / 11 x 18) = round(21.27) = 21. Without a font
    // the factor is 1, so 18 stays 18.
    KW_Font* font = KW_RegularFont();
    const float ascent = font != nullptr ? (float)font->Ascent() : kDesignAscent;
    return KW_Graphics::RoundF(ascent / kDesignAscent * size);
}

} // namespace

KW_BaseWidget::KW_BaseWidget(bool buffered, int followFlags)
    : KW_View(followFlags),
      fFont(KW_RegularFont()),
      fBuffered(buffered)
{}

void KW_BaseWidget::PostMessage(int what)
{
    // With a target set, the control's own handler never sees the message.
    if (fMessageTarget != nullptr) {
        fMessageTarget->PostMessage(what);
        return;
    }
    KW_Message message(what);
    DispatchMessage(&message);
}

void KW_BaseWidget::DispatchMessage(KW_Message* message)
{
    if (fMessageTarget != nullptr)
        fMessageTarget->DispatchMessage(message);
    else
        HandleMessage(message);
}

void KW_BaseWidget::FrameResized(KW_Point oldSize, KW_Point newSize)
{
    KW_View::FrameResized(oldSize, newSize);
    // The new buffer keeps the old depth. A control that has not been drawn yet has no buffer, and
    // Draw allocates one later.
    if (fBuffered && fCachedImage.IsValid()) {
        const int depth = fCachedImage.Depth();
        fCachedImage.Allocate(newSize.x, newSize.y, depth);
    }
}

void KW_BaseWidget::Draw()
{
    KW_BitmapInfo* visible = Bitmap();
    if (visible == nullptr)
        return;
    // Allocated only on the first draw, because the depth comes from the visible bitmap.
    if (fBuffered && !fCachedImage.IsValid())
        fCachedImage.Allocate(Size().x, Size().y, visible->depth);
    if (fCachedImage.IsValid()) {
        // The visible part sits at its offset within the control.
        const KW_Rect inLayer = FrameInLayer();
        KW_Rect shown = Bounds();
        ClipToVisible(shown);
        // Clamped at 0, so a control whose shown part starts at its own top left copies from (0,
        // 0).
        const int dx = std::max(0, shown.left - inLayer.left);
        const int dy = std::max(0, shown.top - inLayer.top);
        BitmapBlit(visible, fCachedImage.BitmapInfo(), dx, dy);
    }
    Redraw(false);
    KW_View::Draw();
}

void KW_BaseWidget::Redraw(bool refresh)
{
    KW_Graphics* g = GetGraphics();
    if (g == nullptr)
        return;
    // The saved background goes down first, so DrawWidget paints over a clean background.
    if (fCachedImage.IsValid())
        g->DrawBitmap(fCachedImage.BitmapInfo(), 0.0f, 0.0f);
    g->SetCurveStep(2.0f);
    g->SetFont(fFont);
    DrawWidget(g);
    if (refresh)
        Refresh();
}

void KW_BaseWidget::DrawWidget(KW_Graphics*) {}

void KW_BaseWidget::EnabledChanged(bool)
{
    // A control with children is not redrawn here.
    if (CountChildren() == 0)
        Redraw(true);
}

int KW_BaseWidget::StandardHeight()
{
    return ScaledSize(18.0f);
}

int KW_BaseWidget::CornerRadius()
{
    return ScaledSize(6.0f);
}

int KW_BaseWidget::ButtonCornerRadius()
{
    return ScaledSize(5.0f);
}

int KW_BaseWidget::SmallCornerRadius()
{
    return ScaledSize(3.0f);
}
