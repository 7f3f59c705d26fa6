/*
 * Draws the pop-up buttons and runs the button that owns a pop-up menu. KW_PopupButtonDraw draws a
 * gradient, outlines, a down-pointing arrow in the right-hand square and the centred label,
 * shifting the content when open. KW_PopupMenu opens its menu under itself on a press, passes the
 * release on to it, and tracks the shown state in fOpen. In radio mode, each handled message
 * checks only the matching item, and the button shows the first checked label.
 */
#include "ui/kw_popupmenu.h"

#include "graphics/kw_graphics.h"
#include "ui/core/kw_message.h"
#include "ui/core/kw_settings_colors.h"
#include "ui/kw_app.h"

void KW_PopupButtonDraw(KW_BaseWidget* button, KW_Graphics* g, bool open, const char* text)
{
    if (g == nullptr)
        return;
    const KW_Rect b = button->Bounds();
    const int h = b.Height();
    const int radius = KW_BaseWidget::SmallCornerRadius();
    const bool enabled = button->IsEnabled();
    g->SetSmoothing(true);
    KW_Rect r(b.left + 1, b.top, b.right - 1, b.bottom);
    KW_Rect fill = r;
    // An open button swaps the two gradient colours to look pressed.
    g->FillGradientRect(fill, radius, true, open ? gColors.ButtonGradient2 : gColors.ButtonGradient1,
                        open ? gColors.ButtonGradient1 : gColors.ButtonGradient2);
    g->SetColor(gColors.WidgetShadow);
    g->FrameRoundRect(r, radius);
    r = KW_Rect(b.left, b.top + 1, b.right, b.bottom - 1);
    if (enabled) {
        g->SetColor(gColors.WidgetOutline);
        g->FrameRoundRect(r, radius);
    }
    // The arrow is centred in the h-by-h square at the right end. With h = 21, d = 3 and the
    // triangle points at (cx-3, cy-3), (cx, cy+3) and (cx+3, cy-3).
    float cx = b.right - h * 0.5f;
    float cy = b.top + h * 0.5f;
    const float d = h / 7.0f;
    if (open) {
        cx += 1;
        cy += 1;
    }
    g->SetColor(enabled ? gColors.WidgetOutline : gColors.DisabledText);
    g->BeginShape();
    g->AddLine(KW_Vector2(cx - d, cy - d), KW_Vector2(cx, cy + d));
    g->AddLine(KW_Vector2(cx, cy + d), KW_Vector2(cx + d, cy - d));
    g->AddLine(KW_Vector2(cx + d, cy - d), KW_Vector2(cx - d, cy - d));
    g->EndShape();

    // Text is clipped to the width left of the arrow square.
    KW_Rect t(b.left, b.top, b.right - h, b.bottom);
    g->SetClipRect(t);
    if (open)
        t.Offset(1, 1);
    g->SetColor(enabled ? gColors.Text : gColors.DisabledText);
    if (text != nullptr)
        g->DrawText(text, t, TEXT_CENTER, TEXT_CENTER);
    g->ResetClip();
}

KW_PopupMenu::KW_PopupMenu(int width, bool radio, int followFlags)
    : KW_BaseWidget(true, followFlags),
      fRadio(radio)
{
    SetFont(KW_RegularFont());
    ResizeTo(width, StandardHeight());
}

KW_PopupMenu::~KW_PopupMenu()
{
    // The menu's link back to this button is cleared, since the button is going away.
    if (fMenu)
        fMenu->SetPopupButton(nullptr);
}

void KW_PopupMenu::SetMenu(KW_Menu* menu)
{
    fMenu.reset(menu);
    if (menu != nullptr) {
        menu->SetOwner(this);
        menu->SetPopupButton(this);
    }
}

void KW_PopupMenu::DetachMenu()
{
    if (fMenu)
        fMenu->SetPopupButton(nullptr);
    // The menu is released without being deleted; the caller must already hold it.
    fMenu.release();
}

void KW_PopupMenu::MenuClosed()
{
    fOpen = false;
    Redraw(true);
}

void KW_PopupMenu::MouseDown(KW_Point point, int, int, KW_Message*)
{
    if (!IsEnabled())
        return;
    // A press while open, or with no menu, only closes things and never reopens the menu.
    if (fOpen || !fMenu) {
        // A press on the button closes its menu (normally the menu has
        // closed already, on this press outside it).
        if (fMenu && fMenu->Window() != nullptr)
            KW_Menu::CloseWithSubmenus(fMenu.get());
        fOpen = false;
        Redraw(true);
        return;
    }
    fOpen = true;
    Redraw(true);
    KW_Point corner(Bounds().left, Bounds().bottom);
    ConvertToWindow(corner);
    fMenu->PopUp(Window(), corner);
    // The release of this press leaves the menu open unless the pointer has
    // moved onto an item first (the menu may lie over the button).
    ConvertToWindow(point);
    fMenu->StartClick(point);
}

void KW_PopupMenu::MouseUp(KW_Point point, int button, int modifiers, KW_Message* message)
{
    // A release is forwarded only while the menu is shown, converted from button coordinates to
    // window coordinates to menu coordinates.
    if (!fOpen || !fMenu || fMenu->Window() == nullptr)
        return;
    ConvertToWindow(point);
    fMenu->MouseUp(fMenu->WindowToLayer(point), button, modifiers, message);
}

void KW_PopupMenu::HandleMessage(KW_Message* message)
{
    // In radio mode, every message the button handles checks the item whose message equals fWhat.
    // The message is then passed on to the base widget.
    if (fRadio && fMenu && message != nullptr) {
        fMenu->UncheckAll();
        fMenu->SetChecked(message->fWhat, true);
        Redraw(true);
    }
    KW_BaseWidget::HandleMessage(message);
}

void KW_PopupMenu::DrawWidget(KW_Graphics* graphics)
{
    const char* text = nullptr;
    // A radio button shows its first checked item's label; otherwise it shows the menu's title.
    if (fMenu)
        text = fRadio ? fMenu->FirstCheckedLabel() : fMenu->Title();
    KW_PopupButtonDraw(this, graphics, fOpen, text);
}
