#include "lib_tavu/t_shape.h"

#include "foundation/kw_services.h"
#include "lib_tavu/t_mesh.h"

namespace {

const int kInitialEdgeCapacity = 8;

} // namespace

T_Shape::T_Shape(int /*frame*/)
    : fSelected(false),
      fHasFill(true),
      fHasOutline(false),
      fFillAllowed(true),
      fMesh(nullptr),
      fNumEdges(0),
      fEdgeCapacity(kInitialEdgeCapacity),
      fEdgeCurves(new int[kInitialEdgeCapacity]),
      fEdgeSegments(new int[kInitialEdgeCapacity])
{
}

T_Shape::~T_Shape()
{
    delete[] fEdgeCurves;
    delete[] fEdgeSegments;
}

void T_Shape::GetEdge(int i, int& curveID, int& segID) const
{
    if (i < 0 || i >= fNumEdges) {
        KW_GetServices().ConsolePrintError("T_Shape::GetEdge - out of range");
        return;
    }
    curveID = fEdgeCurves[i];
    segID = fEdgeSegments[i];
}

void T_Shape::AddEdge(int curveID, int segID)
{
    if (fNumEdges >= fEdgeCapacity)
        GrowEdges(fNumEdges > 0 ? fNumEdges : 1);
    fEdgeCurves[fNumEdges] = curveID;
    fEdgeSegments[fNumEdges] = segID;
    fNumEdges++;
}

void T_Shape::GrowEdges(int n)
{
    if (n <= 0)
        return;
    int capacity = fEdgeCapacity + n;
    int* curves = new int[capacity];
    int* segments = new int[capacity];
    for (int i = 0; i < fNumEdges; i++) {
        curves[i] = fEdgeCurves[i];
        segments[i] = fEdgeSegments[i];
    }
    delete[] fEdgeCurves;
    delete[] fEdgeSegments;
    fEdgeCurves = curves;
    fEdgeSegments = segments;
    fEdgeCapacity = capacity;
}

void T_Shape::DeleteEdge(int i)
{
    if (i < 0 || i >= fNumEdges) {
        KW_GetServices().ConsolePrintError("T_Shape:DeleteEdge - out of range");
        return;
    }
    for (int k = i; k < fNumEdges - 1; k++) {
        fEdgeCurves[k] = fEdgeCurves[k + 1];
        fEdgeSegments[k] = fEdgeSegments[k + 1];
    }
    fNumEdges--;
}

void T_Shape::ReplaceEdge(int oldCurve, int oldSeg, int newCurve, int newSeg)
{
    for (int i = 0; i < fNumEdges; i++) {
        if (fEdgeCurves[i] == oldCurve && fEdgeSegments[i] == oldSeg) {
            fEdgeCurves[i] = newCurve;
            fEdgeSegments[i] = newSeg;
            return;
        }
    }
}

void T_Shape::AdjustForInsertedPoint(int curveID, int pos)
{
    bool split = false;
    if (pos > 0) {
        for (int i = 0; i < fNumEdges; i++) {
            if (fEdgeCurves[i] != curveID)
                continue;
            int s = fEdgeSegments[i];
            if (s == pos - 1)
                split = true;
            else if (s >= pos)
                fEdgeSegments[i] = s + 1;
        }
        if (split)
            AddEdge(curveID, pos);
        return;
    }

    // Insertion before the first point. On a closed curve that splits the
    // closing segment: its first half stays the closing segment, which is
    // number n after the insertion, so it moves up like every other edge;
    // the second half (from the new point to the old first point) is added
    // as segment 0.
    T_Curve* curve = fMesh ? fMesh->CurveAt(curveID) : nullptr;
    bool closed = curve && curve->fClosed;
    int closing = curve ? curve->GetNumSegments() - 1 : -2;
    for (int i = 0; i < fNumEdges; i++) {
        if (fEdgeCurves[i] != curveID)
            continue;
        int s = fEdgeSegments[i];
        if (s == -1) {
            split = true;
        } else if (s >= 0) {
            if (closed && s == closing)
                split = true;
            fEdgeSegments[i] = s + 1;
        }
    }
    if (split)
        AddEdge(curveID, 0);
}

void T_Shape::AdjustForDeletedPoint(int curveID, int pos)
{
    T_Curve* curve = fMesh ? fMesh->CurveAt(curveID) : nullptr;
    int n = curve ? curve->GetNumPoints() : 0;
    bool open = !curve || !curve->fClosed;
    int i = 0;
    while (i < fNumEdges) {
        if (fEdgeCurves[i] == curveID) {
            int s = fEdgeSegments[i];
            if (s == pos || (open && pos == n - 1 && s == n - 2)) {
                DeleteEdge(i);
                continue; // the edge moved into place i is examined next
            }
            if (s >= pos)
                fEdgeSegments[i] = s - 1;
        }
        i++;
    }
}
