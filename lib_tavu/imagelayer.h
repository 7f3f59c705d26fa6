// ImageLayer: a layer that shows a picture file (layer type 2).
//
// This holds only what the layer base needs: its kind, its bone binding
// default and its per-frame evaluation. The image layer's own model (the
// image and its settings, layer block, drawing, rendering and SWF output)
// comes with the image layer work.
#ifndef TAVU_LIB_TAVU_IMAGELAYER_H
#define TAVU_LIB_TAVU_IMAGELAYER_H

#include "lib_tavu/tavulayer.h"

class ImageLayer : public TavuLayer {
public:
    // Parent bone -3: the image is deformed by the bones, not its matrix.
    ImageLayer();
    ~ImageLayer() override;

    int LayerType() const override;
    // The base evaluation, then the layer script.
    void SetCurFrame(int frame) override;
};

#endif
