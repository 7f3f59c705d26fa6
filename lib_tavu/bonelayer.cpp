#include "lib_tavu/bonelayer.h"

BoneLayer::BoneLayer()
{
    fSkeleton.fBindingMode = FLEXI_BINDING;
    ShowConstructionCurves(true);
}

BoneLayer::~BoneLayer()
{
    // The children go first (they may ask for the skeleton while they go).
    for (int i = fChildren.CountItems() - 1; i >= 0; i--)
        delete static_cast<TavuLayer*>(fChildren.RemoveItem(i));
    fDepthList.RemoveAllItems();
}

int BoneLayer::LayerType() const
{
    return LT_BONE;
}
