/*
 * Fills textured polygons into the target bitmap row by row, and builds brush strokes from
 * textured square stamps placed along Bezier curves; it also provides view matrix helpers, an
 * origin marker and a grid. SetBuffer stores half the target's size, which the polygon filler and
 * the stroke code use to convert between pixels and unit coordinates (scaled by half the height,
 * with y pointing up). SetTexture must come before filling, because it builds the row pointer
 * table that sampling and every span reads through. FillTexturedPolygon walks two edge chains down
 * from the top vertex and passes each row to TexturedSpan. TexturedSpan picks plain, masked or
 * mask-writing spans by fill mode, and all of these share SetupSpanRun's column range and 16.16
 * texture stepping.
 */
#include "lib_tavu/xgraphics.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "foundation/kw_interp.h"
#include "graphics/kw_blend.h"
#include "graphics/kw_homogeneous.h"
#include "graphics/kw_raster3d.h"

namespace {

const float kPi = 3.14159265358979323846f;

// Edge values are kept within +-32760 pixels or texels so that 16.16 fixed
// point cannot overflow; NaN saturates low.
int32_t ToFixed(float v)
{
    if (v > 32760.0f)
        return 32760 * 65536;
    // For example 1.5 becomes 98304 (0x18000), and the limit 32760 * 65536 = 2146959360 still fits
    // below 2^31.
    if (v >= -32760.0f)
        return (int32_t)(v * 65536.0f);
    return -32760 * 65536;
}

// floor(v) as a row or column number, kept far inside the int range.
int32_t FloorToInt(float v)
{
    const float limit = 1073741824.0f; // 2^30
    // Written as a negated comparison so that NaN also lands here and yields -2^30.
    if (!(v > -limit))
        return -1073741824;
    if (v > limit)
        return 1073741824;
    return (int32_t)std::floor(v);
}

// Clamps like FloorToInt but rounds toward zero, so -1.5 gives -1 where FloorToInt gives -2.
int32_t TruncToInt(float v)
{
    const float limit = 1073741824.0f;
    if (!(v > -limit))
        return -1073741824;
    if (v > limit)
        return 1073741824;
    return (int32_t)v;
}

uint32_t Load32(const uint8_t* p)
{
    uint32_t v;
    // memcpy reads four bytes at any alignment, in host byte order.
    std::memcpy(&v, p, 4);
    return v;
}

void Store32(uint8_t* p, uint32_t v)
{
    std::memcpy(p, &v, 4);
}

uint16_t Load16(const uint8_t* p)
{
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

// BlendPixel32 of the texel, then alpha := min(255, old alpha + texel alpha).
void BlendTexel(uint8_t* pixel, uint32_t texel)
{
    uint32_t p = Load32(pixel);
    // The sum uses the pixel's alpha before BlendPixel32 changes it; for example 200 + 100 = 300,
    // which is cut to 255.
    uint32_t alpha = (p >> 24) + (texel >> 24);
    if (alpha > 255)
        alpha = 255;
    BlendPixel32(&p, texel);
    // Keeps the blended colour bytes and replaces only the top (alpha) byte.
    Store32(pixel, (p & 0x00FFFFFFu) | alpha << 24);
}

bool Finite(const KW_Vector2& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y);
}

} // namespace

// --- Construction and target --------------------------------------------------------------

XGraphics::XGraphics()
    : KW_Graphics(),
      fTexture(),
      fHalfWidth(0.0f),
      fHalfHeight(0.0f),
      fSwfMovie(nullptr),
      fSwfItemCount(0)
{}

XGraphics::~XGraphics() = default;

int XGraphics::SetBuffer(const KW_BitmapInfo* target)
{
    const int result = KW_Graphics::SetBuffer(target);
    // The half sizes change only when the base call returns 0; on failure the previous values
    // stay.
    if (result == 0) {
        fHalfWidth = (float)fBitmap.width * 0.5f;
        fHalfHeight = (float)fBitmap.height * 0.5f;
    }
    return result;
}

