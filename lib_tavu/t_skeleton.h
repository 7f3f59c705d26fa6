// T_Skeleton: the bones of one bone layer, in skeleton space (the bone
// layer's space before its own transform).
//
// It owns the bone list and the selection, evaluates the control parents,
// builds every bone's matrices for the current frame, answers the tree
// queries of tools and scripts, deletes bones with renumbering, finds the
// bone nearest to a point, keeps the bones' dynamics state for particle
// layers, warps points bound to the bones (t_bonebinding.cpp), solves
// inverse kinematics and sets bone locks (t_skeleton_ik.cpp), and reads and
// writes the skeleton block of the document file.
//
// A bone's index in the list is its identity: parent and control-parent
// links are indexes into the list, -1 for none. Parent links form trees; a
// parent may have a higher index than its child. The reader refuses links to
// missing bones and parent cycles; links that scripts set are walked with
// bounds, so a damaged tree never hangs or overruns (a parent cycle is cut
// where the walk meets itself, and that bone is treated as a root).
#ifndef TAVU_LIB_TAVU_T_SKELETON_H
#define TAVU_LIB_TAVU_T_SKELETON_H

#include <vector>

#include "foundation/kw_geometry.h"
#include "foundation/kw_matrix.h"
#include "foundation/kw_partsgeneration.h"
#include "lib_tavu/t_bone.h"

class KW_IoStream;
class KW_MemStream;

// Binding modes (fBindingMode).
enum {
    FLEXI_BINDING = 1, // every bone pulls with a smoothly falling weight
    REGION_BINDING = 2 // a bone pulls only inside a zone around it
};

class T_Skeleton {
public:
    T_Skeleton();
    ~T_Skeleton();

    T_Skeleton(const T_Skeleton&) = delete;
    T_Skeleton& operator=(const T_Skeleton&) = delete;

    // Deletes every bone; the array and its capacity stay.
    void Empty();
    // Advanced whenever a bone is freed (Empty, DeleteBone): script
    // references to bones hold a stamp of it.
    const KW_PartsGeneration& PartsGeneration() const { return fGeneration; }

    int GetNumBones() const { return fNumBones; }
    // Null outside the list.
    T_Bone* GetBone(int index) const;
    // -1 when the bone is not in the list.
    int GetBoneID(const T_Bone* bone) const;
    int SelectedBoneID() const;
    void SelectNone();
    void SelectAll();
    void SelectInverse();
    // Selects every bone of each bone tree that holds a selected bone.
    void SelectConnected();

    // Runs the control pass, then builds the matrices of the bone (with its
    // parents), or of every bone for -1.
    void UpdateBoneMatrix(int bone = -1);

    // Appends T_Bone(frame), named with the new count when the automatic
    // naming preference is on. The skeleton owns the bone.
    T_Bone* AddBone(int frame = 0);
    // Deletes the bone and every bone below it and renumbers the links of
    // the remaining bones. The depth is the nesting of the deletion; the
    // list is compacted at every depth, so the skeleton never holds holes.
    void DeleteBone(int bone, int depth = 0);

    int CountBoneChildren(int bone, bool freeOnly = false) const;
    int GetFirstChildBone(int bone, bool freeOnly = false) const;
    // b is a, or a lies on b's parent chain.
    bool IsBoneChild(int a, int b) const;
    // b is a, or b lies on a's parent chain.
    bool IsBoneParent(int a, int b) const;
    // The index the bone will have once deletedBone and every bone below it
    // are gone: its own, or that of its nearest surviving ancestor; -1 when
    // no ancestor survives.
    int RenumberAfterDelete(int deletedBone, int bone) const;
    // Distance from a point to the bone in the rest pose (as of the last
    // full update).
    float DistanceToBone(int bone, const KW_Vector2& point) const;
    // The bone nearest to the point in the rest pose; lowest index on ties;
    // -1 without bones.
    int NearestBone(const KW_Vector2& point) const;

    // The dynamics state of the bones whose dynamics is on, for particles.
    void SaveBoneState(KW_MemStream* stream) const;
    void LoadBoneState(KW_MemStream* stream);

    // The skeleton block. Read appends the bones it holds; on failure it
    // answers false with the first error kept on the stream, and the bones
    // read so far are dropped (the skeleton keeps the bones it had).
    bool Read(KW_IoStream* stream);
    void Write(KW_IoStream* stream);

    // Binding (the bones' rest ends and fPtMatrix must be current).
    void WarpPoint(KW_Vector2& point);
    void BuildWarpMatrix(KW_Vector2 point, KW_Matrix* out);
    // Sets every bone's fWeight for the point and writes the warped point.
    void WeightedWarp(KW_Vector2 point, KW_Vector2* out);

    // Inverse kinematics (t_skeleton_ik.cpp).
    // At most kMaxIKIterations iterations are run (a script may ask for any
    // count; the bone layer asks for 8).
    static constexpr int kMaxIKIterations = 100;
    void IKAngleSolver(int bone, KW_Vector2 target, int iterations = 1);
    void SolveIKChain(int bone, KW_Vector2 target);
    void LockBone(int bone, int frame);
    void UnlockBone(int bone, int frame);

    int fBindingMode;

private:
    static constexpr int kMaxChain = 32;

    // Doubles (or raises to at least minimum) the array's capacity.
    void GrowTo(int minimum);
    void ControlPass();
    // True when some bone has a control parent of a higher index.
    bool HasForwardControls() const;
    // Builds the matrices of the bone after those of its ancestors.
    void UpdateOne(int bone, bool forwardControls);
    void BuildMatrices(int bone);
    // The parent of the bone when it is a bone of the list, else -1.
    int ValidParent(int bone) const;
    // Fills chain with the IK chain ending at the bone, top first; returns
    // its length (0 when the bone is not solved).
    int BuildChain(int bone, int chain[kMaxChain]) const;
    // Checks the links of bones [first, end): parents -1 or inside
    // [first, end), control parents negative or below end, no parent cycle.
    bool LinksValid(int first, int end) const;

    int fNumBones;
    int fCapacity;
    T_Bone** fBones;
    // Scratch of the bone update, kept to spare allocations per frame.
    std::vector<int> fChain;
    std::vector<char> fOnChain;
    KW_PartsGeneration fGeneration;
};

#endif
