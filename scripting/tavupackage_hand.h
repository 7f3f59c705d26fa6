// Bindings of the TAVU package written by hand in place of the generated
// ones (each switched off with tolua++'s TOLUA_DISABLE_ name), where the
// script form differs from the native operation. Included by the generated
// package only. Every one follows the conventions of the generated code:
// argument checks, the argument error with the script name, the nil-self
// error with the native name.
#ifndef TAVU_SCRIPTING_TAVUPACKAGE_HAND_H
#define TAVU_SCRIPTING_TAVUPACKAGE_HAND_H

#include "lib_tavu/t_mesh3d.h"
#include "lib_tavu/t_skeleton.h"
#include "lib_tavu/tavudoc.h"
#include "lib_tavu/tavulayer.h"
#include "scripting/keyevent.h"
#include "scripting/limitedbindings.h"
#include "scripting/scriptbinding.h"

#include <memory>

// KeyEvent.key: the record keeps its own copy of the assigned text (the
// generated setter would keep a pointer into the script's string).
#define TOLUA_DISABLE_tolua_get_KeyEvent_key
static int tolua_get_KeyEvent_key(lua_State* tolua_S)
{
    KeyEvent* self = static_cast<KeyEvent*>(KW_ScriptToObject(tolua_S, 1, 0));
    if (!self)
        KW_ScriptError(tolua_S, "invalid 'self' in accessing variable 'key'", NULL);
    tolua_pushstring(tolua_S, self->key.Text());
    return 1;
}

#define TOLUA_DISABLE_tolua_set_KeyEvent_key
static int tolua_set_KeyEvent_key(lua_State* tolua_S)
{
    KeyEvent* self = static_cast<KeyEvent*>(KW_ScriptToObject(tolua_S, 1, 0));
    tolua_Error tolua_err;
    if (!self)
        KW_ScriptError(tolua_S, "invalid 'self' in accessing variable 'key'", NULL);
    if (!tolua_isstring(tolua_S, 2, 0, &tolua_err))
        KW_ScriptError(tolua_S, "#vinvalid type in variable assignment.", &tolua_err);
    self->key.Set(tolua_tostring(tolua_S, 2, 0)); // nil gives ""
    return 0;
}

// TavuLayer:ActivateAction(name): always with the create flag, a new
// action only within a layer script's limits (limitedbindings.h).
#define TOLUA_DISABLE_tolua_TAVU_TAVU_TavuLayer_ActivateAction00
static int tolua_TAVU_TAVU_TavuLayer_ActivateAction00(lua_State* tolua_S)
{
    tolua_Error tolua_err;
    if (!tolua_isusertype(tolua_S, 1, "TavuLayer", 0, &tolua_err) ||
        !tolua_isstring(tolua_S, 2, 0, &tolua_err) || !tolua_isnoobj(tolua_S, 3, &tolua_err))
        KW_ScriptError(tolua_S, "#ferror in function 'ActivateAction'.", &tolua_err);
    TavuLayer* self = static_cast<TavuLayer*>(KW_ScriptToObject(tolua_S, 1, 0));
    const char* name = tolua_tostring(tolua_S, 2, 0);
    if (!self)
        KW_ScriptError(tolua_S, "invalid 'self' in function 'ActivatePose'", NULL);
    ActivatePose(self, tolua_S, name); // bounded in layer scripts
    return 0;
}

// TavuDoc:Soundtrack(): the path as stored.
#define TOLUA_DISABLE_tolua_TAVU_TAVU_TavuDoc_Soundtrack00
static int tolua_TAVU_TAVU_TavuDoc_Soundtrack00(lua_State* tolua_S)
{
    tolua_Error tolua_err;
    if (!tolua_isusertype(tolua_S, 1, "TavuDoc", 0, &tolua_err) || !tolua_isnoobj(tolua_S, 2, &tolua_err))
        KW_ScriptError(tolua_S, "#ferror in function 'Soundtrack'.", &tolua_err);
    TavuDoc* self = static_cast<TavuDoc*>(KW_ScriptToObject(tolua_S, 1, 0));
    if (!self)
        KW_ScriptError(tolua_S, "invalid 'self' in function 'Soundtrack'", NULL);
    tolua_pushstring(tolua_S, self->Soundtrack(false));
    return 1;
}

