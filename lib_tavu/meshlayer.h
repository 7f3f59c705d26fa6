// MeshLayer: the vector layer (layer type 1), which owns one vector mesh;
// the layer factory also makes it for every type id it has no kind for.
//
// This holds what the layer base and the document need of it: the mesh
// (the document walks its shapes for style references) and the kind's bone
// binding default. The vector layer's own model (its settings and layer
// block, per-frame deformation, rendering, editing view, SWF output and its
// channel groups) comes with the vector layer work.
#ifndef TAVU_LIB_TAVU_MESHLAYER_H
#define TAVU_LIB_TAVU_MESHLAYER_H

#include "lib_tavu/t_mesh.h"
#include "lib_tavu/tavulayer.h"

class MeshLayer : public TavuLayer {
public:
    // Parent bone -1: the layer matrix is not moved by bones.
    MeshLayer();
    ~MeshLayer() override;

    int LayerType() const override;
    // The base evaluation, then the layer script.
    void SetCurFrame(int frame) override;

    // Never null; the layer owns it.
    T_Mesh* Mesh() { return &fLayerMesh; }

protected:
    T_Mesh fLayerMesh;
};

#endif
