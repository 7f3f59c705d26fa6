#include "app/panels/actionlist.h"

#include <algorithm>
#include <cstring>

#include "app/panels/actionpictures.h"
#include "app/app_strings.h"
#include "graphics/kw_font.h"
#include "graphics/kw_graphics.h"
#include "lib_tavu/tavudoc.h"
#include "lib_tavu/tavulayer.h"
#include "ui/core/kw_message.h"
#include "ui/core/kw_settings_colors.h"
#include "ui/kw_app.h"
#include "ui/kw_scrollbar.h"
#include "ui/kw_wnd.h"

namespace {

// The rows' inset in the list area, the text's indent in a row, the badge's
// room before the text, the extra scroll room.
const int kRowInset = 4;
const int kTextIndent = 2;
const int kBadgeRoom = action_pictures::kBadgeSize + 4;
const int kScrollSlack = 8;
const int kWheelRows = 2;
const int kFollowAll = FOLLOW_LEFT | FOLLOW_TOP | FOLLOW_RIGHT | FOLLOW_BOTTOM;
const int kBarFollow = FOLLOW_TOP | FOLLOW_RIGHT | FOLLOW_BOTTOM;

} // namespace

ActionList::ActionList() : KW_BaseWidget(true, kFollowAll)
{
    SetFont(KW_RegularFont());
    fScrollBar = new KW_ScrollBar(Size().y, true, kMsgScrollBar, kBarFollow);
    fScrollBar->MoveTo(Size().x - KW_ScrollBar::Thickness(), 0);
    fScrollBar->SetSteps(RowHeight(), Size().y - RowHeight());
    fScrollBar->Enable(false);
    AddChild(fScrollBar);
}

ActionList::~ActionList()
{
    for (int i = CountItems() - 1; i >= 0; i--)
        delete Item(i);
    fItems.RemoveAllItems();
}

int ActionList::RowHeight() const
{
    KW_Font* font = Font();
    return font != nullptr ? std::max(1, font->LineHeight()) : 1;
}

int ActionList::MaximumScroll() const
{
    return std::max(0, CountItems() * RowHeight() - Size().y + kScrollSlack);
}

KW_Rect ActionList::ListArea() const
{
    const KW_Rect b = Bounds();
    return KW_Rect(b.left, b.top, b.right - KW_ScrollBar::Thickness(), b.bottom);
}

const char* ActionList::ItemText(int i) const
{
    if (i < 0 || i >= CountItems())
        return nullptr;
    return Item(i)->Text();
}

void ActionList::AddItem(const char* text, bool redraw)
{
    fItems.AddItem(new KW_String(text != nullptr ? text : ""));
    const int room = CountItems() * RowHeight() - Size().y + kScrollSlack;
    if (room >= 0) {
        fScrollBar->SetRange(0, room);
        fScrollBar->Enable(true);
    } else {
        fScrollBar->Enable(false);
    }
    if (fSelected < 0)
        fSelected = CountItems() - 1;
    if (redraw)
        Redraw(true);
}

void ActionList::Clear()
{
    for (int i = CountItems() - 1; i >= 0; i--) {
        delete Item(i);
        fItems.RemoveItem(i);
    }
}

void ActionList::SetItemText(int i, const char* text)
{
    if (i < 0 || i >= CountItems())
        return;
    *Item(i) = text != nullptr ? text : "";
    Redraw(true);
}

void ActionList::RemoveItem(int i)
{
    const int count = CountItems();
    if (i < 0 || i >= count)
        return;
    if (fSelected > i || (fSelected == i && i == count - 1))
        fSelected--;
    delete Item(i);
    fItems.RemoveItem(i);
    Redraw(true);
}

void ActionList::SetScroll(int offset)
{
    fScrollOffset = std::max(0, std::min(offset, MaximumScroll()));
    fScrollBar->SetValue(fScrollOffset);
}

void ActionList::SelectItem(int i)
{
    const int count = CountItems();
    fSelected = count > 0 ? std::max(0, std::min(i, count - 1)) : -1;
    int offset = fScrollOffset;
    if (fSelected >= 0) {
        const KW_Rect b = Bounds();
        const KW_Rect inner(b.left + kRowInset, b.top + kRowInset, b.right - kRowInset, b.bottom - kRowInset);
        const int rowH = RowHeight();
        const int t = inner.top + rowH * fSelected - fScrollOffset;
        if (t > inner.bottom)
            offset = rowH * (fSelected + 1) - inner.Height();
        if (t < inner.top)
            offset = rowH * fSelected;
    }
    SetScroll(offset);
    Redraw(true);
}

bool ActionList::SelectItemByText(const char* text)
{
    if (text == nullptr)
        return false;
    for (int i = 0; i < CountItems(); i++) {
        if (std::strcmp(Item(i)->Text(), text) == 0) {
            SelectItem(i);
            return true;
        }
    }
    return false;
}

void ActionList::SetDocument(TavuDoc* doc)
{
    fDocument = doc;
    Rebuild();
}

