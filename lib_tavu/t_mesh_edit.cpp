// The topology edits of T_Mesh: starting and extending curves, inserting,
// deleting and welding points, deleting curves and single segments, and the
// clean-up that removes what such edits leave behind. Each edit keeps every
// stored id consistent: point ids in curves and groups, curve ids and
// positions in points, and the (curve, segment) edges of shapes.
#include "lib_tavu/t_mesh.h"

#include "foundation/kw_services.h"

namespace {

// Returns a normalised copy of v; the point-insertion code compares such unit directions by their
// dot products, which then run from -1 to 1.
KW_Vector2 Unit(KW_Vector2 v)
{
    v.NormMe();
    return v;
}

} // namespace

// ---------------------------------------------------------------------------
// Helpers

T_Point* T_Mesh::NewPoint(KW_Vector2 pos, int frame)
{
    // Makes a selected point keyed at frame, dropping the key at frame 0 when frame is above 0,
    // and appends it to the point list. Callers take its id as fNumPoints - 1 right after this
    // call.
    T_Point* p = new T_Point(frame);
    p->fMesh = this;
    p->fSelected = true;
    p->fPos = pos;
    p->fAnimPos.SetValue(frame, pos);
    if (frame > 0)
        p->fAnimPos.DeleteKey(0);
    AppendPointToList(p);
    return p;
}

// Hands each curve reference of a to b: the curve slot is set to bID and b gains the same (curve,
// position) pair. A reference whose curve is unknown or whose position is out of range is dropped
// without reaching b. Removing reference 0 each time ends the loop with a holding no references.
void T_Mesh::MoveRefs(T_Point* a, T_Point* b, int bID)
{
    while (a->fNumCurveRefs > 0) {
        int c = a->fCurveIDs[0];
        int k = a->fCurvePositions[0];
        T_Curve* curve = CurveAt(c);
        if (curve && k >= 0 && k < curve->fNumPoints) {
            curve->fPoints[k] = bID;
            b->GrowCurveList(1);
            b->fCurveIDs[b->fNumCurveRefs - 1] = c;
            b->fCurvePositions[b->fNumCurveRefs - 1] = k;
        }
        a->DeleteCurve(0);
    }
}

// Removes each shape with an edge on curve c, on segment s only when s is 0 or more; a negative s
// matches every segment. i advances only when nothing was removed, since RemoveShapeAt moves the
// later shapes down into slot i.
void T_Mesh::DeleteShapesOnCurve(int c, int s)
{
    int i = 0;
    while (i < fNumShapes) {
        T_Shape* shape = fShapes[i];
        bool hit = false;
        for (int e = 0; e < shape->fNumEdges && !hit; e++)
            hit = shape->fEdgeCurves[e] == c && (s < 0 || shape->fEdgeSegments[e] == s);
        if (hit)
            RemoveShapeAt(i);
        else
            i++;
    }
}

// Finds the first reference where p is the first or last point of an open curve; a closed curve
// has no ends, and -1 means p ends no curve.
int T_Mesh::EndRef(const T_Point* p) const
{
    for (int r = 0; r < p->fNumCurveRefs; r++) {
        T_Curve* c = CurveAt(p->fCurveIDs[r]);
        int k = p->fCurvePositions[r];
        if (c && !c->fClosed && (k == 0 || k == c->fNumPoints - 1))
            return r;
    }
    return -1;
}

// ---------------------------------------------------------------------------
// Adding points and curves

void T_Mesh::AddLonePoint(KW_Vector2 pos, int /*frame*/)
{
    // Nothing is made yet: the position waits for the next AppendPoint, which starts a curve from
    // it. frame is not used.
    fLonePending = true;
    fLonePos = pos;
}

void T_Mesh::AppendPoint(KW_Vector2 pos, int frame)
{
    // The pending start becomes a two-point curve with both points at start (AddPoint with no
    // existing point). Its second point, the last one appended, is then moved to pos, so the curve
    // runs from the stored start to pos.
    if (fLonePending) {
        fLonePending = false;
        KW_Vector2 start = fLonePos;
        AddPoint(start, -1, frame);
        if (fNumPoints > 0)
            fPoints[fNumPoints - 1]->SetPos(pos, frame);
        return;
    }
    // With no curve to extend, nothing is added; otherwise the point goes at the end of the last
    // curve in the list.
    if (fNumCurves == 0)
        return;
    T_Point* p = NewPoint(pos, frame);
    T_Curve* last = fCurves[fNumCurves - 1];
    last->AddPoint(p, last->fNumPoints, frame);
    CleanUp();
}

