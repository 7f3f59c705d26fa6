/*
 * Lays the bar's menu titles out left to right and maps pointer and key events onto them. Each
 * title's rectangle is worked out afresh by TitleRect from the title's text width or icon width,
 * and MenuAt, OpenMenuAt and DrawWidget all go through it. A press opens the menu under the
 * pointer below its title and hands it the press through StartClick. While tracking, moving onto
 * another title closes whichever bar menu is shown and opens that one. A release is passed to the
 * open menu in its own coordinates, and MenuClosed clears the tracking state.
 */
#include "ui/kw_menubar.h"

#include "graphics/kw_font.h"
#include "graphics/kw_graphics.h"
#include "ui/core/kw_settings_colors.h"
#include "ui/kw_app.h"
#include "ui/kw_layer.h"

namespace {

const int kMenuBarFollowFlags = 7; // left, top and right
const int kInitialWidth = 64;
const int kTitlePadding = 15;
const int kIconPadding = 7;

} // namespace

KW_MenuBar::KW_MenuBar() : KW_BaseWidget(false, kMenuBarFollowFlags)
{
    SetFont(KW_BoldFont());
    const int h = Font() != nullptr ? Font()->LineHeight() : 0;
    // The bar is a quarter taller than one line of its font: a 16-pixel line gives 16 + 4 = 20.
    // With no font it is 0 high.
    ResizeTo(kInitialWidth, h + h / 4);
}

KW_MenuBar::~KW_MenuBar() = default;

bool KW_MenuBar::AddMenu(KW_Menu* menu)
{
    if (menu == nullptr || fMenuCount >= kMaxMenus)
        return false;
    // The bar becomes both owner and bar of the menu before storing it, so a chosen item's message
    // is posted through the bar.
    menu->SetOwner(this);
    menu->SetMenuBar(this);
    fMenus[fMenuCount++].reset(menu);
    return true;
}

KW_Menu* KW_MenuBar::Menu(int index) const
{
    // Any index out of range, including the -1 of "no open menu", gives null; MouseUp relies on
    // this.
    return index >= 0 && index < fMenuCount ? fMenus[index].get() : nullptr;
}

void KW_MenuBar::SetEnabled(int32_t message, bool enabled)
{
    for (int i = 0; i < fMenuCount; ++i)
        fMenus[i]->SetEnabled(message, enabled);
}

void KW_MenuBar::SetChecked(int32_t message, bool checked)
{
    for (int i = 0; i < fMenuCount; ++i)
        fMenus[i]->SetChecked(message, checked);
}

void KW_MenuBar::MenuClosed()
{
    // Clearing fTracking stops MouseMoved from switching menus, and the -1 stops the title from
    // being drawn highlighted.
    fTracking = false;
    fOpenMenu = -1;
    Redraw(true);
}

KW_Rect KW_MenuBar::TitleRect(int index) const
{
    // Every title spans the bar's full height. Titles follow one another with one pixel between
    // them and 15 pixels of padding on text. Example: with the bar's left at 0 and titles 40 and
    // 30 pixels wide, title 0 ends at 55 and title 1 covers 56 to 101.
    KW_Rect r = Bounds();
    for (int i = 0; i < fMenuCount; ++i) {
        const KW_Menu* menu = fMenus[i].get();
        if (menu->Title()[0] != 0)
            r.right = r.left + (Font() != nullptr ? Font()->StringWidth(menu->Title()) : 0) + kTitlePadding;
        else if (menu->Icon().bits != nullptr)
            r.right = r.left + menu->Icon().width + kIconPadding;
        if (i == index)
            return r;
        r.left = r.right + 1;
    }
    return r;
}

int KW_MenuBar::MenuAt(KW_Point point) const
{
    for (int i = 0; i < fMenuCount; ++i) {
        if (TitleRect(i).Contains(point))
            return i;
    }
    return -1;
}

void KW_MenuBar::OpenMenuAt(int index)
{
    fOpenMenu = index;
    // The index is stored before this check, so a negative index records "no open menu" without
    // showing anything.
    if (index < 0)
        return;
    fTracking = true;
    const KW_Rect r = TitleRect(index);
    // The menu's top-left goes at the title's bottom-left, in window coordinates.
    KW_Point corner(r.left, r.bottom);
    ConvertToWindow(corner);
    fMenus[index]->PopUp(Window(), corner);
}

