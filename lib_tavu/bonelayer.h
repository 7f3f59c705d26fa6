// BoneLayer: a group layer that owns a skeleton (layer type 4); its bones
// deform the child layers. A child that names a bone follows that bone;
// other children and the points of vector layers are warped by the bone
// weights.
//
// At every frame the bones are evaluated before the children: the bone
// channels, the angle limits, the inverse-kinematics locks with their
// automatic keys, and the bone dynamics simulation, which advances only
// while frames are visited one after the other (a jump shows the animated
// angles; a frame at or before the start frame restarts it). The skeleton is
// stored in the layer block, and the bone channels are offered to the
// timeline as ten channel groups in front of the base ones.
#ifndef TAVU_LIB_TAVU_BONELAYER_H
#define TAVU_LIB_TAVU_BONELAYER_H

#include "lib_tavu/grouplayer.h"
#include "lib_tavu/t_skeleton.h"

class BoneLayer : public GroupLayer {
public:
    // The bone channel groups in front of the base ones.
    static constexpr int kBoneChannelGroups = 10;

    // Binding mode 1, no bones; construction curves shown.
    BoneLayer();
    // The children go first (they may ask for the skeleton while they go).
    ~BoneLayer() override;

    int LayerType() const override;
    // The layer block: the generic values, the group settings, the skeleton
    // and one block per child. Read deletes the children and bones it had.
    bool Read(KW_IoStream* stream) override;
    void Write(KW_IoStream* stream) override;
    // Bones first (channels, limits, locks, dynamics), then the group part.
    void SetCurFrame(int frame) override;
    int CountChannelGroups() override;
    void DescribeChannelGroup(int group, ChannelGroupInfo* out) override;
    AnimChannel* Channel(int group, int sub, TavuDoc* doc) override;

    // The group's editing-view drawing with the bones (bonelayer_draw.cpp):
    // at frame 0 with the bone manipulation tool the bones go back to their
    // frame-0 values first; the skeleton's matrices are rebuilt after the
    // layer script; the overlay pass draws the bones (and, for the posing
    // and strength tools at frame 0, their zones).
    void Draw(TavuDoc* doc, XGraphics* graphics, int* drawMode, TavuLayer* currentLayer,
              RenderSettings* settings) override;

    T_Skeleton* Skeleton() { return &fSkeleton; }

protected:
    // At frame 0 with the bone manipulation tool: every bone's position,
    // angle and scale := its channels' values at frame 0.
    void ResetBonesForPosing(TavuDoc* doc);
    void PrepareDraw(TavuDoc* doc) override;
    // The layer is current: zones (posing and strength tools at frame 0)
    // and bones highlighted, then the origin cross.
    void DrawOwnOverlay(TavuDoc* doc, XGraphics* graphics) override;
    // A child is current: the bind tool selects the child's bone; the bones
    // (and zones for the posing tools at frame 0), highlighted for vector
    // layers, the posing tools and a child bound to a bone.
    void DrawCurrentChildOverlay(TavuDoc* doc, XGraphics* graphics, TavuLayer* child) override;
    // Bone outlines (and, highlighted, the limit lines of selected bones).
    // Without highlight every bone is in the inactive colour; with it the
    // selection, the single selection's parent, and locked or controlled
    // bones have colours of their own.
    void DrawBones(TavuDoc* doc, XGraphics* graphics, bool highlight);
    // The zones of influence as translucent capsules.
    void DrawZones(TavuDoc* doc, XGraphics* graphics, bool highlight);

    T_Skeleton fSkeleton;

private:
    // The animated values of every bone at the frame, with the limits.
    void ApplyBoneChannels(int frame);
    // Holds the locked bones' targets and world angles (frame above 0).
    void ApplyLocks(int frame);
    // Keys the angle of the bone and of its single-child ancestors.
    void KeyLockAngles(int bone, int frame);
    // One step of the bone dynamics; restart resets the state instead.
    void StepDynamics(int frame, bool restart);
    // The bone of sub-channel sub of a bone group: every bone, or only the
    // selected ones; null beyond them.
    T_Bone* GroupBone(int sub, bool selectedOnly) const;
    // The "Hide Controlled Bones" rule after frame 0.
    bool BoneHidden(const T_Bone* bone) const;
    // The moved matrix after frame 0 or while posing, else the rest matrix.
    const KW_Matrix& BoneDrawMatrix(TavuDoc* doc, const T_Bone* bone) const;
};

#endif