void T_Mesh::AddPoint(KW_Vector2& pos, int pointID, int frame)
{
    // -1 means no existing point; any other id outside the list is reported before a point is
    // made.
    if (pointID != -1 && (pointID < 0 || pointID >= fNumPoints)) {
        OutOfRange("AddPoint");
        return;
    }
    T_Point* n = NewPoint(pos, frame);
    T_Point* e = pointID >= 0 ? fPoints[pointID] : nullptr;

    // With no point, or a point on no curve, a new two-point curve starts. With e, the point just
    // appended is taken back off the list end and e is the first point. pos is a reference, so the
    // caller's vector becomes e's position. Without e, both points sit at pos.
    if (!e || e->fNumCurveRefs == 0) {
        T_Point* first = n;
        if (e) {
            // The point without curves starts the curve; the new one goes.
            fPoints[--fNumPoints] = nullptr;
            delete n;
            pos = e->fPos;
            first = e;
        }
        first->fSelected = false;
        T_Point* second = NewPoint(pos, frame);
        T_Curve* curve = AddCurve();
        curve->AddPoint(first, 0, frame);
        curve->AddPoint(second, 1, frame);
        CleanUp();
        return;
    }

    // e lies on curves: n goes next to e on whichever curve runs most in the direction from e to
    // pos. Position i + 1 places n after e; position i places it before e. For e at (0, 0) between
    // (-1, 0) and next point (1, 0), with pos at (2, 1): dir is about (0.894, 0.447), the next
    // side scores 0.894, the previous side -0.894, so n is inserted at i + 1.
    n->fParent = e->fParent;
    KW_Vector2 dir = Unit(pos - e->fPos);
    // -10 lies below any dot product, so the first candidate is always taken; 100 lies above any,
    // so a candidate stored with 100 can only be replaced once best is reset.
    float best = -10.0f;
    T_Curve* chosen = nullptr;
    int chosenPos = -1;
    bool atEnd = false;
    for (int r = 0; r < e->fNumCurveRefs; r++) {
        T_Curve* c = CurveAt(e->fCurveIDs[r]);
        if (!c || c->fNumPoints < 1)
            continue;
        int i = e->fCurvePositions[r];
        int count = c->fNumPoints;
        KW_Vector2 v;
        if (i < count - 1 || c->fClosed) {
            v = Unit(c->PosAt(i + 1) - e->fPos);
        } else {
            v = Unit(e->fPos - c->PosAt(i - 1));
            atEnd = true;
        }
        if (v.Dot(dir) > best) {
            chosen = c;
            chosenPos = i + 1;
            best = atEnd ? 100.0f : v.Dot(dir);
        }
        if (i > 0 || c->fClosed) {
            v = Unit(c->PosAt(i - 1) - e->fPos);
        } else {
            v = Unit(e->fPos - c->PosAt(i + 1));
            atEnd = true;
            best = -10.0f;
        }
        if (v.Dot(dir) > best) {
            chosen = c;
            chosenPos = i;
            best = atEnd ? 100.0f : v.Dot(dir);
        }
    }
    // If no reference gave a candidate, n stays on no curve and the clean-up deletes it. Shapes
    // are adjusted for the insertion at chosenPos before the point enters the curve.
    if (chosen) {
        int c = GetCurveID(chosen);
        for (int s = 0; s < fNumShapes; s++)
            fShapes[s]->AdjustForInsertedPoint(c, chosenPos);
        chosen->AddPoint(n, chosenPos, frame);
    }
    CleanUp();
}

