/*
 * Shows a content view through a clip view inset from the rounded frame, with one bar along the
 * bottom and one along the right. A bar's message makes HandleMessage copy that bar's value into
 * the stored position, and ScrollContent moves the content to minus that position and repaints the
 * clip view. UpdateScrollBars compares the content's size with the clip view's, sets each bar's
 * range and pulls the content back into range; it runs at construction, after a resize and after
 * SizeToPreferred. The wheel and the arrow keys only change a bar's value and post its message, so
 * all scrolling goes through HandleMessage.
 */
#include "ui/kw_scrollview.h"

#include <algorithm>

#include "graphics/kw_graphics.h"
#include "ui/core/kw_message.h"
#include "ui/core/kw_settings_colors.h"
#include "ui/kw_app.h"
#include "ui/kw_wnd.h"

namespace {

const int kAllSides = 15;
const int kHorizontalBarFollow = 13; // left, right, bottom
const int kVerticalBarFollow = 14;   // top, right, bottom

// Enables or disables a bar and sets its range for a content overhang a;
// returns the content's position clamped to -a .. 0 (0 when nothing overhangs).
int FitBar(KW_ScrollBar* bar, int overhang, int visible, int position)
{
    if (overhang < 1) {
        bar->Enable(false);
        bar->SetRange(0, 0);
        return 0;
    }
    if (!bar->IsEnabled())
        bar->Enable(true);
    bar->SetRange(0, overhang);
    // The small step is 32 pixels and the large one is the visible size less 32, so a page step
    // leaves one small step of the previous view in sight.
    bar->SetSteps(KW_ScrollingView::kScrollStep, visible - KW_ScrollingView::kScrollStep);
    // With content 500 wide in a clip view 300 wide, the overhang is 200 and the range 0 .. 200; a
    // position of -250 becomes -200, and one of 10 becomes 0.
    return std::min(0, std::max(-overhang, position));
}

} // namespace

KW_ScrollingView::KW_ScrollingView(int width, int height, int followFlags)
    : KW_BaseWidget(false, followFlags),
      fBackground(gColors.DialogBackground)
{
    SetFont(KW_RegularFont());
    // Sized first, so that the children are placed in the final bounds (the
    // same places their follow flags would give them, without passing
    // through negative sizes).
    ResizeTo(width, height);
    const KW_Rect b = Bounds();
    // The clip view is inset by three quarters of the corner radius on every side, and also by the
    // bar's thickness on the right and bottom: with r = 6 and t = 14, a width of 200 gives 200 - 6
    // - 14 - 6 = 174. The max with 0 keeps a tiny view from giving a negative size.
    const int r = KW_BaseWidget::CornerRadius() * 3 / 4;
    const int t = KW_ScrollBar::Thickness();
    fClipView = new KW_View(kAllSides);
    fClipView->MoveTo(r, r);
    fClipView->ResizeTo(std::max(0, b.Width() - r - t - r), std::max(0, b.Height() - r - t - r));
    AddChild(fClipView);
    // Each bar's length is the view's side less the other bar's thickness, plus 1.
    fHorizontalBar = new KW_ScrollBar(b.Width() - t + 1, false, kHorizontalMessage, kHorizontalBarFollow);
    fHorizontalBar->MoveTo(0, b.Height() - t);
    AddChild(fHorizontalBar);
    fVerticalBar = new KW_ScrollBar(b.Height() - t + 1, true, kVerticalMessage, kVerticalBarFollow);
    fVerticalBar->MoveTo(b.Width() - t, 0);
    AddChild(fVerticalBar);
    // No content is set yet, so this only disables both bars.
    UpdateScrollBars();
}

KW_ScrollingView::~KW_ScrollingView() = default;

// The old content is removed and deleted. The bars are not refitted here, so call UpdateScrollBars
// after setting new content.
void KW_ScrollingView::SetContentView(KW_View* content)
{
    if (fContent != nullptr) {
        fClipView->RemoveChild(fContent);
        delete fContent;
    }
    fContent = content;
    if (content != nullptr)
        fClipView->AddChild(content);
}

KW_Rect KW_ScrollingView::VisibleBounds() const
{
    return fClipView->Bounds();
}

