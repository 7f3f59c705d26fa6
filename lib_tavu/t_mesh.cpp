/*
 * Owns the points, curves, shapes and point groups of a vector mesh in four growable lists of
 * owned pointers, each with a count and a larger capacity. Objects refer to each other by list
 * index: curves and groups store point ids, points store curve ids and positions, and removing an
 * entry shifts the ids of those after it. Slots past a count may still hold an object left by the
 * reader; Empty and the append functions delete such objects before reusing the slot. The
 * selection, query and move functions work over the first fNumPoints points, and the moves read
 * fTempPos, which PrepMovePoints fills.
 */
#include "lib_tavu/t_mesh.h"

#include <vector>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "foundation/kw_services.h"

namespace {

const int kInitialPointCapacity = 16;
const int kInitialListCapacity = 2;
// Squared distances at or above this never count as close (1000 units).
const float kFarSquared = 1000000.0f;
const float kEmptyBoxMin = 1000000.0f;
const float kEmptyBoxMax = -1000000.0f;

// The application's automatic naming preference ("AutoNaming").
bool AutoNamingOn()
{
    return KW_GetServices().AutoNaming();
}

// Reallocates an array of owned pointers to exactly n slots, keeping the
// first keep entries and nulling the rest.
template <class T> void ResizeList(T**& list, int& capacity, int n, int keep)
{
    // An n of 0 leaves a null list.
    T** fresh = n > 0 ? new T*[n] : nullptr;
    for (int i = 0; i < n; i++)
        fresh[i] = i < keep ? list[i] : nullptr;
    delete[] list;
    list = fresh;
    capacity = n;
}

// Doubles a list's capacity (to at least minimum slots), keeping every slot.
template <class T> void DoubleList(T**& list, int& capacity, int minimum)
{
    // Example: capacity 2 becomes 4, and capacity 0 becomes minimum.
    int n = capacity * 2;
    if (n < minimum)
        n = minimum;
    ResizeList(list, capacity, n, capacity);
}

// Each item stands once in its list. Searched from the end: the items
// just appended (a curve being built, its new points) are the ones looked
// up most.
template <class T> int IndexIn(T* const* list, int count, const T* item)
{
    if (!item)
        return -1;
    for (int i = count - 1; i >= 0; i--) {
        if (list[i] == item)
            return i;
    }
    return -1;
}

KW_String WithoutQuotes(const char* name)
{
    KW_String text(name);
    text.RemoveAll('"');
    return text;
}

} // namespace

T_Mesh::T_Mesh()
    : fAutoCleanUp(true),
      fLonePending(false),
      fLonePos(0.0f, 0.0f),
      fNumPoints(0),
      fPointCapacity(0),
      fPoints(nullptr),
      fNumCurves(0),
      fCurveCapacity(0),
      fCurves(nullptr),
      fNumShapes(0),
      fShapeCapacity(0),
      fShapes(nullptr),
      fNumGroups(0),
      fGroupCapacity(0),
      fGroups(nullptr),
      fCleaning(false)
{
    // Points start with 16 slots and the other lists with 2, all null.
    ResizeList(fPoints, fPointCapacity, kInitialPointCapacity, 0);
    ResizeList(fCurves, fCurveCapacity, kInitialListCapacity, 0);
    ResizeList(fShapes, fShapeCapacity, kInitialListCapacity, 0);
    ResizeList(fGroups, fGroupCapacity, kInitialListCapacity, 0);
}

T_Mesh::~T_Mesh()
{
    Empty();
    delete[] fPoints;
    delete[] fCurves;
    delete[] fShapes;
    delete[] fGroups;
}

