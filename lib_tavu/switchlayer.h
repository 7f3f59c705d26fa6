// SwitchLayer: a bone layer that shows one child at a time, chosen by an
// animated switch key (layer type 5).
//
// This holds only what the layer base needs (its kind). The switch layer's
// own model (switch keys and switch data files, its layer block, drawing
// and rendering) comes with the switch layer work.
#ifndef TAVU_LIB_TAVU_SWITCHLAYER_H
#define TAVU_LIB_TAVU_SWITCHLAYER_H

#include "lib_tavu/bonelayer.h"

class SwitchLayer : public BoneLayer {
public:
    SwitchLayer();
    ~SwitchLayer() override;

    int LayerType() const override;
};

#endif
