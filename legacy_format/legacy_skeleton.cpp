/*
 * Converts old bone records into the current skeleton block. T_Skeleton::ReadOld scans one
 * "cSkeleton" block keyword by keyword and builds the bones in a local list. It appends them to
 * fBones only when "end_cSkeleton" arrives, so a broken block leaves the skeleton as it was.
 * T_Bone::ReadOld reads fields in the old record order; the scale-control fields and the scale
 * channel are present only from version 9 on. The writers then emit every bone in the current
 * layout and fill the fields the old record lacks with fixed values.
 */
#include "legacy_format/legacy_skeleton.h"

#include <climits>
#include <cmath>
#include <cstring>

#include "foundation/kw_filestream.h"
#include "foundation/kw_iostream.h"

namespace tavu_v4 {

namespace {

const int32_t kKeywordBufferSize = 64;
const int32_t kNameBufferSize = 256;
const int kFirstVersionWithScale = 9;
// Starting value of the angle channel: a quarter turn in radians.
const float kRightAngle = (float)(M_PI / 2.0);
// Seventy degrees in radians, the default range of the angle constraint on either side.
const float kAngleLimit = (float)(70.0 * M_PI / 180.0);
// What the current record has and the old one lacks.
const int kStrength = 1;
const int kForce = 1;

} // namespace

// These defaults stand for fields a record does not overwrite; before version 9 that includes the
// scale channel, which keeps 1.
T_Bone::T_Bone()
    : fAnimAngle(kRightAngle),
      fAnimScale(1.0f),
      fMinConstraint(-kAngleLimit),
      fMaxConstraint(kAngleLimit)
{}

bool T_Bone::ReadOld(KW_FileStream* stream, bool withSelection, int boneOffset)
{
    char name[kNameBufferSize];
    int32_t parent = 0;
    if (!stream->ScanQuoted(kNameBufferSize, name) || !stream->ScanInt(&parent))
        return false;
    fName = name;
    // Only real parents are shifted; a negative "no parent" stays as read. The shift saturates:
    // parent 3 with offset 5 becomes 8, while parent INT_MAX - 2 with offset 5 becomes INT_MAX.
    // The test needs boneOffset to be non-negative, which holds because callers pass CountBones().
    if (parent >= 0)
        parent = parent > INT_MAX - boneOffset ? INT_MAX : parent + boneOffset;
    fParent = parent;
    if (!stream->ScanInt(&fAngleControlParent) || !stream->ScanFloat(&fAngleControlScale) ||
        !stream->ScanInt(&fPosControlParent) || !stream->ReadVector2(fPosControlScale))
        return false;
    // Version 9 and later records carry scale-control fields and a scale channel. Older ones keep
    // the constructor defaults (-1 parent, 1.0 scale).
    const bool current = stream->Version() >= kFirstVersionWithScale;
    if (current && (!stream->ScanInt(&fScaleControlParent) || !stream->ScanFloat(&fScaleControlScale)))
        return false;
    // The selection flag is in the record only when the block's "selection" keyword switched it
    // on.
    if (withSelection && !stream->ScanBool(&fSelected))
        return false;
    if (!stream->ScanFloat(&fLength) || !stream->ScanBool(&fConstraints) ||
        !stream->ScanFloat(&fMinConstraint) || !stream->ScanFloat(&fMaxConstraint))
        return false;
    // Channels must be read in the same order WriteCurrentFormat writes them: position, angle,
    // scale, then the three IK channels.
    if (!fAnimPos.ReadOld(stream) || !fAnimAngle.ReadOld(stream))
        return false;
    if (current && !fAnimScale.ReadOld(stream))
        return false;
    // Stops at the first failed channel; the caller then discards the partly read bone.
    return fIKLock.ReadOld(stream) && fIKParentTarget.ReadOld(stream) && fIKGlobalAngle.ReadOld(stream);
}

void T_Bone::WriteCurrentFormat(KW_IoStream* stream, bool withSelection)
{
    stream->WriteTab();
    stream->WriteQuoted(fName.c_str());
    // Parent and angle-control parent, each preceded by a space.
    const int ints[] = {fParent, fAngleControlParent};
    for (int v : ints) {
        stream->WriteSpace();
        stream->Write(v);
    }
    stream->WriteSpace();
    stream->WriteFloat(fAngleControlScale);
    stream->WriteSpace();
    stream->Write(fPosControlParent);
    stream->WriteSpace();
    stream->WriteVector2(fPosControlScale);
    stream->WriteSpace();
    stream->Write(fScaleControlParent);
    stream->WriteSpace();
    stream->WriteFloat(fScaleControlScale);
    stream->WriteSpace();
    if (withSelection) {
        stream->WriteBool(fSelected);
        stream->WriteSpace();
    }
    stream->WriteFloat(fLength);
    stream->WriteSpace();
    stream->Write(kStrength);
    stream->WriteNewline();

    // A fixed line that has no counterpart in the old record.
    stream->Write("0 0");
    stream->WriteNewline();

    stream->WriteTab();
    stream->WriteBool(fConstraints);
    stream->WriteSpace();
    stream->WriteFloat(fMinConstraint);
    stream->WriteSpace();
    stream->WriteFloat(fMaxConstraint);
    stream->WriteNewline();

    stream->WriteTab();
    // A fixed false flag and three kForce values, none of which exist in the old record.
    stream->WriteBool(false);
    for (int i = 0; i < 3; i++) {
        stream->WriteSpace();
        stream->Write(kForce);
    }
    stream->WriteSpace();
    // Each channel is prefixed with two tabs, in the same order ReadOld reads them.
    AnimChannel* channels[] = {&fAnimPos, &fAnimAngle,      &fAnimScale,
                               &fIKLock,  &fIKParentTarget, &fIKGlobalAngle};
    for (AnimChannel* channel : channels) {
        stream->Write("\t\t");
        channel->WriteCurrentFormat(stream);
    }
}

T_Bone* T_Skeleton::Bone(int i) const
{
    // Out-of-range indexes, negative ones included, give null rather than failing.
    return i >= 0 && i < CountBones() ? fBones[i].get() : nullptr;
}

bool T_Skeleton::ReadOld(KW_FileStream* stream)
{
    char token[kKeywordBufferSize];
    if (!stream->ScanToken(kKeywordBufferSize, token) || strcmp(token, "cSkeleton") != 0)
        return false;
    // Parents in this block are shifted past bones from earlier blocks. For example, after a first
    // block of 4 bones, parent 1 here becomes 5.
    const int offset = CountBones();
    bool withSelection = false;
    std::vector<std::unique_ptr<T_Bone>> read;
    for (;;) {
        if (!stream->ScanToken(kKeywordBufferSize, token))
            return false;
        if (token[0] == '#') {
            if (!stream->SkipLine())
                return false;
        } else if (strcmp(token, "selection") == 0) {
            // Applies to every "num_bones" list that follows it in this block.
            if (!stream->ScanBool(&withSelection))
                return false;
        } else if (strcmp(token, "num_bones") == 0) {
            int32_t n = 0;
            if (!stream->ScanInt(&n))
                return false;
            // Records are read one by one: the count alone allocates nothing.
            read.clear();
            // Stops at the first bad record. A count of zero or less reads nothing.
            for (int32_t i = 0; i < n; i++) {
                std::unique_ptr<T_Bone> bone(new T_Bone);
                bone->fSkeleton = this;
                if (!bone->ReadOld(stream, withSelection, offset))
                    return false;
                read.push_back(std::move(bone));
            }
        } else if (strcmp(token, "end_cSkeleton") == 0) {
            // Bones move into the skeleton only here, after the whole block has parsed.
            for (auto& bone : read)
                fBones.push_back(std::move(bone));
            return true;
        } else {
            // Any unknown keyword rejects the whole block.
            return false;
        }
    }
}

void T_Skeleton::WriteCurrentFormat(KW_IoStream* stream, bool withSelection)
{
    // Layout: "[", a blank line, "bones N", one record per bone, a blank line, "]".
    stream->Write("[");
    stream->WriteNewline();
    stream->WriteNewline();
    stream->Write("bones ");
    stream->Write(CountBones());
    stream->WriteNewline();
    for (auto& bone : fBones)
        bone->WriteCurrentFormat(stream, withSelection);
    stream->WriteNewline();
    stream->Write("]");
    stream->WriteNewline();
}

} // namespace tavu_v4
