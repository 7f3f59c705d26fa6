// Hands the Lua host (ui/kw_luahost.h) the openers of the class library's
// script packages that this library provides. The application calls it once
// at start-up, before it builds its script host; the host then opens them in
// KW_LuaHost::OpenKWPackages. The TAVU package is opened by the script host
// itself, last (OpenTavuPackage, scripting/tavupackage.h).
#ifndef TAVU_SCRIPTING_SCRIPTPACKAGES_H
#define TAVU_SCRIPTING_SCRIPTPACKAGES_H

void KW_InstallScriptPackages();

#endif
