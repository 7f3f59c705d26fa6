// NoisePreview: the animated sample on the Vectors page of the Layer
// Settings dialog. Each tick it draws a round shape, filled and outlined
// with the noise settings the page's controls hold at that moment ("Noisy
// outlines", "Noisy fills", "Animated noise", offset, scale, extra lines);
// it reads the dialog's controls and never touches the layer.
//
// Runs on the main thread from its window's timer; a tick that cannot take
// the dialog window's lock within 10 ms draws nothing.
#ifndef TAVU_APP_NOISEPREVIEW_H
#define TAVU_APP_NOISEPREVIEW_H

#include "ui/kw_animatedwidget.h"

class LayerDlog;

class NoisePreview : public KW_AnimatedWidget {
public:
    static constexpr int kWidth = 160;
    static constexpr int kHeight = 32;
    static constexpr int kMaxNoise = 1024; // largest amplitude and scale
    static constexpr int kMaxExtraLines = 8;
    static constexpr int kPhaseWrap = 1024; // the phase runs 0..1024
    static constexpr int kLockMs = 10;

    // The dialog is not owned; fps is the document's frame rate.
    NoisePreview(LayerDlog* dialog, float framesPerSecond);
    ~NoisePreview() override;

    void AnimateFrame(KW_Graphics* graphics, int frame, float seconds, float measuredRate) override;

    int Phase() const { return fPhase; }

private:
    LayerDlog* fDialog; // not owned
    int fPhase = 0;
};

#endif
