/*
 * Roughens the outline. Apply copies the shape into the work image, blurs its alpha by fRoughness
 * in pixels, and maps the blurred alpha back onto the shape through the sketchy ramp. The ramp is
 * a function-local static, built by the constructor's first call to Ramp.
 */
#include "lib_tavu/ss_sketchy.h"

#include "foundation/kw_geometry.h"
#include "foundation/kw_iostream.h"
#include "graphics/kw_blit.h"
#include "graphics/kw_filter.h"

SS_Sketchy::SS_Sketchy() : fRoughness(1.0f / 240.0f)
{
    Ramp();
}

int SS_Sketchy::StyleType() const
{
    return kShapeStyleSketchy;
}

bool SS_Sketchy::Read(KW_IoStream* stream)
{
    return stream->ScanFloat(&fRoughness);
}

void SS_Sketchy::Write(KW_IoStream* stream)
{
    WriteFloatValue(stream, fRoughness);
}

namespace {
const int kSketchyRampOffset = 56;
const int kSketchyRampWidth = 64;
} // namespace

const T_ShapeStyle::AlphaRamp& SS_Sketchy::Ramp()
{
    static const AlphaRamp ramp = MakeAlphaRamp(kSketchyRampOffset, kSketchyRampWidth);
    return ramp;
}

void SS_Sketchy::Apply(KW_BitmapInfo* shape, KW_Rect* /*bounds*/, KW_BitmapInfo* scratch, TavuDoc* doc,
                       float scale)
{
    KW_BitmapInfo work;
    if (!UsableScratch(shape, scratch, &work))
        return;
    BitmapBlit(shape, &work, 0, 0);
    // A roughness of 0 still blurs by the smallest window.
    BitmapBlurAlpha(&work, Nearest(fRoughness * PixelFactor(doc, scale)));
    // Blurred alpha under 56 becomes clear and alpha from 120 on becomes opaque, so faint fringes
    // drop away.
    AlphaFromRamp(shape, &work, Ramp());
}