void XGraphics::BeginDraw()
{
    KW_Graphics::BeginDraw();
    // The depth raster is created lazily by EnsureDepthRaster; once it exists, each draw re-binds
    // it to the bitmap and starts with cleared depth.
    if (fDepthRaster != nullptr) {
        fDepthRaster->SetBuffer(&fBitmap, true, nullptr);
        fDepthRaster->ClearDepth();
    }
}

KW_Raster3D* XGraphics::EnsureDepthRaster()
{
    if (fDepthRaster == nullptr) {
        fDepthRaster = std::make_unique<KW_Raster3D>();
        fDepthRaster->SetBuffer(&fBitmap, true, nullptr);
        fDepthRaster->ClearDepth();
    } else {
        fDepthRaster->SetBuffer(&fBitmap, true, nullptr);
    }
    return fDepthRaster.get();
}

// --- Texture --------------------------------------------------------------------------------

void XGraphics::SetTexture(const KW_BitmapInfo* texture)
{
    // An unusable texture clears bits, so FillTexturedPolygon and the sampler return early until a
    // valid texture is set.
    if (texture == nullptr || texture->bits == nullptr || texture->width < 1 || texture->height < 1) {
        fTexture.bits = nullptr;
        fTextureRows.reset();
        return;
    }
    // The row table is reallocated only when there is none or the height changes; the pointers are
    // recomputed on every call because bits or bytesPerRow may differ.
    const bool rebuild =
        fTexture.bits == nullptr || fTextureRows == nullptr || texture->height != fTexture.height;
    fTexture = *texture;
    if (rebuild) {
        fTextureRows = std::make_unique<uint8_t*[]>(fTexture.height);
    }
    for (int i = 0; i < fTexture.height; i++)
        fTextureRows[i] = fTexture.bits + (intptr_t)i * fTexture.bytesPerRow;
}

bool XGraphics::TexelOpaque(const uint8_t* texel) const
{
    // Switches on the target's pixel size, which equals the texture's whenever FillTexturedPolygon
    // draws; pixel sizes other than 1, 2 and 4 never count as opaque.
    switch (fBitmap.bytesPerPixel) {
    case 1:
        return *texel != 0;
    case 2:
        return (Load16(texel) & 0x8000) != 0;
    case 4:
        return texel[3] >= 128;
    default:
        return false;
    }
}

void XGraphics::SampleTextureBilinear(int u, int v, rgb_color* out) const
{
    if (out == nullptr)
        return;
    if (fTexture.bits == nullptr || fTextureRows == nullptr || fTexture.bytesPerPixel != 4) {
        *out = MakeColor(0, 0, 0, 0);
        return;
    }
    // u and v are 16.16 texel coordinates that wrap around both edges; u = -32768 (-0.5) gives
    // floor -1, wx 0.5, x0 = w - 1 and x1 = 0.
    const float fu = (float)u / 65536.0f;
    const float fv = (float)v / 65536.0f;
    const float flu = std::floor(fu);
    const float flv = std::floor(fv);
    const float wx = fu - flu;
    const float wy = fv - flv;
    const int w = fTexture.width;
    const int h = fTexture.height;
    // The 64-bit double modulo maps negative indexes into 0..n-1; for example i = -1 and n = 8
    // give 7.
    auto wrap = [](int64_t i, int n) { return (int)(((i % n) + n) % n); };
    const int x0 = wrap((int64_t)flu, w);
    const int x1 = wrap((int64_t)flu + 1, w);
    const int y0 = wrap((int64_t)flv, h);
    const int y1 = wrap((int64_t)flv + 1, h);
    const uint8_t* t00 = fTextureRows[y0] + x0 * 4;
    const uint8_t* t10 = fTextureRows[y0] + x1 * 4;
    const uint8_t* t01 = fTextureRows[y1] + x0 * 4;
    const uint8_t* t11 = fTextureRows[y1] + x1 * 4;

    // If the footprint counts as fully clear, the result is transparent black instead of the
    // interpolated colour of invisible texels. The upper pair also counts as clear when wx is 0
    // and the left upper texel has zero alpha.
    const float upperAlpha = (t00[3] == 0 && t10[3] == 0) ? 0.0f : t00[3] + (t10[3] - t00[3]) * wx;
    if (t01[3] == 0 && t11[3] == 0 && upperAlpha == 0.0f) {
        *out = MakeColor(0, 0, 0, 0);
        return;
    }
    uint8_t c[4];
    // Each byte, alpha included, is interpolated on its own: first along u in both rows, then
    // along v between the two results.
    for (int k = 0; k < 4; k++) {
        const float top = t00[k] + (t10[k] - t00[k]) * wx;
        const float bottom = t01[k] + (t11[k] - t01[k]) * wx;
        const float value = top + (bottom - top) * wy;
        c[k] = (uint8_t)std::clamp(RoundF(value), 0, 255);
    }
    *out = MakeColor(c[0], c[1], c[2], c[3]);
}

