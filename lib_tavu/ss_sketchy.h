// SS_Sketchy: a rough outline.
//
// Values in the style block, in member order: fRoughness.
#ifndef TAVU_LIB_TAVU_SS_SKETCHY_H
#define TAVU_LIB_TAVU_SS_SKETCHY_H

#include "foundation/kw_color.h"
#include "lib_tavu/t_shapestyle.h"

class SS_Sketchy : public T_ShapeStyle {
public:
    // The default values.
    SS_Sketchy();

    int StyleType() const override;
    bool Read(KW_IoStream* stream) override;
    void Write(KW_IoStream* stream) override;
    void Apply(KW_BitmapInfo* shape, KW_Rect* bounds, KW_BitmapInfo* scratch, TavuDoc* doc,
               float scale) override;

    // The sketchy ramp: 0 up to 56, 255 from 120 on.
    static const AlphaRamp& Ramp();

    float fRoughness; // blur radius of the roughening (a length; "Radius" in its editor)
};

#endif
