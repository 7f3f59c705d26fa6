/*
 * Keeps a curve as point ids into its mesh plus per-slot curvature channels and segment flags, and
 * evaluates its segments. Reallocate is the one place the three arrays are replaced, and it keeps
 * the rule that every slot owns a channel; AddPoint and DeletePoint rotate channels between slots
 * instead of creating or freeing them. Positions are looked up through fMesh, so geometry queries
 * see missing points while the curve has no mesh. Read rebuilds the arrays in the layout Write
 * produces: count and closed flag, then id, segment flag and curvature per point.
 */
#include "lib_tavu/t_curve.h"

#include "foundation/kw_iostream.h"
#include "foundation/kw_numeric.h"
#include "foundation/kw_services.h"
#include "lib_tavu/t_mesh.h"
#include "lib_tavu/t_point.h"

namespace {

const int kInitialCapacity = 16;
// A curve record read from a file allocates its slots in steps of at most
// this many, so that a wrong count cannot allocate more than the data holds.
const int kReadChunk = 64;

void PrintOutOfRange(const char* operation)
{
    KW_String text("T_Curve:");
    text.Append(operation);
    text.Append(" - out of range");
    KW_GetServices().ConsolePrintError(text.Text());
}

KW_Vector2 Unit(KW_Vector2 v)
{
    v.NormMe();
    return v;
}

} // namespace

T_Curve::T_Curve()
    : fClosed(false),
      fMesh(nullptr),
      fCurvature(nullptr),
      fNumPoints(0),
      fCapacity(0),
      fPoints(nullptr),
      fSegmentOn(nullptr)
{
    Reallocate(kInitialCapacity, 0);
}

T_Curve::~T_Curve()
{
    for (int i = 0; i < fCapacity; i++)
        delete fCurvature[i];
    delete[] fCurvature;
    delete[] fPoints;
    delete[] fSegmentOn;
}

// Channels of the first keep slots move to the new arrays; channels of old slots from keep up are
// deleted. Example: capacity 16 to 8 with keep 5 moves five channels, creates three and deletes
// eleven.
void T_Curve::Reallocate(int capacity, int keep)
{
    if (capacity < 0)
        capacity = 0;
    if (keep > capacity)
        keep = capacity;
    AnimVal** curvature = capacity > 0 ? new AnimVal*[capacity] : nullptr;
    int* points = capacity > 0 ? new int[capacity] : nullptr;
    bool* segmentOn = capacity > 0 ? new bool[capacity] : nullptr;
    for (int i = 0; i < capacity; i++) {
        if (i < keep) {
            curvature[i] = fCurvature[i];
            points[i] = fPoints[i];
            segmentOn[i] = fSegmentOn[i];
        } else {
            curvature[i] = new AnimVal();
            points[i] = -1;
            segmentOn[i] = true;
        }
    }
    for (int i = keep; i < fCapacity; i++)
        delete fCurvature[i];
    delete[] fCurvature;
    delete[] fPoints;
    delete[] fSegmentOn;
    fCurvature = curvature;
    fPoints = points;
    fSegmentOn = segmentOn;
    fCapacity = capacity;
}

int T_Curve::Wrap(int k) const
{
    if (fNumPoints <= 0)
        return 0;
    // The C++ remainder keeps the sign of k, hence the correction: with 5 points, -1 gives 4 and 7
    // gives 2.
    k %= fNumPoints;
    return k < 0 ? k + fNumPoints : k;
}

T_Point* T_Curve::PointAt(int k) const
{
    if (fNumPoints <= 0 || !fMesh)
        return nullptr;
    return fMesh->PointAt(fPoints[Wrap(k)]);
}

KW_Vector2 T_Curve::PosAt(int k) const
{
    T_Point* p = PointAt(k);
    return p ? p->fPos : KW_Vector2(0.0f, 0.0f);
}

T_Point* T_Curve::GetPoint(int i)
{
    if (fNumPoints <= 0) {
        PrintOutOfRange("Point");
        return nullptr;
    }
    return PointAt(i);
}

int T_Curve::GetNumSegments() const
{
    if (fClosed)
        return fNumPoints;
    return fNumPoints > 0 ? fNumPoints - 1 : 0;
}

bool T_Curve::IsPointOnSegment(int pointID, int seg) const
{
    if (fNumPoints <= 0)
        return false;
    return fPoints[Wrap(seg)] == pointID || fPoints[Wrap(seg + 1)] == pointID;
}

