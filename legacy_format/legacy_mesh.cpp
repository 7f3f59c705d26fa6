/*
 * Reads the mesh block of an old document into points, curves, shapes and point groups, and writes
 * it back in the current bracketed text form. T_Mesh::ReadOld drives the reading: each count
 * keyword reads its records into local lists, each index they hold passed through KW_OffsetIndex
 * with the counts the mesh had before the block, and only at "end_cMesh" do they join the mesh.
 * The mesh must then pass ReferencesAgree, each shape drops edges that name no curve segment, and
 * CleanUp removes unused points, short curves, empty shapes and bad groups. WriteCurrentFormat
 * repeats the edge check and the cleanup before writing, so writing also changes the mesh.
 */
#include "legacy_format/legacy_mesh.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <queue>

#include "foundation/kw_filestream.h"
#include "foundation/kw_iostream.h"
#include "foundation/kw_numeric.h"

namespace tavu_v4 {

namespace {

// Buffer size for each keyword token read by T_Mesh::ReadOld.
const int32_t kMeshTokenSize = 64;
// Buffer size for a quoted name; ScanName passes it to ScanQuoted as the limit.
const int32_t kNameBufferSize = 256;
// A line this wide or narrower is no outline.
const float kNoOutline = 1e-6f;
// Fixed brush values written into every shape's style block; an old shape record holds no brush
// values to carry over.
const float kBrushJitter = (float)(2.0 * M_PI);
const float kBrushSpacing = 0.25f;
// Effect type written for an empty effect slot; T_Shape::ReadOld also treats any negative type as
// an empty slot.
const int kEmptyEffect = -1;
// Line colour the T_Shape constructor gives a new shape.
const rgb_color kBlack = {0, 0, 0, 255};

// A count fails when it cannot be read or is negative; zero is accepted and reads no records.
bool ScanCount(KW_FileStream* stream, int* count)
{
    return stream->ScanInt(count) && *count >= 0;
}

// Reads a quoted name into a fixed buffer; on failure *name keeps its old value.
bool ScanName(KW_FileStream* stream, std::string* name)
{
    char text[kNameBufferSize];
    if (!stream->ScanQuoted(kNameBufferSize, text))
        return false;
    *name = text;
    return true;
}

// Reads count records of one kind, each made and read by read.
template <typename Record, typename Read>
bool ReadRecords(int count, std::vector<std::unique_ptr<Record>>* records, Read read)
{
    // Stops at the first record that fails; that record is freed with its unique_ptr, while those
    // already pushed stay in *records for the caller to discard.
    for (int i = 0; i < count; i++) {
        std::unique_ptr<Record> record(new Record);
        if (!read(record.get()))
            return false;
        records->push_back(std::move(record));
    }
    return true;
}

// Moves every record from *from to the end of *to in order, then clears *from, which holds only
// emptied pointers after the moves.
template <typename Record>
void Append(std::vector<std::unique_ptr<Record>>* to, std::vector<std::unique_ptr<Record>>* from)
{
    for (auto& record : *from)
        to->push_back(std::move(record));
    from->clear();
}

} // namespace

// ---- T_Point ----

bool T_Point::ReadOld(KW_FileStream* stream, bool withSelection, int curveOffset)
{
    // Reads position, width and parent bone, the selection flag only when the block's "selection"
    // line turned it on, then the curve references as curve and position pairs, each curve index
    // passed through KW_OffsetIndex with curveOffset. fCurves is cleared only after the count is
    // read, so a failure before that leaves the old references.
    int count = 0;
    if (!fPosition.ReadOld(stream) || !stream->ScanFloat(&fWidth) || !stream->ScanInt(&fParentBone))
        return false;
    if (withSelection && !stream->ScanBool(&fSelected))
        return false;
    if (!ScanCount(stream, &count))
        return false;
    fCurves.clear();
    for (int i = 0; i < count; i++) {
        CurveRef ref;
        if (!stream->ScanInt(&ref.curve) || !stream->ScanInt(&ref.position))
            return false;
        ref.curve = KW_OffsetIndex(ref.curve, curveOffset);
        fCurves.push_back(ref);
    }
    return true;
}

// Writes the fields in the order they are read, one per line after the position; the selection
// flag appears only when withSelection is set.
void T_Point::WriteCurrentFormat(KW_IoStream* stream, bool withSelection)
{
    stream->WriteTab();
    fPosition.WriteCurrentFormat(stream);
    stream->WriteTab();
    stream->WriteTab();
    stream->WriteFloat(fWidth);
    stream->WriteNewline();
    stream->WriteTab();
    stream->WriteTab();
    stream->WriteInt(fParentBone);
    stream->WriteNewline();
    if (withSelection) {
        stream->WriteTab();
        stream->WriteTab();
        stream->WriteBool(fSelected);
        stream->WriteNewline();
    }
    stream->WriteTab();
    stream->WriteTab();
    stream->WriteInt((int)fCurves.size());
    stream->WriteNewline();
    for (const CurveRef& ref : fCurves) {
        stream->WriteTab();
        stream->WriteTab();
        stream->WriteInt(ref.curve);
        stream->WriteSpace();
        stream->WriteInt(ref.position);
        stream->WriteNewline();
    }
}

// ---- T_Curve ----

bool T_Curve::ReadOld(KW_FileStream* stream, bool, int pointOffset)
{
    // The selection flag is ignored, as a curve record carries none. Reads the point count and
    // closed flag, then per point its index, passed through KW_OffsetIndex with pointOffset, and
    // its curvature channel; fPoints and fCurvature grow together, so entry i of one matches entry
    // i of the other.
    int count = 0;
    if (!ScanCount(stream, &count) || !stream->ScanBool(&fClosed))
        return false;
    fPoints.clear();
    fCurvature.clear();
    for (int i = 0; i < count; i++) {
        int point = 0;
        std::unique_ptr<AnimVal> curvature(new AnimVal);
        if (!stream->ScanInt(&point) || !curvature->ReadOld(stream))
            return false;
        fPoints.push_back(KW_OffsetIndex(point, pointOffset));
        fCurvature.push_back(std::move(curvature));
    }
    return true;
}

// Each point line writes a constant true between the index and the curvature; the old curve record
// has no value for it.
void T_Curve::WriteCurrentFormat(KW_IoStream* stream)
{
    stream->WriteTab();
    stream->WriteInt(CountPoints());
    stream->WriteSpace();
    stream->WriteBool(fClosed);
    stream->WriteNewline();
    for (int i = 0; i < CountPoints(); i++) {
        stream->WriteTab();
        stream->WriteTab();
        stream->WriteInt(fPoints[i]);
        stream->WriteSpace();
        stream->WriteBool(true);
        stream->WriteSpace();
        fCurvature[i]->WriteCurrentFormat(stream);
    }
}

// ---- T_Shape ----

T_Shape::T_Shape() : fLineColor(kBlack) {}

// Reads name and edge count first, then the optional selection flag, the fill flag and colour, the
// line width and colour, one type per slot of fEffects, and last the edges as curve and segment
// pairs. A type for which CreateShapeStyleByType gives null fails the whole shape. Edge indexes
// are not checked here; ValidateEdges does that once the mesh is complete.
bool T_Shape::ReadOld(KW_FileStream* stream, bool withSelection, int curveOffset)
{
    int count = 0;
    if (!ScanName(stream, &fName) || !ScanCount(stream, &count))
        return false;
    if (withSelection && !stream->ScanBool(&fSelected))
        return false;
    if (!stream->ScanBool(&fHasFill) || !fFillColor.ReadOld(stream) || !stream->ScanFloat(&fLineWidth) ||
        !fLineColor.ReadOld(stream))
        return false;
    for (std::unique_ptr<T_ShapeStyle>& effect : fEffects) {
        int type = 0;
        if (!stream->ScanInt(&type))
            return false;
        // The previous effect is dropped before the type is looked at, so a negative type leaves
        // the slot empty.
        effect.reset();
        if (type < 0)
            continue;
        effect = CreateShapeStyleByType(type);
        if (!effect || !effect->ReadOld(stream))
            return false;
    }
    fEdges.clear();
    for (int i = 0; i < count; i++) {
        ShapeEdge edge;
        if (!stream->ScanInt(&edge.curve) || !stream->ScanInt(&edge.segment))
            return false;
        edge.curve = KW_OffsetIndex(edge.curve, curveOffset);
        fEdges.push_back(edge);
    }
    return true;
}

void T_Shape::ValidateEdges()
{
    const T_Mesh* mesh = fMesh;
    fEdges.erase(std::remove_if(fEdges.begin(), fEdges.end(),
                                [mesh](const ShapeEdge& edge) {
                                    return edge.curve < 0 || edge.curve >= mesh->CountCurves() ||
                                           edge.segment < 0 ||
                                           edge.segment >= mesh->Curve(edge.curve).CountPoints();
                                }),
                 fEdges.end());
}

void T_Shape::WriteCurrentFormat(KW_IoStream* stream, bool withSelection)
{
    stream->WriteTab();
    stream->WriteQuoted(fName.c_str());
    stream->WriteNewline();
    stream->WriteTab();
    if (withSelection) {
        stream->WriteBool(fSelected);
        stream->WriteSpace();
    }
    stream->WriteNewline();
    stream->WriteTab();
    stream->WriteBool(fHasFill);
    stream->WriteTab();
    // Width 0 writes false and width 0.5 writes true; the width itself follows in the style block.
    stream->WriteBool(fLineWidth > kNoOutline);
    stream->WriteNewline();
    stream->WriteInt(CountEdges());
    stream->WriteNewline();
    for (const ShapeEdge& edge : fEdges) {
        stream->WriteTab();
        stream->WriteTab();
        stream->WriteInt(edge.curve);
        stream->WriteSpace();
        stream->WriteInt(edge.segment);
        stream->WriteNewline();
    }
    stream->WriteNewline();
    // The shape's own style: the old colours, width and effects.
    stream->WriteQuoted("");
    stream->WriteNewline();
    // Each colour and the width are preceded by a constant false; the old shape holds nothing for
    // these flags.
    stream->WriteBool(false);
    stream->WriteSpace();
    fFillColor.WriteCurrentFormat(stream);
    stream->WriteBool(false);
    stream->WriteSpace();
    stream->WriteFloat(fLineWidth);
    stream->WriteNewline();
    stream->WriteBool(false);
    stream->WriteSpace();
    fLineColor.WriteCurrentFormat(stream);
    stream->WriteQuoted("");
    stream->WriteNewline();
    stream->WriteBool(false);
    stream->WriteNewline();
    stream->WriteFloat(kBrushJitter);
    stream->WriteNewline();
    stream->WriteFloat(kBrushSpacing);
    stream->WriteNewline();
    stream->WriteBool(true);
    stream->WriteNewline();
    // Every slot is written, empty ones as kEmptyEffect, so the number and order of slots in the
    // output equal those of fEffects.
    for (std::unique_ptr<T_ShapeStyle>& effect : fEffects) {
        stream->WriteTab();
        if (!effect) {
            stream->WriteInt(kEmptyEffect);
            stream->WriteNewline();
            continue;
        }
        stream->WriteInt(effect->StyleType());
        stream->WriteNewline();
        stream->WriteTab();
        stream->WriteTab();
        effect->WriteCurrentFormat(stream);
        stream->WriteNewline();
    }
    stream->WriteNewline();
    stream->WriteQuoted("");
    stream->WriteNewline();
    stream->WriteQuoted("");
    stream->WriteNewline();
}

// Longest animation among the fill and line colours and the effects present; starting from
// std::max with 0 keeps the result at zero or above.
int T_Shape::AnimDuration() const
{
    int duration = std::max(0, fFillColor.Duration());
    duration = std::max(duration, fLineColor.Duration());
    for (const std::unique_ptr<T_ShapeStyle>& effect : fEffects) {
        if (effect)
            duration = std::max(duration, effect->AnimDuration());
    }
    return duration;
}

// ---- T_PointGroup ----

bool T_PointGroup::ReadOld(KW_FileStream* stream, int pointOffset)
{
    // Name and points are cleared first, so a failed read leaves the group empty or partly filled,
    // never with stale points. Each point index goes through KW_OffsetIndex with pointOffset.
    fName.clear();
    fPoints.clear();
    int count = 0;
    if (!ScanName(stream, &fName) || !ScanCount(stream, &count))
        return false;
    for (int i = 0; i < count; i++) {
        int point = 0;
        if (!stream->ScanInt(&point))
            return false;
        fPoints.push_back(KW_OffsetIndex(point, pointOffset));
    }
    return true;
}

// Writes name, count and the indexes on one line, each index followed by a space.
void T_PointGroup::WriteCurrentFormat(KW_IoStream* stream)
{
    stream->WriteTab();
    stream->WriteQuoted(fName.c_str());
    stream->WriteSpace();
    stream->WriteInt((int)fPoints.size());
    stream->WriteSpace();
    for (int point : fPoints) {
        stream->WriteInt(point);
        stream->WriteSpace();
    }
    stream->WriteNewline();
}

// ---- T_Mesh ----

void T_Mesh::Empty()
{
    // Frees every point, curve, shape and group the mesh owns.
    fPoints.clear();
    fCurves.clear();
    fShapes.clear();
    fGroups.clear();
}

// Fails unless the first token is "cMesh". p0 and c0 are the counts before this block; points and
// groups name points and use p0, points and shapes name curves and use c0, and the new records go
// after the existing ones.
bool T_Mesh::ReadOld(KW_FileStream* stream)
{
    char token[kMeshTokenSize];
    if (!stream->ScanToken(kMeshTokenSize, token) || strcmp(token, "cMesh") != 0)
        return false;
    const int p0 = CountPoints();
    const int c0 = CountCurves();
    // Set by a "selection" line; it applies to every record read after it in the block and may
    // change between count sections.
    bool withSelection = false;
    // This block's records; they join the mesh at its end. A count keyword
    // given twice in one block is refused.
    std::vector<std::unique_ptr<T_Point>> points;
    std::vector<std::unique_ptr<T_Curve>> curves;
    std::vector<std::unique_ptr<T_Shape>> shapes;
    std::vector<std::unique_ptr<T_PointGroup>> groups;
    // One flag per count keyword, in the order of counts below.
    bool seen[4] = {false, false, false, false};
    while (stream->ScanToken(kMeshTokenSize, token)) {
        int count = 0;
        int kind = -1;
        // A '#' token starts a comment; the rest of its line is skipped, and text ending inside it
        // fails the read.
        if (token[0] == '#') {
            if (!stream->SkipLine())
                return false;
            continue;
        }
        if (strcmp(token, "selection") == 0) {
            if (!stream->ScanBool(&withSelection))
                return false;
            continue;
        }
        // The records are appended, then the references must agree before edges are validated and
        // CleanUp runs, because the cleanup rewrites curve entries and groups through the point
        // references.
        if (strcmp(token, "end_cMesh") == 0) {
            Append(&fPoints, &points);
            Append(&fCurves, &curves);
            Append(&fShapes, &shapes);
            Append(&fGroups, &groups);
            if (!ReferencesAgree())
                return false;
            for (auto& shape : fShapes)
                shape->ValidateEdges();
            CleanUp();
            return true;
        }
        const char* const counts[] = {"num_points", "num_curves", "num_shapes", "num_groups"};
        for (int i = 0; i < 4; i++) {
            if (strcmp(token, counts[i]) == 0)
                kind = i;
        }
        // An unknown keyword, a repeated count keyword or a bad count fails the block; "num_points
        // 3" sets kind 0 and reads three points.
        if (kind < 0 || seen[kind] || !ScanCount(stream, &count))
            return false;
        seen[kind] = true;
        bool read = false;
        // Each case reads into the block's own list; shapes get fMesh before reading so
        // ValidateEdges can find the curves later.
        switch (kind) {
        case 0:
            read = ReadRecords(count, &points,
                               [&](T_Point* p) { return p->ReadOld(stream, withSelection, c0); });
            break;
        case 1:
            read = ReadRecords(count, &curves,
                               [&](T_Curve* c) { return c->ReadOld(stream, withSelection, p0); });
            break;
        case 2:
            read = ReadRecords(count, &shapes, [&](T_Shape* s) {
                s->fMesh = this;
                return s->ReadOld(stream, withSelection, c0);
            });
            break;
        default:
            read = ReadRecords(count, &groups, [&](T_PointGroup* g) { return g->ReadOld(stream, p0); });
            break;
        }
        if (!read)
            return false;
    }
    // The text ended before "end_cMesh"; the block's records go with the local lists.
    return false;
}

// Example: if curve 0 lists points [2, 5], point 2 must hold the reference {0, 0} and point 5 the
// reference {0, 1}; a second {0, 0} anywhere, or a missing one, fails.
bool T_Mesh::ReferencesAgree() const
{
    // Every curve position must be claimed by exactly one reference of the
    // point it names, and every reference must name such a position.
    std::vector<std::vector<bool>> claimed(fCurves.size());
    for (size_t c = 0; c < fCurves.size(); c++) {
        claimed[c].assign(fCurves[c]->fPoints.size(), false);
        for (int point : fCurves[c]->fPoints) {
            if (point < 0 || point >= CountPoints())
                return false;
        }
    }
    // Each reference is range-checked before fCurves[ref.curve] and its position are used, and the
    // curve's entry there must name point i back.
    for (int i = 0; i < CountPoints(); i++) {
        for (const CurveRef& ref : fPoints[i]->fCurves) {
            if (ref.curve < 0 || ref.curve >= CountCurves() || ref.position < 0 ||
                ref.position >= fCurves[ref.curve]->CountPoints())
                return false;
            if (fCurves[ref.curve]->fPoints[ref.position] != i || claimed[ref.curve][ref.position])
                return false;
            claimed[ref.curve][ref.position] = true;
        }
    }
    // A position left unclaimed means a curve names a point that does not refer back to it.
    for (const std::vector<bool>& positions : claimed) {
        if (std::find(positions.begin(), positions.end(), false) != positions.end())
            return false;
    }
    return true;
}

// Unused points go first, then short curves together with the shapes on them, then shapes with no
// edges or filled shapes with one edge, and last the groups that are empty or name a point outside
// the new range.
void T_Mesh::CleanUp()
{
    DeleteUnusedPoints();
    DeleteShortCurves();
    fShapes.erase(std::remove_if(fShapes.begin(), fShapes.end(),
                                 [](const std::unique_ptr<T_Shape>& shape) {
                                     // A filled shape with one edge is removed; an unfilled one
                                     // with one edge stays.
                                     return shape->CountEdges() == 0 ||
                                            (shape->fHasFill && shape->CountEdges() < 2);
                                 }),
                  fShapes.end());
    // Groups are checked against the point count left after DeleteUnusedPoints renumbered them;
    // one index out of range removes the whole group.
    const int points = CountPoints();
    fGroups.erase(std::remove_if(fGroups.begin(), fGroups.end(),
                                 [points](const std::unique_ptr<T_PointGroup>& group) {
                                     if (group->fPoints.empty())
                                         return true;
                                     for (int point : group->fPoints) {
                                         if (point < 0 || point >= points)
                                             return true;
                                     }
                                     return false;
                                 }),
                  fGroups.end());
}

// Deleting points one at a time, each taking the groups' entries with it,
// gives the same mesh as this single pass: the points without a curve go,
// the others close up and the curves name them by their new index.
void T_Mesh::DeleteUnusedPoints()
{
    std::vector<int> deleted; // original indexes, ascending
    size_t kept = 0;
    for (size_t i = 0; i < fPoints.size(); i++) {
        if (fPoints[i]->fCurves.empty())
            deleted.push_back((int)i);
        else
            fPoints[kept++] = std::move(fPoints[i]);
    }
    // With no point deleted, the curves and groups need no renumbering.
    if (deleted.empty())
        return;
    fPoints.resize(kept);
    // ReferencesAgree made each curve position claimed by exactly one reference, so this rewrites
    // every curve entry once with its point's new index; deleted points had no references, so no
    // curve names them.
    for (size_t k = 0; k < fPoints.size(); k++) {
        for (const CurveRef& ref : fPoints[k]->fCurves)
            fCurves[ref.curve]->fPoints[ref.position] = (int)k;
    }
    // Where each run of deleted points in a row begins and ends.
    std::vector<size_t> runStart(deleted.size()), runEnd(deleted.size());
    // Example: deleted [3, 4, 7] gives runStart [0, 0, 2] and runEnd [2, 2, 3], indexes into
    // deleted where each run begins and one past where it ends.
    for (size_t d = 0; d < deleted.size(); d++)
        runStart[d] = d > 0 && deleted[d - 1] == deleted[d] - 1 ? runStart[d - 1] : d;
    for (size_t d = deleted.size(); d-- > 0;)
        runEnd[d] = d + 1 < deleted.size() && deleted[d + 1] == deleted[d] + 1 ? runEnd[d + 1] : d + 1;
    for (auto& group : fGroups)
        RenumberGroup(deleted, runStart, runEnd, &group->fPoints);
}

// One point deleted at a time, the group loses the first entry equal to the
// point's index, and the entries above it drop by one. So an entry ends at its
// value less the deleted points below it; and a run of r deleted points in a
// row (all deleted at the same index) takes, at its j-th deletion, the first
// remaining entry in list order that named one of the run's first j + 1
// points. Other entries equal to that index stay and name the next point.
void T_Mesh::RenumberGroup(const std::vector<int>& deleted, const std::vector<size_t>& runStart,
                           const std::vector<size_t>& runEnd, std::vector<int>* entries)
{
    // A group entry that names a deleted point; it can be removed only during its run, from the
    // deletion whose index it first equals.
    struct Candidate {
        size_t run;  // index in deleted of the run's first point
        size_t step; // which deletion of the run reaches it first
        size_t slot; // place in the group
    };
    std::vector<Candidate> candidates;
    std::vector<int> renumbered(entries->size());
    // renumbered holds what each entry becomes if it survives: its value less the deleted points
    // below it. With deleted [3, 4], 9 becomes 7 and 4 becomes 3, the new index of point 5, the
    // first after the run.
    for (size_t slot = 0; slot < entries->size(); slot++) {
        const int value = (*entries)[slot];
        const size_t below = std::lower_bound(deleted.begin(), deleted.end(), value) - deleted.begin();
        renumbered[slot] = value - (int)below;
        // An entry naming the j-th point of its run first equals the deletion index at step j,
        // since each earlier deletion in the run lowers it by one.
        if (below < deleted.size() && deleted[below] == value)
            candidates.push_back({runStart[below], below - runStart[below], slot});
    }
    // Sorting by run, then step, then slot lets each run be handled as one stretch, in deletion
    // order.
    std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        return a.run != b.run ? a.run < b.run : a.step != b.step ? a.step < b.step : a.slot < b.slot;
    });
    std::vector<bool> removed(entries->size(), false);
    // A min-heap of slots: at each deletion the entry removed is the first in list order among
    // those already equal to the index.
    std::priority_queue<size_t, std::vector<size_t>, std::greater<size_t>> waiting;
    for (size_t c = 0; c < candidates.size();) {
        const size_t run = candidates[c].run;
        const size_t runLength = runEnd[run] - run;
        waiting = decltype(waiting)();
        size_t step = 0;
        for (;;) {
            const bool more = c < candidates.size() && candidates[c].run == run;
            // With nothing waiting, the deletions before the next candidate's step remove nothing,
            // so step jumps straight to it.
            if (waiting.empty() && more)
                step = candidates[c].step; // no deletion before it finds an entry
            // The run ends after runLength deletions; entries still waiting stay and name the
            // first point after the run.
            if (step >= runLength || (waiting.empty() && !more))
                break;
            while (c < candidates.size() && candidates[c].run == run && candidates[c].step == step)
                waiting.push(candidates[c++].slot);
            // Trace with deleted [3, 4] and group [4, 3, 3, 9]: step 0 queues slots 1 and 2 and
            // removes slot 1; step 1 adds slot 0 and removes it; the group becomes [3, 7], as
            // deleting point 3 and then the new point 3 one at a time gives.
            removed[waiting.top()] = true;
            waiting.pop();
            step++;
        }
        // Skips whatever candidates of the run remain, moving c to the next run.
        while (c < candidates.size() && candidates[c].run == run)
            c++;
    }
    // Keeps the surviving entries in order, with their renumbered values.
    size_t out = 0;
    for (size_t slot = 0; slot < entries->size(); slot++) {
        if (!removed[slot])
            (*entries)[out++] = renumbered[slot];
    }
    entries->resize(out);
}

