/*
 * Keeps a growable array of heap-allocated bones that refer to one another by index (a parent plus
 * angle, position and scale controllers), and builds each bone's matrices from the root down.
 * UpdateBoneMatrix first runs ControlPass, which copies controller deviations into the bones they
 * drive; UpdateOne then collects a bone's unfinished ancestors and BuildMatrices fills them top
 * first, each from its parent's finished matrices. DeleteBone removes a whole subtree and
 * renumbers the surviving links, and RenumberAfterDelete predicts those numbers. Read appends
 * bones from a block, checks their links and counts them only when everything succeeded;
 * fGeneration is advanced whenever bones are destroyed.
 */
#include "lib_tavu/t_skeleton.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "foundation/kw_iostream.h"
#include "foundation/kw_memstream.h"
#include "foundation/kw_services.h"

namespace {

const char* const kCodeFile = "lib_tavu/t_skeleton";

// Checks of the skeleton reader, named in its read errors.
const int kCheckToken = 59;
const int kCheckBindingMode = 71;
const int kCheckBoneCount = 75;
const int kCheckBoneRecord = 85;

// Bones announced by a block are given room at most this many ahead of the
// bones actually read, so a damaged count cannot claim memory by itself.
const int kReadChunk = 4096;

// Starting distance of NearestBone; a bone at least this far away is never picked.
const float kFar = 1000000.0f;

// The application's automatic naming preference ("AutoNaming").
bool AutoNamingOn()
{
    return KW_GetServices().AutoNaming();
}

KW_Vector2 Apply(const KW_Matrix& m, float x, float y)
{
    KW_Vector2 v(x, y);
    m.Transform(v);
    return v;
}

float Clamp(float v, float low, float high)
{
    return v < low ? low : (v > high ? high : v);
}

} // namespace

T_Skeleton::T_Skeleton() : fBindingMode(FLEXI_BINDING), fNumBones(0), fCapacity(2), fBones(new T_Bone*[2]())
{}

T_Skeleton::~T_Skeleton()
{
    Empty();
    delete[] fBones;
}

void T_Skeleton::Empty()
{
    fGeneration.Advance();
    for (int i = 0; i < fNumBones; i++) {
        delete fBones[i];
        fBones[i] = nullptr;
    }
    fNumBones = 0;
}

void T_Skeleton::GrowTo(int minimum)
{
    // Doubling is done in 64 bits so a large capacity cannot overflow; e.g. capacity 2 asked for 3
    // becomes 4, asked for 10 becomes 10. New slots past the old capacity start null.
    int64_t capacity = static_cast<int64_t>(fCapacity) * 2;
    if (capacity < minimum)
        capacity = minimum;
    if (capacity > INT32_MAX / 2)
        capacity = INT32_MAX / 2;
    T_Bone** bones = new T_Bone*[capacity]();
    for (int i = 0; i < fCapacity; i++)
        bones[i] = fBones[i];
    delete[] fBones;
    fBones = bones;
    fCapacity = static_cast<int>(capacity);
}

T_Bone* T_Skeleton::GetBone(int index) const
{
    if (index < 0 || index >= fNumBones)
        return nullptr;
    return fBones[index];
}

int T_Skeleton::GetBoneID(const T_Bone* bone) const
{
    for (int i = 0; i < fNumBones; i++) {
        if (fBones[i] == bone)
            return i;
    }
    return -1;
}

int T_Skeleton::ValidParent(int bone) const
{
    // The bone itself must be in range; a parent index outside the bones counts as no parent, so
    // such a bone is treated as a root.
    int p = fBones[bone]->fParent;
    return (p >= 0 && p < fNumBones) ? p : -1;
}

// ---------------------------------------------------------------------------
// Selection

int T_Skeleton::SelectedBoneID() const
{
    for (int i = 0; i < fNumBones; i++) {
        if (fBones[i]->fSelected)
            return i;
    }
    return -1;
}

void T_Skeleton::SelectNone()
{
    for (int i = 0; i < fNumBones; i++)
        fBones[i]->fSelected = false;
}

void T_Skeleton::SelectAll()
{
    for (int i = 0; i < fNumBones; i++)
        fBones[i]->fSelected = true;
}

void T_Skeleton::SelectInverse()
{
    for (int i = 0; i < fNumBones; i++)
        fBones[i]->fSelected = !fBones[i]->fSelected;
}

