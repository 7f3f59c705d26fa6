// The script forms of the TAVU bindings that make things natively: keys,
// points, actions. Each takes the object, the script's state and the
// script's arguments (the packages bind them with tolua_outside under the
// script name), asks the limits of the running layer script
// (scriptlimits.h) first and charges the native work it does to the
// script's instruction budget. Outside a layer script each is the native
// operation alone. A refused request changes nothing.
#ifndef TAVU_SCRIPTING_LIMITEDBINDINGS_H
#define TAVU_SCRIPTING_LIMITEDBINDINGS_H

#include "foundation/kw_color.h"
#include "foundation/kw_geometry.h"

struct lua_State;
class AnimBool;
class AnimChannel;
class AnimColor;
class AnimString;
class AnimVal;
class AnimVec2;
class AnimVec3;
class SwitchLayer;
class T_Curve;
class T_Mesh;
class T_Point;
class TavuLayer;

// Channels: a new key only while the channel and the document's key bytes
// have room.
void SetValue(AnimVal* self, lua_State* L, int frame, float value);
void SetValue(AnimVec2* self, lua_State* L, int frame, KW_Vector2 value);
void SetValue(AnimColor* self, lua_State* L, int frame, KW_ColorVector value);
void SetValue(AnimColor* self, lua_State* L, int frame, rgb_color value);
void SetValue(AnimBool* self, lua_State* L, int frame, bool value);
void SetValue(AnimString* self, lua_State* L, int frame, const char* value);
void SetValue(AnimVec3* self, lua_State* L, int frame, KW_Vector3 value);
void StoreValue(AnimChannel* self, lua_State* L);
void AddKey(AnimChannel* self, lua_State* L, int frame);
void Reset(AnimChannel* self, lua_State* L, int frame);
void SetValue(SwitchLayer* self, lua_State* L, int frame, const char* name);

// Points: a point key like a channel key; new points only while the
// document's scripts have points left. The selection walks are charged per
// point.
void SetPos(T_Point* self, lua_State* L, KW_Vector2 pos, int frame);
void SetCurvature(T_Point* self, lua_State* L, float curvature, int frame);
void SetCurvature(T_Curve* self, lua_State* L, int i, float curvature, int frame);
void AddPoint(T_Mesh* self, lua_State* L, KW_Vector2& pos, int point, int frame);
void AddPoint(T_Mesh* self, lua_State* L, KW_Vector2 pos, int curve, int segment, int frame);
void AddLonePoint(T_Mesh* self, lua_State* L, KW_Vector2 pos, int frame);
void AppendPoint(T_Mesh* self, lua_State* L, KW_Vector2 pos, int frame);
void SelectNone(T_Mesh* self, lua_State* L);
void SelectAll(T_Mesh* self, lua_State* L);
void SelectInverse(T_Mesh* self, lua_State* L);
void SelectConnected(T_Mesh* self, lua_State* L);

// Actions: ActivateAction with a new name only while the layer and the
// document have room; InsertAction's copied keys count as keys added.
void ActivatePose(TavuLayer* self, lua_State* L, const char* name);
void InsertPose(TavuLayer* self, lua_State* L, const char* name, int frame, bool asReference);

#endif