void T_Mesh::Empty()
{
    fGeneration.Advance();
    // Deletes up to the capacity, not the count, so objects parked past the count go too; the
    // arrays keep their size and every slot ends null.
    for (int i = 0; i < fPointCapacity; i++) {
        delete fPoints[i];
        fPoints[i] = nullptr;
    }
    for (int i = 0; i < fCurveCapacity; i++) {
        delete fCurves[i];
        fCurves[i] = nullptr;
    }
    for (int i = 0; i < fShapeCapacity; i++) {
        delete fShapes[i];
        fShapes[i] = nullptr;
    }
    for (int i = 0; i < fGroupCapacity; i++) {
        delete fGroups[i];
        fGroups[i] = nullptr;
    }
    fNumPoints = 0;
    fNumCurves = 0;
    fNumShapes = 0;
    fNumGroups = 0;
}

void T_Mesh::OutOfRange(const char* operation)
{
    KW_String text("T_Mesh:");
    text.Append(operation);
    text.Append(" - out of range");
    KW_GetServices().ConsolePrintError(text.Text());
}

// ---------------------------------------------------------------------------
// Lists

T_Point* T_Mesh::PointAt(int i) const
{
    return i >= 0 && i < fNumPoints ? fPoints[i] : nullptr;
}

T_Curve* T_Mesh::CurveAt(int i) const
{
    return i >= 0 && i < fNumCurves ? fCurves[i] : nullptr;
}

T_Shape* T_Mesh::ShapeAt(int i) const
{
    return i >= 0 && i < fNumShapes ? fShapes[i] : nullptr;
}

T_Point* T_Mesh::GetPoint(int i)
{
    if (i < 0 || i >= fNumPoints) {
        OutOfRange("Point");
        return nullptr;
    }
    return fPoints[i];
}

T_Curve* T_Mesh::GetCurve(int i)
{
    if (i < 0 || i >= fNumCurves) {
        OutOfRange("Curve");
        return nullptr;
    }
    return fCurves[i];
}

T_Shape* T_Mesh::GetShape(int i)
{
    if (i < 0 || i >= fNumShapes) {
        OutOfRange("Shape");
        return nullptr;
    }
    return fShapes[i];
}

T_PointGroup* T_Mesh::GetGroup(int i)
{
    if (i < 0 || i >= fNumGroups) {
        OutOfRange("Group");
        return nullptr;
    }
    return fGroups[i];
}

int T_Mesh::GetPointID(const T_Point* p) const
{
    return IndexIn(fPoints, fNumPoints, p);
}

int T_Mesh::GetCurveID(const T_Curve* c) const
{
    return IndexIn(fCurves, fNumCurves, c);
}

int T_Mesh::GetShapeID(const T_Shape* s) const
{
    return IndexIn(fShapes, fNumShapes, s);
}

int T_Mesh::GetGroupID(const T_PointGroup* g) const
{
    return IndexIn(fGroups, fNumGroups, g);
}

namespace {

// Reallocates a list to exactly n slots keeping its count entries; objects
// left past the count by a failed read are freed first. A size below the
// count would drop owned objects: such a request is ignored, like one for
// the current size.
template <class T> void SetListCapacity(T**& list, int& capacity, int count, int n)
{
    // Example: count 3 and capacity 8 with n = 5 deletes slots 3 to 7, then copies the 3 entries
    // into 5 slots.
    if (n == capacity || n < count)
        return;
    for (int i = count; i < capacity; i++) {
        delete list[i];
        list[i] = nullptr;
    }
    ResizeList(list, capacity, n, count);
}

} // namespace

void T_Mesh::SetPointCapacity(int n)
{
    SetListCapacity(fPoints, fPointCapacity, fNumPoints, n);
}

void T_Mesh::SetCurveCapacity(int n)
{
    SetListCapacity(fCurves, fCurveCapacity, fNumCurves, n);
}

void T_Mesh::SetShapeCapacity(int n)
{
    SetListCapacity(fShapes, fShapeCapacity, fNumShapes, n);
}

void T_Mesh::SetGroupCapacity(int n)
{
    SetListCapacity(fGroups, fGroupCapacity, fNumGroups, n);
}

