/*
 * Builds and runs popup menus that are drawn as window layers and tracked through mouse events
 * until an item's message is posted to the owning handler. Items live in parallel vectors (labels,
 * shortcuts, messages, enabled, checked and owned submenus) that every insert and clear changes
 * together, so one index names the same item in each. PopUp measures the labels, lays the items
 * out in columns that fit the window height and adds the layer; Attached then pulls it back inside
 * the window. HighlightItem opens submenus as further layers, which form a chain through
 * fOpenSubmenu that closes innermost first, while Close climbs through fParent and tells the bar
 * and the popup button. A press and release on the same item counts as a click that leaves the
 * menu open; a release after dragging makes the choice.
 */
#include "ui/kw_menu.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "foundation/kw_thread.h"
#include "graphics/kw_font.h"
#include "graphics/kw_graphics.h"
#include "ui/core/kw_handler.h"
#include "ui/core/kw_settings_colors.h"
#include "ui/kw_app.h"
#include "ui/kw_basewidget.h"
#include "ui/kw_menubar.h"
#include "ui/kw_popupmenu.h"
#include "ui/kw_widgetclock.h"
#include "ui/kw_wnd.h"

namespace {

const int kMenuFollowFlags = 3;
const int kInitialItemSlots = 8;
const int kMinWidest = 8;
// kShortcutGap separates a label from its shortcut text, kColumnExtra widens each column beyond
// its widest label, and kWindowMargin is kept free below the columns.
const int kShortcutGap = 8;
const int kColumnExtra = 40;
const int kWindowMargin = 8;
// The same format serves for drawing a shortcut and, measured as written with %c in it, for
// reserving room for one.
const char* const kShortcutFormat = "Ctrl+%c";

int TextWidth(KW_Font* font, const char* text)
{
    // A missing font measures everything as 0, so the layout still completes with zero-width text.
    return font != nullptr ? font->StringWidth(text) : 0;
}

} // namespace

// Shrinks the column until it fits the window height less the margin, using a 64-bit product to
// avoid overflow. Example: 30 items, lineHeight 20, windowHeight 408 gives 20 per column (20*20 =
// 400 is not above 400), columnCount (30+19)/20 = 2, columnHeight 400 and a pane of 2*(widest+40)
// by 404.
KW_MenuLayout KW_ComputeMenuLayout(int32_t itemCount, int32_t lineHeight, int32_t widest,
                                   int32_t windowHeight)
{
    KW_MenuLayout layout;
    int32_t perColumn = itemCount;
    while (perColumn > 1 && static_cast<int64_t>(perColumn) * lineHeight > windowHeight - kWindowMargin)
        --perColumn;
    // Never fewer than one item per column, however low the window.
    layout.itemsPerColumn = std::max<int32_t>(perColumn, std::min<int32_t>(itemCount, 1));
    layout.columnHeight = layout.itemsPerColumn * lineHeight;
    // With zero items itemsPerColumn is 0 and one empty column results; in a window too low for
    // one line, each column keeps one item and runs past the window's bottom.
    layout.columnCount = itemCount > layout.itemsPerColumn && layout.itemsPerColumn > 0
                             ? (itemCount + layout.itemsPerColumn - 1) / layout.itemsPerColumn
                             : 1;
    layout.columnWidth = widest + kColumnExtra;
    // The extra 4 pixels are the 2-pixel inset at the top and bottom that ItemRect also uses.
    layout.paneSize = KW_Point(layout.columnWidth * layout.columnCount, layout.columnHeight + 4);
    return layout;
}

KW_Menu::KW_Menu(const char* title) : KW_Layer(kMenuFollowFlags), fTitle(title), fFont(KW_BoldFont())
{
    // Without a font the line height is 0 and every item is zero pixels high.
    fLineHeight = fFont != nullptr ? fFont->LineHeight() : 0;
    fLabels.reserve(kInitialItemSlots);
}

KW_Menu::KW_Menu(const KW_BitmapInfo& icon) : KW_Menu("")
{
    // An icon menu delegates to the titled constructor with an empty title and then stores the
    // bitmap.
    fIcon = icon;
}