// --- Textured polygons ----------------------------------------------------------------------

void XGraphics::SetupEdge(const float* p, const float* q, Edge* edge, int row) const
{
    // Values are taken at the centre of the given row. For p.y 2.3, q.y 7.8 and row 2, t is 0.2
    // and endRow is floor(8.3) = 8, so the edge covers rows 2 to 7, whose centres 2.5 to 7.5 lie
    // between the ends. A horizontal edge uses k = 1, and its endRow is never past the row, so it
    // is skipped.
    const float d = q[RV_Y] - p[RV_Y];
    const float k = d == 0.0f ? 1.0f : 1.0f / d;
    const float t = ((float)row + 0.5f) - p[RV_Y];
    const float sx = (q[RV_X] - p[RV_X]) * k;
    const float su = (q[RV_U] - p[RV_U]) * k;
    const float sv = (q[RV_V] - p[RV_V]) * k;
    edge->x = ToFixed(p[RV_X] + t * sx);
    edge->u = ToFixed(p[RV_U] + t * su);
    edge->v = ToFixed(p[RV_V] + t * sv);
    edge->dx = ToFixed(sx);
    edge->du = ToFixed(su);
    edge->dv = ToFixed(sv);
    // endRow is the first row the edge no longer covers.
    edge->endRow = FloorToInt(q[RV_Y] + 0.5f);
}

