// Hand-written bindings of the KW.GUI package that replace generated ones
// (each switched off with tolua++'s TOLUA_DISABLE_ name). Included only by
// the generated package source.
//
// KW_SimpleDialog's new and new_local record the interpreter in the dialog,
// so that the dialog's destruction by its window can make the script value
// forget it (no second destruction by the collector, no use of a destroyed
// dialog; scripting/simpledialog.h).
#ifndef TAVU_SCRIPTING_KWGUIPACKAGE_HAND_H
#define TAVU_SCRIPTING_KWGUIPACKAGE_HAND_H

#include "scripting/scriptbinding.h"
#include "scripting/simpledialog.h"

namespace KW_GUIScript {

// KW.GUI.KW_SimpleDialog:new(title) and :new_local(title).
inline int NewSimpleDialog(lua_State* L, bool scriptOwned)
{
    tolua_Error err;
    if (!tolua_isusertable(L, 1, "KW_SimpleDialog", 0, &err) || !tolua_isstring(L, 2, 0, &err) ||
        !tolua_isnoobj(L, 3, &err)) {
        KW_ScriptError(L, "#ferror in function 'new'.", &err);
        return 0;
    }
    auto* dialog = new KW_SimpleDialog(tolua_tostring(L, 2, nullptr));
    dialog->SetScriptState(L);
    tolua_pushusertype(L, dialog, "KW_SimpleDialog");
    if (scriptOwned)
        tolua_register_gc(L, lua_gettop(L));
    return 1;
}

} // namespace KW_GUIScript

#define TOLUA_DISABLE_tolua_KWGUI_KW_GUI_KW_SimpleDialog_new00
static int tolua_KWGUI_KW_GUI_KW_SimpleDialog_new00(lua_State* tolua_S)
{
    return KW_GUIScript::NewSimpleDialog(tolua_S, false);
}

#define TOLUA_DISABLE_tolua_KWGUI_KW_GUI_KW_SimpleDialog_new00_local
static int tolua_KWGUI_KW_GUI_KW_SimpleDialog_new00_local(lua_State* tolua_S)
{
    return KW_GUIScript::NewSimpleDialog(tolua_S, true);
}

#endif
