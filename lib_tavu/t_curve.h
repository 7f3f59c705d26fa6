// T_Curve: an ordered list of points of a vector mesh, open or closed, with
// one keyed curvature per point and one on/off flag per segment.
//
// Segment i joins the points at positions i and (i + 1) mod n; an open curve
// has n - 1 segments, a closed one n. Every segment is a cubic Bezier whose
// inner control points follow from the neighbouring points and the curvature
// values (GetControlPoints): rendering, picking, the editing view and the
// shape bounds all share that rule.
//
// The three per-point arrays share one capacity; every slot up to the
// capacity holds a curvature channel, and a point stored in a free slot
// reuses that slot's channel.
#ifndef TAVU_LIB_TAVU_T_CURVE_H
#define TAVU_LIB_TAVU_T_CURVE_H

#include "foundation/kw_geometry.h"
#include "lib_tavu/animval.h"

class KW_IoStream;
class T_Mesh;
class T_Point;

// The two usual curvature values (script constants).
const float SMOOTH = 0.3f;
const float PEAKED = 0.001f;

class T_Curve {
public:
    // Open, no points, capacity 16 with fresh channels and flags on.
    T_Curve();
    ~T_Curve();

    T_Curve(const T_Curve&) = delete;
    T_Curve& operator=(const T_Curve&) = delete;

    // scripts: CountPoints
    int GetNumPoints() const { return fNumPoints; }
    // The mesh point at position i (modulo the count, -1 is the last); null
    // with a console message for an empty curve.
    T_Point* GetPoint(int i);
    // scripts: CountSegments
    int GetNumSegments() const;

    // Segment operations without a message. A segment index outside 0 to
    // n - 1 is taken modulo n; on an empty curve they answer false / (0, 0).
    bool IsPointOnSegment(int pointID, int seg) const;
    void GetControlPoints(int seg, KW_Vector2 out[4]) const;
    KW_Vector2 PointOnSegment(int seg, float t) const;
    void GetSegmentWidths(int seg, float& w0, float& w1) const;
    bool IsSegmentSelected(int seg) const;
    bool IsSegmentDangling(int seg) const;

    bool IsSegmentOn(int seg) const;
    void SetSegmentOn(int seg, bool on);
    float GetCurvature(int i, int frame);
    void SetCurvature(int i, float value, int frame);

    // Inserts p at pos (0 to n) with curvature 0.3 at the frame and gives
    // the point its reference; the shapes' edges are left to the mesh.
    void AddPoint(T_Point* p, int pos, int frame);
    // Removes position i; point references are left to the mesh. A curve
    // left with 2 points or fewer becomes open.
    void DeletePoint(int i);
    // The capacity grows by n; new slots get a fresh channel and flag on.
    void GrowPoints(int n);

    // The curve record of the mesh block; pointOffset is added to every
    // point id read.
    bool Read(KW_IoStream* stream, int pointOffset);
    void Write(KW_IoStream* stream);

    // Raw access (no message): the point id at position i, -1 outside.
    int PointID(int i) const;
    int Capacity() const { return fCapacity; }
    // The curvature channel of slot i (also past the count), null outside.
    AnimVal* CurvatureChannel(int i) const;

    bool fClosed;
    T_Mesh* fMesh; // not owned

private:
    friend class T_Mesh;

    // The fPos of the point at position k mod n ((0, 0) for a missing point).
    KW_Vector2 PosAt(int k) const;
    T_Point* PointAt(int k) const; // position k mod n; null when missing
    int Wrap(int k) const;
    // Makes slot pos hold exactly one curvature key: value at the frame,
    // which becomes the channel's current frame.
    void ResetCurvature(int pos, float value, int frame);
    // Replaces the arrays by arrays of the capacity, keeping the first keep
    // slots' entries; every other slot gets a fresh channel and flag on.
    void Reallocate(int capacity, int keep);

    AnimVal** fCurvature; // owned, one per slot
    int fNumPoints;
    int fCapacity;
    int* fPoints;
    bool* fSegmentOn;
};

#endif
