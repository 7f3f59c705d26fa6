/*
 * Shows one of several owned pages beneath a row of labelled tabs drawn in the bold interface
 * font. AddTab stores each label, its measured tab width and its page in parallel fixed arrays
 * indexed by tab number. TabLeft and TabAt derive tab positions from those stored widths, so
 * drawing and hit-testing agree. SelectTab is the one place that swaps which page is a child and
 * positions it; SizeToPreferred and MouseDown both end in it. Draw paints the tabs and the page
 * frame itself, then lets the base view draw.
 */
#include "ui/kw_tabview.h"

#include <algorithm>

#include "graphics/kw_font.h"
#include "graphics/kw_graphics.h"
#include "ui/core/kw_settings_colors.h"
#include "ui/kw_app.h"
#include "ui/kw_basewidget.h"
#include "ui/kw_layer.h"
#include "ui/kw_layout.h"

namespace {

// Where the first tab starts, and the margin around the page area.
const int kMargin = 8;
// Added to a label's width; how much neighbouring tabs overlap.
const int kTabPadding = 16;
const int kTabOverlap = 2;
const float kCurveStep = 2.0f;

int BoldAscent()
{
    KW_Font* bold = KW_BoldFont();
    return bold != nullptr ? bold->Ascent() : 0;
}

} // namespace

// Without a bold font the strip height is 0, so TabAt never reports a hit.
KW_TabView::KW_TabView(int followFlags) : KW_View(followFlags), fStripHeight(2 * BoldAscent()) {}

// Detaching here runs before the members are destroyed, so the shown page has left the view tree
// by the time its unique_ptr deletes it.
KW_TabView::~KW_TabView()
{
    // The shown page is owned here, not by the view tree.
    while (CountChildren() > 0)
        RemoveChild(ChildAt(0));
}

void KW_TabView::AddTab(const char* label, KW_LayoutView* page)
{
    // Ownership is taken before the capacity check, so a rejected page is still deleted on return.
    std::unique_ptr<KW_LayoutView> owned(page);
    if (fCount >= kMaxTabs)
        return;
    fLabels[fCount] = label != nullptr ? label : "";
    KW_Font* bold = KW_BoldFont();
    // A label 40 pixels wide gives a tab 56 wide; a null or empty label still gives 16.
    fTabWidths[fCount] = (bold != nullptr ? bold->StringWidth(fLabels[fCount].Text()) : 0) + kTabPadding;
    fPages[fCount] = std::move(owned);
    fCount++;
}

int KW_TabView::TabWidth(int index) const
{
    return index >= 0 && index < fCount ? fTabWidths[index] : 0;
}

int KW_TabView::TabLeft(int index) const
{
    int x = kMargin;
    // Each earlier tab adds its width less the overlap: widths 56 and 40 give TabLeft(0) = 8,
    // TabLeft(1) = 62 and TabLeft(2) = 100; indexes past the count stop at the last tab's end.
    for (int k = 0; k < index && k < fCount; k++)
        x += fTabWidths[k] - kTabOverlap;
    return x;
}

KW_LayoutView* KW_TabView::Page(int index) const
{
    return index >= 0 && index < fCount ? fPages[index].get() : nullptr;
}

const char* KW_TabView::Label(int index) const
{
    return index >= 0 && index < fCount ? fLabels[index].Text() : nullptr;
}

int KW_TabView::TabAt(KW_Point point) const
{
    if (point.y < 0 || point.y >= fStripHeight)
        return -1;
    for (int i = 0; i < fCount; i++) {
        const int x = TabLeft(i);
        // The outer column on each side does not count, so for a tab at 8 that is 56 wide only x =
        // 10 to 62 hits; the overlapping columns between neighbours select nothing.
        if (x + 1 < point.x && point.x < x + fTabWidths[i] - 1)
            return i;
    }
    return -1;
}

void KW_TabView::SelectTab(int index)
{
    if (fCount == 0)
        return;
    fSelected = std::max(0, std::min(index, fCount - 1));
    // Removes whatever page was shown before the new one is added, so one page at most is a child.
    while (CountChildren() > 0)
        RemoveChild(ChildAt(0));

    const KW_Rect b = Bounds();
    // The page area starts kMargin inside the bounds and below the strip.
    KW_Rect area(b.left + kMargin, b.top + kMargin + fStripHeight, b.right - kMargin,
                 b.bottom - kMargin + fStripHeight);
    KW_LayoutView* page = fPages[fSelected].get();
    int left = area.left;
    const int pageWidth = page->Size().x;
    // A narrower page is centred: an area 300 wide and a page 200 wide move it right by 50. A
    // wider page stays at the left edge and is not resized.
    if (pageWidth < area.Width())
        left += (area.Width() - pageWidth) / 2;
    page->MoveTo(left, area.top);
    KW_View::AddChild(page);

    // Repaints at once; with a layer the whole layer is exposed, otherwise the view refreshes
    // itself.
    Draw();
    KW_Layer* layer = Layer();
    if (layer != nullptr)
        layer->Expose(layer->Bounds());
    else
        Refresh();
}