// Nothing changes for a curve id or segment id out of range: the ids are
// checked before the shapes are adjusted and the point is made.
void T_Mesh::AddPoint(KW_Vector2 pos, int curveID, int segID, int frame)
{
    // A curve id that names no curve returns before anything changes.
    T_Curve* c = GetCurve(curveID);
    if (!c)
        return;
    // segID runs from 0 to fNumPoints - 1. The new point goes between points segID and segID + 1;
    // bID wraps with the modulo, so on a closed curve with segID = n - 1, b is point 0.
    if (segID < 0 || segID >= c->fNumPoints) {
        KW_GetServices().ConsolePrintError("T_Curve:AddPoint - out of range");
        return;
    }
    for (int s = 0; s < fNumShapes; s++)
        fShapes[s]->AdjustForInsertedPoint(curveID, segID + 1);
    T_Point* n = NewPoint(pos, frame);
    // Valid only because NewPoint appends the point at the end of the list.
    int nID = fNumPoints - 1;
    T_Point* a = c->PointAt(segID);
    T_Point* b = c->PointAt(segID + 1);
    int aID = c->fPoints[segID];
    int bID = c->fPoints[(segID + 1) % c->fNumPoints];
    if (a)
        n->fParent = a->fParent;
    c->AddPoint(n, segID + 1, frame);

    // The width is the mean of the two neighbours, a missing one counting as -1, and any negative
    // mean is stored as -1. Example: widths 2 and 4 give 3; 2 and -1 give 0.5; 0.5 and -1 give
    // -0.25, stored as -1.
    float wa = a ? a->fWidth.value : -1.0f;
    float wb = b ? b->fWidth.value : -1.0f;
    float mean = (wa + wb) * 0.5f;
    n->fWidth.SetValue(0, mean < 0.0f ? -1.0f : mean);

    // A group holding both ends of the split segment also gets the new point, so it keeps the
    // whole run of points.
    for (int g = 0; g < fNumGroups; g++) {
        T_PointGroup* group = fGroups[g];
        if (group->ContainsPoint(aID) && group->ContainsPoint(bID))
            group->AddPoint(nID);
    }
    CleanUp();
}

// The mesh owns the new curve; it is appended, so its id is fNumCurves - 1, which DeleteEdge and
// WeldPoints rely on.
T_Curve* T_Mesh::AddCurve()
{
    T_Curve* c = new T_Curve();
    c->fMesh = this;
    AppendCurveToList(c);
    return c;
}

// ---------------------------------------------------------------------------
// Deleting

void T_Mesh::DeletePoint(int i)
{
    if (i < 0 || i >= fNumPoints) {
        OutOfRange("DeletePoint");
        return;
    }
    // Each curve slot holding p is removed. Before the slot at k goes, every other reference on
    // that curve at a position above k moves down one, and the shapes are adjusted, so positions
    // keep matching slots. A curve left with fewer than two points is deleted; DeleteCurve also
    // renumbers p's remaining curve ids.
    T_Point* p = fPoints[i];
    while (p->fNumCurveRefs > 0) {
        int c = p->fCurveIDs[0];
        int k = p->fCurvePositions[0];
        T_Curve* curve = CurveAt(c);
        if (curve && k >= 0 && k < curve->fNumPoints) {
            // Only the points after k on the curve move down: none after
            // its last.
            for (int q = 0; q < fNumPoints && k < curve->fNumPoints - 1; q++) {
                T_Point* other = fPoints[q];
                for (int r = 0; r < other->fNumCurveRefs; r++) {
                    if (other->fCurveIDs[r] == c && other->fCurvePositions[r] > k)
                        other->fCurvePositions[r]--;
                }
            }
            for (int s = 0; s < fNumShapes; s++)
                fShapes[s]->AdjustForDeletedPoint(c, k);
            curve->DeletePoint(k);
        }
        p->DeleteCurve(0);
        if (curve && curve->fNumPoints < 2)
            DeleteCurve(c);
    }

    // The generation is advanced before p is freed, so script references stamped earlier stop
    // matching.
    for (int g = 0; g < fNumGroups; g++)
        fGroups[g]->RemovePointID(i);
    fGeneration.Advance();
    delete p;
    // Points after i move down one slot, and each curve slot naming a moved point is rewritten
    // with its new index k.
    for (int k = i; k < fNumPoints - 1; k++) {
        T_Point* moved = fPoints[k + 1];
        fPoints[k] = moved;
        for (int r = 0; r < moved->fNumCurveRefs; r++) {
            T_Curve* curve = CurveAt(moved->fCurveIDs[r]);
            int pos = moved->fCurvePositions[r];
            if (curve && pos >= 0 && pos < curve->fNumPoints)
                curve->fPoints[pos] = k;
        }
    }
    fPoints[--fNumPoints] = nullptr;
    CleanUp();
}