KW_Menu::~KW_Menu()
{
    // Removing the layer here means the window never keeps a destroyed menu among its layers.
    TakeOutOfWindow();
}

void KW_Menu::TakeOutOfWindow()
{
    if (Window() != nullptr)
        Window()->RemoveLayer(this);
}

double KW_Menu::Now() const
{
    // An assigned fClock replaces the real widget clock for the open time and click timing.
    return (fClock != nullptr ? fClock : KW_WidgetClock::Real())->Now();
}

// at must lie between 0 and the item count. The submenu becomes owned by this menu through its
// unique_ptr, and it receives this menu's owner and a parent link so its choices post to the same
// handler and its Close climbs back here.
void KW_Menu::InsertItem(int at, const char* label, char shortcut, int32_t message, KW_Menu* submenu)
{
    fLabels.insert(fLabels.begin() + at, KW_String(label));
    fShortcuts.insert(fShortcuts.begin() + at, shortcut);
    fMessages.insert(fMessages.begin() + at, message);
    fEnabled.insert(fEnabled.begin() + at, true);
    fChecked.insert(fChecked.begin() + at, false);
    fSubmenus.insert(fSubmenus.begin() + at, std::unique_ptr<KW_Menu>(submenu));
    if (submenu != nullptr) {
        submenu->fOwner = fOwner;
        submenu->fParent = this;
    }
}

int KW_Menu::AlphabeticalIndex(const char* label) const
{
    // Returns the first item that sorts after the label, so an equal label goes after the existing
    // ones. Example: labels "Apple" and "Cherry" with key "Banana" give 1.
    const KW_String key(label);
    for (int i = 0; i < CountItems(); ++i) {
        if (key < fLabels[i])
            return i;
    }
    return CountItems();
}

int KW_Menu::AddItem(const char* label, char shortcut, int32_t message)
{
    InsertItem(CountItems(), label, shortcut, message, nullptr);
    // Returns the new count, which is the added item's index plus one.
    return CountItems();
}

void KW_Menu::AddItemAlphabetically(const char* label, char shortcut, int32_t message)
{
    InsertItem(AlphabeticalIndex(label), label, shortcut, message, nullptr);
}

void KW_Menu::AddSubmenu(const char* label, KW_Menu* submenu)
{
    // Submenu items carry no shortcut and message 0.
    InsertItem(CountItems(), label, 0, 0, submenu);
}

void KW_Menu::AddSubmenuAlphabetically(const char* label, KW_Menu* submenu)
{
    InsertItem(AlphabeticalIndex(label), label, 0, 0, submenu);
}

void KW_Menu::RemoveAllItems()
{
    // Closes the open chain first, because clearing fSubmenus destroys the submenu objects.
    if (fOpenSubmenu != nullptr)
        CloseOpenSubmenuChain();
    fLabels.clear();
    fShortcuts.clear();
    fMessages.clear();
    fEnabled.clear();
    fChecked.clear();
    fSubmenus.clear();
    // Resets the highlight so no stale index outlives the cleared items.
    fHighlighted = -1;
}

bool KW_Menu::IsEnabled(int32_t message) const
{
    // Only this level is searched, and the first item with the message answers; an unknown message
    // gives false.
    for (int i = 0; i < CountItems(); ++i) {
        if (fMessages[i] == message)
            return fEnabled[i];
    }
    return false;
}

bool KW_Menu::IsChecked(int32_t message) const
{
    for (int i = 0; i < CountItems(); ++i) {
        if (fMessages[i] == message)
            return fChecked[i];
    }
    return false;
}

const char* KW_Menu::ItemLabel(int32_t message) const
{
    for (int i = 0; i < CountItems(); ++i) {
        if (fMessages[i] == message)
            return fLabels[i].Text();
    }
    return "";
}

void KW_Menu::SetEnabled(int32_t message, bool enabled)
{
    // Sets every item with the message and recurses into each submenu, so one call reaches the
    // whole tree.
    for (int i = 0; i < CountItems(); ++i) {
        if (fMessages[i] == message)
            fEnabled[i] = enabled;
        if (fSubmenus[i])
            fSubmenus[i]->SetEnabled(message, enabled);
    }
}

