#include "ui/kw_textlist.h"

#include <algorithm>
#include <cstring>

#include "graphics/kw_font.h"
#include "graphics/kw_graphics.h"
#include "ui/core/kw_message.h"
#include "ui/core/kw_settings_colors.h"
#include "ui/kw_layer.h"
#include "ui/kw_scrollbar.h"
#include "ui/kw_wnd.h"

namespace {

// The text area's inset, the text's indent in it, the extra scroll room.
const int kTextInset = 4;
const int kTextIndent = 2;
const int kScrollSlack = 8;
const int kBarFollow = FOLLOW_TOP | FOLLOW_RIGHT | FOLLOW_BOTTOM;
// Lines a wheel step scrolls.
const int kWheelLines = 2;

} // namespace

KW_TextList::KW_TextList(int message, int followFlags) : KW_BaseWidget(true, followFlags), fMessage(message)
{
    fBar = new KW_ScrollBar(Size().y, true, kBarMessage, kBarFollow);
    fBar->MoveTo(Size().x - KW_ScrollBar::Thickness(), 0);
    fBar->SetSteps(LineHeight(), Size().y - LineHeight());
    fBar->Enable(false);
    AddChild(fBar);
}

KW_TextList::~KW_TextList()
{
    for (int i = 0; i < fLines.CountItems(); i++)
        delete Line(i);
    fLines.RemoveAllItems();
}

int KW_TextList::LineHeight() const
{
    KW_Font* font = Font();
    return font != nullptr ? std::max(1, font->LineHeight()) : 1;
}

int KW_TextList::MaximumScroll() const
{
    return std::max(0, CountItems() * LineHeight() - Size().y + kScrollSlack);
}

KW_Rect KW_TextList::TextArea() const
{
    const KW_Rect b = Bounds();
    return KW_Rect(b.left + kTextInset, b.top + kTextInset, b.right - KW_ScrollBar::Thickness() - kTextInset,
                   b.bottom - kTextInset);
}

const char* KW_TextList::GetItem(int index) const
{
    if (index < 0 || index >= CountItems())
        return nullptr;
    return Line(index)->Text();
}

void KW_TextList::InsertLine(const char* text, int before)
{
    fLines.InsertItem(new KW_String(text != nullptr ? text : ""), before);
    const int room = CountItems() * LineHeight() - Size().y + kScrollSlack;
    if (room >= 0) {
        fBar->SetRange(0, room);
        fBar->Enable(true);
    } else {
        fBar->Enable(false);
    }
    if (fSelection < 0)
        fSelection = CountItems() - 1;
    Redraw(true);
}

void KW_TextList::AddItem(const char* text)
{
    InsertLine(text, CountItems());
}

void KW_TextList::AddItemAlphabetically(const char* text)
{
    const KW_String key(text != nullptr ? text : "");
    int before = CountItems();
    for (int i = 0; i < CountItems(); i++) {
        if (key < *Line(i)) {
            before = i;
            break;
        }
    }
    InsertLine(text, before);
}

void KW_TextList::RemoveItem(int index)
{
    if (index < 0 || index >= CountItems())
        return;
    if (fSelection == CountItems() - 1)
        fSelection--;
    else if (index < fSelection)
        fSelection--;
    delete static_cast<KW_String*>(fLines.RemoveItem(index));
    Redraw(true);
}

void KW_TextList::SetScroll(int offset)
{
    fScrollOffset = std::max(0, std::min(offset, MaximumScroll()));
    fBar->SetValue(fScrollOffset);
}

void KW_TextList::SetSelItem(int index)
{
    const int count = CountItems();
    fSelection = count == 0 ? -1 : std::max(0, std::min(index, count - 1));
    if (fSelection >= 0) {
        const KW_Rect t = TextArea();
        const int lineH = LineHeight();
        const int y = t.top - fScrollOffset + fSelection * lineH;
        int offset = fScrollOffset;
        if (y > t.bottom)
            offset = (fSelection + 1) * lineH - t.Height();
        else if (y < t.top)
            offset = fSelection * lineH;
        SetScroll(offset);
    }
    Redraw(true);
}

