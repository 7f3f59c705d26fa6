// SS_Soft: a soft edge: the shape's alpha blurred inwards.
//
// Values in the style block, in member order: fBlurRadius.
#ifndef TAVU_LIB_TAVU_SS_SOFT_H
#define TAVU_LIB_TAVU_SS_SOFT_H

#include "foundation/kw_color.h"
#include "lib_tavu/t_shapestyle.h"

class SS_Soft : public T_ShapeStyle {
public:
    // The default values.
    SS_Soft();
    explicit SS_Soft(float blurRadius);

    int StyleType() const override;
    bool Read(KW_IoStream* stream) override;
    void Write(KW_IoStream* stream) override;
    void Apply(KW_BitmapInfo* shape, KW_Rect* bounds, KW_BitmapInfo* scratch, TavuDoc* doc,
               float scale) override;

    float fBlurRadius; // the blur radius (a length)
};

#endif
