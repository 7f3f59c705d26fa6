// SS_Spots: a pattern of elliptic spots painted inside the shape.
//
// Values in the style block, in member order: fSpotLength, fSpotWidth,
// fLengthSpacing, fWidthSpacing, fSpotAngle, fSpotColor.
#ifndef TAVU_LIB_TAVU_SS_SPOTS_H
#define TAVU_LIB_TAVU_SS_SPOTS_H

#include "foundation/kw_color.h"
#include "lib_tavu/t_shapestyle.h"

class SS_Spots : public T_ShapeStyle {
public:
    // The default values.
    SS_Spots();

    int StyleType() const override;
    bool Read(KW_IoStream* stream) override;
    void Write(KW_IoStream* stream) override;
    void Apply(KW_BitmapInfo* shape, KW_Rect* bounds, KW_BitmapInfo* scratch, TavuDoc* doc,
               float scale) override;

    // The spots ramp: 0 up to 64, 255 from 128 on.
    static const AlphaRamp& Ramp();

    float fSpotLength;    // spot length along the pattern direction
    float fSpotWidth;     // spot width, perpendicular to it
    float fLengthSpacing; // distance of the spot centres along the direction
    float fWidthSpacing;  // distance of the spot rows, perpendicular to it
    float fSpotAngle;     // direction of the pattern (pi / 4)
    rgb_color fSpotColor; // spot colour; its alpha scales the spots
};

#endif
