// KW_PopupMenu: a button that shows its menu (owned) under itself. In radio
// mode the chosen item becomes the only checked one and the button shows its
// label; otherwise it shows the menu's title. The chosen item's message goes
// on up the view tree from the button.
//
// KW_PopupButtonDraw draws both pop-up buttons (this one and
// KW_PopupDialog): a gradient body, reversed while open, an arrow at the
// right end and the text, moved one pixel down and right while open.
//
// Main thread, under the window lock.
#ifndef TAVU_UI_KW_POPUPMENU_H
#define TAVU_UI_KW_POPUPMENU_H

#include <memory>

#include "ui/kw_basewidget.h"
#include "ui/kw_menu.h"

void KW_PopupButtonDraw(KW_BaseWidget* button, KW_Graphics* graphics, bool open, const char* text);

class KW_PopupMenu : public KW_BaseWidget {
public:
    KW_PopupMenu(int width, bool radio, int followFlags);
    ~KW_PopupMenu() override;

    void HandleMessage(KW_Message* message) override;
    void MouseDown(KW_Point point, int button, int modifiers, KW_Message* message) override;
    void MouseUp(KW_Point point, int button, int modifiers, KW_Message* message) override;
    void DrawWidget(KW_Graphics* graphics) override;

    // Takes the menu (a previous one is deleted).
    void SetMenu(KW_Menu* menu);
    KW_Menu* Menu() const { return fMenu.get(); }
    // Forgets the menu without deleting it.
    void DetachMenu();
    void MenuClosed();
    bool IsOpen() const { return fOpen; }
    bool IsRadio() const { return fRadio; }
    static int StandardHeight() { return KW_BaseWidget::StandardHeight(); }

private:
    bool fOpen = false;
    bool fRadio = false;
    std::unique_ptr<KW_Menu> fMenu;
};

#endif
