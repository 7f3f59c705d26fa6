// T_Mesh: the vector drawing of a vector layer. It owns the points, the
// curves joining them, the shapes bounded by curve segments and the named
// point groups, in four lists whose positions are the ids that the objects
// store about each other (curves hold point ids, points and shape edges hold
// curve ids, groups hold point ids). Every removing operation renumbers the
// stored ids, so they stay valid.
//
// Shapes are kept in drawing order: shape 0 is drawn first (bottom).
//
// Index errors given by scripts print "T_Mesh:<Operation> - out of range"
// through the console service and leave the mesh unchanged.
//
// The topology edits (adding, deleting and welding points, curves and
// segments, and the clean-up that follows them) live in t_mesh_edit.cpp.
#ifndef TAVU_LIB_TAVU_T_MESH_H
#define TAVU_LIB_TAVU_T_MESH_H

#include "foundation/kw_geometry.h"
#include "foundation/kw_partsgeneration.h"
#include "lib_tavu/t_curve.h"
#include "lib_tavu/t_point.h"
#include "lib_tavu/t_pointgroup.h"
#include "lib_tavu/t_shape.h"

class KW_IoStream;

class T_Mesh {
public:
    T_Mesh();
    ~T_Mesh();

    T_Mesh(const T_Mesh&) = delete;
    T_Mesh& operator=(const T_Mesh&) = delete;

    // Deletes every object in every slot (scripts: Clear); capacities, the
    // clean-up flag and the lone point stay.
    void Empty();

    // Advanced whenever a point, curve, shape or group is freed (by any
    // operation: Empty, deleting, welding, the clean-up, replacing a group):
    // script references to the parts hold a stamp of it.
    const KW_PartsGeneration& PartsGeneration() const { return fGeneration; }

    int GetNumPoints() const { return fNumPoints; }
    int GetNumCurves() const { return fNumCurves; }
    int GetNumShapes() const { return fNumShapes; }
    int GetNumGroups() const { return fNumGroups; }
    // Null and a console message outside the list.
    T_Point* GetPoint(int i);
    T_Curve* GetCurve(int i);
    T_Shape* GetShape(int i);
    T_PointGroup* GetGroup(int i);
    // The object's id; -1 when it is not in the list.
    int GetPointID(const T_Point* p) const;
    int GetCurveID(const T_Curve* c) const;
    int GetShapeID(const T_Shape* s) const;
    int GetGroupID(const T_PointGroup* g) const;
    // Reallocate a list to exactly n slots; nothing when n equals the
    // capacity or is below the count.
    void SetPointCapacity(int n);
    void SetCurveCapacity(int n);
    void SetShapeCapacity(int n);
    void SetGroupCapacity(int n);
    int PointCapacity() const { return fPointCapacity; }
    int CurveCapacity() const { return fCurveCapacity; }
    int ShapeCapacity() const { return fShapeCapacity; }
    int GroupCapacity() const { return fGroupCapacity; }
    // The structure on standard output (a diagnostic).
    void Dump();

    // Selection
    void SelectNone();
    void SelectAll();
    void SelectInverse();
    void SelectConnected();
    void SelectGroup(const char* name);
    void SelectGroup(int i);

    // Point groups
    void AddGroup(const char* name);
    void DeleteGroup(const char* name);
    void DeleteGroup(int i);

    // Shapes
    void AddShape(T_Shape* shape);
    void DeleteShape(int i);
    void RaiseShape(int i, bool toTop);
    void LowerShape(int i, bool toBottom);

    // Queries
    int ClosestPoint(KW_Vector2 pos, int skipID = -1, int lastID = -1);
    KW_Vector2 SelectedCenter();
    void SelectedBounds(KW_Vector2& min, KW_Vector2& max);
    bool ArePointsAdjacent(int a, int b);
    // Flags the points from firstPoint on; those must lie only on curves
    // all of whose points lie from it on (points appended with their own
    // curves). The points before keep their flags.
    void FlagDanglingPoints(bool selectedOnly, int firstPoint = 0);

    // Interactive moves: they write fPos only.
    void PrepMovePoints();
    void TranslatePoints(KW_Vector2 offset);
    void ScalePoints(float sx, float sy, KW_Vector2 centre);
    void RotatePoints(float angle, KW_Vector2 centre);

    // Topology edits (t_mesh_edit.cpp)
    void AddLonePoint(KW_Vector2 pos, int frame);
    void AppendPoint(KW_Vector2 pos, int frame);
    // Draws on from pointID, or starts a new curve for -1; pos receives the
    // position of a point without curves that starts the curve.
    void AddPoint(KW_Vector2& pos, int pointID, int frame);
    // Inserts a point into segment segID of curve curveID.
    void AddPoint(KW_Vector2 pos, int curveID, int segID, int frame);
    T_Curve* AddCurve();
    void DeletePoint(int i);
    void DeleteCurve(int c);
    void DeleteEdge(int curveID, int segID, int frame);
    // Merges point a into point b; false for bad ids, for a equal to b and
    // for the two ends of a two-point curve.
    bool WeldPoints(int a, int b, int frame);
    void CleanUp();
    void EnableCleanUp(bool on);

    // The mesh block: Read appends the objects of a block, Write writes one.
    // They are defined with the mesh block reader and writer, not here.
    bool Read(KW_IoStream* stream);
    void Write(KW_IoStream* stream);

    bool fAutoCleanUp;
    bool fLonePending;
    KW_Vector2 fLonePos;

private:
    friend class T_Curve;
    friend class T_Point;
    friend class T_Shape;

    // Unchecked-but-safe lookups for internal use: null outside the list.
    T_Point* PointAt(int i) const;
    T_Curve* CurveAt(int i) const;
    T_Shape* ShapeAt(int i) const;

    static void OutOfRange(const char* operation);

    // List growth and removal
    void AppendPointToList(T_Point* p);
    void AppendCurveToList(T_Curve* c);
    void AppendShapeToList(T_Shape* s);
    void MakeGroupRoom();
    void RemoveShapeAt(int i); // deletes the shape, closes the gap
    void RemoveGroupAt(int i); // likewise for a group
    // A new selected point at pos keyed at the frame, appended to the list.
    T_Point* NewPoint(KW_Vector2 pos, int frame);
    // Moves every curve reference of point a to point b (the curve entries
    // follow).
    void MoveRefs(T_Point* a, T_Point* b, int bID);
    // Deletes every shape with an edge on curve c (with segment s when s is
    // 0 or more).
    void DeleteShapesOnCurve(int c, int s);
    // The first curve reference of p at an end of an open curve: its index
    // among p's references, -1 when none.
    int EndRef(const T_Point* p) const;

    int fNumPoints;
    int fPointCapacity;
    T_Point** fPoints;
    int fNumCurves;
    int fCurveCapacity;
    T_Curve** fCurves;
    int fNumShapes;
    int fShapeCapacity;
    T_Shape** fShapes;
    int fNumGroups;
    int fGroupCapacity;
    T_PointGroup** fGroups;
    KW_PartsGeneration fGeneration;

    bool fCleaning; // CleanUp is running (it does not nest)
};

#endif
