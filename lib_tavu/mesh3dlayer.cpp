#include "lib_tavu/mesh3dlayer.h"

Mesh3DLayer::Mesh3DLayer()
{
    fParentBone = -3;
    ShowConstructionCurves(false);
}

Mesh3DLayer::~Mesh3DLayer()
{
}

int Mesh3DLayer::LayerType() const
{
    return LT_3D;
}

void Mesh3DLayer::SetCurFrame(int frame)
{
    TavuLayer::SetCurFrame(frame);
    RunLayerScript();
}
