// The layer factory: a new layer of a kind by its type id.
#include "lib_tavu/bonelayer.h"
#include "lib_tavu/grouplayer.h"
#include "lib_tavu/imagelayer.h"
#include "lib_tavu/mesh3dlayer.h"
#include "lib_tavu/meshlayer.h"
#include "lib_tavu/notelayer.h"
#include "lib_tavu/particlelayer.h"
#include "lib_tavu/switchlayer.h"
#include "lib_tavu/tavulayer.h"

// Returns a new layer allocated with new, of the kind named by type; any id not matched above, the
// mesh id or an unknown one, falls to the default and gives a MeshLayer, so the result is never
// null.
TavuLayer* TavuLayer::CreateLayer(int type)
{
    switch (type) {
    case LT_IMAGE:
        return new ImageLayer();
    case LT_GROUP:
        return new GroupLayer();
    case LT_BONE:
        return new BoneLayer();
    case LT_SWITCH:
        return new SwitchLayer();
    case LT_PARTICLE:
        return new ParticleLayer();
    case LT_NOTE:
        return new NoteLayer();
    case LT_3D:
        return new Mesh3DLayer();
    default:
        return new MeshLayer();
    }
}
