#include "lib_tavu/meshlayer.h"

MeshLayer::MeshLayer()
{
    fParentBone = -1;
}

MeshLayer::~MeshLayer()
{
}

int MeshLayer::LayerType() const
{
    return LT_VECTOR;
}

void MeshLayer::SetCurFrame(int frame)
{
    TavuLayer::SetCurFrame(frame);
    RunLayerScript();
}
