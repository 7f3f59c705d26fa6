#include "lib_tavu/ss_angledpen.h"

#include <algorithm>
#include <memory>

#include "foundation/kw_geometry.h"
#include "foundation/kw_iostream.h"
#include "graphics/kw_filter.h"

SS_AngledPen::SS_AngledPen() : fPenRadius(1.0f / 60.0f), fPenAngle(0.78539819f)
{
    Ramp();
}

int SS_AngledPen::StyleType() const
{
    return kShapeStyleAngledPen;
}

bool SS_AngledPen::Read(KW_IoStream* stream)
{
    return stream->ScanFloat(&fPenRadius) && stream->ScanFloat(&fPenAngle);
}

void SS_AngledPen::Write(KW_IoStream* stream)
{
    WriteFloatValue(stream, fPenRadius);
    WriteFloatValue(stream, fPenAngle);
}

namespace {
const int kPenRampOffset = 15;
const int kPenRampWidth = 25;
const float kPi = 3.1415927f;
// The pen angle in whole degrees is held within this range before rounding;
// the kernel takes it modulo 180.
const float kMaxDegrees = 1e6f;
} // namespace

const T_ShapeStyle::AlphaRamp& SS_AngledPen::Ramp()
{
    static const AlphaRamp ramp = MakeAlphaRamp(kPenRampOffset, kPenRampWidth);
    return ramp;
}

void SS_AngledPen::Apply(KW_BitmapInfo* shape, KW_Rect* /*bounds*/, KW_BitmapInfo* scratch, TavuDoc* doc,
                         float scale)
{
    KW_BitmapInfo work;
    if (!UsableScratch(shape, scratch, &work))
        return;
    int r = std::max(1, Nearest(fPenRadius * PixelFactor(doc, scale)));
    const float degrees = fPenAngle * 180.0f / kPi;
    const int d = Nearest(degrees == degrees ? std::clamp(degrees, -kMaxDegrees, kMaxDegrees) : 0.0f);
    // The kernel is too large for the stack of a render thread.
    auto kernel = std::make_unique<KW_BlurKernel>();
    MakeDirectionalBlurKernel(kernel.get(), &r, d);
    // The alpha smeared along the pen direction, then made crisp again.
    BitmapConvolve(shape, &work, kernel.get(), false, true);
    AlphaFromRamp(shape, &work, Ramp());
}
