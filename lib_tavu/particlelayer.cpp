#include "lib_tavu/particlelayer.h"

ParticleLayer::ParticleLayer()
{
}

ParticleLayer::~ParticleLayer()
{
}

int ParticleLayer::LayerType() const
{
    return LT_PARTICLE;
}