void XGraphics::FillTexturedPolygon(KW_RasterPoly* poly, bool prepared)
{
    if (poly == nullptr)
        return;
    const int count = poly->count;
    if (count < 1 || count > kRasterMaxVertices)
        return;

    // Unprepared vertices pass through WorldToScreen, and one failure drops the whole polygon;
    // prepared callers such as Stamp already supply unit coordinates.
    if (!prepared) {
        for (int i = 0; i < count; i++) {
            float* vx = poly->vertices[i];
            KW_Vector2 view;
            if (!WorldToScreen(KW_Vector2(vx[RV_X], vx[RV_Y]), view))
                return;
            vx[RV_X] = view.x;
            vx[RV_Y] = view.y;
        }
    }

    const int bpp = fBitmap.bytesPerPixel;
    if (fBitmap.bits == nullptr || (bpp != 1 && bpp != 2 && bpp != 4))
        return;
    if (poly->mode != RASTER_TEXTURE_KEYED && poly->mode != RASTER_TEXTURE_SMOOTH)
        return;
    // Texels are read with the target's pixel size: a texture of another
    // size would be misread (or read past its end).
    if (fTexture.bits == nullptr || fTextureRows == nullptr || fTexture.bytesPerPixel != bpp)
        return;

    const float texW = (float)fTexture.width;
    const float texH = (float)fTexture.height;
    float minX = 0.0f, maxX = 0.0f, minY = 0.0f, maxY = 0.0f;
    int top = 0;
    for (int i = 0; i < count; i++) {
        float* vx = poly->vertices[i];
        // Both axes are scaled by half the height, which keeps the aspect ratio; on a 640x480
        // target, unit (1, 1) becomes pixel (560, 0). Texture coordinates become texels clamped to
        // 0..size-1.
        vx[RV_X] = vx[RV_X] * fHalfHeight + fHalfWidth;
        vx[RV_Y] = fHalfHeight - vx[RV_Y] * fHalfHeight;
        const float u = vx[RV_U] * texW;
        const float v = vx[RV_V] * texH;
        vx[RV_U] = u > texW - 1.0f ? texW - 1.0f : (u >= 0.0f ? u : 0.0f);
        vx[RV_V] = v > texH - 1.0f ? texH - 1.0f : (v >= 0.0f ? v : 0.0f);
        if (!std::isfinite(vx[RV_X]) || !std::isfinite(vx[RV_Y]))
            return;
        if (i == 0) {
            minX = maxX = vx[RV_X];
            minY = maxY = vx[RV_Y];
            continue;
        }
        minX = std::min(minX, vx[RV_X]);
        maxX = std::max(maxX, vx[RV_X]);
        maxY = std::max(maxY, vx[RV_Y]);
        // The strict comparison keeps the earliest index when several vertices share the top y.
        if (vx[RV_Y] < minY) {
            minY = vx[RV_Y];
            top = i;
        }
    }
    if (maxX < 0.0f || maxY < 0.0f || minX >= (float)fBitmap.width || minY >= (float)fBitmap.height)
        return;

    const int height = fBitmap.height;
    // The first row's centre lies strictly below the top y: minY 2.3 gives row 2, while minY 2.5
    // gives row 3. This matches SetupEdge, which includes a row whose centre equals the bottom y.
    int row = FloorToInt(minY - 0.5f) + 1;
    Edge a, b; // chain A walks to lower indexes, chain B to higher ones
    a.endRow = b.endRow = row;
    int ia = top, ib = top;
    // Each polygon edge is set up at most once across both chains, so a degenerate polygon whose
    // chains never meet stops after count edges.
    int budget = count;
    for (;;) {
        // Rows above the target are passed over without drawing: an edge
        // taken there starts with its values at row 0, where stepping from
        // its first row would have brought them (and where saturated values
        // stepped over many rows would have drifted).
        while (a.endRow <= row) {
            if (budget <= 0)
                return;
            budget--;
            const int next = ia == 0 ? count - 1 : ia - 1;
            SetupEdge(poly->vertices[ia], poly->vertices[next], &a, std::max(row, 0));
            ia = next;
        }
        while (b.endRow <= row) {
            if (budget <= 0)
                return;
            budget--;
            const int next = ib == count - 1 ? 0 : ib + 1;
            SetupEdge(poly->vertices[ib], poly->vertices[next], &b, std::max(row, 0));
            ib = next;
        }
        const int stop = std::min(a.endRow, b.endRow);
        // While above the target, row jumps to min(stop, 0); for example, with the chains ending
        // at rows -2 and 10, the first jump goes to -2 and takes a new edge, and the next goes to
        // 0.
        if (row < 0) {
            row = std::min(stop, 0);
            continue;
        }
        while (row < stop) {
            if (row >= height)
                return;
            // The chain with the smaller x is passed as the left end, so spans always run left to
            // right.
            if (a.x < b.x)
                TexturedSpan(row, &a, &b, poly->mode);
            else
                TexturedSpan(row, &b, &a, poly->mode);
            for (Edge* e : {&a, &b}) {
                e->x += e->dx;
                e->u += e->du;
                e->v += e->dv;
            }
            row++;
        }
    }
}

void XGraphics::TexturedSpan(int row, const Edge* left, const Edge* right, int mode)
{
    // Edge stepping can overshoot the texture, so both ends are clamped to 0..(size - 1) * 65536
    // before the span reads texels.
    const int64_t maxU = (int64_t)(fTexture.width - 1) * 65536;
    const int64_t maxV = (int64_t)(fTexture.height - 1) * 65536;
    Edge l = *left;
    Edge r = *right;
    l.u = std::clamp<int64_t>(l.u, 0, maxU);
    r.u = std::clamp<int64_t>(r.u, 0, maxU);
    l.v = std::clamp<int64_t>(l.v, 0, maxV);
    r.v = std::clamp<int64_t>(r.v, 0, maxV);

    // Only pure FILL_COLOR returns early. Otherwise each set bit adds a pass: colour, in-mask
    // (drawn plainly when mask adding is also set), and mask writing.
    const int fill = fFillMode;
    if (fill == FILL_COLOR) {
        TextureSpanPlain(row, &l, &r, mode);
        return;
    }
    if (fill & FILL_COLOR)
        TextureSpanPlain(row, &l, &r, mode);
    if (fill & FILL_IN_MASK) {
        if (fill & FILL_ADD_MASK)
            TextureSpanPlain(row, &l, &r, mode);
        else
            TextureSpanMasked(row, &l, &r, mode);
    }
    if (fill & (FILL_ADD_MASK | FILL_REMOVE_MASK))
        TextureSpanToMask(row, &l, &r, mode);
}