void KW_MenuBar::MouseDown(KW_Point point, int, int, KW_Message*)
{
    const int i = MenuAt(point);
    // Item states are refreshed before any menu is shown.
    if (Layer() != nullptr)
        Layer()->UpdateMenus();
    // A press on the title of the menu already open does nothing more. A press on the bar outside
    // every title only sets the open index to -1.
    if (i != fOpenMenu) {
        OpenMenuAt(i);
        if (i >= 0) {
            // MenuAt needed bar coordinates, and StartClick needs window coordinates, so the
            // conversion comes after it.
            ConvertToWindow(point);
            fMenus[i]->StartClick(point);
        }
    }
    Redraw(true);
}

void KW_MenuBar::MouseMoved(KW_Point point, int, KW_Message*)
{
    if (!fTracking)
        return;
    const int i = MenuAt(point);
    // A menu is opened only if it is not already shown.
    if (i >= 0 && i != fOpenMenu && fMenus[i]->Window() == nullptr) {
        // After a click on a title the open index is cleared while its menu
        // stays shown: close whichever menu of the bar is shown.
        for (int k = 0; k < fMenuCount; ++k) {
            if (fMenus[k]->Window() != nullptr)
                KW_Menu::CloseWithSubmenus(fMenus[k].get()); // clears the tracking state
        }
        OpenMenuAt(i);
    }
    Redraw(true);
}

void KW_MenuBar::MouseUp(KW_Point point, int button, int modifiers, KW_Message* message)
{
    KW_Menu* menu = Menu(fOpenMenu);
    // The point goes from bar coordinates to window coordinates to the menu's own coordinates
    // before the menu sees the release.
    if (menu != nullptr && menu->Window() != nullptr) {
        ConvertToWindow(point);
        menu->MouseUp(menu->WindowToLayer(point), button, modifiers, message);
    }
    // The index is cleared even when the release left the menu shown; MouseMoved and the next
    // MouseDown cope with that state.
    fOpenMenu = -1;
}

void KW_MenuBar::KeyDown(int key, int)
{
    if (Layer() != nullptr)
        Layer()->UpdateMenus();
    // Every key is offered to every menu, and each menu's HandleShortcut decides whether it
    // matches.
    for (int i = 0; i < fMenuCount; ++i)
        fMenus[i]->HandleShortcut(key);
}

void KW_MenuBar::DrawWidget(KW_Graphics* g)
{
    if (g == nullptr)
        return;
    g->SetCurveStep(1);
    KW_Rect b = Bounds();
    g->FillGradientRect(b, 0, true, gColors.ButtonGradient1, gColors.ButtonGradient2);
    b = Bounds();
    g->SetColor(gColors.WidgetOutline);
    g->FrameRect(b);
    g->SetSmoothing(true);
    const int radius = SmallCornerRadius();
    g->FrameRoundRect(b, radius);
    g->SetFont(Font());
    for (int i = 0; i < fMenuCount; ++i) {
        KW_Rect r = TitleRect(i);
        rgb_color colour = gColors.Text;
        if (i == fOpenMenu) {
            // The open title is drawn inset by one pixel and highlighted, and its text moves one
            // pixel down and right.
            r = KW_Rect(r.left + 1, r.top + 1, r.right - 1, r.bottom - 1);
            g->SetColor(gColors.TextHighlight);
            g->FillRoundRect(r, radius);
            g->SetColor(gColors.WidgetOutline);
            g->FrameRoundRect(r, radius);
            r.Offset(1, 1);
            colour = gColors.HighlightedText;
        }
        const KW_Menu* menu = fMenus[i].get();
        g->SetColor(colour);
        if (menu->Title()[0] != 0) {
            g->DrawText(menu->Title(), r, TEXT_CENTER, TEXT_CENTER);
        } else if (menu->Icon().bits != nullptr) {
            const KW_BitmapInfo& icon = menu->Icon();
            // The icon is centred in its title: in a 23-pixel-wide title a 16-pixel icon starts at
            // left + 11 - 8 = left + 3.
            g->BlendBitmap(&icon, static_cast<float>(r.left + r.Width() / 2 - icon.width / 2),
                           static_cast<float>(r.top + r.Height() / 2 - icon.height / 2), false);
        }
    }
}
