#include "lib_tavu/ss_gradient.h"

#include <algorithm>
#include <cmath>

#include "foundation/kw_bitmap.h"
#include "foundation/kw_geometry.h"
#include "foundation/kw_iostream.h"
#include "graphics/kw_blit.h"
#include "graphics/kw_raster.h"
#include "lib_tavu/tavudoc.h"

SS_Gradient::SS_Gradient() : fRadial(false)
{
    fGradientAngle.SetValue(0, 4.712389f);
    fColor1.SetValue(0, MakeColor(255, 255, 255, 255));
    fColor2.SetValue(0, MakeColor(0, 0, 0, 255));
}

int SS_Gradient::StyleType() const
{
    return kShapeStyleGradient;
}

bool SS_Gradient::Read(KW_IoStream* stream)
{
    return fGradientAngle.Read(stream, false) && fColor1.Read(stream, false) && fColor2.Read(stream, false) &&
           stream->ScanBool(&fRadial);
}

void SS_Gradient::Write(KW_IoStream* stream)
{
    fGradientAngle.Write(stream, true);
    stream->WriteTab();
    stream->WriteTab();
    fColor1.Write(stream, true);
    stream->WriteTab();
    stream->WriteTab();
    fColor2.Write(stream, true);
    stream->WriteTab();
    stream->WriteTab();
    WriteBoolValue(stream, fRadial);
}

int SS_Gradient::AnimDuration()
{
    int duration = 0;
    if (fGradientAngle.Duration() > duration)
        duration = fGradientAngle.Duration();
    if (fColor1.Duration() > duration)
        duration = fColor1.Duration();
    if (fColor2.Duration() > duration)
        duration = fColor2.Duration();
    return duration;
}

namespace {

// The radial gradient is a fan of this many triangles, each this angle wide.
const int kFanTriangles = 40;
const float kFanStep = 0.15707964f;

rgb_color ColourAt(AnimColor& channel, int frame)
{
    const KW_ColorVector c = channel.GetValue(frame);
    return c.AsColorStruct();
}

void SetVertex(KW_RasterPoly& poly, int i, const KW_Vector2& at, const rgb_color& c)
{
    float* v = poly.vertices[i];
    v[RV_X] = at.x;
    v[RV_Y] = at.y;
    v[RV_W] = 1.0f;
    v[RV_RED] = (float)c.r / 255.0f;
    v[RV_GREEN] = (float)c.g / 255.0f;
    v[RV_BLUE] = (float)c.b / 255.0f;
    v[RV_ALPHA] = (float)c.a / 255.0f;
}

KW_Vector2 RotatedAbout(KW_Vector2 p, const KW_Vector2& centre, float angle)
{
    p -= centre;
    p.Rotate(angle);
    return p + centre;
}

} // namespace

void SS_Gradient::Apply(KW_BitmapInfo* shape, KW_Rect* bounds, KW_BitmapInfo* scratch, TavuDoc* doc,
                        float /*scale*/)
{
    KW_BitmapInfo work;
    if (!bounds || !UsableScratch(shape, scratch, &work) || work.height < 2)
        return;
    const int frame = doc ? doc->CurrentFrame() : 0;
    const float angle = fRadial ? 0.0f : fGradientAngle.GetValue(frame);
    const rgb_color c1 = ColourAt(fColor1, frame);
    const rgb_color c2 = ColourAt(fColor2, frame);

    // Gradient space is the rasteriser's view space: origin at the image
    // centre, y up, one unit half the image height.
    const float hw = (float)work.width / 2.0f;
    const float hh = (float)work.height / 2.0f;
    auto toView = [&](float x, float y) { return KW_Vector2((x - hw) / hh, -(y - hh) / hh); };
    // The bounds one pixel lower at the bottom.
    const float left = (float)bounds->left, right = (float)bounds->right;
    const float top = (float)bounds->top, bottom = (float)bounds->bottom + 1.0f;
    const KW_Vector2 centre = toView((left + right) / 2.0f, (top + bottom) / 2.0f);
    const KW_Vector2 corners[4] = {toView(left, top), toView(right, top), toView(right, bottom),
                                   toView(left, bottom)};
    // The box of the corners turned against the gradient direction.
    KW_Vector2 lo(1e30f, 1e30f), hi(-1e30f, -1e30f);
    for (const KW_Vector2& corner : corners) {
        const KW_Vector2 p = RotatedAbout(corner, centre, -angle);
        lo.Set(std::min(lo.x, p.x), std::min(lo.y, p.y));
        hi.Set(std::max(hi.x, p.x), std::max(hi.y, p.y));
    }
    const KW_Vector2 mid = (lo + hi) * 0.5f;

    BitmapFill(&work, MakeColor(0, 0, 0, 0));
    KW_Raster raster;
    raster.SetBuffer(&work, nullptr);
    if (!fRadial) {
        // One quadrilateral over the bounds, c1 on its low side, c2 on its
        // high side, turned back into the gradient direction.
        KW_RasterPoly quad;
        quad.mode = RASTER_RGBA;
        quad.count = 4;
        SetVertex(quad, 0, RotatedAbout(KW_Vector2(lo.x, lo.y), mid, angle), c1);
        SetVertex(quad, 1, RotatedAbout(KW_Vector2(lo.x, hi.y), mid, angle), c1);
        SetVertex(quad, 2, RotatedAbout(KW_Vector2(hi.x, hi.y), mid, angle), c2);
        SetVertex(quad, 3, RotatedAbout(KW_Vector2(hi.x, lo.y), mid, angle), c2);
        raster.DrawPolygon(&quad);
    } else {
        // A fan from c1 at the centre to c2 on the circle through the
        // corners of the box.
        const float rho = (hi - lo).Mag() / 2.0f;
        for (int i = 0; i < kFanTriangles; i++) {
            KW_Vector2 a(rho, 0.0f), b(rho, 0.0f);
            a.Rotate((float)i * kFanStep);
            b.Rotate((float)(i + 1) * kFanStep);
            KW_RasterPoly triangle;
            triangle.mode = RASTER_RGBA;
            triangle.count = 3;
            SetVertex(triangle, 0, mid, c1);
            SetVertex(triangle, 1, mid + a, c2);
            SetVertex(triangle, 2, mid + b, c2);
            raster.DrawPolygon(&triangle);
        }
    }
    // The shape takes the gradient's colours by the gradient's alpha and
    // keeps its own alpha.
    CompositeOntoShape(&work, shape, false);
}
