// The script forms of the TAVU bindings that load a file into a layer: the
// HSV modifier image, an image layer's picture, a switch layer's data file, a
// 3D layer's model and an EPS import. A load's memory is made inside one
// native call (or, for an image layer's picture, when the layer is drawn),
// where the budget of the layer scripts cannot stop it half-way; so in a
// layer script each reads from the file
// first the most the load will take (graphics/kw_image_size.h,
// lib_tavu/loadbounds.h) and asks the limits (scriptlimits.h) for it, and
// ImportEPS for its points too. A refused load makes and changes nothing;
// the limits print the one line. Outside a layer script each is the native
// operation alone. Each takes the object, the script's state and the
// script's arguments (the packages bind them with tolua_outside).
#ifndef TAVU_SCRIPTING_LIMITEDBINDINGS_FILES_H
#define TAVU_SCRIPTING_LIMITEDBINDINGS_FILES_H

struct lua_State;
class ImageLayer;
class Mesh3DLayer;
class ScriptInterface;
class SwitchLayer;
class TavuLayer;

// The layer keeps the image decoded, at full size in 32 bits: in a layer
// script it is decoded within the call, so that it counts as what the
// document's scripts made.
void SetHsvImage(TavuLayer* self, lua_State* L, const char* path);
// The picture is decoded into the document's shared images when the layer is
// first drawn.
void SetSourceImage(ImageLayer* self, lua_State* L, const char* path);
void SetSourceFile(SwitchLayer* self, lua_State* L, const char* path);
void SetSourceMesh(Mesh3DLayer* self, lua_State* L, const char* path);
void ImportEPS(ScriptInterface* self, lua_State* L, const char* path);

#endif