bool XGraphics::SetupSpanRun(const Edge* left, const Edge* right, SpanRun& run) const
{
    // The columns whose centre lies after the left end and not after the
    // right end. The same rule holds left of column 0, so that a clipped
    // span starts its texture where the unclipped one would.
    const int64_t a = left->x - 0x8000;
    const int64_t b = right->x - 0x8000;
    int64_t first = (a >> 16) + 1;
    int64_t last = b >> 16;
    const int width = fBitmap.width;
    if (first > last || first >= width || last < 0)
        return false;
    const int64_t steps = last - first;
    // Dividing the u and v difference by the steps makes the last column reach the right end's
    // values; a single column steps by 0.
    const int32_t du = steps > 0 ? (int32_t)((right->u - left->u) / steps) : 0;
    const int32_t dv = steps > 0 ? (int32_t)((right->v - left->v) / steps) : 0;
    int64_t u = left->u;
    int64_t v = left->v;
    // After clipping on the left, u and v advance by the skipped columns' steps.
    if (first < 0) {
        u += -first * du;
        v += -first * dv;
        first = 0;
    }
    if (last > width - 1)
        last = width - 1;
    run.first = (int)first;
    run.count = (int)(last - first + 1);
    run.u = (int32_t)u;
    run.v = (int32_t)v;
    run.du = du;
    run.dv = dv;
    return true;
}

void XGraphics::TextureSpanPlain(int row, const Edge* left, const Edge* right, int mode)
{
    if (mode != RASTER_TEXTURE_KEYED && mode != RASTER_TEXTURE_SMOOTH)
        return;
    SpanRun s;
    if (!SetupSpanRun(left, right, s))
        return;
    const int bpp = fBitmap.bytesPerPixel;
    uint8_t* dst = PixelAddress(s.first, row);
    // Stepping in unsigned arithmetic wraps instead of overflowing a signed value.
    uint32_t u = (uint32_t)s.u, v = (uint32_t)s.v;
    for (int i = 0; i < s.count; i++, dst += bpp, u += (uint32_t)s.du, v += (uint32_t)s.dv) {
        const uint8_t* t = Texel((int32_t)u, (int32_t)v);
        // On a 4-byte target, keyed mode copies texels with alpha 128 or more, the same threshold
        // as TexelOpaque. Smooth mode copies opaque texels, blends partial ones and skips clear
        // ones. Other pixel sizes copy opaque texels.
        if (bpp == 4) {
            const uint32_t texel = Load32(t);
            const uint32_t alpha = texel >> 24;
            if (mode == RASTER_TEXTURE_KEYED) {
                if (alpha >= 128)
                    Store32(dst, texel);
            } else if (alpha == 255) {
                Store32(dst, texel);
            } else if (alpha != 0) {
                BlendTexel(dst, texel);
            }
        } else if (TexelOpaque(t)) {
            std::memcpy(dst, t, bpp);
        }
    }
}

