// NoteLayer: a line of text attached to a place in the scene (layer type 7),
// shown in the editing view and, by default, left out of renders.
//
// This holds only what the layer base needs: its kind, its edit-only
// default and its per-frame evaluation. The note layer's own model (the
// note text, its layer block, drawing and rendering) comes with the note
// layer work.
#ifndef TAVU_LIB_TAVU_NOTELAYER_H
#define TAVU_LIB_TAVU_NOTELAYER_H

#include "lib_tavu/tavulayer.h"

class NoteLayer : public TavuLayer {
public:
    // Edit-only.
    NoteLayer();
    ~NoteLayer() override;

    int LayerType() const override;
    // The base evaluation, then the layer script.
    void SetCurFrame(int frame) override;
};

#endif