void T_Mesh::AppendPointToList(T_Point* p)
{
    // Doubles once fewer than 4 free slots would be left. Example: capacity 16 and 13 points: 13 >
    // 12, so the capacity becomes 32 before the 14th point goes in.
    if (fNumPoints > fPointCapacity - 4)
        DoubleList(fPoints, fPointCapacity, fNumPoints + 5);
    // A slot past the count may hold an uncommitted object of the reader.
    delete fPoints[fNumPoints];
    fPoints[fNumPoints++] = p;
}

void T_Mesh::AppendCurveToList(T_Curve* c)
{
    // Curves and shapes grow only when full, unlike points.
    if (fNumCurves >= fCurveCapacity)
        DoubleList(fCurves, fCurveCapacity, fNumCurves + 1);
    delete fCurves[fNumCurves];
    fCurves[fNumCurves++] = c;
}

void T_Mesh::AppendShapeToList(T_Shape* s)
{
    if (fNumShapes >= fShapeCapacity)
        DoubleList(fShapes, fShapeCapacity, fNumShapes + 1);
    delete fShapes[fNumShapes];
    fShapes[fNumShapes++] = s;
}

void T_Mesh::MakeGroupRoom()
{
    if (fNumGroups >= fGroupCapacity)
        DoubleList(fGroups, fGroupCapacity, fNumGroups + 1);
}

void T_Mesh::RemoveShapeAt(int i)
{
    // Later entries shift down, so the id of every following shape drops by 1; the vacated last
    // slot is nulled so that Empty and the next append do not delete the moved shape twice.
    fGeneration.Advance();
    delete fShapes[i];
    for (int k = i; k < fNumShapes - 1; k++)
        fShapes[k] = fShapes[k + 1];
    fShapes[--fNumShapes] = nullptr;
}

void T_Mesh::RemoveGroupAt(int i)
{
    fGeneration.Advance();
    delete fGroups[i];
    for (int k = i; k < fNumGroups - 1; k++)
        fGroups[k] = fGroups[k + 1];
    fGroups[--fNumGroups] = nullptr;
}

void T_Mesh::Dump()
{
    std::printf("**** Mesh Structure ****\n");
    std::printf("%ld Points\n", static_cast<long>(fNumPoints));
    for (int i = 0; i < fNumPoints; i++) {
        T_Point* p = fPoints[i];
        // Per point its curve id and position pairs, per curve its count and point ids, all to
        // standard output.
        for (int r = 0; r < p->fNumCurveRefs; r++)
            std::printf("%ld %ld, ", static_cast<long>(p->fCurveIDs[r]),
                        static_cast<long>(p->fCurvePositions[r]));
        std::printf("\n");
    }
    std::printf("%ld Curves\n", static_cast<long>(fNumCurves));
    for (int i = 0; i < fNumCurves; i++) {
        T_Curve* c = fCurves[i];
        std::printf("%ld:\t", static_cast<long>(c->fNumPoints));
        for (int k = 0; k < c->fNumPoints; k++)
            std::printf("%ld ", static_cast<long>(c->fPoints[k]));
        std::printf("\n");
    }
    std::fflush(stdout);
}

// ---------------------------------------------------------------------------
// Selection

void T_Mesh::SelectNone()
{
    for (int i = 0; i < fNumPoints; i++)
        fPoints[i]->fSelected = false;
    for (int i = 0; i < fNumShapes; i++)
        fShapes[i]->fSelected = false;
}

void T_Mesh::SelectAll()
{
    for (int i = 0; i < fNumPoints; i++)
        fPoints[i]->fSelected = true;
}

void T_Mesh::SelectInverse()
{
    for (int i = 0; i < fNumPoints; i++)
        fPoints[i]->fSelected = !fPoints[i]->fSelected;
}

void T_Mesh::SelectConnected()
{
    // Repeats until a pass selects nothing new: a point selected while scanning a later curve may
    // lie on an earlier curve, which then needs another pass. Each pass that continues selects at
    // least one point, so the passes end.
    bool changed = true;
    while (changed) {
        changed = false;
        for (int c = 0; c < fNumCurves; c++) {
            T_Curve* curve = fCurves[c];
            bool any = false;
            for (int k = 0; k < curve->fNumPoints && !any; k++) {
                T_Point* p = PointAt(curve->fPoints[k]);
                any = p && p->fSelected;
            }
            if (!any)
                continue;
            for (int k = 0; k < curve->fNumPoints; k++) {
                T_Point* p = PointAt(curve->fPoints[k]);
                if (p && !p->fSelected) {
                    p->fSelected = true;
                    changed = true;
                }
            }
        }
    }
}