void XGraphics::TextureSpanMasked(int row, const Edge* left, const Edge* right, int mode)
{
    if (mode != RASTER_TEXTURE_KEYED && mode != RASTER_TEXTURE_SMOOTH)
        return;
    if (fMask == nullptr)
        return;
    SpanRun s;
    if (!SetupSpanRun(left, right, s))
        return;
    const int bpp = fBitmap.bytesPerPixel;
    const uint8_t all = fMaskAllBits;
    // The mask holds one byte per pixel, row-major with the bitmap's width; a pixel is drawn only
    // where every bit of fMaskAllBits is set.
    const uint8_t* mask = fMask + (intptr_t)row * fBitmap.width + s.first;
    uint8_t* dst = PixelAddress(s.first, row);
    uint32_t u = (uint32_t)s.u, v = (uint32_t)s.v;
    for (int i = 0; i < s.count; i++, dst += bpp, u += (uint32_t)s.du, v += (uint32_t)s.dv) {
        if ((mask[i] & all) != all)
            continue;
        const uint8_t* t = Texel((int32_t)u, (int32_t)v);
        // Smooth 4-byte masked spans blend every texel with non-zero alpha, opaque ones included;
        // keyed mode copies the texels that TexelOpaque accepts.
        if (bpp == 4 && mode == RASTER_TEXTURE_SMOOTH) {
            const uint32_t texel = Load32(t);
            if ((texel >> 24) != 0)
                BlendTexel(dst, texel);
        } else if (TexelOpaque(t)) {
            std::memcpy(dst, t, bpp);
        }
    }
}

void XGraphics::TextureSpanToMask(int row, const Edge* left, const Edge* right, int mode)
{
    if (mode != RASTER_TEXTURE_KEYED && mode != RASTER_TEXTURE_SMOOTH)
        return;
    if (fMask == nullptr || fMaskPlanes <= 0)
        return;
    SpanRun s;
    if (!SetupSpanRun(left, right, s))
        return;
    // Opaque texels set fMaskBit when adding and clear it through fMaskBitInverse when removing;
    // transparent texels leave the mask alone.
    const bool add = (fFillMode & FILL_ADD_MASK) != 0;
    uint8_t* mask = fMask + (intptr_t)row * fBitmap.width + s.first;
    uint32_t u = (uint32_t)s.u, v = (uint32_t)s.v;
    for (int i = 0; i < s.count; i++, u += (uint32_t)s.du, v += (uint32_t)s.dv) {
        if (!TexelOpaque(Texel((int32_t)u, (int32_t)v)))
            continue;
        if (add)
            mask[i] |= fMaskBit;
        else
            mask[i] &= fMaskBitInverse;
    }
}

// --- Brush strokes --------------------------------------------------------------------------

float XGraphics::AngleJitter(float angleJitter)
{
    // Maps rand() / 2^31 onto -1..1, then scales by half the jitter; rand() = 2^30 gives an offset
    // of 0.
    return ((float)std::rand() / 2147483648.0f * 2.0f - 1.0f) * angleJitter * 0.5f;
}

void XGraphics::Stamp(KW_RasterPoly* poly, const KW_Vector2& centre, float width, float angle)
{
    if (fBitmap.bits == nullptr || fBitmap.height <= 0)
        return;
    // A unit length is half the height in pixels, so the square's side 2s covers 1.25 * width
    // pixels; on a 480-pixel target, width 20 gives s of about 0.052 and a 25-pixel side.
    const float s = width * 1.25f / (float)fBitmap.height;
    KW_Vector2 corner(s, s);
    corner.Rotate(angle);
    // Each corner is the previous one turned by a quarter turn, so the four vertices circle the
    // square, and the texture corners are listed in the same order.
    static const float kTexture[4][2] = {{1.0f, 0.0f}, {0.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}};
    poly->mode = 9;
    poly->count = 4;
    for (int i = 0; i < 4; i++) {
        if (i > 0)
            corner.Rotate(kPi * 0.5f);
        float* vx = poly->vertices[i];
        vx[RV_X] = centre.x + corner.x;
        vx[RV_Y] = centre.y + corner.y;
        vx[RV_U] = kTexture[i][0];
        vx[RV_V] = kTexture[i][1];
    }
    // prepared is true because the vertices are already in unit coordinates; the fill maps them to
    // pixels itself.
    FillTexturedPolygon(poly, true);
}

