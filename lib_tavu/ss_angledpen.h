// SS_AngledPen: a calligraphic pen: the outline drawn with a flat nib.
//
// Values in the style block, in member order: fPenRadius, fPenAngle.
#ifndef TAVU_LIB_TAVU_SS_ANGLEDPEN_H
#define TAVU_LIB_TAVU_SS_ANGLEDPEN_H

#include "foundation/kw_color.h"
#include "lib_tavu/t_shapestyle.h"

class SS_AngledPen : public T_ShapeStyle {
public:
    // The default values.
    SS_AngledPen();

    int StyleType() const override;
    bool Read(KW_IoStream* stream) override;
    void Write(KW_IoStream* stream) override;
    void Apply(KW_BitmapInfo* shape, KW_Rect* bounds, KW_BitmapInfo* scratch, TavuDoc* doc,
               float scale) override;

    // The angled pen ramp: 0 up to 15, 255 from 40 on.
    static const AlphaRamp& Ramp();

    float fPenRadius; // reach of the pen along its direction (a length)
    float fPenAngle;  // pen direction (pi / 4)
};

#endif
