/*
 * Opens the generated TavuCanvas bindings in a Lua state, then installs the script operators.
 */
#include "app/tavuview_package.h"

#include "scripting/scriptbinding.h"

// Generated from tavuview_package.pkg.
int tolua_TavuCanvas_open(lua_State* L);

int OpenTavuViewPackage(lua_State* L)
{
    tolua_TavuCanvas_open(L);
    KW_ScriptInstallOperators(L);
    return 1;
}
