// T_Bone: one bone of a skeleton (T_Skeleton). A bone is a segment that
// starts at its base and points along its own x axis for fLength.
//
// It carries its place in the bone tree (fParent), optional control parents
// that drive its angle, translation or scale from other bones, keyframed
// translation, angle and scale channels, angle limits, the channels of an
// inverse-kinematics lock, the switch and forces of the bone dynamics, the
// values evaluated for the current frame and the matrices that the skeleton
// builds from them. The bone only holds and stores data; the skeleton and the
// bone layer do every computation on it.
//
// Frame 0 is the rest pose: a channel's value at frame 0 is the bone's rest
// value, and every control, limit and deformation is measured from it.
// Angles are radians, lengths document units. Bone links are indexes into
// the skeleton's bone list; -1 means none.
#ifndef TAVU_LIB_TAVU_T_BONE_H
#define TAVU_LIB_TAVU_T_BONE_H

#include "foundation/kw_geometry.h"
#include "foundation/kw_matrix.h"
#include "foundation/kw_string.h"
#include "lib_tavu/animbool.h"
#include "lib_tavu/animval.h"
#include "lib_tavu/animvec2.h"

class KW_IoStream;
class T_Skeleton;

class T_Bone {
public:
    // A bone with the defaults; its translation, angle, scale and lock
    // channels are keyed at the frame ((0, 0), pi/2, 1, false) next to the
    // channels' own first key at frame 0.
    explicit T_Bone(int frame);
    ~T_Bone();

    T_Bone(const T_Bone&) = delete;
    T_Bone& operator=(const T_Bone&) = delete;

    const char* Name() const { return fName.Text(); }
    // Sets the name without its double quotes.
    void SetName(const char* name);

    // A free bone has no angle, translation or scale control parent and its
    // dynamics is off at the current frame.
    bool IsFree() const;

    // Reads one bone record; a non-negative parent index gets boneOffset
    // added (control parents are taken as stored). False as soon as a value
    // cannot be read; the bone then holds what was read so far.
    bool Read(KW_IoStream* stream, int boneOffset);
    // Writes one bone record at the stream's indentation.
    void Write(KW_IoStream* stream);

    bool fSelected;
    KW_String fName;
    int fParent;
    int fAngleControlParent;
    float fAngleControlScale;
    int fPosControlParent;
    KW_Vector2 fPosControlScale;
    int fScaleControlParent;
    float fScaleControlScale;
    float fLength;
    float fStrength;    // width of the zone of influence when binding points
    KW_Vector2 fOffset; // added to the animated translation (not in the rest pose)

    AnimVec2 fAnimPos;  // base in the parent bone's space
    AnimVal fAnimAngle; // relative to the parent bone
    AnimVal fAnimScale; // stretch along the bone's x axis

    bool fConstraints;
    float fMinConstraint; // relative to the rest angle
    float fMaxConstraint;

    // Evaluated for the current frame.
    KW_Vector2 fPos;
    float fAngle;
    float fScale;

    // Scratch values of the editing tools during a drag; never used here.
    KW_Vector2 fTempPos;
    float fTempLength;
    float fTempAngle;
    float fTempScale;

    AnimBool fIKLock;
    AnimVec2 fIKParentTarget; // skeleton-space point held by the parent's tip
    AnimVal fIKGlobalAngle;   // skeleton-space angle while locked, 0..2 pi

    AnimBool fBoneDynamics;
    float fTorqueForce;
    float fSpringForce;
    float fDampingForce;
    // Dynamics state, set by the bone layer when dynamics starts.
    KW_Vector2 fDynPrevBase;
    KW_Vector2 fDynPrevTip;
    float fDynAngle;
    float fDynForce;
    float fDynVelocity;

    bool fMatrixDone;            // matrices current in the running update
    KW_Matrix fRestMatrix;       // bone space to skeleton space, rest pose
    KW_Matrix fMovedMatrix;      // bone space to skeleton space now, own scale included
    KW_Matrix fPtMatrix;         // rest skeleton-space point to its place now
    KW_Matrix fChildMovedMatrix; // fMovedMatrix without the own scale
    KW_Matrix fChildPtMatrix;    // fPtMatrix without the own scale
    float fWeight;               // binding weight of the point being warped
    KW_Vector2 fRestBase;        // skeleton-space base, rest pose
    KW_Vector2 fRestTip;         // skeleton-space tip, rest pose
    T_Skeleton* fSkeleton;       // not owned
};

#endif
