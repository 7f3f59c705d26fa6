// T_Mesh3D: the polygon mesh of a 3D layer. 3D points, 2D texture points,
// materials (a colour and an optional texture image) and faces (triangles
// and quadrilaterals indexing points, texture points and a material).
//
// Meshes come from OBJ files with their MTL material libraries (ImportOBJ,
// ImportMTL) or from the mesh block inside a 3D layer's block (Read, Write).
// Both importers read files from outside: they keep what they read as it
// is, so face slots may hold indices that name no point (-2 for an empty
// slot, negative or too large ones from the file); everything that uses a
// face checks its indices against the lists. Memory grows with what a file
// holds, never with a count it claims: a mesh block whose count is larger
// than its data fails at the end of the data.
//
// Index errors from scripts print "T_Mesh3D::<operation> - out of range" on
// the console service (foundation/kw_services.h) and give a fallback.
//
// A mesh belongs to its layer and is used by one thread at a time.
#ifndef TAVU_LIB_TAVU_T_MESH3D_H
#define TAVU_LIB_TAVU_T_MESH3D_H

#include "foundation/kw_arraylist.h"
#include "foundation/kw_bitmap.h"
#include "foundation/kw_color.h"
#include "foundation/kw_geometry.h"
#include "foundation/kw_partsgeneration.h"
#include "foundation/kw_path.h"
#include "foundation/kw_string.h"

class KW_IoStream;

// One face: numP vertices (3 or 4 for a usable face), their point and
// texture point indices and the material. A negative index names nothing.
struct T_Face3D {
    int numP = 0;
    int p1 = -1, p2 = -1, p3 = -1, p4 = -1;
    int t1 = -1, t2 = -1, t3 = -1, t4 = -1;
    int matID = -1;

    // Point (texture point) slot 0..3; -1 outside.
    int P(int k) const;
    int T(int k) const;
    void SetP(int k, int value);
    void SetT(int k, int value);
};

class T_Material3D {
public:
    T_Material3D();

    // One material line: the quoted name, r g b a, the quoted texture path.
    bool Read(KW_IoStream* stream);
    void Write(KW_IoStream* stream);

    KW_String name;
    rgb_color color;
    KW_Path texturePath;
    KW_BaseImage texture; // loaded from texturePath by the 3D layer when it draws
};

class T_Mesh3D {
public:
    // Colours from the preferences' fill and line colours of new shapes.
    T_Mesh3D();
    ~T_Mesh3D();

    T_Mesh3D(const T_Mesh3D&) = delete;
    T_Mesh3D& operator=(const T_Mesh3D&) = delete;

    // Deletes every point, texture point, material and face; the colours,
    // the winding and the current material stay (scripts: Clear).
    void Empty();

    void SetDefaultColor(rgb_color c) { fDefaultColor = c; }
    rgb_color DefaultColor() const { return fDefaultColor; }
    void SetEdgeColor(rgb_color c) { fEdgeColor = c; }
    rgb_color EdgeColor() const { return fEdgeColor; }
    void SetClockwise(bool on) { fClockwise = on; }
    bool Clockwise() const { return fClockwise; }
    int CurrentMaterial() const { return fCurMaterial; }

    // ---- points --------------------------------------------------------------
    int CountPoints() const { return fPoints.CountItems(); }
    // (0, 0, 0) outside the list.
    KW_Vector3 Point(int i) const;
    void AddPoint(KW_Vector3 p);
    void SetPoint(int i, KW_Vector3 p);
    // Face slots equal to i become -1, those above i move down by one.
    void RemovePoint(int i);

    // ---- texture points ----------------------------------------------------------
    int CountTexturePoints() const { return fTexturePoints.CountItems(); }
    // (0, 0) outside the list, silently.
    KW_Vector2 TexturePoint(int i) const;
    void AddTexturePoint(KW_Vector2 t);
    void RemoveTexturePoint(int i);

    // ---- materials ----------------------------------------------------------------
    int CountMaterials() const { return fMaterials.CountItems(); }
    // Null outside the list.
    T_Material3D* Material(int i) const;
    // Takes ownership.
    void AddMaterial(T_Material3D* material);
    // A material of the default colour, made the current material.
    T_Material3D* CreateNewMaterial();
    void RemoveMaterial(int i);
    // Index of the first material of exactly that name; -1 when none.
    int FindMaterial(const char* name) const;

    // ---- faces ------------------------------------------------------------------------
    int CountFaces() const { return fFaces.CountItems(); }
    // Null outside the list.
    T_Face3D* Face(int i) const;
    // With points: a face of the current material, each index clamped into
    // the point list. Without points: nothing.
    void AddFace(int a, int b, int c);
    void AddFace(int a, int b, int c, int d);
    // Takes ownership; the face is kept as it is.
    void AddFace(T_Face3D* face);
    void RemoveFace(int i);

    // Centres the mesh on the origin and scales it, keeping its proportions,
    // to fit a cube of side 2 x radius. A mesh without points, or whose
    // points all coincide (no extent to scale), is only centred.
    void ScaleToRadius(float radius);

    // Replaces the geometry by the OBJ file's; a file that cannot be opened
    // leaves the mesh as it is.
    void ImportOBJ(const char* path);
    // Appends the materials of the MTL file; nothing when it cannot be opened.
    void ImportMTL(const char* path);

    // The mesh block; without geometry only the colours and the winding.
    void Write(KW_IoStream* stream, bool withGeometry);
    // Empties the mesh and reads a block; false with the stream's error set.
    bool Read(KW_IoStream* stream);

    // Advanced whenever a point, texture point, material or face is freed
    // (Empty, the Remove operations, ImportOBJ, Read): script references to
    // faces and materials hold a stamp of it.
    const KW_PartsGeneration& PartsGeneration() const { return fGeneration; }

private:
    // Appends a face with the file's 1-based indices made 0-based.
    void StoreImportedFace(T_Face3D face, int material);
    // The OBJ face line's vertex list into faces of up to four vertices.
    void ImportFaceLine(const char* list, int material);

    rgb_color fDefaultColor;
    rgb_color fEdgeColor;
    int fCurMaterial = -1;
    bool fClockwise = false;
    KW_ArrayList fPoints;        // owned KW_Vector3*
    KW_ArrayList fTexturePoints; // owned KW_Vector2*
    KW_ArrayList fMaterials;     // owned T_Material3D*
    KW_ArrayList fFaces;         // owned T_Face3D*
    KW_PartsGeneration fGeneration;
};

#endif
