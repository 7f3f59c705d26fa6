/*
 * A shape is a list of edges, each a (curve id, segment index) pair held in two parallel arrays
 * with a capacity separate from the count, together with its own style and optional shared fill
 * and line styles. Changes to curve points reach the shape through AdjustForInsertedPoint and
 * AdjustForDeletedPoint, which renumber segments. ValidateEdges drops edges that no longer
 * resolve. ResolveStyle merges the own and shared styles into drawing values, and Write and Read
 * handle the shape record in matching order.
 */
#include "lib_tavu/t_shape.h"

#include <climits>
#include <cstdint>

#include "foundation/kw_bitmap.h"
#include "foundation/kw_iostream.h"
#include "foundation/kw_memstream.h"
#include "foundation/kw_numeric.h"
#include "foundation/kw_services.h"
#include "lib_tavu/t_mesh.h"

namespace {

const int kInitialEdgeCapacity = 8;
// Room for a style block in a copy; the stream grows as needed.
const int32_t kCopyStreamCapacity = 128;
// Bounds starts from min above max, so a shape with no resolvable edge returns this inverted box.
const float kEmptyBoxMin = 1000000.0f;
const float kEmptyBoxMax = -1000000.0f;

} // namespace

// The own style starts with no fill colour, line width or line colour defined, so ResolveStyle
// takes those values from the shared styles where they define them.
T_Shape::T_Shape(int frame)
    : fSelected(false),
      fHasFill(true),
      fHasOutline(false),
      fFillAllowed(true),
      fMyStyle(frame),
      fFillStyle(nullptr),
      fLineStyle(nullptr),
      fMesh(nullptr),
      fNumEdges(0),
      fEdgeCapacity(kInitialEdgeCapacity),
      fEdgeCurves(new int[kInitialEdgeCapacity]),
      fEdgeSegments(new int[kInitialEdgeCapacity])
{
    fMyStyle.fDefineFillCol = false;
    fMyStyle.fDefineLineWidth = false;
    fMyStyle.fDefineLineCol = false;
}

T_Shape::~T_Shape()
{
    delete[] fEdgeCurves;
    delete[] fEdgeSegments;
}

// On an out-of-range index the outputs keep whatever the caller put in them.
void T_Shape::GetEdge(int i, int& curveID, int& segID) const
{
    if (i < 0 || i >= fNumEdges) {
        KW_GetServices().ConsolePrintError("T_Shape::GetEdge - out of range");
        return;
    }
    curveID = fEdgeCurves[i];
    segID = fEdgeSegments[i];
}

// A full list grows by its own count: 8 edges in 8 slots become 16 slots. An empty list, which can
// have capacity 0 after Read, grows by 1.
void T_Shape::AddEdge(int curveID, int segID)
{
    if (fNumEdges >= fEdgeCapacity)
        GrowEdges(fNumEdges > 0 ? fNumEdges : 1);
    fEdgeCurves[fNumEdges] = curveID;
    fEdgeSegments[fNumEdges] = segID;
    fNumEdges++;
}

// Capacity rises by n. Only the used entries are copied, so nothing past fNumEdges is carried
// over.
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

// Capacity stays as it is; only the count drops.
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

// Only the first matching edge changes; nothing happens when none matches.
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

