/*
 * Implements a scrolling list of text lines with one selected index and a vertical KW_ScrollBar
 * child at its right edge. fScrollOffset is how many pixels the text is scrolled up. SetScroll
 * pushes it into the bar, and the bar's kBarMessage pulls it back, so the two stay in step. Lines
 * are KW_String objects created with new, kept in fLines and deleted on removal and in the
 * destructor.
 */
#include "ui/kw_scrolledlist.h"

#include <algorithm>
#include <cstring>

#include "graphics/kw_font.h"
#include "graphics/kw_graphics.h"
#include "ui/core/kw_message.h"
#include "ui/core/kw_settings_colors.h"
#include "ui/kw_scrollbar.h"

namespace {

// The text area's inset, the text's indent in a row, the extra scroll room.
const int kTextInset = 4;
const int kTextIndent = 2;
const int kScrollSlack = 8;
const int kBarFollow = FOLLOW_TOP | FOLLOW_RIGHT | FOLLOW_BOTTOM;
// Lines a wheel step scrolls.
const int kWheelLines = 2;

} // namespace

KW_ScrolledList::KW_ScrolledList(int followFlags) : KW_BaseWidget(true, followFlags)
{
    // The bar spans the full height at the right edge. An arrow step scrolls one line, and a page
    // step scrolls the view's height less one line. The bar stays disabled until the lines need
    // scrolling.
    fBar = new KW_ScrollBar(Size().y, true, kBarMessage, kBarFollow);
    fBar->MoveTo(Size().x - KW_ScrollBar::Thickness(), 0);
    fBar->SetSteps(LineHeight(), Size().y - LineHeight());
    fBar->Enable(false);
    AddChild(fBar);
}

KW_ScrolledList::~KW_ScrolledList()
{
    RemoveAllLines();
}

int KW_ScrolledList::LineHeight() const
{
    KW_Font* font = Font();
    // The height is at least 1 pixel, and 1 when there is no font.
    return font != nullptr ? std::max(1, font->LineHeight()) : 1;
}

int KW_ScrolledList::MaximumScroll() const
{
    // Ten lines of 16 pixels in a 100-pixel-high list give 160 - 100 + 8 = 68.
    return std::max(0, CountItems() * LineHeight() - Size().y + kScrollSlack);
}

KW_Rect KW_ScrolledList::ListArea() const
{
    const KW_Rect b = Bounds();
    return KW_Rect(b.left, b.top, b.right - KW_ScrollBar::Thickness(), b.bottom);
}

KW_Rect KW_ScrolledList::TextArea() const
{
    const KW_Rect a = ListArea();
    return KW_Rect(a.left + kTextInset, a.top + kTextInset, a.right - kTextInset, a.bottom - kTextInset);
}

const char* KW_ScrolledList::LineText(int index) const
{
    if (index < 0 || index >= CountItems())
        return nullptr;
    return Line(index)->Text();
}

void KW_ScrolledList::InsertLine(const char* text, int before, bool redraw)
{
    fLines.InsertItem(new KW_String(text != nullptr ? text : ""), before);
    // Because of kScrollSlack, the bar turns on when the lines are within 8 pixels of filling the
    // list. With height 100 and line height 16, 5 lines give -12 and leave it disabled, while 6
    // give 4 and a range of 0..4.
    const int room = CountItems() * LineHeight() - Size().y + kScrollSlack;
    if (room >= 0) {
        fBar->SetRange(0, room);
        fBar->Enable(true);
    } else {
        fBar->Enable(false);
    }
    // When nothing is selected, the last line becomes selected. This happens on the first insert
    // and after the list was emptied.
    if (fSelection < 0)
        fSelection = CountItems() - 1;
    if (redraw)
        Redraw(true);
}

void KW_ScrolledList::RemoveLine(int index)
{
    const int count = CountItems();
    if (index < 0 || index >= count)
        return;
    // The selection follows its line when an earlier line goes. If the selected line itself is
    // removed, the index stays and names the following line, unless it was the last line: then it
    // moves to the new last line, or -1 when the list becomes empty.
    if (fSelection > index || (fSelection == index && index == count - 1))
        fSelection--;
    delete static_cast<KW_String*>(fLines.RemoveItem(index));
    Redraw(true);
}

void KW_ScrolledList::RemoveAllLines()
{
    // Removing from the back keeps the remaining indices unchanged during the loop.
    for (int i = CountItems() - 1; i >= 0; i--)
        delete static_cast<KW_String*>(fLines.RemoveItem(i));
}

void KW_ScrolledList::SetLineText(int index, const char* text)
{
    if (index < 0 || index >= CountItems())
        return;
    *Line(index) = text != nullptr ? text : "";
    Redraw(true);
}

int KW_ScrolledList::FindLine(const char* text) const
{
    if (text == nullptr)
        return -1;
    for (int i = 0; i < CountItems(); i++) {
        if (std::strcmp(Line(i)->Text(), text) == 0)
            return i;
    }
    return -1;
}

int KW_ScrolledList::LineAt(KW_Point point) const
{
    if (!ListArea().Contains(point))
        return -1;
    const int lineH = LineHeight();
    const int top = TextArea().top - fScrollOffset;
    for (int i = 0; i < CountItems(); i++) {
        if (top + (i + 1) * lineH - 1 >= point.y)
            return i;
    }
    return -1;
}