void T_Curve::GetControlPoints(int seg, KW_Vector2 out[4]) const
{
    int n = fNumPoints;
    if (n <= 0) {
        for (int k = 0; k < 4; k++)
            out[k].Set(0.0f, 0.0f);
        return;
    }
    int i = Wrap(seg);
    KW_Vector2 p0 = PosAt(i);
    KW_Vector2 p3 = PosAt(i + 1);
    float length = (p3 - p0).Mag();

    // The start tangent runs from the previous point to the next one; the first point of an open
    // curve has no previous point and uses the chord to point 1, and a two-point curve uses the
    // straight chord at both ends.
    KW_Vector2 d0;
    if (n == 2)
        d0 = Unit(p3 - p0);
    else if (i > 0 || fClosed)
        d0 = Unit(PosAt(i + 1) - PosAt(i - 1));
    else
        d0 = Unit(PosAt(1) - PosAt(0));

    KW_Vector2 d1;
    if (n == 2)
        d1 = Unit(p0 - p3);
    else if ((i + 1) % n < n - 1 || fClosed)
        d1 = Unit(PosAt(i) - PosAt(i + 2));
    else
        d1 = Unit(p0 - p3);

    out[0] = p0;
    // Each handle is the chord length times the curvature of its point: with SMOOTH (0.3) a chord
    // of 10 gives handles of length 3.
    out[1] = p0 + d0 * (length * fCurvature[i]->value);
    out[2] = p3 + d1 * (length * fCurvature[Wrap(i + 1)]->value);
    out[3] = p3;
}

KW_Vector2 T_Curve::PointOnSegment(int seg, float t) const
{
    KW_Vector2 c[4];
    GetControlPoints(seg, c);
    // Cubic Bernstein weights; at t = 0.5 they are 1/8, 3/8, 3/8 and 1/8.
    float u = 1.0f - t;
    float b0 = u * u * u;
    float b1 = 3.0f * u * u * t;
    float b2 = 3.0f * u * t * t;
    float b3 = t * t * t;
    return c[0] * b0 + c[1] * b1 + c[2] * b2 + c[3] * b3;
}

void T_Curve::GetSegmentWidths(int seg, float& w0, float& w1) const
{
    T_Point* a = PointAt(seg);
    T_Point* b = PointAt(seg + 1);
    w0 = a ? a->fWidth.value : -1.0f;
    w1 = b ? b->fWidth.value : -1.0f;
}

bool T_Curve::IsSegmentSelected(int seg) const
{
    T_Point* a = PointAt(seg);
    T_Point* b = PointAt(seg + 1);
    return a && b && a->fSelected && b->fSelected;
}

bool T_Curve::IsSegmentDangling(int seg) const
{
    T_Point* a = PointAt(seg);
    T_Point* b = PointAt(seg + 1);
    return (a && a->fDangling) || (b && b->fDangling);
}

bool T_Curve::IsSegmentOn(int seg) const
{
    if (seg < 0 || seg >= fNumPoints) {
        PrintOutOfRange("IsSegmentOn");
        return false;
    }
    return fSegmentOn[seg];
}

void T_Curve::SetSegmentOn(int seg, bool on)
{
    if (seg < 0 || seg >= fNumPoints) {
        PrintOutOfRange("SetSegmentOn");
        return;
    }
    fSegmentOn[seg] = on;
}

float T_Curve::GetCurvature(int i, int frame)
{
    if (i < 0 || i >= fNumPoints) {
        PrintOutOfRange("GetCurvature");
        return SMOOTH;
    }
    return fCurvature[i]->GetValue(frame);
}

void T_Curve::SetCurvature(int i, float value, int frame)
{
    if (i < 0 || i >= fNumPoints) {
        PrintOutOfRange("SetCurvature");
        return;
    }
    fCurvature[i]->SetValue(frame, value);
}

void T_Curve::ResetCurvature(int pos, float value, int frame)
{
    AnimVal* c = fCurvature[pos];
    c->Clear();
    c->SetValue(frame, value);
    if (frame > 0)
        c->DeleteKey(0);
    // The slot may come from a point that was evaluated at another frame:
    // the new point is drawn with this value at once, before its layer
    // evaluates a frame again.
    c->SetCurFrame(frame);
}