// A point inserted at pos > 0 splits segment pos - 1, and segments from pos up move up by one.
// Example: edges {1, 2, 3}, insert at 2: segment 1 is split, 2 and 3 become 3 and 4, and segment 2
// is added, giving {1, 3, 4, 2}.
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
    // Without a curve, -2 matches no stored segment, so no closing split is detected.
    int closing = curve ? curve->GetNumSegments() - 1 : -2;
    for (int i = 0; i < fNumEdges; i++) {
        if (fEdgeCurves[i] != curveID)
            continue;
        int s = fEdgeSegments[i];
        // An edge stored as segment -1 marks a split but is not renumbered.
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

// The edge whose segment starts at the deleted point is removed, and segments above it drop by
// one. On an open curve, deleting the last point (pos == n - 1) also removes segment n - 2, which
// ends there. Example: for an open curve of 5 points, deleting point 2 removes segment 2, turns 3
// into 2 and leaves 1, which now reaches point 3. n is read from the curve as it stands at the
// call.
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

// Removes edges whose curve lookup fails or whose segment index is at least the curve's point
// count; negative indices are kept.
void T_Shape::ValidateEdges()
{
    int i = 0;
    while (i < fNumEdges) {
        T_Curve* curve = fMesh ? fMesh->CurveAt(fEdgeCurves[i]) : nullptr;
        if (!curve || fEdgeSegments[i] >= curve->GetNumPoints()) {
            for (int k = i; k < fNumEdges - 1; k++) {
                fEdgeCurves[k] = fEdgeCurves[k + 1];
                fEdgeSegments[k] = fEdgeSegments[k + 1];
            }
            fNumEdges--;
            continue; // the edge moved into place i is examined next
        }
        i++;
    }
}

void T_Shape::SetCurFrame(int frame)
{
    fMyStyle.SetCurFrame(frame);
}

// The longest of the own, fill and line durations, with negative results clamped to 0.
int T_Shape::AnimDuration()
{
    int duration = fMyStyle.AnimDuration();
    if (fFillStyle && fFillStyle->AnimDuration() > duration)
        duration = fFillStyle->AnimDuration();
    if (fLineStyle && fLineStyle->AnimDuration() > duration)
        duration = fLineStyle->AnimDuration();
    return duration > 0 ? duration : 0;
}

// The box covers the four points GetControlPoints returns for each edge, not the drawn curve
// traced point by point.
void T_Shape::Bounds(KW_Vector2& min, KW_Vector2& max)
{
    min.Set(kEmptyBoxMin, kEmptyBoxMin);
    max.Set(kEmptyBoxMax, kEmptyBoxMax);
    for (int i = 0; i < fNumEdges; i++) {
        T_Curve* curve = fMesh ? fMesh->CurveAt(fEdgeCurves[i]) : nullptr;
        if (!curve)
            continue;
        KW_Vector2 pts[4];
        curve->GetControlPoints(fEdgeSegments[i], pts);
        for (const KW_Vector2& p : pts) {
            if (p.x < min.x)
                min.x = p.x;
            if (p.y < min.y)
                min.y = p.y;
            if (p.x > max.x)
                max.x = p.x;
            if (p.y > max.y)
                max.y = p.y;
        }
    }
}

// The own style is copied by writing it to a memory stream and reading it back. If OpenWrite
// returns nonzero, the own style stays unchanged, while the shared style names and pointers are
// still copied.
void T_Shape::CopyStyleProperties(T_Shape* other)
{
    if (!other || other == this)
        return;
    KW_MemStream stream;
    if (stream.OpenWrite(kCopyStreamCapacity) == 0) {
        other->fMyStyle.Write(&stream);
        stream.Rewind();
        fMyStyle.Read(&stream);
    }
    fFillStyleName.Set(other->fFillStyleName);
    fFillStyle = other->fFillStyle;
    fLineStyleName.Set(other->fLineStyleName);
    fLineStyle = other->fLineStyle;
}

void T_Shape::RemoveStyles()
{
    fFillStyleName.Set("");
    fFillStyle = nullptr;
    fLineStyleName.Set("");
    fLineStyle = nullptr;
}

// Header line (name, selected, fill, outline, fill allowed), edge count, one pair per line, own
// style, then fill and line style names. A linked style supplies its current name; otherwise the
// stored name is written.
void T_Shape::Write(KW_IoStream* stream)
{
    stream->WriteIndent();
    stream->WriteQuoted(fName.Text());
    stream->WriteSpace();
    stream->WriteBool(fSelected);
    stream->WriteSpace();
    stream->WriteBool(fHasFill);
    stream->WriteSpace();
    stream->WriteBool(fHasOutline);
    stream->WriteSpace();
    stream->WriteBool(fFillAllowed);
    stream->WriteNewline();

    stream->Indent();
    stream->WriteIndent();
    stream->WriteInt(fNumEdges);
    stream->WriteNewline();
    for (int i = 0; i < fNumEdges; i++) {
        stream->WriteIndent();
        stream->WriteTab();
        stream->WriteInt(fEdgeCurves[i]);
        stream->WriteSpace();
        stream->WriteInt(fEdgeSegments[i]);
        stream->WriteNewline();
    }
    fMyStyle.Write(stream);
    stream->WriteIndent();
    stream->WriteQuoted(fFillStyle ? fFillStyle->fName.Text() : fFillStyleName.Text());
    stream->WriteNewline();
    stream->WriteIndent();
    stream->WriteQuoted(fLineStyle ? fLineStyle->fName.Text() : fLineStyleName.Text());
    stream->WriteNewline();
    stream->Unindent();
    stream->WriteNewline();
}

bool T_Shape::Read(KW_IoStream* stream, int curveOffset)
{
    if (!stream->ReadQuoted(fName) || !stream->ReadBool(fSelected) || !stream->ReadBool(fHasFill) ||
        !stream->ReadBool(fHasOutline))
        return false;
    // Version 12 and later store fFillAllowed; older streams get true.
    if (stream->Version() >= 12) {
        if (!stream->ReadBool(fFillAllowed))
            return false;
    } else {
        fFillAllowed = true;
    }

    int32_t count = 0;
    if (!stream->ReadInt(count) || count < 0)
        return false;
    // The edges are appended as they arrive (the list doubles), so that a
    // count larger than the data allocates no more than what was read; a
    // complete list ends with room for twice its count.
    fNumEdges = 0;
    for (int i = 0; i < count; i++) {
        int32_t curve = 0, segment = 0;
        if (!stream->ReadInt(curve) || !stream->ReadInt(segment))
            return false;
        AddEdge(KW_OffsetIndex(curve, curveOffset), segment);
    }
    // After a complete list the capacity becomes 2 * count. A count of 0 leaves null arrays of
    // capacity 0, which AddEdge handles by growing by 1.
    int64_t room = static_cast<int64_t>(count) * 2;
    if (room <= INT_MAX && room != fEdgeCapacity) {
        int capacity = static_cast<int>(room);
        int* curves = capacity > 0 ? new int[capacity] : nullptr;
        int* segments = capacity > 0 ? new int[capacity] : nullptr;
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

    if (!fMyStyle.Read(stream))
        return false;
    // Only the style names come from the stream; both links stay null after reading.
    fFillStyle = nullptr;
    fLineStyle = nullptr;
    return stream->ReadQuoted(fFillStyleName) && stream->ReadQuoted(fLineStyleName);
}

namespace {

// Whether the style's brush record exists and holds an image.
bool HasBrushImage(const T_Style& style)
{
    return style.fBrushRenderImage && style.fBrushRenderImage->IsValid();
}

} // namespace

// Values start from the own style. Each shared style, fill first and then line, supplies a value
// only where the own style does not define it, so when both define a fill colour the line style's
// wins. A brush image on the own style always wins; otherwise the last shared style with an image
// is used. A shape without outline gets line width 0 whatever the styles say.
void T_Shape::ResolveStyle(T_ResolvedStyle* out)
{
    T_Style& own = fMyStyle;
    out->fillColor = own.fFillCol.value;
    out->lineWidth = own.fLineWidth;
    out->lineColor = own.fLineCol.value;
    own.ResolveBrush();
    out->brushStyle = HasBrushImage(own) ? &own : nullptr;
    T_Style* applied[2] = {fFillStyle, fLineStyle};
    for (T_Style* style : applied) {
        if (!style)
            continue;
        if (style->fDefineFillCol && !own.fDefineFillCol)
            out->fillColor = style->fFillCol.value;
        if (style->fDefineLineWidth && !own.fDefineLineWidth)
            out->lineWidth = style->fLineWidth;
        if (style->fDefineLineCol && !own.fDefineLineCol)
            out->lineColor = style->fLineCol.value;
        style->ResolveBrush();
        if (HasBrushImage(*style) && out->brushStyle != &own)
            out->brushStyle = style;
    }
    if (!fHasOutline)
        out->lineWidth = 0.0f;
}
