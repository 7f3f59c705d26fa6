/*
 * Softens the edge by blurring the shape's own alpha in place within the bounds. The radius is
 * fBlurRadius in pixels. The scratch image is never used.
 */
#include "lib_tavu/ss_soft.h"

#include "foundation/kw_geometry.h"
#include "foundation/kw_iostream.h"

SS_Soft::SS_Soft() : fBlurRadius(1.0f / 60.0f) {}

SS_Soft::SS_Soft(float blurRadius) : fBlurRadius(blurRadius) {}

int SS_Soft::StyleType() const
{
    return kShapeStyleSoft;
}

bool SS_Soft::Read(KW_IoStream* stream)
{
    return stream->ScanFloat(&fBlurRadius);
}

void SS_Soft::Write(KW_IoStream* stream)
{
    WriteFloatValue(stream, fBlurRadius);
}

void SS_Soft::Apply(KW_BitmapInfo* shape, KW_Rect* bounds, KW_BitmapInfo* /*scratch*/, TavuDoc* doc,
                    float scale)
{
    if (!bounds || !UsableShape(shape))
        return;
    // A radius of 0 still blurs by the smallest window.
    BlurAlphaAround(shape, *bounds, Nearest(fBlurRadius * PixelFactor(doc, scale)));
}
