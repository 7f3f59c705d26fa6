// ParticleLayer: a group layer whose children are the shapes of a particle
// swarm (layer type 6).
//
// This holds only what the layer base needs (its kind). The particle
// layer's own model (settings, particle pool and simulation, its layer
// block, drawing and rendering) comes with the particle layer work.
#ifndef TAVU_LIB_TAVU_PARTICLELAYER_H
#define TAVU_LIB_TAVU_PARTICLELAYER_H

#include "lib_tavu/grouplayer.h"

class ParticleLayer : public GroupLayer {
public:
    ParticleLayer();
    ~ParticleLayer() override;

    int LayerType() const override;
};

#endif
