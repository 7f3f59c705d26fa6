/*
 * Keeps a mesh point's keyed position and width channels, and its curve references as two parallel
 * arrays (curve id in the mesh, the point's position in that curve) whose length is fNumCurveRefs.
 * Curve lookups go through fMesh->CurveAt, so methods that resolve curves return null, false or
 * nothing while fMesh is unset. GrowCurveList and DeleteCurve reallocate through ResizeRefs, which
 * never changes fNumCurveRefs, so each caller sets the count afterwards. Write emits the record in
 * the order Read parses it, and Read moves every curve id by the caller's offset.
 */
#include "lib_tavu/t_point.h"

#include "lib_tavu/block_lines.h"

#include "foundation/kw_iostream.h"
#include "foundation/kw_numeric.h"
#include "foundation/kw_services.h"
#include "lib_tavu/t_curve.h"
#include "lib_tavu/t_mesh.h"

namespace {

// Reference arrays read from a file grow in steps of at most this many
// entries, so that a wrong count cannot allocate more than the data holds.
const int kReadChunk = 64;

// Prints "T_Point:<operation> - out of range" as a console error.
void PrintOutOfRange(const char* operation)
{
    KW_String text("T_Point:");
    text.Append(operation);
    text.Append(" - out of range");
    KW_GetServices().ConsolePrintError(text.Text());
}

} // namespace

T_Point::T_Point(int frame)
    : fSelected(false),
      fPrevSelected(false),
      fDangling(false),
      fPos(0.0f, 0.0f),
      fTempWidth(0.0f),
      fParent(-2),
      fTempPos(0.0f, 0.0f),
      fMesh(nullptr),
      fNumCurveRefs(0),
      fCurveIDs(nullptr),
      fCurvePositions(nullptr)
{
    // Both channels start at the creation frame, so that the new point shows
    // its values at once.
    fAnimPos.SetCurFrame(frame);
    fAnimPos.SetValue(frame, KW_Vector2(0.0f, 0.0f));
    fWidth.SetCurFrame(frame);
    fWidth.SetValue(frame, -1.0f);
}

T_Point::~T_Point()
{
    delete[] fCurveIDs;
    delete[] fCurvePositions;
}

// The index wraps both ways: with 3 references, i = 4 gives 1 and i = -1 gives 2, because C++
// keeps the sign of -1 % 3 and the fix-up adds the count.
T_Curve* T_Point::GetCurve(int i, int& indexInCurve)
{
    if (fNumCurveRefs <= 0) {
        PrintOutOfRange("Curve");
        return nullptr;
    }
    i %= fNumCurveRefs;
    if (i < 0)
        i += fNumCurveRefs;
    // indexInCurve is written even when fMesh is null, but is left untouched in the empty case
    // above.
    indexInCurve = fCurvePositions[i];
    return fMesh ? fMesh->CurveAt(fCurveIDs[i]) : nullptr;
}

// Only the key is stored when the frame differs from the channel's current frame; fPos then keeps
// the value it had.
void T_Point::SetPos(KW_Vector2 pos, int frame)
{
    fAnimPos.SetValue(frame, pos);
    if (frame == fAnimPos.CurFrame())
        fPos = pos;
}

// References whose curve lookup fails, or whose position lies outside that curve's point count,
// are skipped without a message.
void T_Point::SetCurvature(float value, int frame)
{
    if (!fMesh)
        return;
    for (int i = 0; i < fNumCurveRefs; i++) {
        T_Curve* c = fMesh->CurveAt(fCurveIDs[i]);
        int pos = fCurvePositions[i];
        if (c && pos >= 0 && pos < c->GetNumPoints())
            c->SetCurvature(pos, value, frame);
    }
}

// For an open curve of 5 points, positions 0 and 4 count as end points. A point on two curves is
// never an end point, even at the ends of both.
bool T_Point::IsEndpoint()
{
    if (fNumCurveRefs != 1 || !fMesh)
        return false;
    T_Curve* c = fMesh->CurveAt(fCurveIDs[0]);
    if (!c || c->fClosed)
        return false;
    int pos = fCurvePositions[0];
    return pos == 0 || pos == c->GetNumPoints() - 1;
}

void T_Point::GetEndpointEdge(int& curveID, int& segmentID)
{
    curveID = -1;
    segmentID = -1;
    if (!IsEndpoint())
        return;
    T_Curve* c = fMesh->CurveAt(fCurveIDs[0]);
    curveID = fCurveIDs[0];
    // Position 0 gives segment 0; the last position of a 5-point curve gives segment 3, which
    // joins points 3 and 4. IsEndpoint has already checked that fMesh and c are valid.
    segmentID = fCurvePositions[0] == 0 ? 0 : c->GetNumPoints() - 2;
}

void T_Point::AddCurve(T_Curve* curve, int indexInCurve)
{
    // Without a mesh the reference is still appended, holding curve id -1.
    int id = fMesh ? fMesh->GetCurveID(curve) : -1;
    GrowCurveList(1);
    fCurveIDs[fNumCurveRefs - 1] = id;
    fCurvePositions[fNumCurveRefs - 1] = indexInCurve;
}

// The new entries hold -1, -1 until the caller fills them; n of zero or below changes nothing.
void T_Point::GrowCurveList(int n)
{
    if (n <= 0)
        return;
    int old = fNumCurveRefs;
    ResizeRefs(old + n, old);
    for (int i = old; i < old + n; i++) {
        fCurveIDs[i] = -1;
        fCurvePositions[i] = -1;
    }
    fNumCurveRefs = old + n;
}