// T_Skeleton:UpdateBoneMatrix([bone]): every negative index (not only -1)
// builds the matrices of all bones.
#define TOLUA_DISABLE_tolua_TAVU_TAVU_T_Skeleton_UpdateBoneMatrix00
static int tolua_TAVU_TAVU_T_Skeleton_UpdateBoneMatrix00(lua_State* tolua_S)
{
    tolua_Error tolua_err;
    if (!tolua_isusertype(tolua_S, 1, "T_Skeleton", 0, &tolua_err) ||
        !tolua_isnumber(tolua_S, 2, 1, &tolua_err) || !tolua_isnoobj(tolua_S, 3, &tolua_err))
        KW_ScriptError(tolua_S, "#ferror in function 'UpdateBoneMatrix'.", &tolua_err);
    T_Skeleton* self = static_cast<T_Skeleton*>(KW_ScriptToObject(tolua_S, 1, 0));
    const int bone = KW_ScriptIntArg(tolua_S, 2, -1);
    if (!self)
        KW_ScriptError(tolua_S, "invalid 'self' in function 'UpdateBoneMatrix'", NULL);
    self->UpdateBoneMatrix(bone < 0 ? -1 : bone);
    return 0;
}

// T_Mesh3D:AddMaterial(material): every material a script can reach already
// belongs to a mesh, so the mesh appends a copy of it (name, colour and
// texture path; the layer loads the texture when it draws) instead of taking
// over an object that another list owns. nil adds nothing.
#define TOLUA_DISABLE_tolua_TAVU_TAVU_T_Mesh3D_AddMaterial00
static int tolua_TAVU_TAVU_T_Mesh3D_AddMaterial00(lua_State* tolua_S)
{
    tolua_Error tolua_err;
    if (!tolua_isusertype(tolua_S, 1, "T_Mesh3D", 0, &tolua_err) ||
        !tolua_isusertype(tolua_S, 2, "T_Material3D", 0, &tolua_err) ||
        !tolua_isnoobj(tolua_S, 3, &tolua_err))
        KW_ScriptError(tolua_S, "#ferror in function 'AddMaterial'.", &tolua_err);
    T_Mesh3D* self = static_cast<T_Mesh3D*>(KW_ScriptToObject(tolua_S, 1, 0));
    const T_Material3D* material = static_cast<const T_Material3D*>(KW_ScriptToObject(tolua_S, 2, 0));
    if (!self)
        KW_ScriptError(tolua_S, "invalid 'self' in function 'AddMaterial'", NULL);
    if (material) {
        auto copy = std::make_unique<T_Material3D>();
        copy->name = material->name;
        copy->color = material->color;
        copy->texturePath = material->texturePath;
        self->AddMaterial(copy.release());
    }
    return 0;
}

// TavuLayer:delete(): a layer that a document or a group layer still holds
// is refused with an error (its owner would go on using freed memory);
// any other layer is forgotten by the runtime and destroyed at once.
#define TOLUA_DISABLE_tolua_TAVU_TAVU_TavuLayer_delete00
static int tolua_TAVU_TAVU_TavuLayer_delete00(lua_State* tolua_S)
{
    tolua_Error tolua_err;
    if (!tolua_isusertype(tolua_S, 1, "TavuLayer", 0, &tolua_err) || !tolua_isnoobj(tolua_S, 2, &tolua_err))
        KW_ScriptError(tolua_S, "#ferror in function 'delete'.", &tolua_err);
    TavuLayer* self = static_cast<TavuLayer*>(KW_ScriptToObject(tolua_S, 1, 0));
    if (!self)
        KW_ScriptError(tolua_S, "invalid 'self' in function 'delete'", NULL);
    const TavuDoc* doc = self->Document();
    if (self->Parent() != nullptr || (doc != nullptr && doc->LayerID(self) >= 0))
        KW_ScriptError(tolua_S, "cannot delete a layer that a document or a group layer holds", NULL);
    KW_ScriptForgetObject(tolua_S, 1);
    delete self;
    return 0;
}

#endif