void KW_ScrolledList::ScrollToLine(int index)
{
    const KW_Rect t = TextArea();
    const int lineH = LineHeight();
    const int y = t.top - fScrollOffset + index * lineH;
    int offset = fScrollOffset;
    // A line starting below the text area is scrolled so that its bottom meets the area's bottom.
    // A line starting above the area is scrolled so that its top meets the area's top. For index
    // 10, line height 16 and area height 92, the offset is 176 - 92 = 84, before SetScroll clamps
    // it.
    if (y > t.bottom)
        offset = (index + 1) * lineH - t.Height();
    else if (y < t.top)
        offset = index * lineH;
    SetScroll(offset);
}

void KW_ScrolledList::SetScroll(int offset)
{
    // KW_ScrollBar::SetValue posts nothing, so syncing the bar here does not come back as
    // kBarMessage.
    fScrollOffset = std::max(0, std::min(offset, MaximumScroll()));
    fBar->SetValue(fScrollOffset);
}

void KW_ScrolledList::HandleMessage(KW_Message* message)
{
    if (message != nullptr && message->fWhat == kBarMessage) {
        // The bar has already clamped its value to the range InsertLine gave it.
        fScrollOffset = fBar->Value();
        Redraw(true);
        return;
    }
    KW_BaseWidget::HandleMessage(message);
}

void KW_ScrolledList::ResizeTo(int width, int height)
{
    const KW_Point oldSize = Size();
    // Both ResizeTo and SetSize end in FrameResized, so either path updates the bar's steps to the
    // new height.
    KW_BaseWidget::SetSize(width, height);
    FrameResized(oldSize, Size());
}

void KW_ScrolledList::SetSize(int width, int height)
{
    ResizeTo(width, height);
}

void KW_ScrolledList::FrameResized(KW_Point oldSize, KW_Point newSize)
{
    KW_BaseWidget::FrameResized(oldSize, newSize);
    // The bar's page step is recomputed only once the bar exists.
    if (fBar != nullptr)
        fBar->SetSteps(LineHeight(), newSize.y - LineHeight());
}

// Doing nothing keeps whatever size the list was given.
void KW_ScrolledList::SizeToPreferred() {}

void KW_ScrolledList::MouseWheel(float distance, KW_Point point, int modifiers, KW_Message* message)
{
    KW_BaseWidget::MouseWheel(distance, point, modifiers, message);
    const int step = kWheelLines * LineHeight();
    // A positive distance scrolls up and a negative one down, by two lines (32 pixels at line
    // height 16). SetScroll clamps the result to 0..MaximumScroll.
    if (distance > 0)
        SetScroll(fScrollOffset - step);
    else if (distance < 0)
        SetScroll(fScrollOffset + step);
    else
        return;
    Redraw(true);
}

int KW_ScrolledList::Baseline(const KW_Rect& row) const
{
    const int ascent = Font() != nullptr ? Font()->Ascent() : 0;
    // The baseline sits half the ascent below the row's middle. A row at top 4 with height 16 and
    // ascent 12 gives 4 + 8 + 6 = 18.
    return row.top + row.Height() / 2 + ascent / 2;
}

void KW_ScrolledList::DrawLine(KW_Graphics* graphics, int index, const KW_Rect& row)
{
    // A rectangle whose bottom edge is the baseline.
    graphics->DrawText(Line(index)->Text(),
                       KW_Rect(row.left + kTextIndent, row.top, row.right, Baseline(row)), TEXT_LEFT,
                       TEXT_BOTTOM);
}

void KW_ScrolledList::DrawWidget(KW_Graphics* graphics)
{
    if (graphics == nullptr)
        return;
    KW_Graphics* g = graphics;
    const KW_Rect a = ListArea();
    const int r = KW_BaseWidget::CornerRadius();
    const bool enabled = IsEnabled();

    g->SetSmoothing(true);
    g->SetClipRect(a);
    const KW_Rect across(a.left + 1, a.top, a.right - 1, a.bottom);
    g->SetColor(gColors.TextBackground);
    g->FillRoundRect(across, r);
    g->SetColor(gColors.WidgetShadow);
    g->FrameRoundRect(across, r);
    if (enabled) {
        g->SetColor(gColors.WidgetOutline);
        g->FrameRoundRect(KW_Rect(a.left, a.top + 1, a.right, a.bottom - 1), r);
    }

    g->SetClipRect(KW_Rect(a.left + 2, a.top + 2, a.right - 2, a.bottom - 2));
    g->SetFont(Font());
    const KW_Rect t = TextArea();
    const int lineH = LineHeight();
    for (int i = 0; i < CountItems(); i++) {
        const int y = t.top - fScrollOffset + i * lineH;
        // Rows are drawn only where they can overlap the list area. The loop stops at the first
        // row starting below it and skips rows ending above it.
        if (y > a.bottom)
            break;
        if (y + lineH < a.top)
            continue;
        const KW_Rect row(t.left, y, t.right, y + lineH - 1);
        // A disabled list shows no selection highlight and draws every line in DisabledText.
        if (i == fSelection && enabled) {
            g->SetColor(gColors.TextHighlight);
            g->FillRoundRect(row, KW_BaseWidget::SmallCornerRadius());
            g->SetColor(gColors.WidgetOutline);
            g->FrameRoundRect(row, KW_BaseWidget::SmallCornerRadius());
            g->SetColor(gColors.HighlightedText);
        } else {
            g->SetColor(enabled ? gColors.Text : gColors.DisabledText);
        }
        DrawLine(g, i, row);
    }
    g->ResetClip();
    g->SetSmoothing(false);
    fBar->Redraw(false);
}
