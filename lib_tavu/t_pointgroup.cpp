/*
 * A group stores point ids, not pointers, in an array sized exactly to its count, and resolves
 * them through fMesh only when accessed. AddPoint lengthens the array by one per call.
 * RemovePointID deletes an id and renumbers the ids above it, keeping the group aligned with the
 * mesh's point numbering after a deletion. Write emits name, count and ids, and Read parses them
 * back, moving each id by pointOffset.
 */
#include "lib_tavu/t_pointgroup.h"

#include <climits>
#include <cstdint>

#include "foundation/kw_iostream.h"
#include "foundation/kw_numeric.h"
#include "foundation/kw_services.h"
#include "lib_tavu/t_mesh.h"

T_PointGroup::T_PointGroup() : fMesh(nullptr), fNumPoints(0), fPoints(nullptr) {}

T_PointGroup::~T_PointGroup()
{
    delete[] fPoints;
}

// The range check is against the group, not the mesh; the id itself goes to GetPoint unchecked.
T_Point* T_PointGroup::GetPoint(int i)
{
    if (i < 0 || i >= fNumPoints) {
        KW_GetServices().ConsolePrintError("T_PointGroup:Point - out of range");
        return nullptr;
    }
    return fMesh ? fMesh->GetPoint(fPoints[i]) : nullptr;
}

bool T_PointGroup::ContainsPoint(int id) const
{
    for (int i = 0; i < fNumPoints; i++) {
        if (fPoints[i] == id)
            return true;
    }
    return false;
}

// No duplicate check: an id already present is stored again.
void T_PointGroup::AddPoint(int id)
{
    int* points = new int[fNumPoints + 1];
    for (int i = 0; i < fNumPoints; i++)
        points[i] = fPoints[i];
    points[fNumPoints] = id;
    delete[] fPoints;
    fPoints = points;
    fNumPoints++;
}

int T_PointGroup::PointID(int i) const
{
    return i >= 0 && i < fNumPoints ? fPoints[i] : -1;
}

// Only the first match is removed, but the renumbering runs even when id is absent. Example: {2,
// 5, 7} without 5 becomes {2, 6}.
void T_PointGroup::RemovePointID(int id)
{
    int at = -1;
    for (int i = 0; i < fNumPoints; i++) {
        if (fPoints[i] == id) {
            at = i;
            break;
        }
    }
    if (at >= 0) {
        for (int i = at; i < fNumPoints - 1; i++)
            fPoints[i] = fPoints[i + 1];
        fNumPoints--;
        // An emptied group holds a null array, the same as a new one.
        if (fNumPoints == 0) {
            delete[] fPoints;
            fPoints = nullptr;
        }
    }
    for (int i = 0; i < fNumPoints; i++) {
        if (fPoints[i] > id)
            fPoints[i]--;
    }
}

void T_PointGroup::Write(KW_IoStream* stream)
{
    stream->WriteIndent();
    stream->WriteQuoted(fName.Text());
    stream->WriteSpace();
    stream->WriteInt(fNumPoints);
    stream->WriteNewline();
    stream->WriteIndent();
    stream->WriteTab();
    for (int i = 0; i < fNumPoints; i++) {
        stream->WriteInt(fPoints[i]);
        stream->WriteSpace();
    }
    stream->WriteNewline();
}

bool T_PointGroup::Read(KW_IoStream* stream, int pointOffset)
{
    delete[] fPoints;
    fPoints = nullptr;
    fNumPoints = 0;

    int32_t count = 0;
    // The name is already replaced when the count turns out bad.
    if (!stream->ReadQuoted(fName) || !stream->ReadInt(count) || count < 0)
        return false;
    // The ids are gathered in an array that doubles as they arrive, so that
    // a count larger than the data allocates no more than what was read; the
    // group then keeps exactly count ids.
    int capacity = 0;
    int* ids = nullptr;
    for (int i = 0; i < count; i++) {
        int32_t id = 0;
        // Each id is read before the array grows, so a short stream fails before allocating the
        // next step.
        if (!stream->ReadInt(id)) {
            delete[] ids;
            return false;
        }
        if (i == capacity) {
            // Capacity runs 16, 32, 64 and so on, always capped at count. For count 40 the steps
            // are 16, 32 and 40.
            int64_t grown = capacity < 16 ? 16 : static_cast<int64_t>(capacity) * 2;
            capacity = grown > count ? count : static_cast<int>(grown);
            int* more = new int[capacity];
            for (int k = 0; k < i; k++)
                more[k] = ids[k];
            delete[] ids;
            ids = more;
        }
        ids[i] = KW_OffsetIndex(id, pointOffset);
    }
    if (count > 0 && capacity != count) {
        int* exact = new int[count];
        for (int k = 0; k < count; k++)
            exact[k] = ids[k];
        delete[] ids;
        ids = exact;
    }
    fPoints = ids;
    fNumPoints = count;
    return true;
}
