// SS_Halo: an inner glow: a blurred band inside the shape's edge.
//
// Values in the style block, in member order: fInsetRadius, fBlurRadius,
// fHaloColor, fHaloOnly.
#ifndef TAVU_LIB_TAVU_SS_HALO_H
#define TAVU_LIB_TAVU_SS_HALO_H

#include "foundation/kw_color.h"
#include "lib_tavu/t_shapestyle.h"

class SS_Halo : public T_ShapeStyle {
public:
    // The default values.
    SS_Halo();

    int StyleType() const override;
    bool Read(KW_IoStream* stream) override;
    void Write(KW_IoStream* stream) override;
    void Apply(KW_BitmapInfo* shape, KW_Rect* bounds, KW_BitmapInfo* scratch, TavuDoc* doc,
               float scale) override;

    float fInsetRadius;   // width of the glowing band inside the edge
    float fBlurRadius;    // blur radius of the band
    rgb_color fHaloColor; // glow colour; its alpha scales the glow
    bool fHaloOnly;       // keep only the glow instead of painting it over the shape
};

#endif
