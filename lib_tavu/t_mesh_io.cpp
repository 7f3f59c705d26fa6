// The mesh block: T_Mesh::Write and T_Mesh::Read. The records inside it are
// written and read by the point, curve, shape and group classes.
#include <cstdint>
#include <climits>

#include "foundation/kw_iostream.h"
#include "lib_tavu/t_mesh.h"

namespace {

// The source named in the reader's error texts.
const char kCodeFile[] = "lib_tavu/t_mesh";

// Numbers of the reader's failing checks.
enum {
    kErrorEndOfText = 119,
    kErrorPointCount = 133,
    kErrorPointRecord = 143,
    kErrorCurveCount = 150,
    kErrorCurveRecord = 160,
    kErrorShapeCount = 167,
    kErrorShapeRecord = 177,
    kErrorGroupCount = 184,
    kErrorGroupRecord = 194
};

// Reallocates a list of owned pointers to n slots, keeping the first keep
// entries and nulling the rest.
template <class T> void ResizeSlots(T**& list, int& capacity, int n, int keep)
{
    T** fresh = new T*[n];
    for (int i = 0; i < n; i++)
        fresh[i] = i < keep ? list[i] : nullptr;
    delete[] list;
    list = fresh;
    capacity = n;
}

// Makes slot exist. The list grows as records arrive (doubling), so that a
// count larger than the data cannot allocate more than twice what was read.
template <class T> void EnsureSlot(T**& list, int& capacity, int slot)
{
    if (slot < capacity)
        return;
    int64_t n = static_cast<int64_t>(capacity) * 2;
    if (n < slot + 1)
        n = slot + 1;
    if (n > INT_MAX)
        n = INT_MAX;
    ResizeSlots(list, capacity, static_cast<int>(n), capacity);
}

// After a section of n records read into the slots from base on: the list
// holds base + n, and when that total reached the capacity the list had
// before the section, the capacity becomes twice the total.
template <class T> void SettleCapacity(T**& list, int& capacity, int capacityBefore, int total)
{
    if (total < capacityBefore)
        return;
    int64_t n = static_cast<int64_t>(total) * 2;
    if (n > INT_MAX)
        n = INT_MAX;
    if (n != capacity)
        ResizeSlots(list, capacity, static_cast<int>(n), total);
}

// Deletes what a failed read left in the slots past the count.
template <class T> void DropUncommitted(T** list, int capacity, int count)
{
    for (int i = count; i < capacity; i++) {
        delete list[i];
        list[i] = nullptr;
    }
}

} // namespace

void T_Mesh::Write(KW_IoStream* stream)
{
    for (int i = 0; i < fNumShapes; i++)
        fShapes[i]->ValidateEdges();
    CleanUp();
    // Shapes that show nothing are not kept in files; undo snapshots and
    // copies (memory streams) keep them.
    if (stream->IsFile()) {
        for (int i = fNumShapes - 1; i >= 0; i--) {
            if (!fShapes[i]->fHasFill && !fShapes[i]->fHasOutline)
                RemoveShapeAt(i);
        }
    }

    stream->WriteIndent();
    stream->WriteChar('[');
    stream->WriteNewline();
    stream->Indent();

    stream->WriteIndent();
    stream->WriteText("points ");
    stream->WriteInt(fNumPoints);
    stream->WriteNewline();
    stream->Indent();
    for (int i = 0; i < fNumPoints; i++)
        fPoints[i]->Write(stream);
    stream->Unindent();

    stream->WriteIndent();
    stream->WriteText("curves ");
    stream->WriteInt(fNumCurves);
    stream->WriteNewline();
    stream->Indent();
    for (int i = 0; i < fNumCurves; i++)
        fCurves[i]->Write(stream);
    stream->Unindent();

    stream->WriteIndent();
    stream->WriteText("shapes ");
    stream->WriteInt(fNumShapes);
    stream->WriteNewline();
    stream->Indent();
    for (int i = 0; i < fNumShapes; i++)
        fShapes[i]->Write(stream);
    stream->Unindent();

    stream->WriteIndent();
    stream->WriteText("groups ");
    stream->WriteInt(fNumGroups);
    stream->WriteNewline();
    stream->Indent();
    for (int i = 0; i < fNumGroups; i++)
        fGroups[i]->Write(stream);
    stream->Unindent();

    stream->Unindent();
    stream->WriteIndent();
    stream->WriteChar(']');
    stream->WriteNewline();
}

