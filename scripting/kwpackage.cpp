/*
 * Opens the generated KW bindings with the shared operators and implements KW.Round by widening to
 * double before rounding.
 */
#include "scripting/kwpackage.h"

#include "foundation/kw_numeric.h"
#include "scripting/scriptbinding.h"

extern "C" {
#include <lua.h>
}

// Generated from kwpackage.pkg.
int tolua_KW_open(lua_State* L);

int OpenKWPackage(lua_State* L)
{
    tolua_KW_open(L);
    KW_ScriptInstallOperators(L);
    return 1;
}

int KW_ScriptRound(float x)
{
    return KW_RoundHalfAway(static_cast<double>(x));
}
