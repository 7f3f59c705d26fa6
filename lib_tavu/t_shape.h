// T_Shape: a fill, an outline or both, bounded by a list of curve segments
// (edges) of its mesh. An edge is a (curve id, segment id) pair; the mesh
// keeps the pairs on the same stretches of curve when points are inserted
// into or deleted from a curve (AdjustForInsertedPoint /
// AdjustForDeletedPoint).
//
// Besides its own style (fMyStyle) a shape may refer to two of the
// document's named styles, the fill style and the line style, which supply
// the values its own style leaves undefined. The file stores their names;
// the document links the pointers after reading (and the style palette when
// the user applies a style).
#ifndef TAVU_LIB_TAVU_T_SHAPE_H
#define TAVU_LIB_TAVU_T_SHAPE_H

#include "foundation/kw_geometry.h"
#include "foundation/kw_string.h"
#include "lib_tavu/t_style.h"

class KW_IoStream;
class T_Mesh;

// The style values that drawing a shape uses, after its document styles
// were applied (T_Shape::ResolveStyle).
struct T_ResolvedStyle {
    rgb_color fillColor;
    float lineWidth = 0.0f; // 0 when the shape has no outline
    rgb_color lineColor;
    T_Style* brushStyle = nullptr; // the style whose brush is used; null for none
};

class T_Shape {
public:
    // The frame is the one the shape's own style is made at; the own style
    // defines none of its three basic values.
    explicit T_Shape(int frame);
    // Deletes the own style with its effects; the document styles are not
    // owned.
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
    // Drops every edge whose curve id names no curve of the mesh or whose
    // segment id is not below that curve's point count.
    void ValidateEdges();
    // Called before a point is inserted into curve curveID at pos.
    void AdjustForInsertedPoint(int curveID, int pos);
    // Called before the point at pos leaves curve curveID.
    void AdjustForDeletedPoint(int curveID, int pos);

    // Evaluates the own style's colours at the frame.
    void SetCurFrame(int frame);
    // The largest of 0 and the durations of the own and referenced styles.
    int AnimDuration();
    // The box of the Bezier control points of every edge; with no edge
    // (1000000, 1000000) and (-1000000, -1000000).
    void Bounds(KW_Vector2& min, KW_Vector2& max);
    // scripts: CopyStyleProperties. The own style becomes a copy of other's
    // (through its text form), and both style names and pointers are
    // copied; name, flags and edges stay.
    void CopyStyleProperties(T_Shape* other);
    // The fill colour, line width and line colour of the own style where it
    // defines them, else of the line style, else of the fill style (the
    // line style is applied after the fill style); the brush likewise: the
    // own style's, else the line style's, else the fill style's (styles
    // whose brush record exists). A shape without outline has width 0.
    void ResolveStyle(T_ResolvedStyle* out);
    // scripts: RemoveStyles. Both style names empty, both pointers null.
    void RemoveStyles();

    // The shape record of the mesh block; curveOffset is added to every
    // curve id read. The style names are linked by the document later.
    bool Read(KW_IoStream* stream, int curveOffset);
    void Write(KW_IoStream* stream);

    bool fSelected;
    KW_String fName;
    bool fHasFill;
    bool fHasOutline;
    bool fFillAllowed;
    T_Style fMyStyle;
    KW_String fFillStyleName; // the first document style applied; "" none
    T_Style* fFillStyle;      // that style (not owned)
    KW_String fLineStyleName; // the second document style applied
    T_Style* fLineStyle;      // that style (not owned)
    T_Mesh* fMesh;            // not owned

private:
    friend class T_Mesh;

    int fNumEdges;
    int fEdgeCapacity;
    int* fEdgeCurves;
    int* fEdgeSegments;
};

#endif
