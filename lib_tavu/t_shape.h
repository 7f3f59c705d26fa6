// T_Shape: a fill, an outline or both, bounded by a list of curve segments
// (edges) of its mesh. An edge is a (curve id, segment id) pair; the mesh
// keeps the pairs on the same stretches of curve when points are inserted
// into or deleted from a curve (AdjustForInsertedPoint /
// AdjustForDeletedPoint).
//
// This holds what the mesh and its topology edits use: the flags, the name
// and the edge list. The shape's own style, the document style references,
// the bounds, the frame evaluation and the shape record of the mesh block
// come with the styles.
#ifndef TAVU_LIB_TAVU_T_SHAPE_H
#define TAVU_LIB_TAVU_T_SHAPE_H

#include "foundation/kw_string.h"

class T_Mesh;

class T_Shape {
public:
    // The frame is the one the shape's own style is made at.
    explicit T_Shape(int frame);
    ~T_Shape();

    T_Shape(const T_Shape&) = delete;
    T_Shape& operator=(const T_Shape&) = delete;

    // scripts: CountEdges
    int GetNumEdges() const { return fNumEdges; }
    // Edge i; outside the list a console message and the outputs unchanged.
    void GetEdge(int i, int& curveID, int& segID) const;
    // Appends an edge; a full list grows by its count (at least by one).
    void AddEdge(int curveID, int segID);
    // The capacity grows by n; nothing for n <= 0.
    void GrowEdges(int n);
    // Removes edge i, later edges move down.
    void DeleteEdge(int i);
    // The first edge equal to (oldCurve, oldSeg) becomes (newCurve, newSeg).
    void ReplaceEdge(int oldCurve, int oldSeg, int newCurve, int newSeg);
    // Called before a point is inserted into curve curveID at pos.
    void AdjustForInsertedPoint(int curveID, int pos);
    // Called before the point at pos leaves curve curveID.
    void AdjustForDeletedPoint(int curveID, int pos);

    bool fSelected;
    KW_String fName;
    bool fHasFill;
    bool fHasOutline;
    bool fFillAllowed;
    T_Mesh* fMesh; // not owned

private:
    friend class T_Mesh;

    int fNumEdges;
    int fEdgeCapacity;
    int* fEdgeCurves;
    int* fEdgeSegments;
};

#endif
