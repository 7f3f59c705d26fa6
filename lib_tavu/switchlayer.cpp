#include "lib_tavu/switchlayer.h"

SwitchLayer::SwitchLayer()
{
}

SwitchLayer::~SwitchLayer()
{
}

int SwitchLayer::LayerType() const
{
    return LT_SWITCH;
}