void T_Skeleton::SelectConnected()
{
    // Every round selects at least one more bone, so this ends.
    bool changed = true;
    // Only ever selects, so every tree containing a selected bone ends fully selected. Example
    // with 1 the child of 0 and 2 the child of 1, only 2 selected: round one selects 1 (when 2 is
    // visited), round two selects 0, round three changes nothing.
    while (changed) {
        changed = false;
        for (int i = 0; i < fNumBones; i++) {
            int p = ValidParent(i);
            if (p < 0)
                continue;
            if (fBones[i]->fSelected != fBones[p]->fSelected) {
                fBones[i]->fSelected = true;
                fBones[p]->fSelected = true;
                changed = true;
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Matrices

void T_Skeleton::ControlPass()
{
    // Each controlled bone takes its own frame-0 value plus the controller's deviation from the
    // controller's frame-0 value, times the control scale. Bones go in index order, so a
    // controller with a higher index contributes the value it had before this pass.
    for (int i = 0; i < fNumBones; i++) {
        T_Bone* b = fBones[i];
        int c = b->fAngleControlParent;
        if (c >= 0 && c < fNumBones) {
            T_Bone* cb = fBones[c];
            float rest = b->fAnimAngle.GetValue(0);
            // Example: rest 0.5, controller rest 1.0 and now 1.3, scale 2 gives 0.5 + 0.3 x 2 =
            // 1.1; constraints -0.2 to 0.4 are relative to the rest and clamp it to 0.9.
            b->fAngle = rest + (cb->fAngle - cb->fAnimAngle.GetValue(0)) * b->fAngleControlScale;
            if (b->fConstraints)
                b->fAngle = Clamp(b->fAngle, rest + b->fMinConstraint, rest + b->fMaxConstraint);
        }
        c = b->fPosControlParent;
        if (c >= 0 && c < fNumBones) {
            T_Bone* cb = fBones[c];
            KW_Vector2 d = cb->fPos - cb->fAnimPos.GetValue(0);
            d.x *= b->fPosControlScale.x;
            d.y *= b->fPosControlScale.y;
            b->fPos = b->fAnimPos.GetValue(0) + d;
        }
        c = b->fScaleControlParent;
        if (c >= 0 && c < fNumBones) {
            T_Bone* cb = fBones[c];
            b->fScale =
                b->fAnimScale.GetValue(0) + (cb->fScale - cb->fAnimScale.GetValue(0)) * b->fScaleControlScale;
        }
    }
}

bool T_Skeleton::HasForwardControls() const
{
    // A forward control is a controller with a higher index than the bone it drives; only such
    // links make a repeated ControlPass give a different result.
    for (int i = 0; i < fNumBones; i++) {
        const T_Bone* b = fBones[i];
        if (b->fAngleControlParent > i || b->fPosControlParent > i || b->fScaleControlParent > i)
            return true;
    }
    return false;
}

void T_Skeleton::UpdateBoneMatrix(int bone)
{
    ControlPass();
    bool forward = HasForwardControls();
    if (bone == -1) {
        // Index -1 rebuilds every bone: done flags are cleared first so no stale matrix is reused,
        // then each bone is built with its ancestors.
        for (int i = 0; i < fNumBones; i++)
            fBones[i]->fMatrixDone = false;
        for (int i = 0; i < fNumBones; i++) {
            if (!fBones[i]->fMatrixDone)
                UpdateOne(i, forward);
        }
        // Only the full rebuild refreshes the rest base and tip that DistanceToBone and
        // NearestBone measure against.
        for (int i = 0; i < fNumBones; i++) {
            T_Bone* b = fBones[i];
            b->fRestBase = Apply(b->fRestMatrix, 0.0f, 0.0f);
            b->fRestTip = Apply(b->fRestMatrix, b->fLength, 0.0f);
        }
        return;
    }
    // A single bone reuses every ancestor still marked done from an earlier update; an index out
    // of range is ignored.
    if (bone >= 0 && bone < fNumBones)
        UpdateOne(bone, forward);
}

void T_Skeleton::UpdateOne(int bone, bool forwardControls)
{
    // The bone and its ancestors whose matrices are not done yet, bottom
    // first. A parent already on the chain closes a cycle: the walk stops
    // there and the top of the chain is built as a root.
    if (static_cast<int>(fOnChain.size()) < fNumBones)
        fOnChain.resize(fNumBones, 0);
    // fOnChain is scratch kept between calls; it only grows, to the bone count.
    fChain.clear();
    fChain.push_back(bone);
    fOnChain[bone] = 1;
    int p = ValidParent(bone);
    while (p >= 0 && !fBones[p]->fMatrixDone && !fOnChain[p]) {
        fChain.push_back(p);
        fOnChain[p] = 1;
        p = ValidParent(p);
    }
    // Flags are cleared right after the walk so the scratch is all zeros on the next call.
    for (int i : fChain)
        fOnChain[i] = 0;
    // Each parent update runs the control pass again first; without forward
    // control links another pass changes nothing.
    if (forwardControls) {
        for (size_t i = 1; i < fChain.size(); i++)
            ControlPass();
    }
    // Built in reverse, topmost first, so each bone finds its parent done; e.g. chain 5, 3, 0
    // builds 0, then 3, then 5.
    for (size_t i = fChain.size(); i-- > 0;)
        BuildMatrices(fChain[i]);
}

void T_Skeleton::BuildMatrices(int index)
{
    // Builders multiply onto the front: each matrix is built from its
    // starting matrix in the reverse of the order its steps act on a point.
    T_Bone* b = fBones[index];
    int p = ValidParent(index);
    // A parent that is not done (the top of a cut cycle) is ignored: the bone starts from identity
    // matrices and scale 1.
    const T_Bone* parent = (p >= 0 && fBones[p]->fMatrixDone) ? fBones[p] : nullptr;
    KW_Matrix startRest, startMoved, startPt;
    float s = 1.0f;
    if (parent) {
        s = parent->fScale;
        startRest = parent->fRestMatrix;
        startMoved = parent->fChildMovedMatrix;
        startPt = parent->fChildPtMatrix;
    }

    float restAngle = b->fAnimAngle.GetValue(0);
    KW_Vector2 restPos = b->fAnimPos.GetValue(0);
    KW_Vector2 moved = b->fPos + b->fOffset;
    // The parent's scale stretches only along its x axis, so only the x of the child's position
    // follows it; e.g. parent scale 2 and position plus offset (1, 0.5) give (2, 0.5).
    moved.x *= s;
    KW_Vector2 restBase = Apply(startRest, restPos.x, restPos.y);
    KW_Vector2 movedBase = Apply(startRest, moved.x, moved.y);

    b->fRestMatrix = startRest;
    b->fRestMatrix.Translate(restPos.x, restPos.y, 0.0f);
    b->fRestMatrix.Rotate(2, restAngle);

    b->fChildMovedMatrix = startMoved;
    b->fChildMovedMatrix.Translate(moved.x, moved.y, 0.0f);
    b->fChildMovedMatrix.Rotate(2, b->fAngle);
    b->fMovedMatrix = b->fChildMovedMatrix;
    // fMovedMatrix adds the bone's own x scale; children start from fChildMovedMatrix, which lacks
    // it, so they do not inherit it.
    b->fMovedMatrix.Scale(b->fScale, 1.0f, 1.0f);

    KW_Vector2 d = Apply(b->fRestMatrix, 0.0f, 0.0f);
    KW_Vector2 e = Apply(b->fRestMatrix, b->fLength, 0.0f);
    float a = std::atan2(e.y - d.y, e.x - d.x);
    // Both bases go through the parent's rest matrix, so shift is how far the moved base lies from
    // the rest base.
    KW_Vector2 shift = movedBase - restBase;

    // Read in the order the steps act on a point, fPtMatrix moves the rest base d to the origin,
    // turns the bone onto the x axis, scales along it, turns back, turns by the change of angle,
    // moves back to d, shifts by the base's displacement, then applies the parent's point matrix.
    // With no angle change, no shift and scale 1 it equals the parent's.
    b->fChildPtMatrix = startPt;
    b->fChildPtMatrix.Translate(shift.x, shift.y, 0.0f);
    b->fChildPtMatrix.Translate(d.x, d.y, 0.0f);
    b->fChildPtMatrix.Rotate(2, b->fAngle - restAngle);

    b->fPtMatrix = b->fChildPtMatrix;
    b->fPtMatrix.Rotate(2, a);
    b->fPtMatrix.Scale(b->fScale, 1.0f, 1.0f);
    b->fPtMatrix.Rotate(2, -a);
    b->fPtMatrix.Translate(-d.x, -d.y, 0.0f);

    // Appended last, so it acts first on a point, completing the rotation about d; fChildPtMatrix
    // is the same mapping without the bone's own scale.
    b->fChildPtMatrix.Translate(-d.x, -d.y, 0.0f);
    b->fMatrixDone = true;
}

// ---------------------------------------------------------------------------
// Adding and deleting

T_Bone* T_Skeleton::AddBone(int frame)
{
    T_Bone* bone = new T_Bone(frame);
    // With automatic naming, an unnamed bone is named after its 1-based position, e.g. the third
    // bone after 3.
    if (bone->fName.IsEmpty() && AutoNamingOn())
        bone->fName.Set(fNumBones + 1);
    if (fNumBones >= fCapacity)
        GrowTo(fNumBones + 1);
    bone->fSkeleton = this;
    fBones[fNumBones++] = bone;
    return bone;
}

void T_Skeleton::DeleteBone(int bone, int depth)
{
    (void)depth;
    if (bone < 0 || bone >= fNumBones) {
        KW_GetServices().ConsolePrintError("T_Skeleton:DeleteBone - out of range");
        return;
    }
    // The bones to remove: the bone and every bone whose parent chain
    // reaches it.
    std::vector<char> removed(fNumBones, 0);
    // IsBoneChild(bone, i) also holds for i equal to bone, so the bone itself is removed.
    for (int i = 0; i < fNumBones; i++)
        removed[i] = IsBoneChild(bone, i) ? 1 : 0;

    // Links to a removed bone are cleared; the others move down by the
    // number of removed bones below them.
    std::vector<int> newIndex(fNumBones, -1);
    // Example: 5 bones with 1 and 3 removed map 0, 2 and 4 to 0, 1 and 2.
    int kept = 0;
    for (int i = 0; i < fNumBones; i++) {
        if (!removed[i])
            newIndex[i] = kept++;
    }
    auto renumber = [&](int& link, bool clearRemoved) {
        if (link < 0 || link >= fNumBones)
            return;
        if (removed[link]) {
            if (clearRemoved)
                link = -1;
            return;
        }
        link = newIndex[link];
    };
    int out = 0;
    for (int i = 0; i < fNumBones; i++) {
        T_Bone* b = fBones[i];
        if (removed[i]) {
            fGeneration.Advance();
            delete b;
            continue;
        }
        renumber(b->fParent, true);
        renumber(b->fAngleControlParent, true);
        renumber(b->fPosControlParent, true);
        renumber(b->fScaleControlParent, true);
        fBones[out++] = b;
    }
    for (int i = out; i < fNumBones; i++)
        fBones[i] = nullptr;
    fNumBones = out;
}

// ---------------------------------------------------------------------------
// Tree queries

int T_Skeleton::CountBoneChildren(int bone, bool freeOnly) const
{
    if (bone < 0 || bone >= fNumBones) {
        KW_GetServices().ConsolePrintError("T_Skeleton:CountBoneChildren - out of range");
        return 0;
    }
    int n = 0;
    for (int i = 0; i < fNumBones; i++) {
        // Compares the raw parent index, so only direct children count.
        if (fBones[i]->fParent == bone && (!freeOnly || fBones[i]->IsFree()))
            n++;
    }
    return n;
}

int T_Skeleton::GetFirstChildBone(int bone, bool freeOnly) const
{
    if (bone < 0 || bone >= fNumBones) {
        KW_GetServices().ConsolePrintError("T_Skeleton:GetFirstChildBone - out of range");
        return -1;
    }
    for (int i = 0; i < fNumBones; i++) {
        if (fBones[i]->fParent == bone && (!freeOnly || fBones[i]->IsFree()))
            return i;
    }
    return -1;
}

bool T_Skeleton::IsBoneChild(int a, int b) const
{
    if (a < 0 || b < 0 || a >= fNumBones || b >= fNumBones)
        return false;
    // At most fNumBones steps: a longer walk goes round a cycle.
    int cur = b;
    // The bone itself counts as reached, so IsBoneChild(a, a) is true; a cycle not containing a
    // ends after the step bound.
    for (int steps = 0; cur >= 0 && steps <= fNumBones; steps++) {
        if (cur == a)
            return true;
        cur = ValidParent(cur);
    }
    return false;
}

bool T_Skeleton::IsBoneParent(int a, int b) const
{
    // True when a equals b or a's parent chain reaches b.
    return IsBoneChild(b, a);
}

int T_Skeleton::RenumberAfterDelete(int deletedBone, int bone) const
{
    // Gives the index that bone, or its nearest surviving ancestor, would have after
    // DeleteBone(deletedBone), matching that method's renumbering; -1 when none survives.
    if (bone < 0 || bone >= fNumBones)
        return -1;
    auto flagged = [&](int i) {
        return i == deletedBone || (deletedBone >= 0 && IsBoneChild(deletedBone, i));
    };
    int cur = bone;
    for (int steps = 0; flagged(cur); steps++) {
        cur = ValidParent(cur);
        if (cur < 0 || steps >= fNumBones)
            return -1;
    }
    // Example: bone 1 the child of 0 and 3 the child of 1, deleting 1: bone 3 walks up to 0 and
    // gives 0; bone 4 has 1 and 3 flagged below it and gives 2.
    int below = 0;
    for (int i = 0; i < cur; i++) {
        if (flagged(i))
            below++;
    }
    return cur - below;
}

float T_Skeleton::DistanceToBone(int bone, const KW_Vector2& p) const
{
    const T_Bone* b = fBones[bone];
    const KW_Vector2& base = b->fRestBase;
    const KW_Vector2& tip = b->fRestTip;
    // Measured against the rest base and tip. Beyond either end it is the distance to that end; a
    // zero-length bone always takes the first case. Example: base (0,0), tip (2,0), p (1,1) fails
    // both end tests and gives the perpendicular distance 1.
    if ((base - tip).Dot(p - base) >= 0.0f)
        return (p - base).Mag();
    if ((tip - base).Dot(p - tip) >= 0.0f)
        return (p - tip).Mag();
    KW_Vector2 u = base - tip;
    u.NormMe();
    KW_Vector2 v = p - tip;
    return (v - u * v.Dot(u)).Mag();
}

int T_Skeleton::NearestBone(const KW_Vector2& point) const
{
    // The strict comparison keeps the lowest index on ties; -1 with no bones.
    int best = -1;
    float bestDistance = kFar;
    for (int i = 0; i < fNumBones; i++) {
        float d = DistanceToBone(i, point);
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

// ---------------------------------------------------------------------------
// Dynamics state

void T_Skeleton::SaveBoneState(KW_MemStream* stream) const
{
    // The stream is rewound and written from its start: the bone count, then five values for each
    // bone whose dynamics flag is set.
    if (!stream->IsOpen())
        stream->OpenWrite(128);
    stream->Rewind();
    stream->WriteInt(fNumBones);
    stream->WriteNewline();
    for (int i = 0; i < fNumBones; i++) {
        const T_Bone* b = fBones[i];
        if (!b->fBoneDynamics.value)
            continue;
        stream->WriteVector2(b->fDynPrevBase);
        stream->WriteSpace();
        stream->WriteVector2(b->fDynPrevTip);
        stream->WriteSpace();
        stream->WriteFloat(b->fDynAngle);
        stream->WriteSpace();
        stream->WriteFloat(b->fDynForce);
        stream->WriteSpace();
        stream->WriteFloat(b->fDynVelocity);
        stream->WriteNewline();
    }
}

void T_Skeleton::LoadBoneState(KW_MemStream* stream)
{
    if (!stream->IsOpen())
        return;
    stream->Rewind();
    int32_t count = 0;
    // A stored count different from the bone count loads nothing; values must be read back with
    // the same bones flagged, in the same order, and a failure partway keeps the bones already
    // loaded.
    if (!stream->ReadInt(count) || count != fNumBones)
        return;
    for (int i = 0; i < fNumBones; i++) {
        T_Bone* b = fBones[i];
        if (!b->fBoneDynamics.value)
            continue;
        if (!stream->ReadVector2(b->fDynPrevBase) || !stream->ReadVector2(b->fDynPrevTip) ||
            !stream->ReadFloat(b->fDynAngle) || !stream->ReadFloat(b->fDynForce) ||
            !stream->ReadFloat(b->fDynVelocity))
            return;
    }
}

// ---------------------------------------------------------------------------
// Skeleton block

void T_Skeleton::Write(KW_IoStream* s)
{
    // Writes the block that Read parses: brackets around the binding_mode and bones lines, with
    // the bone records one level deeper.
    s->WriteIndent();
    s->WriteChar('[');
    s->WriteNewline();
    s->Indent();
    s->WriteIndent();
    s->WriteText("binding_mode ");
    s->WriteInt(fBindingMode);
    s->WriteNewline();
    s->WriteIndent();
    s->WriteText("bones ");
    s->WriteInt(fNumBones);
    s->WriteNewline();
    s->Indent();
    for (int i = 0; i < fNumBones; i++)
        fBones[i]->Write(s);
    s->Unindent();
    s->Unindent();
    s->WriteIndent();
    s->WriteChar(']');
    s->WriteNewline();
}

bool T_Skeleton::LinksValid(int first, int end) const
{
    for (int i = first; i < end; i++) {
        const T_Bone* b = fBones[i];
        // Parents must be -1 or inside the new range; control links are checked only against end.
        if (b->fParent != -1 && (b->fParent < first || b->fParent >= end))
            return false;
        if (b->fAngleControlParent >= end || b->fPosControlParent >= end || b->fScaleControlParent >= end)
            return false;
    }
    // Every walk up the parents must reach a root. State per bone: 0 not
    // seen, 1 on the walk in progress, 2 known to reach a root.
    std::vector<char> state(end - first, 0);
    // Example: bone 0 with parent 1 and bone 1 with parent 0: the walk from 0 marks both 1 and
    // reaches 0 again, still 1, so the block is refused.
    for (int i = first; i < end; i++) {
        int cur = i;
        while (cur != -1 && state[cur - first] == 0) {
            state[cur - first] = 1;
            cur = fBones[cur]->fParent;
        }
        if (cur != -1 && state[cur - first] == 1)
            return false;
        // Bones of a finished walk are marked 2 so later walks stop on them, keeping the check
        // linear.
        for (cur = i; cur != -1 && state[cur - first] == 1; cur = fBones[cur]->fParent)
            state[cur - first] = 2;
    }
    return true;
}

bool T_Skeleton::Read(KW_IoStream* s)
{
    // Bones are counted only when the whole block has been read.
    int held = fNumBones;
    int check = 0;
    KW_String token;
    for (;;) {
        if (!s->ReadToken(token)) {
            check = kCheckToken;
            break;
        }
        if (token == "[")
            continue;
        // A closing bracket or an empty token ends the block successfully.
        if (token == "]" || token.IsEmpty())
            break;
        if (token.CharAt(0) == '#') {
            s->SkipLine();
            continue;
        }
        if (token == "binding_mode") {
            int32_t mode = 0;
            if (!s->ReadInt(mode)) {
                check = kCheckBindingMode;
                break;
            }
            // The mode is kept as read, even if the block later fails.
            fBindingMode = mode;
            continue;
        }
        if (token == "bones") {
            int32_t n = 0;
            if (!s->ReadInt(n) || n < 0) {
                check = kCheckBoneCount;
                break;
            }
            int first = held;
            // A second bones keyword appends after the first; the total stays within the capacity
            // cap of GrowTo.
            if (static_cast<int64_t>(first) + n > INT32_MAX / 2) {
                check = kCheckBoneCount;
                break;
            }
            // Example: first 0, n 10, capacity 2 pre-grows to 20. A count above kReadChunk gets no
            // room up front; the loop then grows by doubling only as bones are actually read.
            if (first + n >= fCapacity && n <= kReadChunk)
                GrowTo(2 * (first + n));
            for (int i = 0; i < n && check == 0; i++) {
                if (held >= fCapacity)
                    GrowTo(held + 1);
                // The bone enters the array before its record is read, so a failed read still
                // leaves it for the cleanup to delete.
                T_Bone* bone = new T_Bone(0);
                bone->fSkeleton = this;
                fBones[held++] = bone;
                if (!bone->Read(s, first))
                    check = kCheckBoneRecord;
            }
            if (check == 0 && !LinksValid(first, held))
                check = kCheckBoneRecord;
            if (check != 0)
                break;
            continue;
        }
        // The stream records the unknown keyword; check -1 sets no read error code.
        s->SetUnknownKeyword(token.Text());
        check = -1;
        break;
    }
    if (check != 0) {
        if (check > 0)
            s->SetReadError(kCodeFile, check);
        // Only the bones appended by this read, past fNumBones, are deleted; bones already counted
        // and a binding mode already read stay.
        for (int i = fNumBones; i < held; i++) {
            delete fBones[i];
            fBones[i] = nullptr;
        }
        return false;
    }
    fNumBones = held;
    return true;
}