void XGraphics::StampBrushCurve(const KW_Vector2 pts[4], float startWidth, float endWidth, bool align,
                                float angleJitter, float spacing)
{
    if (fBitmap.bits == nullptr || fBitmap.height <= 0)
        return;
    // The box of the four control points contains the curve; it is grown by the rounded widths and
    // dropped if it misses the clip rectangle.
    float minX = pts[0].x, maxX = pts[0].x, minY = pts[0].y, maxY = pts[0].y;
    for (int i = 1; i < 4; i++) {
        minX = std::fmin(minX, pts[i].x);
        maxX = std::fmax(maxX, pts[i].x);
        minY = std::fmin(minY, pts[i].y);
        maxY = std::fmax(maxY, pts[i].y);
    }
    KW_Rect area(FloorToInt(minX), FloorToInt(minY), TruncToInt(maxX) + 1, TruncToInt(maxY) + 1);
    const float widthLimit = 1e6f;
    // The widths are clamped to +-1e6 before rounding so that the integer sum cannot overflow.
    const int grow = RoundF(std::clamp(startWidth, -widthLimit, widthLimit)) +
                     RoundF(std::clamp(endWidth, -widthLimit, widthLimit));
    area.Inset(-grow, -grow);
    KW_Rect clip = fClipRect;
    if (!clip.Clip(area))
        return;

    KW_RasterPoly poly;
    poly.mode = 9;
    poly.count = 4;
    const KW_Vector2 mid = (pts[1] + pts[2]) * 0.5f;
    // The length is approximated by the path through the midpoint of the inner control points. A
    // step is half the width times spacing divided by that length, or at least 1/fCurveSegments.
    // With length 200, width 10 and spacing 1 this gives 0.025, and with 20 curve segments it
    // becomes 0.05.
    const float length = (mid - pts[0]).Mag() + (pts[3] - mid).Mag();
    const float minStep = 1.0f / (float)fCurveSegments;

    KW_Vector2 previous = JitterPoint(pts[0]);
    bool first = true;
    float t = 0.0f;
    while (t < 1.0f) {
        const KW_Vector2 pos = JitterPoint(BezierPoint(pts, t));
        const float w = SmoothStepLerp(t, startWidth, endWidth);
        const float t1 = t + std::fmax(w * spacing * 0.5f / length, minStep);
        const float w1 = SmoothStepLerp(t1, startWidth, endWidth);
        // The next stamp lies two half-steps on: one sized by the width at t, one by the width at
        // t1.
        const float next = t1 + std::fmax(w1 * spacing * 0.5f / length, minStep);

        // The pixel position is converted back into the unit coordinates that Stamp and the fill
        // expect.
        const KW_Vector2 centre((pos.x - fHalfWidth) / fHalfHeight, (fHalfHeight - pos.y) / fHalfHeight);
        float angle = 0.0f;
        if (align) {
            // The first stamp follows the start tangent (first to second control point) and later
            // stamps follow the movement since the previous stamp; adding pi turns the angle by
            // half a turn.
            const KW_Vector2 d = first ? pts[1] - pts[0] : pos - previous;
            angle = std::atan2(d.x, d.y) + kPi;
        }
        angle += AngleJitter(angleJitter);
        Stamp(&poly, centre, w, angle);
        previous = pos;
        first = false;
        if (!(next > t)) // no progress left in float precision
            break;
        t = next;
    }
}

void XGraphics::DrawCurveSegment(const KW_Vector2 pts[4], float startWidth, float endWidth, bool align,
                                 float angleJitter, float spacing)
{
    float h[4][4];
    KW_Vector2 p[4];
    // With a result of 0, the projected control points in p are drawn by the ordinary stamp walk.
    if (ProjectCurve(pts, (float)fPenWidth * 0.5f, true, h, p) == 0) {
        StampBrushCurve(p, startWidth, endWidth, align, angleJitter, spacing);
        return;
    }

    // Part of the segment lies behind the eye: one stamp per visible step.
    KW_RasterPoly poly;
    auto project = [this](const float e[4]) { return JitterPoint(KW_HomoProject(e)); };
    auto widen = [this](const KW_Vector2& p) {
        if (fTrackBounds && Finite(p))
            WidenBounds(p.x, p.y, 0.0f);
    };
    // Samples 16 fixed steps of the homogeneous curve. Wholly visible steps stamp at their start,
    // aligned toward their end, and the width uses i / 15 so step 15 gets endWidth. Partly visible
    // steps only widen the bounds with their visible end and the clip point, and hidden steps do
    // nothing.
    for (int i = 0; i < 16; i++) {
        float e0[4], e1[4], c[4];
        KW_HomoBezier(h, (float)i / 16.0f, e0);
        KW_HomoBezier(h, (float)(i + 1) / 16.0f, e1);
        const KW_NearPart part = KW_ClipAtNearPlane(e0, e1, c);
        if (part == kNearWhole) {
            const KW_Vector2 a = project(e0);
            const KW_Vector2 b = project(e1);
            widen(a);
            widen(b);
            const KW_Vector2 centre((a.x - fHalfWidth) / fHalfHeight, (fHalfHeight - a.y) / fHalfHeight);
            const float w = SmoothStepLerp((float)i / 15.0f, startWidth, endWidth);
            float angle = align ? std::atan2(b.x - a.x, b.y - a.y) + kPi : 0.0f;
            angle += AngleJitter(angleJitter);
            Stamp(&poly, centre, w, angle);
        } else if (part != kNearHidden) {
            widen(project(part == kNearFromStart ? e0 : e1));
            widen(project(c));
        }
    }
}

