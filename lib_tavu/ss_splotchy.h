// SS_Splotchy: a noisy colour variation over the shape.
//
// Values in the style block, in member order: fMagnitude, fSplotchScale,
// fMonochrome.
#ifndef TAVU_LIB_TAVU_SS_SPLOTCHY_H
#define TAVU_LIB_TAVU_SS_SPLOTCHY_H

#include <cstdint>

#include "foundation/kw_color.h"
#include "lib_tavu/t_shapestyle.h"

class SS_Splotchy : public T_ShapeStyle {
public:
    // The default values.
    SS_Splotchy();

    int StyleType() const override;
    bool Read(KW_IoStream* stream) override;
    void Write(KW_IoStream* stream) override;
    void Apply(KW_BitmapInfo* shape, KW_Rect* bounds, KW_BitmapInfo* scratch, TavuDoc* doc,
               float scale) override;

    int32_t fMagnitude;  // amplitude of the colour change, in 0..255 colour steps
    float fSplotchScale; // size of the splotches (a length)
    bool fMonochrome;    // vary only the lightness, not red, green and blue apart
};

#endif