void ActionList::Rebuild()
{
    Clear();
    TavuLayer* layer = fDocument != nullptr ? fDocument->CurrentLayer() : nullptr;
    if (layer == nullptr) {
        // Without a layer there is no mainline to show either.
        Redraw(true);
        return;
    }
    AddItem(AppString(5205, "--- Mainline ---"), true);
    for (int i = 0; i < layer->CountPoses(); i++)
        AddItem(layer->PoseName(i), false);
    const char* active = layer->CurrentPose();
    if (active[0] == 0)
        SelectItem(0);
    else
        SelectItemByText(active);
}

bool ActionList::IsActiveRow(int i) const
{
    TavuLayer* layer = fDocument != nullptr ? fDocument->CurrentLayer() : nullptr;
    if (layer == nullptr)
        return false;
    const char* active = layer->CurrentPose();
    if (i == 0 && active[0] == 0)
        return true;
    return active[0] != 0 && std::strcmp(Item(i)->Text(), active) == 0;
}

void ActionList::DrawWidget(KW_Graphics* graphics)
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
    const int rowH = RowHeight();
    for (int i = 0; i < CountItems(); i++) {
        const int y = a.top + kRowInset + i * rowH - fScrollOffset;
        if (y > a.bottom)
            break;
        if (y + rowH < a.top)
            continue;
        const bool active = IsActiveRow(i);
        KW_Font* font = active ? KW_BoldFont() : (i == 0 ? KW_ItalicFont() : Font());
        g->SetFont(font != nullptr ? font : Font());
        if (i == fSelected && enabled) {
            const KW_Rect band(a.left + kRowInset, y, a.right - kRowInset, y + rowH - 1);
            g->SetColor(gColors.TextHighlight);
            g->FillRoundRect(band, KW_BaseWidget::SmallCornerRadius());
            g->SetColor(gColors.WidgetOutline);
            g->FrameRoundRect(band, KW_BaseWidget::SmallCornerRadius());
            g->SetColor(gColors.HighlightedText);
        } else {
            g->SetColor(enabled ? gColors.Text : gColors.DisabledText);
        }
        const int textLeft = a.left + kRowInset + kTextIndent + (active ? kBadgeRoom : 0);
        g->DrawText(Item(i)->Text(), KW_Rect(textLeft, y, a.right - kRowInset, y + rowH - 1), TEXT_LEFT,
                    TEXT_CENTER);
        if (active) {
            g->BlendBitmap(action_pictures::ActiveAction(),
                           static_cast<float>(a.left + kRowInset + kTextIndent),
                           y + rowH * 0.5f - action_pictures::kBadgeSize * 0.5f, false);
        }
    }
    g->ResetClip();
    g->SetSmoothing(false);
    fScrollBar->Redraw(false);
}

void ActionList::MouseDown(KW_Point point, int button, int modifiers, KW_Message* message)
{
    KW_BaseWidget::MouseDown(point, button, modifiers, message);
    fDoubleClickPending = false;
    if (!IsEnabled() || !ListArea().Contains(point))
        return;
    const int rowH = RowHeight();
    const int top = ListArea().top + kRowInset - fScrollOffset;
    int hit = -1;
    for (int i = 0; i < CountItems(); i++) {
        if (top + (i + 1) * rowH - 1 >= point.y) {
            hit = i;
            break;
        }
    }
    if (hit < 0)
        return;
    if (hit == fSelected && fClickTimer.IsRunning() && fClickTimer.Elapsed() < kDoubleClickTime) {
        fDoubleClickPending = true;
        return;
    }
    fClickTimer.Start();
    fSelected = hit;
    Redraw(true);
    PostMessage(kMsgSelectionChanged);
    if (button == MOUSE_RIGHT)
        PostMessage(kMsgOptionsMenu);
}

void ActionList::MouseUp(KW_Point point, int button, int modifiers, KW_Message* message)
{
    KW_BaseWidget::MouseUp(point, button, modifiers, message);
    if (fDoubleClickPending) {
        fDoubleClickPending = false;
        PostMessage(kMsgMakeActive);
    }
}

void ActionList::MouseWheel(float distance, KW_Point point, int modifiers, KW_Message* message)
{
    KW_BaseWidget::MouseWheel(distance, point, modifiers, message);
    const int step = kWheelRows * RowHeight();
    if (distance > 0)
        SetScroll(fScrollOffset - step);
    else if (distance < 0)
        SetScroll(fScrollOffset + step);
    else
        return;
    Redraw(true);
}

void ActionList::HandleMessage(KW_Message* message)
{
    if (message->fWhat == kMsgScrollBar) {
        fScrollOffset = fScrollBar->Value();
        Redraw(true);
        return;
    }
    KW_BaseWidget::HandleMessage(message);
}

void ActionList::ResizeTo(int width, int height)
{
    const KW_Point oldSize = Size();
    KW_BaseWidget::SetSize(width, height);
    FrameResized(oldSize, Size());
}

void ActionList::SetSize(int width, int height)
{
    ResizeTo(width, height);
}

void ActionList::FrameResized(KW_Point oldSize, KW_Point newSize)
{
    KW_BaseWidget::FrameResized(oldSize, newSize);
    if (fScrollBar != nullptr)
        fScrollBar->SetSteps(RowHeight(), newSize.y - RowHeight());
}

void ActionList::SizeToPreferred() {}
