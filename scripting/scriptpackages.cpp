/*
 * Fills the Lua host's package-opener set with this library's three openers and hands it over in
 * one call.
 */
#include "scripting/scriptpackages.h"

#include "scripting/kwguipackage.h"
#include "scripting/kwpackage.h"
#include "ui/kw_luahost.h"

void KW_InstallScriptPackages()
{
    KW_LuaPackageOpeners openers;
    openers.openKWPackage = &OpenKWPackage;
    openers.openKWGUIPackage = &OpenKWGUIPackage;
    openers.openSimpleDialogRegister = &OpenSimpleDialogRegister;
    KW_SetLuaPackageOpeners(openers);
}
