// Bounds on what loading a file into a layer will make, found from the file
// before it is loaded, for callers that must decide first (layer scripts,
// whose memory is budgeted). Each reads the file as its loader reads it and
// counts what the loader would make, without making it.
//
// The bytes are the most memory the load holds at once - what it leaves in
// the layer, the arrays it grows on the way (at their largest, when they
// are copied to grow) and what it builds only to throw away - together with
// what the layer itself decodes later from files the load names (the 3D
// layer's textures, loaded when it draws). Each is 0 when the loader reads
// nothing of the file (no such ordinary file, too large, not its format).
// Where a file may name others or hold many times what a caller could take,
// counting stops once the bytes pass most: the answer is then above most.
#ifndef TAVU_LIB_TAVU_LOADBOUNDS_H
#define TAVU_LIB_TAVU_LOADBOUNDS_H

#include <cstdint>

// SwitchLayer::SetSourceFile (switchlayer.cpp).
int64_t SwitchDataLoadBytes(const char* path);

// Mesh3DLayer::SetSourceMesh: T_Mesh3D::ImportOBJ with the MTL files the
// model names, and the textures of its materials (t_mesh3d.cpp).
int64_t OBJImportBytes(const char* path, int64_t most);

// TavuDoc::ImportEPS (tavudoc_eps.cpp): the points of the new layer, at
// most, and the bytes.
struct EpsImportBound {
    int64_t points = 0;
    int64_t bytes = 0;
};
EpsImportBound EpsImportBounds(const char* path, int64_t most);

#endif
