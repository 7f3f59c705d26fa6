// KW_MenuBar: the widget across the top of a pane that shows the titles of
// its menus (at most 12, owned), opens them on a press and turns the
// Ctrl-key shortcuts the pane hands it into item messages. The bar is the
// owner of its menus: a chosen item's message is posted by the bar and so
// travels up from the bar to its pane.
//
// Main thread, under the window lock.
#ifndef TAVU_UI_KW_MENUBAR_H
#define TAVU_UI_KW_MENUBAR_H

#include <cstdint>
#include <memory>

#include "ui/kw_basewidget.h"
#include "ui/kw_menu.h"

class KW_MenuBar : public KW_BaseWidget {
public:
    static constexpr int kMaxMenus = 12;

    KW_MenuBar();
    ~KW_MenuBar() override;

    void MouseDown(KW_Point point, int button, int modifiers, KW_Message* message) override;
    void MouseMoved(KW_Point point, int modifiers, KW_Message* message) override;
    void MouseUp(KW_Point point, int button, int modifiers, KW_Message* message) override;
    void KeyDown(int key, int modifiers) override;
    void DrawWidget(KW_Graphics* graphics) override;

    // Takes the menu; false (the caller keeps it) when the bar already holds
    // 12 menus.
    bool AddMenu(KW_Menu* menu);
    int CountMenus() const { return fMenuCount; }
    KW_Menu* Menu(int index) const;
    void SetEnabled(int32_t message, bool enabled);
    void SetChecked(int32_t message, bool checked);
    void MenuClosed();

    KW_Rect TitleRect(int index) const;
    int MenuAt(KW_Point point) const;
    bool IsTracking() const { return fTracking; }
    int OpenMenu() const { return fOpenMenu; }

private:
    void OpenMenuAt(int index);

    bool fTracking = false;
    int32_t fOpenMenu = -1;
    int32_t fMenuCount = 0;
    std::unique_ptr<KW_Menu> fMenus[kMaxMenus];
};

#endif
