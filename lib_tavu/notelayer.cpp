#include "lib_tavu/notelayer.h"

NoteLayer::NoteLayer()
{
    fEditOnly = true;
}

NoteLayer::~NoteLayer()
{
}

int NoteLayer::LayerType() const
{
    return LT_NOTE;
}

void NoteLayer::SetCurFrame(int frame)
{
    TavuLayer::SetCurFrame(frame);
    RunLayerScript();
}