void KW_Menu::SetChecked(int32_t message, bool checked)
{
    for (int i = 0; i < CountItems(); ++i) {
        if (fMessages[i] == message)
            fChecked[i] = checked;
        if (fSubmenus[i])
            fSubmenus[i]->SetChecked(message, checked);
    }
}

void KW_Menu::SetCheckedLabel(const char* label, bool checked)
{
    // Matches by label text rather than message, recursing through submenus in the same way.
    for (int i = 0; i < CountItems(); ++i) {
        if (fLabels[i] == label)
            fChecked[i] = checked;
        if (fSubmenus[i])
            fSubmenus[i]->SetCheckedLabel(label, checked);
    }
}

void KW_Menu::UncheckAll()
{
    // Clears only this level; submenus keep their checks.
    std::fill(fChecked.begin(), fChecked.end(), false);
}

int KW_Menu::FirstChecked() const
{
    for (int i = 0; i < CountItems(); ++i) {
        if (fChecked[i])
            return i;
    }
    return -1;
}

int32_t KW_Menu::FirstCheckedMsg() const
{
    const int i = FirstChecked();
    // Gives -1 both when nothing is checked and when the checked item's message is -1.
    return i >= 0 ? fMessages[i] : -1;
}

const char* KW_Menu::FirstCheckedLabel() const
{
    const int i = FirstChecked();
    return i >= 0 ? fLabels[i].Text() : "";
}

KW_Menu* KW_Menu::FindSubmenu(const char* label) const
{
    // Returns null both for an unknown label and for an item without a submenu.
    for (int i = 0; i < CountItems(); ++i) {
        if (fLabels[i] == label)
            return fSubmenus[i].get();
    }
    return nullptr;
}

void KW_Menu::PopUp(KW_Wnd* window, KW_Point point)
{
    // A menu that is already in a window ignores the call.
    if (window == nullptr || Window() != nullptr)
        return;
    // Bar menus and submenus use the bold font, while standalone popups use the regular font.
    fFont = (fMenuBar != nullptr || fParent != nullptr) ? KW_BoldFont() : KW_RegularFont();
    fLineHeight = fFont != nullptr ? fFont->LineHeight() : 0;
    MoveTo(point.x, point.y);

    int widest = kMinWidest;
    bool anyShortcut = false;
    for (int i = 0; i < CountItems(); ++i) {
        widest = std::max(widest, TextWidth(fFont, fLabels[i].Text()));
        anyShortcut = anyShortcut || fShortcuts[i] != 0;
    }
    // When any item has a shortcut, the room for it widens every column.
    if (anyShortcut)
        widest += TextWidth(fFont, kShortcutFormat) + kShortcutGap;

    fLayout = KW_ComputeMenuLayout(CountItems(), fLineHeight, widest, window->Bounds().Height());
    ResizeTo(fLayout.paneSize.x, fLayout.paneSize.y);
    // Resets tracking so that a reopened menu starts with no highlight, no open submenu and no
    // pending click.
    fHighlighted = -1;
    fOpenSubmenu = nullptr;
    fClickPending = false;
    fOpenedAt = Now();
    window->AddLayer(this);
}

void KW_Menu::Attached()
{
    KW_Layer::Attached();
    KW_Wnd* window = Window();
    if (window == nullptr)
        return;
    const KW_Rect wb = window->Bounds();
    const KW_Rect frame = Frame();
    int dx = 0;
    int dy = 0;
    // Only the right and bottom edges are pulled in. Example: a frame right edge of 850 in a
    // window ending at 800 gives dx -50. The left and top edges are never clamped.
    if (frame.right > wb.right)
        dx = wb.right - frame.right;
    if (frame.bottom > wb.bottom)
        dy = wb.bottom - frame.bottom;
    if (dx != 0 || dy != 0)
        MoveTo(frame.left + dx, frame.top + dy);
}