bool T_Mesh::Read(KW_IoStream* stream)
{
    // New ids start after the objects the mesh already holds; the ids the
    // records store about the other lists are moved by the same amounts.
    const int pointOffset = fNumPoints;
    const int curveOffset = fNumCurves;
    const int shapeOffset = fNumShapes;
    const int groupOffset = fNumGroups;
    int newPoints = 0;
    int newCurves = 0;
    int newShapes = 0;
    int newGroups = 0;

    int error = 0;
    KW_String token;
    for (;;) {
        if (!stream->ReadToken(token)) {
            error = kErrorEndOfText;
            break;
        }
        if (token == "[")
            continue;
        if (token.CharAt(0) == '#') {
            stream->SkipLine();
            continue;
        }
        if (token == "]" || token.IsEmpty())
            break;

        int32_t count = 0;
        if (token == "points") {
            if (!stream->ReadInt(count) || count < 0) {
                error = kErrorPointCount;
                break;
            }
            const int base = pointOffset + newPoints;
            const int capacityBefore = fPointCapacity;
            for (int i = 0; i < count && !error; i++) {
                EnsureSlot(fPoints, fPointCapacity, base + i);
                T_Point* p = new T_Point(0);
                p->fMesh = this;
                delete fPoints[base + i];
                fPoints[base + i] = p;
                if (!p->Read(stream, curveOffset))
                    error = kErrorPointRecord;
            }
            if (error)
                break;
            newPoints += count;
            SettleCapacity(fPoints, fPointCapacity, capacityBefore, base + count);
        } else if (token == "curves") {
            if (!stream->ReadInt(count) || count < 0) {
                error = kErrorCurveCount;
                break;
            }
            const int base = curveOffset + newCurves;
            const int capacityBefore = fCurveCapacity;
            for (int i = 0; i < count && !error; i++) {
                EnsureSlot(fCurves, fCurveCapacity, base + i);
                T_Curve* c = new T_Curve();
                c->fMesh = this;
                delete fCurves[base + i];
                fCurves[base + i] = c;
                if (!c->Read(stream, pointOffset))
                    error = kErrorCurveRecord;
            }
            if (error)
                break;
            newCurves += count;
            SettleCapacity(fCurves, fCurveCapacity, capacityBefore, base + count);
        } else if (token == "shapes") {
            if (!stream->ReadInt(count) || count < 0) {
                error = kErrorShapeCount;
                break;
            }
            const int base = shapeOffset + newShapes;
            const int capacityBefore = fShapeCapacity;
            for (int i = 0; i < count && !error; i++) {
                EnsureSlot(fShapes, fShapeCapacity, base + i);
                T_Shape* s = new T_Shape(0);
                s->fMesh = this;
                delete fShapes[base + i];
                fShapes[base + i] = s;
                if (!s->Read(stream, curveOffset))
                    error = kErrorShapeRecord;
            }
            if (error)
                break;
            newShapes += count;
            SettleCapacity(fShapes, fShapeCapacity, capacityBefore, base + count);
        } else if (token == "groups") {
            if (!stream->ReadInt(count) || count < 0) {
                error = kErrorGroupCount;
                break;
            }
            const int base = groupOffset + newGroups;
            const int capacityBefore = fGroupCapacity;
            for (int i = 0; i < count && !error; i++) {
                EnsureSlot(fGroups, fGroupCapacity, base + i);
                T_PointGroup* g = new T_PointGroup();
                g->fMesh = this;
                delete fGroups[base + i];
                fGroups[base + i] = g;
                if (!g->Read(stream, pointOffset))
                    error = kErrorGroupRecord;
            }
            if (error)
                break;
            newGroups += count;
            SettleCapacity(fGroups, fGroupCapacity, capacityBefore, base + count);
        } else {
            stream->SetUnknownKeyword(token.Text());
            error = -1;
            break;
        }
    }

    if (error) {
        if (error > 0)
            stream->SetReadError(kCodeFile, error);
        // The counts stay as they were; nothing read is kept.
        DropUncommitted(fPoints, fPointCapacity, fNumPoints);
        DropUncommitted(fCurves, fCurveCapacity, fNumCurves);
        DropUncommitted(fShapes, fShapeCapacity, fNumShapes);
        DropUncommitted(fGroups, fGroupCapacity, fNumGroups);
        return false;
    }

    fNumPoints += newPoints;
    fNumCurves += newCurves;
    fNumShapes += newShapes;
    fNumGroups += newGroups;
    for (int i = 0; i < fNumShapes; i++)
        fShapes[i]->ValidateEdges();
    CleanUp();
    FlagDanglingPoints(false);
    return true;
}