// The curves of fewer than two points go with every shape that has an edge
// on them; the points forget them and the other curves close up.
void T_Mesh::DeleteShortCurves()
{
    // newIndex maps each curve to its index after the deletion, or -1 for one of fewer than two
    // points; point counts [3, 1, 2] give [0, -1, 1].
    std::vector<int> newIndex(fCurves.size(), -1);
    int kept = 0;
    for (size_t c = 0; c < fCurves.size(); c++) {
        if (fCurves[c]->CountPoints() >= 2)
            newIndex[c] = kept++;
    }
    // No short curve, so nothing changes.
    if (kept == CountCurves())
        return;
    // newIndex is read with each edge's old curve index, so the edges must be in range, which
    // ValidateEdges ensures before CleanUp runs.
    fShapes.erase(std::remove_if(fShapes.begin(), fShapes.end(),
                                 [&newIndex](const std::unique_ptr<T_Shape>& shape) {
                                     for (const ShapeEdge& edge : shape->fEdges) {
                                         if (newIndex[edge.curve] < 0)
                                             return true;
                                     }
                                     return false;
                                 }),
                  fShapes.end());
    for (auto& shape : fShapes) {
        for (ShapeEdge& edge : shape->fEdges)
            edge.curve = newIndex[edge.curve];
    }
    // Points drop references to removed curves and renumber the rest; a point can be left with no
    // reference.
    for (auto& point : fPoints) {
        std::vector<CurveRef>& refs = point->fCurves;
        refs.erase(std::remove_if(refs.begin(), refs.end(),
                                  [&newIndex](const CurveRef& ref) { return newIndex[ref.curve] < 0; }),
                   refs.end());
        for (CurveRef& ref : refs)
            ref.curve = newIndex[ref.curve];
    }
    // Curves are erased by the same test that built newIndex, so the remaining order matches the
    // new indexes.
    fCurves.erase(
        std::remove_if(fCurves.begin(), fCurves.end(),
                       [](const std::unique_ptr<T_Curve>& curve) { return curve->CountPoints() < 2; }),
        fCurves.end());
}