void T_Mesh::DeleteCurve(int c)
{
    // DeleteCurve does not run the clean-up, so points left with no curve references stay until
    // the next one.
    if (c < 0 || c >= fNumCurves) {
        OutOfRange("DeleteCurve");
        return;
    }
    // Shapes on c go first; later, edges and point references naming curves above c drop by one,
    // matching the curve array shifting down.
    DeleteShapesOnCurve(c, -1);
    for (int i = 0; i < fNumPoints; i++) {
        T_Point* p = fPoints[i];
        int r = 0;
        while (r < p->fNumCurveRefs) {
            if (p->fCurveIDs[r] == c)
                p->DeleteCurve(r);
            else
                r++;
        }
    }
    fGeneration.Advance();
    delete fCurves[c];
    for (int s = 0; s < fNumShapes; s++) {
        T_Shape* shape = fShapes[s];
        for (int e = 0; e < shape->fNumEdges; e++) {
            if (shape->fEdgeCurves[e] > c)
                shape->fEdgeCurves[e]--;
        }
    }
    for (int k = c; k < fNumCurves - 1; k++)
        fCurves[k] = fCurves[k + 1];
    fCurves[--fNumCurves] = nullptr;
    for (int i = 0; i < fNumPoints; i++) {
        T_Point* p = fPoints[i];
        for (int r = 0; r < p->fNumCurveRefs; r++) {
            if (p->fCurveIDs[r] > c)
                p->fCurveIDs[r]--;
        }
    }
}

// Segment s joins point s to point s + 1; s = n - 1 is the closing segment of a closed curve.
void T_Mesh::DeleteEdge(int c, int s, int frame)
{
    T_Curve* curve = CurveAt(c);
    if (!curve || s < 0 || s >= curve->fNumPoints) {
        OutOfRange("DeleteEdge");
        return;
    }
    int n = curve->fNumPoints;
    DeleteShapesOnCurve(c, s);
    // Removing the closing segment only opens the curve; only shapes on that one segment were
    // removed. Every other case removes all shapes on the curve.
    if (s == n - 1) {
        curve->fClosed = false;
        return;
    }
    DeleteShapesOnCurve(c, -1);

    // The slots are rotated so that old slot s + 1 becomes slot 0. With n = 5 and s = 1, the new
    // order is 2, 3, 4, 0, 1. The curvature channels move by pointer with their slots.
    if (curve->fClosed) {
        // Open the loop at segment s: the curve starts at point s + 1 and
        // ends at point s.
        curve->fClosed = false;
        int* points = new int[n];
        bool* segmentOn = new bool[n];
        AnimVal** curvature = new AnimVal*[n];
        for (int j = 0; j < n; j++) {
            int from = (s + 1 + j) % n;
            points[j] = curve->fPoints[from];
            segmentOn[j] = curve->fSegmentOn[from];
            curvature[j] = curve->fCurvature[from];
        }
        // Renumber the points' positions first: a position already changed
        // must not be taken for an old one.
        int* refIndex = new int[n];
        for (int j = 0; j < n; j++) {
            int from = (s + 1 + j) % n;
            T_Point* p = PointAt(points[j]);
            refIndex[j] = p ? p->FindRef(c, from) : -1;
        }
        for (int j = 0; j < n; j++) {
            T_Point* p = PointAt(points[j]);
            if (p && refIndex[j] >= 0)
                p->fCurvePositions[refIndex[j]] = j;
            curve->fPoints[j] = points[j];
            curve->fSegmentOn[j] = segmentOn[j];
            curve->fCurvature[j] = curvature[j];
        }
        delete[] refIndex;
        delete[] points;
        delete[] segmentOn;
        delete[] curvature;
        CleanUp();
        return;
    }

    // An end segment only drops the end point from the curve; the point itself stays and the
    // clean-up deletes it if no other curve holds it. With n = 2 and s = 0, both branches run: the
    // last point, then the first, leaving an empty curve that is deleted.
    if (s == n - 2 || s == 0) {
        if (s == n - 2) {
            T_Point* last = PointAt(curve->fPoints[n - 1]);
            if (last) {
                int r = last->FindRef(c, n - 1);
                if (r >= 0)
                    last->DeleteCurve(r);
            }
            curve->DeletePoint(n - 1);
        }
        if (s == 0) {
            T_Point* first = PointAt(curve->fPoints[0]);
            if (first) {
                int r = first->FindRef(c, 0);
                if (r >= 0)
                    first->DeleteCurve(r);
            }
            curve->DeletePoint(0);
            // After slot 0 is removed, each remaining point's reference moves from position k + 1
            // to k.
            for (int k = 0; k < curve->fNumPoints; k++) {
                T_Point* p = PointAt(curve->fPoints[k]);
                int r = p ? p->FindRef(c, k + 1) : -1;
                if (r >= 0)
                    p->fCurvePositions[r] = k;
            }
            if (curve->fNumPoints < 2)
                DeleteCurve(c);
        }
        CleanUp();
        return;
    }

    // Split after point s: points s + 1 to n - 1 go to a new curve.
    T_Curve* tail = AddCurve();
    int tailID = fNumCurves - 1;
    int count = n - (s + 1);
    if (tail->fCapacity < count)
        tail->GrowPoints(count - tail->fCapacity);
    for (int k = 0; k < count; k++) {
        int from = s + 1 + k;
        tail->fPoints[k] = curve->fPoints[from];
        tail->fSegmentOn[k] = curve->fSegmentOn[from];
        // The tail keeps only each curvature's value at frame, as a single key.
        float value = curve->GetCurvature(from, frame);
        AnimVal* channel = tail->fCurvature[k];
        channel->Clear();
        channel->SetValue(frame, value);
        T_Point* p = PointAt(curve->fPoints[from]);
        if (p) {
            for (int r = 0; r < p->fNumCurveRefs; r++) {
                // Only the first matching reference moves, since a point may hold this curve
                // twice.
                if (p->fCurveIDs[r] == c && p->fCurvePositions[r] > s) {
                    p->fCurveIDs[r] = tailID;
                    p->fCurvePositions[r] = k;
                    break;
                }
            }
        }
    }
    tail->fNumPoints = count;
    // Slots are removed from the end so lower indices stay valid.
    for (int k = n - 1; k > s; k--)
        curve->DeletePoint(k);
    CleanUp();
}