// --- View helpers, marker and grid -----------------------------------------------------------

KW_Matrix XGraphics::ViewUnitTransform(bool withZoomPan) const
{
    // The view matrix maps unit space, with optional zoom and pan, to pixels; inverted, it takes
    // pixels back to units. On 640x480 without zoom or pan, pixel (320, 240) goes to unit (0, 0).
    KW_Matrix view;
    view.Translate((float)fBitmap.width / 2.0f, (float)fBitmap.height / 2.0f, 0.0f);
    view.Scale((float)fBitmap.height / 2.0f, -(float)fBitmap.height / 2.0f, 1.0f);
    if (withZoomPan) {
        view.Scale(fZoom, fZoom, 1.0f);
        view.Translate(fPan.x, fPan.y, 0.0f);
    }
    view.Invert();
    view.Multiply(CurrentTransform()); // current matrix first, then the inverse view
    return view;
}

void XGraphics::TransformQuad(KW_Vector2 pts[4]) const
{
    // Uses the matrix on top of the stack and changes the four points in place.
    const KW_Matrix& m = fMatrices[fStackIndex];
    for (int i = 0; i < 4; i++)
        m.Transform(pts[i]);
}

void XGraphics::DrawOriginMarker(float x, float y)
{
    // Draws two axis lines of length 0.2 through (x, y), with small arrowheads at the +x and +y
    // ends, in current drawing units.
    DrawLine(x - 0.1f, y, x + 0.1f, y);
    DrawLine(x + 0.1f, y, x + 0.08f, y + 0.02f);
    DrawLine(x + 0.1f, y, x + 0.08f, y - 0.02f);
    DrawLine(x, y - 0.1f, x, y + 0.1f);
    DrawLine(x, y + 0.1f, x + 0.02f, y + 0.08f);
    DrawLine(x, y + 0.1f, x - 0.02f, y + 0.08f);
}

void XGraphics::DrawGrid(float spacing)
{
    // The grid spans -25..25 on both axes. The first test also rejects NaN, and too small a
    // spacing is refused before it needs more than kMaxGridLines lines.
    if (!(spacing > 0.0f) || !std::isfinite(spacing) || 25.0f / spacing > (float)kMaxGridLines)
        return;
    const float low = -25.0f / spacing;
    const float high = 25.0f / spacing;
    // For spacing 10, low -2.5 gives k0 = -3 and high 2.5 gives k1 = 3, so six lines are drawn,
    // from -30 to 20.
    const int k0 = (int)low - (low < 0.0f ? 1 : 0);
    const int k1 = (int)high + (high >= 0.0f ? 1 : 0);
    const float end = (float)k1 * spacing;
    // The counter ends the walk even when float accumulation misses end.
    const int lines = k1 - k0; // the walk below never takes more
    int n = 0;
    for (float x = (float)k0 * spacing; x < end && n < lines; x += spacing, n++)
        DrawLine(x, -25.0f, x, 25.0f);
    n = 0;
    for (float y = (float)k0 * spacing; y < end && n < lines; y += spacing, n++)
        DrawLine(-25.0f, y, 25.0f, y);
}
