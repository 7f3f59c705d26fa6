// Mesh3DLayer: a layer that shows a 3D mesh (layer type 8).
//
// This holds only what the layer base needs: its kind, its defaults and its
// per-frame evaluation. The 3D layer's own model (the 3D mesh and its
// settings, layer block, drawing and rendering) comes with the 3D layer
// work.
#ifndef TAVU_LIB_TAVU_MESH3DLAYER_H
#define TAVU_LIB_TAVU_MESH3DLAYER_H

#include "lib_tavu/tavulayer.h"

class Mesh3DLayer : public TavuLayer {
public:
    // Parent bone -3 (the mesh is deformed by the bones, not the matrix);
    // construction curves hidden.
    Mesh3DLayer();
    ~Mesh3DLayer() override;

    int LayerType() const override;
    // The base evaluation, then the layer script.
    void SetCurFrame(int frame) override;
};

#endif