// ---------------------------------------------------------------------------
// Welding

bool T_Mesh::WeldPoints(int a, int b, int frame)
{
    // a is merged into b and then deleted. The result is false for ids out of range, for a == b,
    // and for closing a two-point curve.
    if (a < 0 || a >= fNumPoints || b < 0 || b >= fNumPoints) {
        OutOfRange("WeldPoints");
        return false;
    }
    // Welding a point onto itself would delete it.
    if (a == b)
        return false;
    T_Point* pa = fPoints[a];
    T_Point* pb = fPoints[b];
    int ra = EndRef(pa);
    int rb = EndRef(pb);

    // Both ends of one open curve: the curve closes through b. Two points would make a loop of one
    // point, so that case is refused.
    if (ra >= 0 && rb >= 0 && pa->fCurveIDs[ra] == pb->fCurveIDs[rb]) {
        // The two ends of one open curve: it closes.
        int c = pa->fCurveIDs[ra];
        int ia = pa->fCurvePositions[ra];
        T_Curve* curve = fCurves[c];
        int n = curve->fNumPoints;
        if (n == 2)
            return false;
        // When a is the first point, edges on segment 0, which touches a, move to segment n - 1
        // before a leaves.
        if (ia == 0) {
            for (int s = 0; s < fNumShapes; s++)
                fShapes[s]->ReplaceEdge(c, 0, c, n - 1);
        }
        // Every other curve reference of a moves to b.
        int r = 0;
        // a's references to other curves move to b; the curve's own reference stays on a, so
        // DeletePoint removes a from the closed curve. ra is lowered when a reference before it
        // goes, so it keeps naming that reference.
        while (r < pa->fNumCurveRefs) {
            if (r == ra) {
                r++;
                continue;
            }
            int oc = pa->fCurveIDs[r];
            int ok = pa->fCurvePositions[r];
            T_Curve* other = CurveAt(oc);
            if (other && ok >= 0 && ok < other->fNumPoints) {
                other->fPoints[ok] = b;
                pb->GrowCurveList(1);
                pb->fCurveIDs[pb->fNumCurveRefs - 1] = oc;
                pb->fCurvePositions[pb->fNumCurveRefs - 1] = ok;
            }
            pa->DeleteCurve(r);
            if (r < ra)
                ra--;
        }
        // The curve is closed before a leaves it, so that the segment
        // reaching a survives as the closing segment whichever end a is.
        curve->fClosed = true;
        DeletePoint(a);
        curve->fClosed = true;
        CleanUp();
        return true;
    }

    // The joined curve is B walked so that b comes last, then A without a, starting from the point
    // next to a. MoveRefs runs first, so A's slot that held a now holds b.
    if (ra >= 0 && rb >= 0) {
        // Ends of two different open curves: join them into a new curve.
        int ca = pa->fCurveIDs[ra];
        int ia = pa->fCurvePositions[ra];
        int cb = pb->fCurveIDs[rb];
        int ib = pb->fCurvePositions[rb];
        T_Curve* curveA = fCurves[ca];
        T_Curve* curveB = fCurves[cb];
        MoveRefs(pa, pb, b);

        T_Curve* joined = AddCurve();
        int nID = fNumCurves - 1;
        int k = 0;

        int countB = curveB->fNumPoints;
        // Shape edges are renamed as points are copied. With three points in B and b first, f runs
        // 2, 1, 0 into k 0, 1, 2; segments 1 and 0 become segments 0 and 1, and f = 0 gives no
        // segment.
        bool forwardB = ib == countB - 1;
        for (int step = 0; step < countB; step++) {
            int f = forwardB ? step : countB - 1 - step;
            T_Point* p = PointAt(curveB->fPoints[f]);
            if (!p)
                continue;
            float value = curveB->GetCurvature(f, frame);
            joined->AddPoint(p, k, frame);
            joined->ResetCurvature(k, value, frame);
            int seg = forwardB ? f : f - 1;
            for (int s = 0; s < fNumShapes; s++)
                fShapes[s]->ReplaceEdge(cb, seg, nID, k);
            k++;
        }

        int countA = curveA->fNumPoints;
        bool aIsLast = ia == countA - 1;
        for (int step = 0; step < countA - 1; step++) {
            int u = aIsLast ? countA - 2 - step : 1 + step;
            T_Point* p = PointAt(curveA->fPoints[u]);
            if (!p)
                continue;
            float value = curveA->GetCurvature(u, frame);
            joined->AddPoint(p, k, frame);
            joined->ResetCurvature(k, value, frame);
            int seg = aIsLast ? u : u - 1;
            for (int s = 0; s < fNumShapes; s++)
                fShapes[s]->ReplaceEdge(ca, seg, nID, k - 1);
            k++;
        }

        // a holds no references after MoveRefs. Shape edges already name the joined curve, so
        // DeleteCurve keeps those shapes while it drops the old curves. The higher id is deleted
        // first so the lower one still names its curve.
        DeletePoint(a);
        // The clean-up inside DeletePoint may have renumbered the curves.
        int idA = GetCurveID(curveA);
        int idB = GetCurveID(curveB);
        int high = idA > idB ? idA : idB;
        int low = idA > idB ? idB : idA;
        if (high >= 0)
            DeleteCurve(high);
        if (low >= 0 && low != high)
            DeleteCurve(low);
        CleanUp();
        return true;
    }

    // a or b is no end of an open curve: b takes a's place on a's curves.
    MoveRefs(pa, pb, b);
    DeletePoint(a);
    CleanUp();
    return true;
}

