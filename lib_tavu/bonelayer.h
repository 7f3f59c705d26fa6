// BoneLayer: a group layer that owns a skeleton (layer type 4); its bones
// deform the child layers.
//
// This holds what the layer base needs of it: the skeleton that children
// bound to bones follow. The bone layer's own model (evaluating the bones
// per frame with locks and dynamics, its layer block, drawing the bones and
// the bone channel groups) comes with the bone layer work.
#ifndef TAVU_LIB_TAVU_BONELAYER_H
#define TAVU_LIB_TAVU_BONELAYER_H

#include "lib_tavu/grouplayer.h"
#include "lib_tavu/t_skeleton.h"

class BoneLayer : public GroupLayer {
public:
    // Binding mode 1, no bones; construction curves shown.
    BoneLayer();
    ~BoneLayer() override;

    int LayerType() const override;

    T_Skeleton* Skeleton() { return &fSkeleton; }

protected:
    T_Skeleton fSkeleton;
};

#endif
