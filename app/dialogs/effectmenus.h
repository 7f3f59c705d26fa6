// The two effect menus of the style palette: the fill-style menu ("<plain>",
// a separator, then the seven effects that act on a fill) and the
// line-style menu (the same and the two outline effects). Each item posts
// its menu code (kShapeStylePlainCode, or the effect's type id +
// kShapeStyleFirstCode, lib_tavu/t_shapestyle.h), which CreateShapeStyle
// turns into the effect; labels come from the string table by that code.
// "<plain>" is ticked. The caller owns the menu.
#ifndef TAVU_APP_EFFECTMENUS_H
#define TAVU_APP_EFFECTMENUS_H

#include <memory>

class KW_Menu;

std::unique_ptr<KW_Menu> BuildFillStyleMenu();
std::unique_ptr<KW_Menu> BuildLineStyleMenu();

#endif
