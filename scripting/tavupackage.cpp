#include "scripting/tavupackage.h"

#include "lib_tavu/t_mesh.h"
#include "lib_tavu/t_mesh3d.h"
#include "lib_tavu/t_skeleton.h"
#include "scripting/scriptbinding.h"

// Generated from tavupackage.pkg.
int tolua_TAVU_open(lua_State* L);

namespace {

// Every type name the package's bindings mention: its own classes and those
// of the KW and KW.GUI packages that they take or return (declaring a known
// name changes nothing).
const char* const kTypeNames[] = {
    "XGraphics",    "TavuView",        "MouseEvent",  "KeyEvent",       "KW_FontPreview", "KW_MeshPreview",
    "AnimChannel",  "AnimVal",         "AnimVec2",    "AnimColor",      "AnimBool",       "AnimString",
    "AnimVec3",     "TavuLayer",       "ImageLayer",  "GroupLayer",     "SwitchLayer",    "ParticleLayer",
    "Mesh3DLayer",  "TavuDoc",         "T_Point",     "T_Curve",        "T_Style",        "T_Shape",
    "T_PointGroup", "T_Mesh",          "T_Bone",      "T_Skeleton",     "T_Face3D",       "T_Material3D",
    "T_Mesh3D",     "ScriptInterface", "ScriptPrefs", "KW_ColorVector", "KW_Graphics",    "KW_Vector2",
    "KW_String",    "KW_Matrix",       "KW_TextList", "KW_Point",       "KW_Vector3",     "KW_View",
    "rgb_color",
};

// The containers whose parts scripts hold as references.
template <class Container> const KW_PartsGeneration* PartsOf(void* container)
{
    return &static_cast<Container*>(container)->PartsGeneration();
}

} // namespace

int OpenTavuPackage(lua_State* L)
{
    tolua_open(L);
    for (const char* name : kTypeNames)
        tolua_usertype(L, name);
    tolua_TAVU_open(L);
    KW_ScriptRegisterPartsOwner(L, "T_Mesh", PartsOf<T_Mesh>);
    KW_ScriptRegisterPartsOwner(L, "T_Mesh3D", PartsOf<T_Mesh3D>);
    KW_ScriptRegisterPartsOwner(L, "T_Skeleton", PartsOf<T_Skeleton>);
    KW_ScriptInstallOperators(L);
    return 1;
}
