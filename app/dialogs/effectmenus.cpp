/*
 * Builds the two effect-choice menus from the entry tables. The fill menu takes every entry of
 * kFillEntries; the line menu takes those same entries and then the line-only ones. Each entry's
 * code is both the menu item's message and the key for fetching its label through the
 * application's services. In both menus the plain entry starts out checked.
 */
#include "app/dialogs/effectmenus.h"

#include "foundation/kw_services.h"
#include "lib_tavu/t_shapestyle.h"
#include "ui/kw_menu.h"

namespace {

struct MenuEntry {
    int code;
    const char* label; // null: a separator
};

// In menu order; the line menu has the last two as well.
const MenuEntry kFillEntries[] = {
    {kShapeStylePlainCode, "<plain>"},
    {0, nullptr},
    {kShapeStyleFirstCode + kShapeStyleShaded, "Shaded"},
    {kShapeStyleFirstCode + kShapeStyleSoft, "Soft Edge"},
    {kShapeStyleFirstCode + kShapeStyleSplotchy, "Splotchy"},
    {kShapeStyleFirstCode + kShapeStyleSpots, "Spots"},
    {kShapeStyleFirstCode + kShapeStyleHalo, "Halo"},
    {kShapeStyleFirstCode + kShapeStyleGradient, "Gradient"},
    {kShapeStyleFirstCode + kShapeStyleTexture, "Image Texture"},
};
const MenuEntry kLineOnlyEntries[] = {
    {kShapeStyleFirstCode + kShapeStyleSketchy, "Sketchy"},
    {kShapeStyleFirstCode + kShapeStyleAngledPen, "Angled Pen"},
};

void AddEntry(KW_Menu* menu, const MenuEntry& entry)
{
    // A null label stays null, so AddItem gets no text for a separator; any other label is fetched
    // by its code, with the table's text passed along.
    const char* label =
        entry.label != nullptr ? KW_GetServices().GetString(entry.code, entry.label) : nullptr;
    // The item posts entry.code, so separators carry code 0.
    menu->AddItem(label, 0, entry.code);
}

std::unique_ptr<KW_Menu> BuildStyleMenu(const char* title, bool withLineEffects)
{
    auto menu = std::make_unique<KW_Menu>(title);
    for (const MenuEntry& entry : kFillEntries)
        AddEntry(menu.get(), entry);
    if (withLineEffects) {
        for (const MenuEntry& entry : kLineOnlyEntries)
            AddEntry(menu.get(), entry);
    }
    // The check always starts on the plain entry, whatever effect the shape has.
    menu->SetChecked(kShapeStylePlainCode, true);
    return menu;
}

} // namespace

std::unique_ptr<KW_Menu> BuildFillStyleMenu()
{
    return BuildStyleMenu("Fill Style", false);
}

std::unique_ptr<KW_Menu> BuildLineStyleMenu()
{
    return BuildStyleMenu("Line Style", true);
}
