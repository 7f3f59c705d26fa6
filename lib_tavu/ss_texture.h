// SS_Texture: an image file laid over the shape, tiled from the shape's
// top-left corner or stretched to the shape's bounds. A path that names no
// readable image stays stored; applying the effect then leaves the shape as
// it is.
//
// Values in the style block: fTexturePath (quoted; relative to the document's
// folder when the image lies inside it), fFillMode.
#ifndef TAVU_LIB_TAVU_SS_TEXTURE_H
#define TAVU_LIB_TAVU_SS_TEXTURE_H

#include <cstdint>

#include "foundation/kw_path.h"
#include "lib_tavu/t_shapestyle.h"

// fFillMode values
enum {
    kTextureTile = 0,
    kTextureStretch = 1
};

class SS_Texture : public T_ShapeStyle {
public:
    // No texture, tiled.
    SS_Texture();

    int StyleType() const override;
    bool Read(KW_IoStream* stream) override;
    void Write(KW_IoStream* stream) override;
    void Apply(KW_BitmapInfo* shape, KW_Rect* bounds, KW_BitmapInfo* scratch, TavuDoc* doc,
               float scale) override;

    KW_Path fTexturePath; // image file of the texture; empty for none
    int32_t fFillMode;    // kTextureTile or kTextureStretch
};

#endif
