// KW_Menu: a menu of labelled items (label, shortcut character, message
// code, enabled and checked states, an optional owned submenu), shown as a
// pop-up pane over a window. It tracks the pointer and, when an item is
// chosen, closes and posts the item's message to its owner.
//
// Ownership: a menu owns its submenus; it owns neither its owner, its bar,
// nor its pop-up button. Being a pop-up pane it is never deleted by the
// window that shows it; its destructor takes it out of the window first.
//
// A press outside an open menu closes its chain and reaches what lies under
// the pointer once, as a single click; a press on the pop-up button that
// showed the menu thus closes it. A click (press and release on the same
// item, or off the items) on the button or title that opens a menu leaves
// it open; a second click or a drag released on an item chooses it. A
// click on an item with a submenu shows the submenu and leaves the menus
// open.
//
// Layout when it opens: items fill columns from the top; a column holds as
// many items as fit in the window's height less 8 pixels, and always at
// least one (a window lower than one item plus 8 pixels gets one item per
// column rather than none).
//
// Main thread, under the window lock.
#ifndef TAVU_UI_KW_MENU_H
#define TAVU_UI_KW_MENU_H

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/kw_bitmap.h"
#include "foundation/kw_string.h"
#include "ui/kw_layer.h"

class KW_Font;
class KW_Graphics;
class KW_Handler;
class KW_MenuBar;
class KW_PopupMenu;
class KW_WidgetClock;

// The column layout of a menu (see the header comment).
struct KW_MenuLayout {
    int32_t itemsPerColumn = 0;
    int32_t columnCount = 1;
    int32_t columnWidth = 0;
    int32_t columnHeight = 0;
    KW_Point paneSize;
};
KW_MenuLayout KW_ComputeMenuLayout(int32_t itemCount, int32_t lineHeight, int32_t widest,
                                   int32_t windowHeight);

class KW_Menu : public KW_Layer {
public:
    // Before and between the parts of an item's blink, in milliseconds.
    static constexpr int kBlinkMs = 60;
    // A release this soon after the menu opened leaves it open (seconds).
    static constexpr double kClickSeconds = 0.25;

    explicit KW_Menu(const char* title);
    explicit KW_Menu(const KW_BitmapInfo& icon);
    ~KW_Menu() override;

    void Attached() override;
    void MouseDown(KW_Point point, int button, int modifiers, KW_Message* message) override;
    void MouseDownOutside(KW_Point point, int button, int modifiers, KW_Message* message) override;
    void MouseMoved(KW_Point point, int modifiers, KW_Message* message) override;
    void MouseUp(KW_Point point, int button, int modifiers, KW_Message* message) override;
    void Draw() override;
    bool BlocksClose() override { return false; }
    bool IsPopup() override { return true; }

    int AddItem(const char* label, char shortcut, int32_t message);
    void AddItemAlphabetically(const char* label, char shortcut, int32_t message);
    // The submenu is owned from now on.
    void AddSubmenu(const char* label, KW_Menu* submenu);
    void AddSubmenuAlphabetically(const char* label, KW_Menu* submenu);
    int CountItems() const { return static_cast<int>(fLabels.size()); }
    void RemoveAllItems();

    const char* ItemLabelAt(int i) const { return fLabels[i].Text(); }
    char ItemShortcut(int i) const { return fShortcuts[i]; }
    int32_t ItemMessage(int i) const { return fMessages[i]; }
    KW_Menu* ItemSubmenu(int i) const { return fSubmenus[i].get(); }

    bool IsEnabled(int32_t message) const;
    bool IsChecked(int32_t message) const;
    const char* ItemLabel(int32_t message) const;
    void SetEnabled(int32_t message, bool enabled);
    void SetChecked(int32_t message, bool checked);
    void SetCheckedLabel(const char* label, bool checked);
    void UncheckAll();
    int FirstChecked() const;
    int32_t FirstCheckedMsg() const;
    const char* FirstCheckedLabel() const;
    KW_Menu* FindSubmenu(const char* label) const;

    const char* Title() const { return fTitle.Text(); }
    const KW_BitmapInfo& Icon() const { return fIcon; }

    void PopUp(KW_Wnd* window, KW_Point point);
    // Tells an open menu the press that opened it (window coordinates): its
    // release on the item it was pressed on (or off the items, when pressed
    // there) is a click and leaves the menu open; moving onto another item
    // first makes it a drag, whose release chooses as usual.
    void StartClick(KW_Point pressInWindow);
    bool IsClickPending() const { return fClickPending; }
    void Close();
    static void CloseWithSubmenus(KW_Menu* menu);
    void HandleShortcut(int key);

    KW_Rect ItemRect(int i) const;
    int ItemAt(KW_Point point) const;
    void DrawItems();

    void SetOwner(KW_Handler* owner) { fOwner = owner; }
    KW_Handler* Owner() const { return fOwner; }
    void SetMenuBar(KW_MenuBar* bar) { fMenuBar = bar; }
    void SetPopupButton(KW_PopupMenu* button) { fPopupButton = button; }
    KW_Menu* Parent() const { return fParent; }
    KW_Menu* OpenSubmenu() const { return fOpenSubmenu; }
    int HighlightedItem() const { return fHighlighted; }
    const KW_MenuLayout& Layout() const { return fLayout; }
    KW_Font* Font() const { return fFont; }
    int32_t LineHeight() const { return fLineHeight; }

    // The time source of the open timer (not owned; null: the real clock) and
    // the length of each blink step (tests set 0).
    void SetClock(KW_WidgetClock* clock) { fClock = clock; }
    void SetBlinkMs(int ms) { fBlinkMs = ms; }

private:
    void InsertItem(int at, const char* label, char shortcut, int32_t message, KW_Menu* submenu);
    int AlphabeticalIndex(const char* label) const;
    void CloseOpenSubmenuChain();
    // Highlights item i (-1: none), closing any open submenu chain and
    // showing i's submenu when it has one.
    void HighlightItem(int i);
    // The item under the press that opened the menu.
    int ClickItem() const;
    void TakeOutOfWindow();
    void Blink(int item);
    double Now() const;

    KW_Handler* fOwner = nullptr;
    KW_MenuBar* fMenuBar = nullptr;
    KW_Menu* fParent = nullptr;
    KW_PopupMenu* fPopupButton = nullptr;
    KW_String fTitle;
    KW_BitmapInfo fIcon;
    KW_Font* fFont = nullptr;
    int32_t fLineHeight = 0;
    int32_t fHighlighted = -1;
    KW_Menu* fOpenSubmenu = nullptr;
    KW_MenuLayout fLayout;
    double fOpenedAt = 0.0;
    bool fClickPending = false;
    KW_Point fClickPoint;

    std::vector<KW_String> fLabels;
    std::vector<char> fShortcuts;
    std::vector<int32_t> fMessages;
    std::vector<bool> fEnabled;
    std::vector<bool> fChecked;
    std::vector<std::unique_ptr<KW_Menu>> fSubmenus;

    KW_WidgetClock* fClock = nullptr;
    int fBlinkMs = kBlinkMs;
};

#endif
