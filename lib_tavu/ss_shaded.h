// SS_Shaded: an inner shadow cast by a light: the shape's area displaced away
// from the light and blurred darkens the shape inside its edge.
//
// Values in the style block, in member order: fLightAngle, fShadeOffset,
// fShadeBlur, fShadeColor, fShadowOnly.
#ifndef TAVU_LIB_TAVU_SS_SHADED_H
#define TAVU_LIB_TAVU_SS_SHADED_H

#include "foundation/kw_color.h"
#include "lib_tavu/t_shapestyle.h"

class SS_Shaded : public T_ShapeStyle {
public:
    // The default values.
    SS_Shaded();
    // The given values; fShadowOnly false.
    SS_Shaded(float lightAngle, float offset, float blur, rgb_color shadowColor);

    int StyleType() const override;
    bool Read(KW_IoStream* stream) override;
    void Write(KW_IoStream* stream) override;
    void Apply(KW_BitmapInfo* shape, KW_Rect* bounds, KW_BitmapInfo* scratch, TavuDoc* doc,
               float scale) override;

    float fLightAngle;     // direction towards the light (3 pi / 4)
    float fShadeOffset;    // length by which the shadow is displaced
    float fShadeBlur;      // blur radius of the shadow
    rgb_color fShadeColor; // shadow colour; its alpha scales the shadow
    bool fShadowOnly;      // keep only the shadow instead of shading the shape
};

#endif
