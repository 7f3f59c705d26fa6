#include "scripting/scriptpackages.h"

#include "scripting/kwpackage.h"
#include "ui/kw_luahost.h"

void KW_InstallScriptPackages()
{
    KW_LuaPackageOpeners openers;
    openers.openKWPackage = &OpenKWPackage;
    // KW.GUI and SimpleDialogRegister join here once they are bound.
    KW_SetLuaPackageOpeners(openers);
}