void T_Mesh::SelectGroup(const char* name)
{
    for (int g = 0; g < fNumGroups; g++) {
        // Only the first group with an equal name is selected.
        if (fGroups[g]->fName == (name ? name : "")) {
            SelectGroup(g);
            return;
        }
    }
}

void T_Mesh::SelectGroup(int i)
{
    if (i < 0 || i >= fNumGroups) {
        OutOfRange("SelectGroup");
        return;
    }
    T_PointGroup* g = fGroups[i];
    for (int k = 0; k < g->fNumPoints; k++) {
        // Group entries are point ids; an id not below fNumPoints is skipped.
        T_Point* p = PointAt(g->fPoints[k]);
        if (p)
            p->fSelected = true;
    }
}

// ---------------------------------------------------------------------------
// Point groups

void T_Mesh::AddGroup(const char* name)
{
    // Room is made before the check, so even a call that adds nothing may double the group list.
    // With no point selected nothing else changes, not even an existing group of that name.
    MakeGroupRoom();
    KW_String groupName = WithoutQuotes(name);
    int selected = 0;
    for (int i = 0; i < fNumPoints; i++) {
        if (fPoints[i]->fSelected)
            selected++;
    }
    if (selected == 0)
        return;

    T_PointGroup* g = new T_PointGroup();
    g->fName.Set(groupName);
    g->fMesh = this;
    for (int i = 0; i < fNumPoints; i++) {
        if (fPoints[i]->fSelected)
            g->AddPoint(i);
    }
    // A group of the same name is replaced in place and keeps its index; otherwise the new group
    // is appended.
    for (int k = 0; k < fNumGroups; k++) {
        if (fGroups[k]->fName == groupName) {
            fGeneration.Advance();
            delete fGroups[k];
            fGroups[k] = g;
            return;
        }
    }
    delete fGroups[fNumGroups]; // an uncommitted object of the reader
    fGroups[fNumGroups++] = g;
}

void T_Mesh::DeleteGroup(const char* name)
{
    KW_String groupName = WithoutQuotes(name);
    for (int k = 0; k < fNumGroups; k++) {
        if (fGroups[k]->fName == groupName) {
            RemoveGroupAt(k);
            return;
        }
    }
}

void T_Mesh::DeleteGroup(int i)
{
    if (i < 0 || i >= fNumGroups) {
        OutOfRange("DeleteGroup");
        return;
    }
    RemoveGroupAt(i);
}

// ---------------------------------------------------------------------------
// Shapes

void T_Mesh::AddShape(T_Shape* shape)
{
    if (!shape || GetShapeID(shape) >= 0)
        return;
    AppendShapeToList(shape);
    // A shape already in the list was left as it is above. An unnamed shape with automatic naming
    // on gets its 1-based place: the third shape, added to a list of two, is named "3".
    if (shape->fName.IsEmpty() && AutoNamingOn()) {
        char text[32];
        std::snprintf(text, sizeof text, "%ld", static_cast<long>(fNumShapes));
        shape->fName.Set(text);
    }
    shape->fMesh = this;
}

void T_Mesh::DeleteShape(int i)
{
    if (i < 0 || i >= fNumShapes) {
        OutOfRange("DeleteShape");
        return;
    }
    RemoveShapeAt(i);
}