// When the last reference goes, ResizeRefs(0, 0) leaves both arrays null.
void T_Point::DeleteCurve(int i)
{
    if (i < 0 || i >= fNumCurveRefs) {
        PrintOutOfRange("DeleteCurve");
        return;
    }
    for (int k = i; k < fNumCurveRefs - 1; k++) {
        fCurveIDs[k] = fCurveIDs[k + 1];
        fCurvePositions[k] = fCurvePositions[k + 1];
    }
    int n = fNumCurveRefs - 1;
    ResizeRefs(n, n);
    fNumCurveRefs = n;
}

int T_Point::CurveRefID(int i) const
{
    return i >= 0 && i < fNumCurveRefs ? fCurveIDs[i] : -1;
}

int T_Point::CurveRefPos(int i) const
{
    return i >= 0 && i < fNumCurveRefs ? fCurvePositions[i] : -1;
}

// With n of zero both arrays become null. The copy stops at the smaller of keep and n, so
// shrinking never reads past the new size.
void T_Point::ResizeRefs(int n, int keep)
{
    int* ids = n > 0 ? new int[n] : nullptr;
    int* positions = n > 0 ? new int[n] : nullptr;
    for (int k = 0; k < keep && k < n; k++) {
        ids[k] = fCurveIDs[k];
        positions[k] = fCurvePositions[k];
    }
    delete[] fCurveIDs;
    delete[] fCurvePositions;
    fCurveIDs = ids;
    fCurvePositions = positions;
}

int T_Point::FindRef(int curveID, int pos) const
{
    for (int i = 0; i < fNumCurveRefs; i++) {
        if (fCurveIDs[i] == curveID && fCurvePositions[i] == pos)
            return i;
    }
    return -1;
}

// The sequence is position channel, width channel, parent, selected flag, reference count, then
// every (id, position) pair on one line. Read expects exactly this sequence.
void T_Point::Write(KW_IoStream* stream)
{
    fAnimPos.Write(stream, true);
    fWidth.Write(stream, true);
    stream->WriteIndent();
    stream->WriteInt(fParent);
    stream->WriteNewline();
    stream->WriteIndent();
    stream->WriteBool(fSelected);
    stream->WriteNewline();
    stream->WriteIndent();
    stream->WriteInt(fNumCurveRefs);
    stream->WriteNewline();
    stream->Indent();
    stream->WriteIndent();
    for (int i = 0; i < fNumCurveRefs; i++) {
        stream->WriteInt(fCurveIDs[i]);
        stream->WriteSpace();
        stream->WriteInt(fCurvePositions[i]);
        stream->WriteSpace();
    }
    stream->Unindent();
    stream->WriteNewline();
}

bool T_Point::Read(KW_IoStream* stream, int curveOffset)
{
    if (!fAnimPos.Read(stream, false))
        return false;
    fPos = fAnimPos.GetValue(0);
    // Streams of version 12 and below hold a single plain width, which is keyed at frame 0.
    if (stream->Version() <= 12) {
        float width = 0.0f;
        if (!block_lines::ReadFiniteFloat(stream, width))
            return false;
        fWidth.SetValue(0, width);
    } else if (!fWidth.Read(stream, false)) {
        return false;
    }
    int32_t parent = 0;
    bool selected = false;
    int32_t count = 0;
    if (!stream->ReadInt(parent) || !stream->ReadBool(selected) || !stream->ReadInt(count))
        return false;
    if (count < 0)
        return false;
    // Parent and selection are already replaced here, even if the reference list below then fails.
    fParent = parent;
    fSelected = selected;
    // The old references are dropped before reading, so a failed read leaves the point with none.
    ResizeRefs(0, 0);
    fNumCurveRefs = 0;
    // The arrays end with exactly count entries; they grow as pairs arrive.
    int capacity = 0;
    int* ids = nullptr;
    int* positions = nullptr;
    bool ok = true;
    for (int i = 0; i < count; i++) {
        if (i == capacity) {
            // Capacity grows by 64 while under 64 and doubles after that, never past count. For
            // count 300 the steps are 64, 128, 256 and 300. Since one step comes before each run
            // of pairs, a false count costs little memory beyond what was read.
            int grown = capacity + (capacity < kReadChunk ? kReadChunk : capacity);
            if (grown > count)
                grown = count;
            int* moreIDs = new int[grown];
            int* morePositions = new int[grown];
            for (int k = 0; k < i; k++) {
                moreIDs[k] = ids[k];
                morePositions[k] = positions[k];
            }
            delete[] ids;
            delete[] positions;
            ids = moreIDs;
            positions = morePositions;
            capacity = grown;
        }
        int32_t id = 0, pos = 0;
        if (!stream->ReadInt(id) || !stream->ReadInt(pos)) {
            ok = false;
            break;
        }
        ids[i] = KW_OffsetIndex(id, curveOffset);
        positions[i] = pos;
    }
    // The partial arrays are freed; the point keeps the null arrays that ResizeRefs left.
    if (!ok) {
        delete[] ids;
        delete[] positions;
        return false;
    }
    fCurveIDs = ids;
    fCurvePositions = positions;
    fNumCurveRefs = count;
    return true;
}
