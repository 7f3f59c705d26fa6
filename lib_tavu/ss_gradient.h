// SS_Gradient: a two-colour gradient over the shape, linear (from the first
// colour towards the second along fGradientAngle) or radial (first colour at
// the centre, second at the rim). The only animated effect: its angle and
// colours are channels, evaluated at the document's current frame when the
// effect is applied. With the defaults a linear gradient runs from white at
// the top to black at the bottom of the shape.
//
// Values in the style block: the three channel blocks (with their actions),
// each followed by two TAB characters, then fRadial and a blank.
#ifndef TAVU_LIB_TAVU_SS_GRADIENT_H
#define TAVU_LIB_TAVU_SS_GRADIENT_H

#include "lib_tavu/animcolor.h"
#include "lib_tavu/animval.h"
#include "lib_tavu/t_shapestyle.h"

class SS_Gradient : public T_ShapeStyle {
public:
    // One key at frame 0 in each channel: angle 3 pi / 2, first colour
    // (255, 255, 255, 255), second colour (0, 0, 0, 255); linear.
    SS_Gradient();

    int StyleType() const override;
    bool Read(KW_IoStream* stream) override;
    void Write(KW_IoStream* stream) override;
    void Apply(KW_BitmapInfo* shape, KW_Rect* bounds, KW_BitmapInfo* scratch, TavuDoc* doc,
               float scale) override;
    // The largest of 0 and the durations of the three channels.
    int AnimDuration() override;

    AnimVal fGradientAngle; // direction of a linear gradient
    AnimColor fColor1;      // start of a linear gradient, centre of a radial one
    AnimColor fColor2;      // end of a linear gradient, rim of a radial one
    bool fRadial;           // radial instead of linear
};

#endif