void T_Mesh::RaiseShape(int i, bool toTop)
{
    if (i < 0 || i >= fNumShapes) {
        OutOfRange("RaiseShape");
        return;
    }
    if (i == fNumShapes - 1)
        return;
    T_Shape* s = fShapes[i];
    // Moving to the top shifts every later shape down by one; otherwise the shape swaps with the
    // next one. The last shape already stays put.
    if (toTop) {
        for (int k = i; k < fNumShapes - 1; k++)
            fShapes[k] = fShapes[k + 1];
        fShapes[fNumShapes - 1] = s;
    } else {
        fShapes[i] = fShapes[i + 1];
        fShapes[i + 1] = s;
    }
}

void T_Mesh::LowerShape(int i, bool toBottom)
{
    if (i < 0 || i >= fNumShapes) {
        OutOfRange("LowerShape");
        return;
    }
    if (i == 0)
        return;
    T_Shape* s = fShapes[i];
    // Mirror of RaiseShape: to the bottom shifts the earlier shapes up by one; otherwise the shape
    // swaps with the previous one.
    if (toBottom) {
        for (int k = i; k > 0; k--)
            fShapes[k] = fShapes[k - 1];
        fShapes[0] = s;
    } else {
        fShapes[i] = fShapes[i - 1];
        fShapes[i - 1] = s;
    }
}

// ---------------------------------------------------------------------------
// Queries