KW_Point KW_TabView::PreferredSize()
{
    // Starting at 1 keeps the size positive when there are no tabs or every page prefers 0.
    int pageWidth = 1;
    int pageHeight = 1;
    for (int i = 0; i < fCount; i++) {
        const KW_Point p = fPages[i]->PreferredSize();
        pageWidth = std::max(pageWidth, p.x);
        pageHeight = std::max(pageHeight, p.y);
    }
    int tabsWidth = 0;
    for (int i = 0; i < fCount; i++)
        tabsWidth += i == 0 ? fTabWidths[i] : fTabWidths[i] - kTabOverlap;
    const int width = std::max(pageWidth + 2 * kMargin, tabsWidth + 2 * kMargin);
    return KW_Point(width, pageHeight + fStripHeight + 2 * kMargin);
}

void KW_TabView::SizeToPreferred()
{
    for (int i = 0; i < fCount; i++)
        fPages[i]->SizeToPreferred();
    const KW_Point size = PreferredSize();
    ResizeTo(size.x, size.y);
    // Reselecting places the shown page again inside the new bounds.
    SelectTab(fSelected);
}

void KW_TabView::MouseDown(KW_Point point, int button, int modifiers, KW_Message* message)
{
    // The base view handles the press first; a press outside every tab selects nothing.
    KW_View::MouseDown(point, button, modifiers, message);
    const int tab = TabAt(point);
    if (tab >= 0)
        SelectTab(tab);
}

void KW_TabView::DrawTab(KW_Graphics* g, int index, bool selected)
{
    const int r = KW_BaseWidget::CornerRadius();
    const int x = TabLeft(index);
    // The tab reaches r + 2 rows below the strip; Draw fills the page over that part afterwards,
    // which hides the tab's lower rounded corners.
    const KW_Rect tab(x, 0, x + fTabWidths[index] - 1, fStripHeight - 1 + r + 2);
    KW_Rect fill = tab;
    if (selected) {
        g->SetColor(gColors.TabBackground);
        g->FillRoundRect(fill, r);
    } else {
        g->FillGradientRect(fill, r, true, gColors.TabGradient1, gColors.TabGradient2);
    }
    g->SetColor(gColors.WidgetShadow);
    g->FrameRoundRect(tab, r);
    g->SetColor(gColors.WidgetOutline);
    g->FrameRoundRect(KW_Rect(tab.left - 1, tab.top + 1, tab.right + 1, tab.bottom - 1), r);
    g->SetColor(gColors.Text);
    // The label is centred in the strip part only, not in the hidden lower extension.
    g->DrawText(fLabels[index].Text(), KW_Rect(tab.left, tab.top, tab.right, fStripHeight - 1), TEXT_CENTER,
                TEXT_CENTER);
}

void KW_TabView::Draw()
{
    KW_Graphics* g = GetGraphics();
    if (g != nullptr) {
        const KW_Rect b = Bounds();
        const int r = KW_BaseWidget::CornerRadius();
        g->SetFont(KW_BoldFont());
        g->SetCurveStep(kCurveStep);
        g->SetSmoothing(true);
        g->SetColor(gColors.DialogBackground);
        KW_Rect all = b;
        g->FillRect(all);

        // Unselected tabs are painted from the last to the first, so each lower-numbered tab lies
        // over its right neighbour. The selected tab is painted last so it lies over both of its
        // neighbours.
        for (int i = fCount - 1; i >= 0; i--) {
            if (i != fSelected)
                DrawTab(g, i, false);
        }
        if (fCount > 0)
            DrawTab(g, fSelected, true);

        const int strip = fStripHeight;
        const KW_Rect page(b.left + 1, strip + 1, b.right - 1, b.bottom);
        g->SetColor(gColors.TabBackground);
        g->FillRoundRect(page, r);
        g->SetColor(gColors.WidgetShadow);
        g->FrameRoundRect(page, r);
        g->SetColor(gColors.WidgetOutline);
        g->FrameRoundRect(KW_Rect(b.left, strip, b.right, b.bottom - 1), r);

        g->SetSmoothing(false);
        // With smoothing off, these two fills cover the page frame under the selected tab and
        // leave only a shadow column at each side, so the tab opens into the page.
        if (fCount > 0) {
            const int left = TabLeft(fSelected);
            const int right = left + fTabWidths[fSelected] - 1;
            KW_Rect join(left, strip, right, strip + 1);
            g->SetColor(gColors.WidgetShadow);
            g->FillRect(join);
            KW_Rect inner(left + 1, strip, right - 1, strip + 1);
            g->SetColor(gColors.TabBackground);
            g->FillRect(inner);
        }
    }
    // Runs even when no graphics context is available.
    KW_View::Draw();
}