void KW_ScrollingView::UpdateScrollBars()
{
    if (fHorizontalBar == nullptr || fVerticalBar == nullptr)
        return; // still being built
    if (fContent == nullptr) {
        fHorizontalBar->Enable(false);
        fVerticalBar->Enable(false);
        return;
    }
    const KW_Rect v = fClipView->Bounds();
    const KW_Rect c = fContent->Bounds();
    const KW_Point at = fContent->LeftTop();
    const int x = FitBar(fHorizontalBar, c.Width() - v.Width(), v.Width(), at.x);
    const int y = FitBar(fVerticalBar, c.Height() - v.Height(), v.Height(), at.y);
    // The content is pulled back inside the new ranges, for example after the view grew or the
    // content shrank.
    fContent->MoveTo(x, y);
}

void KW_ScrollingView::ScrollContent()
{
    if (fContent == nullptr)
        return;
    // A bar value v puts the content at -v, so its part from v onward shows. The clip view is
    // cleared to the background first, so that areas the content no longer covers lose their old
    // pixels.
    fContent->MoveTo(-fHorizontalPosition, -fVerticalPosition);
    if (KW_Graphics* g = fClipView->GetGraphics())
        g->Clear(fBackground);
    fClipView->Draw();
    fClipView->Refresh();
}

void KW_ScrollingView::HandleMessage(KW_Message* message)
{
    if (message != nullptr && message->fWhat == kHorizontalMessage) {
        fHorizontalPosition = fHorizontalBar->Value();
        ScrollContent();
    } else if (message != nullptr && message->fWhat == kVerticalMessage) {
        fVerticalPosition = fVerticalBar->Value();
        ScrollContent();
    } else {
        KW_BaseWidget::HandleMessage(message);
    }
}

void KW_ScrollingView::FrameResized(KW_Point oldSize, KW_Point newSize)
{
    KW_BaseWidget::FrameResized(oldSize, newSize);
    UpdateScrollBars();
}

void KW_ScrollingView::SizeToPreferred()
{
    if (fContent != nullptr)
        fContent->SizeToPreferred();
    UpdateScrollBars();
}

void KW_ScrollingView::MouseWheel(float distance, KW_Point, int, KW_Message*)
{
    // A positive distance scrolls up 32 pixels, any other scrolls down. The posted message makes
    // HandleMessage read the new value and move the content.
    fVerticalBar->SetValue(fVerticalBar->Value() + (distance > 0 ? -kScrollStep : kScrollStep));
    PostMessage(kVerticalMessage);
}

void KW_ScrollingView::KeyDown(int key, int)
{
    // Keys reach here only when the view has the focus, which SetTakesFocus allows. Up and down
    // move the vertical bar, left and right the horizontal one, each by 32; other keys do nothing.
    switch (key) {
    case KEY_DOWN:
    case KEY_UP:
        fVerticalBar->SetValue(fVerticalBar->Value() + (key == KEY_DOWN ? kScrollStep : -kScrollStep));
        PostMessage(kVerticalMessage);
        break;
    case KEY_RIGHT:
    case KEY_LEFT:
        fHorizontalBar->SetValue(fHorizontalBar->Value() + (key == KEY_RIGHT ? kScrollStep : -kScrollStep));
        PostMessage(kHorizontalMessage);
        break;
    default:
        break;
    }
}

void KW_ScrollingView::DrawWidget(KW_Graphics* g)
{
    if (g == nullptr)
        return;
    g->SetSmoothing(true);
    const KW_Rect b = Bounds();
    const int radius = KW_BaseWidget::CornerRadius();
    // The background is inset 2 pixels on each side. The outline is one pixel wider on each side
    // and one shorter at the top and bottom than the shadow frame, so the two frames form a double
    // edge, and the outline is drawn only while the view is enabled.
    const KW_Rect r(b.left + 2, b.top, b.right - 2, b.bottom);
    g->SetColor(fBackground);
    g->FillRoundRect(r, radius);
    if (fFramed) {
        g->SetColor(gColors.WidgetShadow);
        g->FrameRoundRect(r, radius);
        if (IsEnabled()) {
            g->SetColor(gColors.WidgetOutline);
            g->FrameRoundRect(KW_Rect(r.left - 1, r.top + 1, r.right + 1, r.bottom - 1), radius);
        }
    }
    // The clip view and the bars are drawn after the background, so they sit on top of it.
    fClipView->Draw();
    fHorizontalBar->Redraw(false);
    fVerticalBar->Redraw(false);
}