KW_Rect KW_Menu::ItemRect(int i) const
{
    // Items run down each column first: with 20 per column, item 27 is column 1, row 7. The max of
    // 1 avoids dividing by zero in an empty layout.
    const KW_Rect b = Bounds();
    const int perColumn = std::max<int32_t>(fLayout.itemsPerColumn, 1);
    const int c = i / perColumn;
    const int r = i % perColumn;
    const int left = b.left + 2 + c * fLayout.columnWidth;
    const int top = b.top + 2 + r * fLineHeight;
    return KW_Rect(left, top, left + fLayout.columnWidth - 5, top + fLineHeight - 1);
}

int KW_Menu::ItemAt(KW_Point point) const
{
    for (int i = 0; i < CountItems(); ++i) {
        if (ItemRect(i).Contains(point)) {
            // Separators and disabled items answer -1, just as empty space does, so they can be
            // neither highlighted nor chosen.
            if (fLabels[i].Length() == 0 || !fEnabled[i])
                return -1;
            return i;
        }
    }
    return -1;
}

void KW_Menu::DrawItems()
{
    // Called directly by HighlightItem and Blink, which then refresh, as well as from Draw.
    KW_Graphics* g = GetGraphics();
    if (g == nullptr)
        return;
    KW_Rect b = Bounds();
    g->FillGradientRect(b, 0, true, gColors.ButtonGradient1, gColors.ButtonGradient2);
    b = Bounds();
    g->SetColor(gColors.WidgetOutline);
    g->FrameRect(b);
    // Each column boundary after the first gets a shadow line and a highlight line one pixel
    // apart.
    for (int c = 1; c < fLayout.columnCount; ++c) {
        const int x = b.left + c * fLayout.columnWidth;
        g->SetColor(gColors.WidgetShadow);
        g->DrawVLine(b.top + 4, b.bottom - 4, x - 1);
        g->SetColor(gColors.WidgetHighlight);
        g->DrawVLine(b.top + 4, b.bottom - 4, x);
    }
    g->SetSmoothing(true);
    g->SetFont(fFont);
    const int radius = KW_BaseWidget::SmallCornerRadius();
    for (int i = 0; i < CountItems(); ++i) {
        const KW_Rect r = ItemRect(i);
        const int h = r.Height();
        const bool highlighted = i == fHighlighted;
        if (highlighted) {
            g->SetColor(gColors.TextHighlight);
            g->FillRoundRect(r, radius);
            g->SetColor(gColors.WidgetOutline);
            g->FrameRoundRect(r, radius);
        }
        // An empty label draws as a separator, with smoothing off for sharp one-pixel lines.
        if (fLabels[i].Length() == 0) {
            const int y = r.top + h / 2;
            g->SetSmoothing(false);
            g->SetColor(gColors.WidgetShadow);
            g->DrawHLine(r.left + 8, r.right - 8, y);
            g->SetColor(gColors.WidgetHighlight);
            g->DrawHLine(r.left + 8, r.right - 8, y + 1);
            g->SetSmoothing(true);
            continue;
        }
        g->SetColor(highlighted   ? gColors.HighlightedText
                    : fEnabled[i] ? gColors.Text
                                  : gColors.DisabledText);
        // Text starts 16 pixels in, leaving room for the check mark drawn between left+2 and
        // left+10.
        const KW_Rect text(r.left + 16, r.top, r.right, r.bottom);
        g->DrawText(fLabels[i].Text(), text, TEXT_LEFT, TEXT_CENTER);
        if (fShortcuts[i] != 0) {
            char shortcut[16];
            // The 16-byte buffer holds "Ctrl+" plus one character, and snprintf truncates anything
            // longer.
            std::snprintf(shortcut, sizeof shortcut, kShortcutFormat, fShortcuts[i]);
            g->SetFont(KW_RegularFont());
            g->DrawText(shortcut, text, TEXT_RIGHT, TEXT_CENTER);
            g->SetFont(fFont);
        }
        const int y = r.top + h / 2;
        if (fChecked[i]) {
            g->SetPenWidth(2);
            g->MoveTo(r.left + 2, y + 1);
            g->LineTo(r.left + 4, y + 3);
            g->LineTo(r.left + 10, y - 3);
            g->SetPenWidth(1);
        }
        if (fSubmenus[i]) {
            // Draws a right-pointing triangle at the item's right end. Example: h 20 gives d 4, a
            // triangle 8 pixels tall.
            const float cx = r.right - h * 0.5f;
            const float cy = r.top + h * 0.5f;
            const float d = h / 5.0f;
            g->BeginShape();
            g->AddLine(KW_Vector2(cx - d, cy - d), KW_Vector2(cx + d, cy));
            g->AddLine(KW_Vector2(cx + d, cy), KW_Vector2(cx - d, cy + d));
            g->AddLine(KW_Vector2(cx - d, cy + d), KW_Vector2(cx - d, cy - d));
            g->EndShape();
        }
    }
}

