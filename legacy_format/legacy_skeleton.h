// The skeleton of a bone layer of an older document: its bones are read from
// the old "cSkeleton" blocks and written as the current skeleton block. The
// old bone record lacks some fields of the current one; the writer supplies
// them. Parent indexes are carried as read (one outside the skeleton is
// written unchanged, for the current reader to judge).
#ifndef TAVU_LEGACY_FORMAT_LEGACY_SKELETON_H
#define TAVU_LEGACY_FORMAT_LEGACY_SKELETON_H

#include <memory>
#include <string>
#include <vector>

#include "legacy_format/legacy_channels.h"

namespace tavu_v4 {

class T_Skeleton;

class T_Bone {
public:
    T_Bone();

    // One old bone record; only the parent is shifted by boneOffset.
    bool ReadOld(KW_FileStream* stream, bool withSelection, int boneOffset);
    void WriteCurrentFormat(KW_IoStream* stream, bool withSelection);

    bool fSelected = false;
    std::string fName;
    int fParent = -1;
    int fAngleControlParent = -1;
    float fAngleControlScale = 1.0f;
    int fPosControlParent = -1;
    KW_Vector2 fPosControlScale{1.0f, 1.0f};
    int fScaleControlParent = -1;
    float fScaleControlScale = 1.0f;
    float fLength = 0.25f;
    AnimVec2 fAnimPos;
    AnimVal fAnimAngle;
    AnimVal fAnimScale;
    bool fConstraints = false;
    float fMinConstraint;
    float fMaxConstraint;
    AnimBool fIKLock;
    AnimVec2 fIKParentTarget;
    AnimVal fIKGlobalAngle;
    T_Skeleton* fSkeleton = nullptr;
};

class T_Skeleton {
public:
    // Reads one old block from its "cSkeleton" through "end_cSkeleton" and
    // appends its bones; false (nothing appended) when the block is broken.
    bool ReadOld(KW_FileStream* stream);
    void WriteCurrentFormat(KW_IoStream* stream, bool withSelection);
    void Empty() { fBones.clear(); }
    int CountBones() const { return (int)fBones.size(); }
    T_Bone* Bone(int i) const;

private:
    std::vector<std::unique_ptr<T_Bone>> fBones;
};

} // namespace tavu_v4

#endif
