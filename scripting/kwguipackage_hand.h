// Hand-written bindings of the KW.GUI package that replace generated ones
// (each switched off with tolua++'s TOLUA_DISABLE_ name). Included only by
// the generated package source.
//
// KW_SimpleDialog's new and new_local record the interpreter in the dialog,
// so that the dialog's destruction by its window can make the script value
// forget it (no second destruction by the collector, no use of a destroyed
// dialog; scripting/simpledialog.h).
//
// KW_SimpleDialog's delete leaves a dialog that its modal or modeless window
// shows to that window: the script's value forgets it and the dialog is
// unbound, but the window (whose loop would otherwise wait for buttons that
// are gone) still ends and destroys it. Other dialogs are destroyed at once.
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

// KW_SimpleDialog:delete().
inline int DeleteSimpleDialog(lua_State* L)
{
    tolua_Error err;
    if (!tolua_isusertype(L, 1, "KW_SimpleDialog", 0, &err) || !tolua_isnoobj(L, 2, &err)) {
        KW_ScriptError(L, "#ferror in function 'delete'.", &err);
        return 0;
    }
    auto* dialog = static_cast<KW_SimpleDialog*>(KW_ScriptToObject(L, 1, nullptr));
    if (dialog == nullptr)
        KW_ScriptError(L, "invalid 'self' in function 'delete'", nullptr);
    KW_ScriptForgetObject(L, 1);
    if (dialog->Window() != nullptr && !dialog->IsPopupMode())
        dialog->Unbind();
    else
        delete dialog;
    return 0;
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

#define TOLUA_DISABLE_tolua_KWGUI_KW_GUI_KW_SimpleDialog_delete00
static int tolua_KWGUI_KW_GUI_KW_SimpleDialog_delete00(lua_State* tolua_S)
{
    return KW_GUIScript::DeleteSimpleDialog(tolua_S);
}

#endif