void KW_Menu::Draw()
{
    DrawItems();
    KW_Layer::Draw();
}

void KW_Menu::CloseOpenSubmenuChain()
{
    // The pointer is cleared before recursing, so the chain closes from the deepest menu outward.
    KW_Menu* sub = fOpenSubmenu;
    fOpenSubmenu = nullptr;
    if (sub == nullptr)
        return;
    sub->CloseOpenSubmenuChain();
    sub->TakeOutOfWindow();
}

void KW_Menu::StartClick(KW_Point pressInWindow)
{
    // A click can only be pending while the menu is shown; the point is kept in window
    // coordinates.
    fClickPending = Window() != nullptr;
    fClickPoint = pressInWindow;
}

int KW_Menu::ClickItem() const
{
    // Converts the stored window point at each use, so the answer follows the layer's current
    // position.
    return ItemAt(WindowToLayer(fClickPoint));
}

void KW_Menu::HighlightItem(int i)
{
    // Closing the chain first keeps at most one submenu open at each level.
    CloseOpenSubmenuChain();
    fHighlighted = i;
    DrawItems();
    Refresh();
    if (i >= 0 && fSubmenus[i]) {
        fOpenSubmenu = fSubmenus[i].get();
        const KW_Rect r = ItemRect(i);
        // The submenu pops up at the item's top-right corner, given in window coordinates, and its
        // Attached pulls it inside the window.
        fOpenSubmenu->PopUp(Window(), LayerToWindow(KW_Point(r.right, r.top)));
    }
}

void KW_Menu::MouseMoved(KW_Point point, int modifiers, KW_Message* message)
{
    KW_Layer::MouseMoved(point, modifiers, message);
    int i = ItemAt(point);
    // Moving onto another item than the press was on makes it a drag.
    if (fClickPending && i != ClickItem())
        fClickPending = false;
    // Leaving the menu while a submenu item is highlighted keeps that highlight, so the pointer
    // can travel into the submenu.
    if (i == -1 && fHighlighted >= 0 && fSubmenus[fHighlighted])
        i = fHighlighted;
    if (i == fHighlighted)
        return;
    HighlightItem(i);
}

void KW_Menu::Blink(int item)
{
    const KW_Rect r = ItemRect(item);
    // Shows the item off, on and off again, refreshing only its rectangle. Snooze blocks for
    // fBlinkMs at each step, three times in total.
    const int steps[] = {-1, item, -1};
    for (int highlighted : steps) {
        fHighlighted = highlighted;
        DrawItems();
        Refresh(r);
        if (fBlinkMs > 0)
            Snooze(fBlinkMs);
    }
}

