// The accessors of KeyEvent.key, written by hand in place of the generated
// ones: the record keeps its own copy of the assigned text (the generated
// setter would keep a pointer into the script's string). Included by the
// generated TAVU package only.
#ifndef TAVU_SCRIPTING_TAVUPACKAGE_KEYEVENT_H
#define TAVU_SCRIPTING_TAVUPACKAGE_KEYEVENT_H

#include "scripting/keyevent.h"
#include "scripting/scriptbinding.h"

#define TOLUA_DISABLE_tolua_get_KeyEvent_key
static int tolua_get_KeyEvent_key(lua_State* tolua_S)
{
    KeyEvent* self = static_cast<KeyEvent*>(tolua_tousertype(tolua_S, 1, 0));
    if (!self)
        KW_ScriptError(tolua_S, "invalid 'self' in accessing variable 'key'", NULL);
    tolua_pushstring(tolua_S, self->key.Text());
    return 1;
}

#define TOLUA_DISABLE_tolua_set_KeyEvent_key
static int tolua_set_KeyEvent_key(lua_State* tolua_S)
{
    KeyEvent* self = static_cast<KeyEvent*>(tolua_tousertype(tolua_S, 1, 0));
    tolua_Error tolua_err;
    if (!self)
        KW_ScriptError(tolua_S, "invalid 'self' in accessing variable 'key'", NULL);
    if (!tolua_isstring(tolua_S, 2, 0, &tolua_err))
        KW_ScriptError(tolua_S, "#vinvalid type in variable assignment.", &tolua_err);
    self->key.Set(tolua_tostring(tolua_S, 2, 0)); // nil gives ""
    return 0;
}

#endif