int T_Mesh::ClosestPoint(KW_Vector2 pos, int skipID, int lastID)
{
    // Only ids 0 to last are searched (all points when lastID is outside the list), and skipID is
    // left out. Squared distances are compared and only a strictly nearer point replaces the best,
    // so ties go to the lowest id; -1 when nothing is in range.
    int last = lastID >= 0 && lastID < fNumPoints ? lastID : fNumPoints - 1;
    int best = -1;
    float bestDistance = kFarSquared;
    for (int i = 0; i <= last; i++) {
        if (i == skipID)
            continue;
        float d = (pos - fPoints[i]->fPos).SquaredMag();
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

KW_Vector2 T_Mesh::SelectedCenter()
{
    KW_Vector2 min, max;
    SelectedBounds(min, max);
    // With no point selected, SelectedBounds leaves min above max, and the centre is the origin.
    if (min.x > max.x)
        return KW_Vector2(0.0f, 0.0f);
    return KW_Vector2((min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f);
}

void T_Mesh::SelectedBounds(KW_Vector2& min, KW_Vector2& max)
{
    // Starts from an inverted box, so the first selected point sets both corners.
    min.Set(kEmptyBoxMin, kEmptyBoxMin);
    max.Set(kEmptyBoxMax, kEmptyBoxMax);
    for (int i = 0; i < fNumPoints; i++) {
        T_Point* p = fPoints[i];
        if (!p->fSelected)
            continue;
        if (p->fPos.x < min.x)
            min.x = p->fPos.x;
        if (p->fPos.y < min.y)
            min.y = p->fPos.y;
        if (p->fPos.x > max.x)
            max.x = p->fPos.x;
        if (p->fPos.y > max.y)
            max.y = p->fPos.y;
    }
}

bool T_Mesh::ArePointsAdjacent(int a, int b)
{
    if (a < 0 || a >= fNumPoints || b < 0 || b >= fNumPoints) {
        OutOfRange("ArePointsAdjacent");
        return false;
    }
    T_Point* pa = fPoints[a];
    T_Point* pb = fPoints[b];
    for (int ra = 0; ra < pa->fNumCurveRefs; ra++) {
        for (int rb = 0; rb < pb->fNumCurveRefs; rb++) {
            int c = pa->fCurveIDs[ra];
            if (pb->fCurveIDs[rb] != c)
                continue;
            T_Curve* curve = CurveAt(c);
            if (!curve)
                continue;
            int i = pa->fCurvePositions[ra];
            int j = pb->fCurvePositions[rb];
            int n = curve->fNumPoints;
            // Positions on one shared curve are adjacent when consecutive; a closed curve also
            // joins its last and first positions: with 5 points, 4 and 0 are adjacent.
            if (curve->fClosed && n > 0) {
                if ((i + 1) % n == j || (j + 1) % n == i)
                    return true;
            } else if (i + 1 == j || j + 1 == i) {
                return true;
            }
        }
    }
    return false;
}

void T_Mesh::FlagDanglingPoints(bool selectedOnly, int firstPoint)
{
    // Points before first keep their flags, though a walk may still flag one of them.
    const int first = std::max(0, firstPoint);
    for (int i = first; i < fNumPoints; i++)
        fPoints[i]->fDangling = false;

    for (int i = first; i < fNumPoints; i++) {
        T_Point* p = fPoints[i];
        // An end point of an open curve that belongs to no other curve starts as dangling; with
        // selectedOnly, every unselected point does too.
        if (p->fNumCurveRefs == 1) {
            T_Curve* c = CurveAt(p->fCurveIDs[0]);
            int pos = p->fCurvePositions[0];
            if (c && !c->fClosed && (pos == 0 || pos == c->fNumPoints - 1))
                p->fDangling = true;
        }
        if (selectedOnly && !p->fSelected)
            p->fDangling = true;
    }

    // The walks start from the points flagged so far only: a point a walk
    // flags lies on that walk's run, which a walk from it would only cover
    // again (once per point of a long open curve).
    std::vector<int> starts;
    for (int i = first; i < fNumPoints; i++) {
        if (fPoints[i]->fDangling)
            starts.push_back(i);
    }
    for (int i : starts) {
        T_Point* p = fPoints[i];
        for (int r = 0; r < p->fNumCurveRefs; r++) {
            T_Curve* c = CurveAt(p->fCurveIDs[r]);
            if (!c)
                continue;
            int n = c->fNumPoints;
            int start = p->fCurvePositions[r];
            // Each walk goes both ways from the start, flagging points that lie on this curve
            // only, and stops at a point shared with another curve, at an open end, or after n - 1
            // steps round a closed curve. Example: open curve A B C D with C also on another
            // curve: from A the walk flags B and stops at C; from D it stops at C at once.
            for (int step = -1; step <= 1; step += 2) {
                int k = start;
                for (int walked = 0; walked < n - 1; walked++) {
                    k += step;
                    if (c->fClosed)
                        k = (k % n + n) % n;
                    else if (k < 0 || k >= n)
                        break;
                    T_Point* q = PointAt(c->fPoints[k]);
                    if (!q || q->fNumCurveRefs > 1)
                        break;
                    q->fDangling = true;
                }
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Interactive moves

void T_Mesh::PrepMovePoints()
{
    // Must run before the moves below: they compute from fTempPos, so each call sets the offset
    // from the start of the drag rather than adding to the last one.
    for (int i = 0; i < fNumPoints; i++)
        fPoints[i]->fTempPos = fPoints[i]->fPos;
}

void T_Mesh::TranslatePoints(KW_Vector2 offset)
{
    for (int i = 0; i < fNumPoints; i++) {
        T_Point* p = fPoints[i];
        if (p->fSelected)
            p->fPos = p->fTempPos + offset;
    }
}

void T_Mesh::ScalePoints(float sx, float sy, KW_Vector2 centre)
{
    for (int i = 0; i < fNumPoints; i++) {
        T_Point* p = fPoints[i];
        if (!p->fSelected)
            continue;
        // Example: sx = 2 about centre (1, 1) sends a point that started at (2, 3) to (3, 5).
        p->fPos.x = centre.x + sx * (p->fTempPos.x - centre.x);
        p->fPos.y = centre.y + sy * (p->fTempPos.y - centre.y);
    }
}

void T_Mesh::RotatePoints(float angle, KW_Vector2 centre)
{
    float c = std::cos(angle);
    float s = std::sin(angle);
    for (int i = 0; i < fNumPoints; i++) {
        T_Point* p = fPoints[i];
        if (!p->fSelected)
            continue;
        KW_Vector2 d = p->fTempPos - centre;
        // Rotates the start offset d by angle about centre: angle pi / 2 takes d = (1, 0) to (0,
        // 1).
        p->fPos.Set(d.x * c - d.y * s + centre.x, d.x * s + d.y * c + centre.y);
    }
}