void KW_Menu::MouseUp(KW_Point point, int button, int modifiers, KW_Message* message)
{
    KW_Layer::MouseUp(point, button, modifiers, message);
    const KW_Point inWindow = LayerToWindow(point);
    KW_Menu* const sub =
        fOpenSubmenu != nullptr && fOpenSubmenu->Window() != nullptr ? fOpenSubmenu : nullptr;
    // The innermost open menu under the release makes the choice.
    if (sub != nullptr && sub->Frame().Contains(inWindow)) {
        fClickPending = false;
        sub->MouseUp(sub->WindowToLayer(inWindow), button, modifiers, message);
        return;
    }
    const int i = ItemAt(point);
    // Read before the pending flag is cleared on the next line.
    const bool click = fClickPending && i == ClickItem();
    fClickPending = false;
    // A release on an item with a submenu shows that submenu and leaves the
    // menus open.
    if (i >= 0 && fSubmenus[i]) {
        if (sub != fSubmenus[i].get())
            HighlightItem(i);
        return;
    }
    if (sub != nullptr) {
        sub->MouseUp(sub->WindowToLayer(inWindow), button, modifiers, message);
        return;
    }
    // The release of the press that opened the menu, on what was pressed:
    // a click, which leaves the menu open for the choice.
    if (click)
        return;
    if (i >= 0) {
        Blink(i);
        // The message and owner are read before Close, and the post comes only after every menu in
        // the chain has left the window.
        const int32_t what = fMessages[i];
        KW_Handler* owner = fOwner;
        Close();
        if (owner != nullptr)
            owner->PostMessage(what);
    } else if (Now() - fOpenedAt > kClickSeconds) {
        Close();
    }
}

void KW_Menu::MouseDown(KW_Point point, int button, int modifiers, KW_Message* message)
{
    // A press on the menu itself is a second click: its release chooses.
    fClickPending = false;
    KW_Layer::MouseDown(point, button, modifiers, message);
}

void KW_Menu::MouseDownOutside(KW_Point point, int button, int modifiers, KW_Message* message)
{
    // The window is taken before TakeOutOfWindow, after which this menu has none; the final check
    // relies on that.
    KW_Wnd* window = Window();
    const KW_Point inWindow = LayerToWindow(point);
    const bool onParent =
        fParent != nullptr && fParent->Window() != nullptr && fParent->Frame().Contains(inWindow);
    if (onParent) {
        // A press on an item of the parent that has a submenu keeps the
        // parent open: it takes the press, and its release shows that
        // submenu. This menu stays when it is that submenu.
        const int item = fParent->ItemAt(fParent->WindowToLayer(inWindow));
        if (item >= 0 && fParent->fSubmenus[item]) {
            if (fParent->fSubmenus[item].get() != this)
                fParent->CloseOpenSubmenuChain();
            return;
        }
    }
    TakeOutOfWindow();
    // The bar hears first, so that a press on one of its titles opens that
    // menu with the bar tracking it.
    if (fMenuBar != nullptr)
        fMenuBar->MenuClosed();
    // The window delivers the press once, to what lies under it now: a
    // parent menu, the bar, the button that showed this menu, or a view.
    if (window != nullptr)
        window->DispatchMouseDown(inWindow, button, modifiers, message);
    // A parent that was pressed closes with the chain; one that was pressed
    // outside has closed itself already (and may be open again from its bar).
    if (onParent)
        fParent->Close();
    // The button hears last, so that a press on it found it open and closed
    // it; unless the press opened this menu again.
    if (fPopupButton != nullptr && Window() == nullptr)
        fPopupButton->MenuClosed();
}

void KW_Menu::Close()
{
    // Each parent closes its own open chain and then itself, so closing a submenu closes every
    // ancestor. Each level with a bar or popup button notifies it.
    TakeOutOfWindow();
    if (fMenuBar != nullptr)
        fMenuBar->MenuClosed();
    if (fParent != nullptr) {
        fParent->CloseOpenSubmenuChain();
        fParent->Close();
    }
    if (fPopupButton != nullptr)
        fPopupButton->MenuClosed();
}

void KW_Menu::CloseWithSubmenus(KW_Menu* menu)
{
    // Closes the menu's descendants first, then the menu itself and its ancestors; null is
    // ignored.
    if (menu == nullptr)
        return;
    menu->CloseOpenSubmenuChain();
    menu->Close();
}

void KW_Menu::HandleShortcut(int key)
{
    // The key is upper-cased before comparing. Every enabled item at this level with that shortcut
    // posts its message, and the zero check keeps a key of 0 from matching items that have no
    // shortcut.
    const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(key)));
    for (int i = 0; i < CountItems(); ++i) {
        if (fShortcuts[i] == upper && fShortcuts[i] != 0 && fEnabled[i] && fOwner != nullptr)
            fOwner->PostMessage(fMessages[i]);
    }
}