void T_Curve::AddPoint(T_Point* p, int pos, int frame)
{
    if (pos < 0 || pos > fNumPoints) {
        PrintOutOfRange("AddPoint");
        return;
    }
    if (!p)
        return;
    // Growing by the count doubles the capacity; an empty curve with no slots, as left by reading
    // a count of 0, grows by 1.
    if (fNumPoints >= fCapacity)
        GrowPoints(fNumPoints > 0 ? fNumPoints : 1);

    // The points behind the insertion move one place up in this curve.
    int curveID = fMesh ? fMesh->GetCurveID(this) : -1;
    for (int k = fNumPoints - 1; k >= pos; k--) {
        T_Point* q = fMesh ? fMesh->PointAt(fPoints[k]) : nullptr;
        if (!q)
            continue;
        int r = q->FindRef(curveID, k);
        if (r >= 0)
            q->fCurvePositions[r] = k + 1;
    }
    // The slot at the count is free and owns a channel; it rotates down to pos, so the new point
    // reuses it and no channel is created or lost.
    AnimVal* freeChannel = fCurvature[fNumPoints];
    for (int k = fNumPoints; k > pos; k--) {
        fPoints[k] = fPoints[k - 1];
        fSegmentOn[k] = fSegmentOn[k - 1];
        fCurvature[k] = fCurvature[k - 1];
    }
    fCurvature[pos] = freeChannel;
    fPoints[pos] = fMesh ? fMesh->GetPointID(p) : -1;
    fSegmentOn[pos] = true;
    ResetCurvature(pos, SMOOTH, frame);

    p->AddCurve(this, pos);
    fNumPoints++;
}

void T_Curve::DeletePoint(int i)
{
    if (i < 0 || i >= fNumPoints) {
        PrintOutOfRange("DeletePoint");
        return;
    }
    AnimVal* freed = fCurvature[i];
    // The freed channel goes to the slot now past the count, keeping one channel per slot;
    // references of points behind i still hold their old positions.
    for (int k = i; k < fNumPoints - 1; k++) {
        fPoints[k] = fPoints[k + 1];
        fSegmentOn[k] = fSegmentOn[k + 1];
        fCurvature[k] = fCurvature[k + 1];
    }
    fNumPoints--;
    fCurvature[fNumPoints] = freed;
    fPoints[fNumPoints] = -1;
    fSegmentOn[fNumPoints] = true;
    if (fNumPoints <= 2)
        fClosed = false;
}

void T_Curve::GrowPoints(int n)
{
    if (n <= 0)
        return;
    Reallocate(fCapacity + n, fCapacity);
}

int T_Curve::PointID(int i) const
{
    return i >= 0 && i < fNumPoints ? fPoints[i] : -1;
}

AnimVal* T_Curve::CurvatureChannel(int i) const
{
    return i >= 0 && i < fCapacity ? fCurvature[i] : nullptr;
}

void T_Curve::Write(KW_IoStream* stream)
{
    stream->WriteIndent();
    stream->WriteInt(fNumPoints);
    stream->WriteSpace();
    stream->WriteBool(fClosed);
    stream->WriteNewline();
    stream->Indent();
    for (int i = 0; i < fNumPoints; i++) {
        stream->WriteIndent();
        stream->WriteInt(fPoints[i]);
        stream->WriteSpace();
        stream->WriteBool(fSegmentOn[i]);
        stream->WriteNewline();
        fCurvature[i]->Write(stream, true);
    }
    stream->Unindent();
}

bool T_Curve::Read(KW_IoStream* stream, int pointOffset)
{
    int32_t count = 0;
    bool closed = false;
    if (!stream->ReadInt(count) || !stream->ReadBool(closed) || count < 0)
        return false;
    fClosed = closed;
    // Fresh slots throughout, 2 x count of them in the end; they are
    // allocated as the points arrive.
    fNumPoints = 0;
    Reallocate(0, 0);
    for (int i = 0; i < count; i++) {
        if (i == fCapacity) {
            // Capacity grows by 64, then by doubling, never past 2 x count. Example: count 100
            // allocates 64 slots, then 128 at point 64, and 200 once all points are read.
            int grown = fCapacity + (fCapacity < kReadChunk ? kReadChunk : fCapacity);
            int64_t wanted = static_cast<int64_t>(count) * 2;
            if (grown > wanted)
                grown = static_cast<int>(wanted);
            Reallocate(grown, fCapacity);
        }
        int32_t id = 0;
        bool on = true;
        if (!stream->ReadInt(id) || !stream->ReadBool(on))
            return false;
        fPoints[i] = KW_OffsetIndex(id, pointOffset);
        fSegmentOn[i] = on;
        if (!fCurvature[i]->Read(stream, false))
            return false;
        // Counted only after the channel read, so on failure fNumPoints covers just the points
        // fully read.
        fNumPoints = i + 1;
    }
    int64_t wanted = static_cast<int64_t>(count) * 2;
    // A count whose double does not fit an int keeps the capacity reached.
    if (wanted > fCapacity && wanted <= 0x7fffffff)
        Reallocate(static_cast<int>(wanted), fCapacity);
    return true;
}