// The edge check and cleanup run before writing, so the written counts match the records that
// follow; the sections come inside "[" and "]", in the order points, curves, shapes, groups.
void T_Mesh::WriteCurrentFormat(KW_IoStream* stream, bool withSelection)
{
    for (auto& shape : fShapes)
        shape->ValidateEdges();
    CleanUp();
    // Each section starts on a new line with its keyword, which carries its trailing space, then
    // the count.
    auto section = [stream](const char* keyword, int count) {
        stream->WriteNewline();
        stream->WriteText(keyword);
        stream->WriteInt(count);
        stream->WriteNewline();
    };
    stream->WriteText("[");
    stream->WriteNewline();
    section("points ", CountPoints());
    for (auto& point : fPoints)
        point->WriteCurrentFormat(stream, withSelection);
    section("curves ", CountCurves());
    for (auto& curve : fCurves)
        curve->WriteCurrentFormat(stream);
    section("shapes ", CountShapes());
    for (auto& shape : fShapes)
        shape->WriteCurrentFormat(stream, withSelection);
    section("groups ", CountGroups());
    for (auto& group : fGroups)
        group->WriteCurrentFormat(stream);
    stream->WriteNewline();
    stream->WriteText("]");
    stream->WriteNewline();
}

// Longest animation over point positions, curvature channels and shapes; an empty mesh gives 0.
int T_Mesh::AnimDuration() const
{
    int duration = 0;
    for (const auto& point : fPoints)
        duration = std::max(duration, point->fPosition.Duration());
    for (const auto& curve : fCurves) {
        for (const auto& curvature : curve->fCurvature)
            duration = std::max(duration, curvature->Duration());
    }
    for (const auto& shape : fShapes)
        duration = std::max(duration, shape->AnimDuration());
    return duration;
}

} // namespace tavu_v4
