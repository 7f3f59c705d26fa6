// T_Point: one point of a vector mesh. It carries its keyed position, its
// keyed line width and the bone that moves it, and knows every curve it lies
// on (a junction lies on several): for each, the curve's id in the mesh and
// the point's position in that curve.
//
// Points are created and deleted only by their mesh (T_Mesh) or the mesh
// reader, which keep the references consistent whenever ids change. The
// operations here touch only the point itself, except where said.
#ifndef TAVU_LIB_TAVU_T_POINT_H
#define TAVU_LIB_TAVU_T_POINT_H

#include "foundation/kw_geometry.h"
#include "lib_tavu/animval.h"
#include "lib_tavu/animvec2.h"

class KW_IoStream;
class T_Curve;
class T_Mesh;

class T_Point {
public:
    // Position key (0, 0) and width key -1 at the frame; fAnimPos takes the
    // frame as its current frame. Both channels keep their key at frame 0.
    explicit T_Point(int frame);
    ~T_Point();

    T_Point(const T_Point&) = delete;
    T_Point& operator=(const T_Point&) = delete;

    // Curve references (scripts: CountCurves / Curve)
    int GetNumCurves() const { return fNumCurveRefs; }
    // The curve of reference i (taken modulo the count, -1 is the last) and
    // the point's position in it; null with a console message when the point
    // lies on no curve.
    T_Curve* GetCurve(int i, int& indexInCurve);

    // Keys the position at the frame; fPos follows when the frame is the
    // position channel's current frame.
    void SetPos(KW_Vector2 pos, int frame);
    // Keys the curvature at the frame in every curve the point lies on.
    void SetCurvature(float value, int frame);

    // One curve reference only, on an open curve, at its first or last place.
    bool IsEndpoint();
    // For an end point: the curve id and the segment ending at the point
    // (0 at the first point, count - 2 at the last); otherwise -1, -1.
    void GetEndpointEdge(int& curveID, int& segmentID);

    // Appends the reference (mesh id of curve, indexInCurve).
    void AddCurve(T_Curve* curve, int indexInCurve);
    // The reference arrays grow by n entries (new entries hold -1, -1).
    void GrowCurveList(int n);
    // Removes reference i; later ones move down.
    void DeleteCurve(int i);

    // The point record of the mesh block; curveOffset is added to every
    // curve id read.
    bool Read(KW_IoStream* stream, int curveOffset);
    void Write(KW_IoStream* stream);

    // Raw access to reference i (no message; -1 outside the list).
    int CurveRefID(int i) const;
    int CurveRefPos(int i) const;

    bool fSelected;
    bool fPrevSelected; // kept for the tool scripts; the mesh never uses it
    bool fDangling;
    KW_Vector2 fPos;  // position at the current frame
    AnimVal fWidth;   // negative: the style's line width applies
    float fTempWidth; // scratch value of the tool scripts
    int fParent;      // bone index; -1 no bone; -2 weighted by all bones
    AnimVec2 fAnimPos;
    KW_Vector2 fTempPos; // base of interactive moves (T_Mesh::PrepMovePoints)
    T_Mesh* fMesh;       // not owned

private:
    friend class T_Mesh;
    friend class T_Curve;

    // Replaces the reference arrays by arrays of n entries keeping the first
    // keep references.
    void ResizeRefs(int n, int keep);
    // The index of the first reference (curveID, pos); -1 when none.
    int FindRef(int curveID, int pos) const;

    int fNumCurveRefs;
    int* fCurveIDs;
    int* fCurvePositions;
};

#endif
