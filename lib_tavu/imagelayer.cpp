#include "lib_tavu/imagelayer.h"

ImageLayer::ImageLayer()
{
    fParentBone = -3;
}

ImageLayer::~ImageLayer()
{
}

int ImageLayer::LayerType() const
{
    return LT_IMAGE;
}

void ImageLayer::SetCurFrame(int frame)
{
    TavuLayer::SetCurFrame(frame);
    RunLayerScript();
}