// ---------------------------------------------------------------------------
// Clean-up

void T_Mesh::CleanUp()
{
    // The passes delete points, and deleting a point cleans up again: the
    // passes below already repeat until they find nothing, so a clean-up
    // started inside one does nothing.
    if (!fAutoCleanUp || fCleaning)
        return;
    // Each pass rescans from the start after every removal, because a removal moves later items
    // down. Points on no curve, curves under two points, filled shapes under two edges, shapes
    // with no edge, and groups that are empty or hold an id outside the point list are removed.
    fCleaning = true;

    for (;;) {
        int found = -1;
        for (int i = 0; i < fNumPoints && found < 0; i++) {
            if (fPoints[i]->fNumCurveRefs == 0)
                found = i;
        }
        if (found < 0)
            break;
        DeletePoint(found);
    }
    for (;;) {
        int found = -1;
        for (int i = 0; i < fNumCurves && found < 0; i++) {
            if (fCurves[i]->fNumPoints < 2)
                found = i;
        }
        if (found < 0)
            break;
        DeleteCurve(found);
    }
    for (;;) {
        int found = -1;
        for (int i = 0; i < fNumShapes && found < 0; i++) {
            T_Shape* s = fShapes[i];
            if ((s->fHasFill && s->GetNumEdges() < 2) || s->GetNumEdges() == 0)
                found = i;
        }
        if (found < 0)
            break;
        RemoveShapeAt(found);
    }
    for (;;) {
        int found = -1;
        for (int i = 0; i < fNumGroups && found < 0; i++) {
            T_PointGroup* g = fGroups[i];
            bool bad = g->fNumPoints == 0;
            for (int k = 0; k < g->fNumPoints && !bad; k++)
                bad = g->fPoints[k] < 0 || g->fPoints[k] >= fNumPoints;
            if (bad)
                found = i;
        }
        if (found < 0)
            break;
        RemoveGroupAt(found);
    }

    fCleaning = false;
}

void T_Mesh::EnableCleanUp(bool on)
{
    // Turning the clean-up on runs it at once, removing what edits left while it was off.
    fAutoCleanUp = on;
    if (on)
        CleanUp();
}