bool KW_TextList::SetSelItem(const char* text)
{
    if (text == nullptr)
        return false;
    for (int i = 0; i < CountItems(); i++) {
        if (std::strcmp(Line(i)->Text(), text) == 0) {
            SetSelItem(i);
            return true;
        }
    }
    return false;
}

void KW_TextList::SetItemLabel(int index, const char* text)
{
    if (index < 0 || index >= CountItems())
        return;
    *Line(index) = text != nullptr ? text : "";
    Redraw(true);
}

void KW_TextList::HandleMessage(KW_Message* message)
{
    if (message != nullptr && message->fWhat == kBarMessage) {
        fScrollOffset = fBar->Value();
        Redraw(true);
        return;
    }
    KW_BaseWidget::HandleMessage(message);
}

void KW_TextList::ResizeTo(int width, int height)
{
    const KW_Point oldSize = Size();
    KW_BaseWidget::SetSize(width, height);
    FrameResized(oldSize, Size());
}

void KW_TextList::SetSize(int width, int height)
{
    ResizeTo(width, height);
}

void KW_TextList::FrameResized(KW_Point oldSize, KW_Point newSize)
{
    KW_BaseWidget::FrameResized(oldSize, newSize);
    if (fBar != nullptr)
        fBar->SetSteps(LineHeight(), newSize.y - LineHeight());
}

void KW_TextList::SizeToPreferred() {}

bool KW_TextList::TakesFocus()
{
    return true;
}

void KW_TextList::MouseDown(KW_Point point, int button, int modifiers, KW_Message* message)
{
    KW_BaseWidget::MouseDown(point, button, modifiers, message);
    const KW_Rect b = Bounds();
    if (!IsEnabled() || !b.Contains(point) || point.x > b.right - KW_ScrollBar::Thickness())
        return;
    const int lineH = LineHeight();
    const int top = TextArea().top - fScrollOffset;
    for (int i = 0; i < CountItems(); i++) {
        if (top + (i + 1) * lineH - 1 >= point.y) {
            fSelection = i;
            Redraw(true);
            PostMessage(fMessage);
            return;
        }
    }
}

void KW_TextList::MouseWheel(float distance, KW_Point point, int modifiers, KW_Message* message)
{
    KW_BaseWidget::MouseWheel(distance, point, modifiers, message);
    const int step = kWheelLines * LineHeight();
    if (distance > 0)
        SetScroll(fScrollOffset - step);
    else if (distance < 0)
        SetScroll(fScrollOffset + step);
    else
        return;
    Redraw(true);
}

void KW_TextList::KeyDown(int key, int modifiers)
{
    if (key == KEY_DOWN)
        SetSelItem(fSelection + 1);
    else if (key == KEY_UP)
        SetSelItem(fSelection - 1);
    else
        return;
    PostMessage(fMessage);
    (void)modifiers;
}

void KW_TextList::DrawWidget(KW_Graphics* graphics)
{
    if (graphics == nullptr)
        return;
    KW_Graphics* g = graphics;
    const KW_Rect b = Bounds();
    const int r = KW_BaseWidget::CornerRadius();
    const bool enabled = IsEnabled();
    const KW_Rect a(b.left, b.top, b.right - KW_ScrollBar::Thickness(), b.bottom);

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
        if (y > a.bottom)
            break;
        if (y + lineH < a.top)
            continue;
        const KW_Rect band(t.left, y, t.right, y + lineH - 1);
        if (i == fSelection && enabled) {
            g->SetColor(gColors.TextHighlight);
            g->FillRoundRect(band, KW_BaseWidget::SmallCornerRadius());
            g->SetColor(gColors.WidgetOutline);
            g->FrameRoundRect(band, KW_BaseWidget::SmallCornerRadius());
            g->SetColor(gColors.HighlightedText);
        } else {
            g->SetColor(enabled ? gColors.Text : gColors.DisabledText);
        }
        g->DrawText(Line(i)->Text(), KW_Rect(t.left + kTextIndent, y, t.right, y + lineH - 1), TEXT_LEFT,
                    TEXT_CENTER);
    }
    g->ResetClip();
    g->SetSmoothing(false);
    fBar->Redraw(false);
}
