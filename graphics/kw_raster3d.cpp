// Depth-tested mesh rasteriser: clipping in homogeneous coordinates, the
// division by w, back faces, the depth buffers and the depth-tested spans.
#include "graphics/kw_raster3d.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "foundation/kw_geometry.h"
#include "foundation/kw_numeric.h"

// Cleared value of each fixed-point depth entry; FillSpan draws a pixel only where the stepped
// depth is strictly greater than the stored entry.
const int32_t KW_Raster3D::kClearedFixedDepth = (int32_t)0x80080000u;
// Cleared value of each floating-point depth entry, under the same strictly-greater test in
// FillSpanSmooth.
const float KW_Raster3D::kClearedFloatDepth = -1e6f;

namespace {

// Each clip plane adds at most one vertex to a convex polygon.
constexpr int kClipVertices = kRasterMaxVertices + 4;

// Clamps v into lo..hi; because the first test is negated, a NaN fails it and yields lo, so a
// failed division in a span still gives a texel index.
inline float ClampF(float v, float lo, float hi)
{
    // For example, ClampF(NaN, 0, 63) returns 0 and ClampF(70, 0, 63) returns 63.
    if (!(v >= lo))
        return lo;
    return v > hi ? hi : v;
}

// Plane values of the clip volume, in clipping order: w - z, w + z, w - y,
// w + y; a vertex is inside where the value is not negative.
inline float PlaneValue(int plane, const float* v)
{
    // Plane 3 and any larger plane number fall to the last case.
    switch (plane) {
    case 0:
        return v[RV_W] - v[RV_Z];
    case 1:
        return v[RV_W] + v[RV_Z];
    case 2:
        return v[RV_W] - v[RV_Y];
    default:
        return v[RV_W] + v[RV_Y];
    }
}

inline uint32_t Opaque(uint32_t c)
{
    // Forces the alpha byte to 255 while leaving the colour bytes as they are.
    return c | 0xFF000000u;
}

} // namespace

// The front colour starts white and the back colour black, both opaque; back-face testing stays
// off until SetBackFaceMode.
KW_Raster3D::KW_Raster3D()
    : fDepthWidth(0),
      fDepthHeight(0),
      fDepthFixed(nullptr),
      fDepthFloat(nullptr),
      fBackFaceTest(false),
      fClockwise(false),
      fColor(MakeColor(255, 255, 255, 255)),
      fBackColor(MakeColor(0, 0, 0, 255)),
      fBackOffset(0.0f)
{}

// Frees both depth buffers, including the shared block owned by row 0.
KW_Raster3D::~KW_Raster3D()
{
    FreeDepth();
}

void KW_Raster3D::FreeDepth()
{
    // Row 0 points at the start of the shared block, so deleting it frees every row's storage
    // before the row array itself is freed.
    if (fDepthFixed) {
        delete[] fDepthFixed[0];
        delete[] fDepthFixed;
        fDepthFixed = nullptr;
    }
    if (fDepthFloat) {
        delete[] fDepthFloat[0];
        delete[] fDepthFloat;
        fDepthFloat = nullptr;
    }
    // Zero sizes make DrawPolygon reject all polygons until a buffer is allocated again.
    fDepthWidth = fDepthHeight = 0;
}

void KW_Raster3D::SetBuffer(const KW_BitmapInfo* target, bool fixedDepth, KW_ColorMap* map)
{
    // The base call copies the target first, so the width and height read next are the new ones; a
    // target without bits counts as 0 by 0.
    KW_Raster::SetBuffer(target, map);
    const int w = fTarget.bits ? fTarget.width : 0;
    const int h = fTarget.bits ? fTarget.height : 0;
    // The existing buffer is kept only when it is of the requested kind and already matches the
    // target size, and it keeps its contents in that case (no clear).
    if ((fixedDepth ? (void*)fDepthFixed : (void*)fDepthFloat) && fDepthWidth == w && fDepthHeight == h)
        return;
    // Switching kind or size frees both buffers, so at most one of fDepthFixed and fDepthFloat is
    // ever allocated.
    FreeDepth();
    if (w <= 0 || h <= 0)
        return;
    const size_t entries = (size_t)w * (size_t)h;
    // The rows share one block: row 0 owns it.
    if (fixedDepth) {
        int32_t** rows = new (std::nothrow) int32_t*[h];
        int32_t* block = rows ? new (std::nothrow) int32_t[entries] : nullptr;
        // On allocation failure no depth buffer remains and the sizes stay 0, so DrawPolygon draws
        // nothing rather than drawing untested.
        if (!block) {
            delete[] rows;
            return;
        }
        for (int y = 0; y < h; ++y)
            rows[y] = block + (size_t)y * w;
        fDepthFixed = rows;
    } else {
        float** rows = new (std::nothrow) float*[h];
        float* block = rows ? new (std::nothrow) float[entries] : nullptr;
        if (!block) {
            delete[] rows;
            return;
        }
        for (int y = 0; y < h; ++y)
            rows[y] = block + (size_t)y * w;
        fDepthFloat = rows;
    }
    fDepthWidth = w;
    fDepthHeight = h;
    // A new buffer is filled with the cleared value before any span reads it.
    ClearDepth();
}

void KW_Raster3D::ClearDepth()
{
    // Both buffers are single contiguous blocks, so one fill from row 0 covers every row.
    const size_t entries = (size_t)fDepthWidth * (size_t)fDepthHeight;
    if (fDepthFixed)
        std::fill(fDepthFixed[0], fDepthFixed[0] + entries, kClearedFixedDepth);
    if (fDepthFloat)
        std::fill(fDepthFloat[0], fDepthFloat[0] + entries, kClearedFloatDepth);
}

void KW_Raster3D::SetColor(int r, int g, int b)
{
    // The clamped colour is kept so DrawPolygon can restore it for front faces after a back face
    // has set the back colour in the base raster.
    fColor = MakeColor(std::clamp(r, 0, 255), std::clamp(g, 0, 255), std::clamp(b, 0, 255), 255);
    KW_Raster::SetColor(r, g, b);
}

void KW_Raster3D::SetBackFaceMode(bool clockwise, KW_Matrix matrix, rgb_color backColor, float backOffset)
{
    // Once set, back-face testing stays on; the inverse is stored so back-face vertices can be
    // taken out of the matrix's space, offset in z and transformed back.
    fBackFaceTest = true;
    fClockwise = clockwise;
    fMatrix = matrix;
    fBackColor = backColor;
    fBackOffset = backOffset;
    fInverse = matrix;
    fInverse.Invert();
}

int32_t* KW_Raster3D::DepthRowFixed(int row) const
{
    // Null when there is no fixed buffer or the row is outside it.
    return (fDepthFixed && row >= 0 && row < fDepthHeight) ? fDepthFixed[row] : nullptr;
}

float* KW_Raster3D::DepthRowFloat(int row) const
{
    return (fDepthFloat && row >= 0 && row < fDepthHeight) ? fDepthFloat[row] : nullptr;
}

void KW_Raster3D::DrawPolygon(KW_RasterPoly* poly)
{
    // The record is rejected with fewer than three vertices, since clipping and the back-face test
    // need a triangle.
    if (!poly || poly->count < 3 || poly->count > kRasterMaxVertices)
        return;
    // The depth buffer must match the target (SetBuffer without depth may
    // have changed the target since).
    if (!fTarget.bits || (!fDepthFixed && !fDepthFloat) || fDepthWidth != fTarget.width ||
        fDepthHeight != fTarget.height)
        return;

    // 1. Sutherland-Hodgman against the four planes.
    float buffer[2][kClipVertices][RV_COUNT];
    int n = poly->count;
    int cur = 0;
    std::memcpy(buffer[0], poly->vertices, sizeof(float) * RV_COUNT * n);
    // Planes are w - z, w + z, w - y, w + y in turn; the two buffers alternate as input and
    // output, with cur marking the current input.
    for (int plane = 0; plane < 4; ++plane) {
        bool outside = false;
        // A NaN plane value also counts as outside, so that polygon goes through the clipping
        // loop.
        for (int i = 0; i < n; ++i)
            if (!(PlaneValue(plane, buffer[cur][i]) >= 0.0f))
                outside = true;
        // A polygon wholly inside this plane is passed on unchanged without copying.
        if (!outside)
            continue;
        float(*in)[RV_COUNT] = buffer[cur];
        float(*out)[RV_COUNT] = buffer[1 - cur];
        int m = 0;
        for (int i = 0; i < n; ++i) {
            const float* v = in[i];
            const float* next = in[i + 1 == n ? 0 : i + 1];
            const float dv = PlaneValue(plane, v);
            const float dn = PlaneValue(plane, next);
            // Each edge keeps its start vertex when inside and adds the crossing point when its
            // two ends lie on opposite sides.
            if (dv >= 0.0f) {
                if (m == kClipVertices)
                    return; // not convex: more crossings than a convex polygon has
                std::memcpy(out[m++], v, sizeof(float) * RV_COUNT);
            }
            if (dv * dn < 0.0f) {
                if (m == kClipVertices)
                    return;
                // t is the fraction along the edge where the plane value reaches zero; for dv = 2
                // and dn = -6, t = 2 / 8 = 0.25, and every one of the eleven values is
                // interpolated at that point.
                const float t = dv / (dv - dn);
                for (int k = 0; k < RV_COUNT; ++k)
                    out[m][k] = v[k] + t * (next[k] - v[k]);
                ++m;
            }
        }
        cur = 1 - cur;
        n = m;
        // Fewer than three vertices left means the polygon lies outside the volume and nothing is
        // drawn.
        if (n < 3)
            return;
    }
    float(*verts)[RV_COUNT] = buffer[cur];

    // 2. Modes that need 4-byte pixels fall back to their plain forms.
    int mode = poly->mode;
    // Same fallback as in FillSpan, done here too so the back-face step and the record see the
    // mode that will actually be drawn.
    if (fTarget.bytesPerPixel != 4) {
        if (mode == RASTER_TEXTURE_TESTED)
            mode = RASTER_TEXTURE;
        else if (mode == RASTER_TEXTURE_PERSPECTIVE_SMOOTH)
            mode = RASTER_TEXTURE_PERSPECTIVE;
    }

    // 3. The division by w. A weight of 0 (only possible at the eye) would
    // send the vertex to infinity: such a polygon is not drawn.
    const bool perspective = mode == RASTER_TEXTURE_PERSPECTIVE || mode == RASTER_TEXTURE_PERSPECTIVE_SMOOTH;
    const float texW = fTexture.bits ? (float)fTexture.width : 0.0f;
    const float texH = fTexture.bits ? (float)fTexture.height : 0.0f;
    // After this loop x, y and z are divided by w and RV_W holds 1/w, which the spans interpolate
    // linearly across the screen.
    for (int i = 0; i < n; ++i) {
        float* v = verts[i];
        if (!(v[RV_W] != 0.0f))
            return;
        const float f = 1.0f / v[RV_W];
        v[RV_X] *= f;
        v[RV_Y] *= f;
        v[RV_Z] *= f;
        v[RV_W] = f;
        // For perspective modes u and v become texel positions times 1/w; the span divides them by
        // the interpolated 1/w again, e.g. w = 2, u = 0.5, width 64: stored 16, and 16 / 0.5 = 32
        // = 0.5 * 64.
        if (perspective) {
            v[RV_U] = f * texW * v[RV_U];
            v[RV_V] = f * texH * v[RV_V];
        }
    }

    // 4. Back faces.
    if (fBackFaceTest) {
        // Only the first three vertices decide the facing, which holds for a convex polygon whose
        // first three vertices are not collinear.
        const float* p0 = verts[0];
        const float* p1 = verts[1];
        const float* p2 = verts[2];
        const float ax = p0[RV_X] - p1[RV_X], ay = p0[RV_Y] - p1[RV_Y];
        const float bx = p2[RV_X] - p1[RV_X], by = p2[RV_Y] - p1[RV_Y];
        // z of the cross product of (p0 - p1) and (p2 - p1); its sign gives the winding on screen,
        // and fClockwise picks which sign counts as front.
        const float normalZ = ax * by - ay * bx;
        const bool front = fClockwise ? normalZ > 0.0f : normalZ < 0.0f;
        if (front) {
            KW_Raster::SetColor(fColor.r, fColor.g, fColor.b);
        } else {
            // With no meaningful offset, back faces are culled.
            if (fBackOffset < 1e-6f)
                return;
            // Back faces are drawn flat in the back colour, with each depth recomputed by undoing
            // the matrix, adding the offset in z and applying the matrix again; only the new z is
            // kept.
            mode = RASTER_FLAT;
            KW_Raster::SetColor(fBackColor.r, fBackColor.g, fBackColor.b);
            for (int i = 0; i < n; ++i) {
                KW_Vector3 p(verts[i][RV_X], verts[i][RV_Y], verts[i][RV_Z]);
                fInverse.TransformHomo(p);
                p.z += fBackOffset;
                fMatrix.TransformHomo(p);
                verts[i][RV_Z] = p.z;
            }
        }
    }

    // 5. Into the caller's record and drawn. A clipped polygon of more than
    // eight vertices does not fit the record: its remainder is drawn as a
    // second polygon sharing the diagonal from the first to the eighth
    // vertex.
    KW_RasterPoly rest;
    // Clipping can grow the polygon to twelve vertices, more than the record holds.
    const bool split = n > kRasterMaxVertices;
    if (split) {
        rest.mode = (uint8_t)mode;
        // For n = 11, rest holds vertices 0, 7, 8, 9 and 10 (5 vertices) while the record keeps
        // 0..7, so the two parts meet along the edge from 0 to 7.
        rest.count = n - kRasterMaxVertices + 2;
        std::memcpy(rest.vertices[0], verts[0], sizeof(float) * RV_COUNT);
        std::memcpy(rest.vertices[1], verts[kRasterMaxVertices - 1], sizeof(float) * RV_COUNT);
        for (int i = kRasterMaxVertices; i < n; ++i)
            std::memcpy(rest.vertices[i - kRasterMaxVertices + 2], verts[i], sizeof(float) * RV_COUNT);
        n = kRasterMaxVertices;
    }
    poly->mode = (uint8_t)mode;
    poly->count = n;
    // The caller's record is overwritten with the clipped and projected vertices, so it cannot be
    // drawn again as it was.
    std::memmove(poly->vertices, verts, sizeof(float) * RV_COUNT * n);
    DrawClipped(poly);
    if (split)
        DrawClipped(&rest);
}

void KW_Raster3D::DrawClipped(KW_RasterPoly* poly)
{
    // The buffer kind chooses the path: fixed depth uses the 16.16 edge walk and FillSpan, float
    // depth the smooth walk and FillSpanSmooth, both overridden here.
    if (fDepthFixed)
        KW_Raster::DrawPolygon(poly);
    else if (fDepthFloat)
        KW_Raster::DrawPolygonSmooth(poly);
}

void KW_Raster3D::FillSpan(int row, KW_RasterEdge* left, KW_RasterEdge* right, int mode)
{
    const int bpp = fTarget.bytesPerPixel;
    // Rows outside the depth buffer and unsupported pixel sizes are skipped.
    if (!fDepthFixed || row < 0 || row >= fDepthHeight || (bpp != 1 && bpp != 2 && bpp != 4))
        return;
    if (bpp != 4) {
        if (mode == RASTER_TEXTURE_TESTED)
            mode = RASTER_TEXTURE;
        else if (mode == RASTER_TEXTURE_PERSPECTIVE_SMOOTH)
            mode = RASTER_TEXTURE_PERSPECTIVE;
    }
    // textured covers RASTER_TEXTURE and all three depth-tested forms; the switch below drops
    // modes 4 and 6..9, which this class does not draw.
    const bool textured = mode == RASTER_TEXTURE || mode >= RASTER_TEXTURE_TESTED;
    switch (mode) {
    case RASTER_FLAT:
    case RASTER_SHADED:
    case RASTER_RGB:
    case RASTER_RGBA:
    case RASTER_TEXTURE:
    case RASTER_TEXTURE_TESTED:
    case RASTER_TEXTURE_PERSPECTIVE:
    case RASTER_TEXTURE_PERSPECTIVE_SMOOTH:
        break;
    default:
        return;
    }
    if (textured && !HasTexture(bpp))
        return;
    const bool perspective = mode == RASTER_TEXTURE_PERSPECTIVE || mode == RASTER_TEXTURE_PERSPECTIVE_SMOOTH;
    Span s;
    // u and v are clamped into the texture only for nearest texel modes without wrap; perspective
    // values are clamped per pixel after the division instead.
    if (!SetupSpan(left, right, textured && !perspective && !fWrap, s))
        return;
    const int first = s.first;
    // The span is also cut to the depth buffer width so depth[x] stays inside its row.
    const int last = std::min(s.last, fDepthWidth - 1);
    uint8_t* line = TargetRow(row);
    uint8_t* p8 = line;
    uint16_t* p16 = reinterpret_cast<uint16_t*>(line);
    uint32_t* p32 = reinterpret_cast<uint32_t*>(line);
    int32_t* depth = fDepthFixed[row];
    int64_t z = s.value[RV_Z];
    const int32_t dz = s.step[RV_Z];
    // Stepped in 64 bits: the step after the last pixel may leave 32.
    int64_t u = s.value[RV_U], v = s.value[RV_V];
    const int32_t du = s.step[RV_U], dv = s.step[RV_V];

    switch (mode) {
    case RASTER_FLAT:
        for (int x = first; x <= last; ++x, z += dz) {
            // Strictly greater wins, so of two surfaces at equal depth the one drawn first stays.
            if (z <= depth[x])
                continue;
            if (bpp == 1)
                p8[x] = fColorIndex;
            else if (bpp == 2)
                p16[x] = fColor565;
            else
                p32[x] = fColor32;
            depth[x] = (int32_t)z;
        }
        break;

    case RASTER_SHADED: {
        int64_t shade = s.value[RV_SHADE];
        const int32_t ds = s.step[RV_SHADE];
        for (int x = first; x <= last; ++x, z += dz, shade += ds) {
            if (z <= depth[x])
                continue;
            // The integer part of the 16.16 shade gives the table level, masked to 0..255.
            const int level = (shade >> 16) & 0xFF;
            if (bpp == 1)
                p8[x] = ShadeIndex[fColorIndex][level];
            else if (bpp == 2)
                p16[x] = Shade555[fColorIndex][level];
            else
                p32[x] = Shade32[fColorIndex][level];
            depth[x] = (int32_t)z;
        }
        break;
    }

    case RASTER_RGB:
    case RASTER_RGBA: {
        int64_t r = s.value[RV_RED], g = s.value[RV_GREEN], b = s.value[RV_BLUE];
        const int32_t dr = s.step[RV_RED], dg = s.step[RV_GREEN], db = s.step[RV_BLUE];
        for (int x = first; x <= last; ++x, z += dz, r += dr, g += dg, b += db) {
            if (z <= depth[x])
                continue;
            // The 1-byte form looks up the colour map with the 5-bit cell of each channel (e.g.
            // 200 >> 3 = 25); RGBA is drawn as RGB, alpha unused.
            const int r8 = (r >> 16) & 0xFF, g8 = (g >> 16) & 0xFF, b8 = (b >> 16) & 0xFF;
            if (bpp == 1)
                p8[x] = MapIndex(r8 >> 3, g8 >> 3, b8 >> 3);
            else if (bpp == 2)
                p16[x] = (uint16_t)((r8 >> 3) << 10 | (g8 >> 3) << 5 | (b8 >> 3));
            else
                p32[x] = (uint32_t)r8 | (uint32_t)g8 << 8 | (uint32_t)b8 << 16 | 0xFF000000u;
            depth[x] = (int32_t)z;
        }
        break;
    }

    case RASTER_TEXTURE:
        for (int x = first; x <= last; ++x, z += dz, u += du, v += dv) {
            if (z <= depth[x])
                continue;
            const uint8_t* texRow = fTextureRows[TexelY(v)];
            const int tx = TexelX(u);
            if (bpp == 1)
                p8[x] = texRow[tx];
            else if (bpp == 2)
                p16[x] = reinterpret_cast<const uint16_t*>(texRow)[tx];
            else
                p32[x] = reinterpret_cast<const uint32_t*>(texRow)[tx];
            depth[x] = (int32_t)z;
        }
        break;

    case RASTER_TEXTURE_TESTED:
        for (int x = first; x <= last; ++x, z += dz, u += du, v += dv) {
            if (z <= depth[x])
                continue;
            // The 16.16 texel position is converted to floats for the bilinear sample.
            const uint32_t sample = SampleTexture((float)u / 65536.0f, (float)v / 65536.0f);
            // Only texels with alpha above 128 are drawn and write depth; other pixels keep both
            // their colour and depth, so surfaces behind can still show through.
            if ((sample >> 24) > 128) {
                p32[x] = Opaque(sample);
                depth[x] = (int32_t)z;
            }
        }
        break;

    case RASTER_TEXTURE_PERSPECTIVE:
    case RASTER_TEXTURE_PERSPECTIVE_SMOOTH: {
        const float maxU = (float)(fTexture.width - 1), maxV = (float)(fTexture.height - 1);
        const bool smooth = mode == RASTER_TEXTURE_PERSPECTIVE_SMOOTH;
        if (bpp == 4) {
            // u', v' and w' stepped in floating point.
            const float steps = (float)s.steps;
            // u', v' and 1/w are stepped from the edges' float values over the unclipped span,
            // then advanced by the pixels clipped off at the left.
            const float su = s.steps ? (right->fvalue[RV_U] - left->fvalue[RV_U]) / steps : 0.0f;
            const float sv = s.steps ? (right->fvalue[RV_V] - left->fvalue[RV_V]) / steps : 0.0f;
            const float sw = s.steps ? (right->fvalue[RV_W] - left->fvalue[RV_W]) / steps : 0.0f;
            float fu = left->fvalue[RV_U] + (float)s.skipped * su;
            float fv = left->fvalue[RV_V] + (float)s.skipped * sv;
            float fw = left->fvalue[RV_W] + (float)s.skipped * sw;
            for (int x = first; x <= last; ++x, z += dz, fu += su, fv += sv, fw += sw) {
                if (z <= depth[x])
                    continue;
                // Dividing by the interpolated 1/w recovers the texel position; the clamp keeps
                // the index inside the texture even when the ratio is NaN.
                const float tx = ClampF(fu / fw, 0.0f, maxU);
                const float ty = ClampF(fv / fw, 0.0f, maxV);
                if (smooth)
                    p32[x] = Opaque(SampleTexture(tx, ty));
                else
                    p32[x] = reinterpret_cast<const uint32_t*>(
                        fTextureRows[KW_RoundHalfAway(ty)])[KW_RoundHalfAway(tx)];
                depth[x] = (int32_t)z;
            }
        } else {
            int64_t w = s.value[RV_W];
            const int32_t dw = s.step[RV_W];
            for (int x = first; x <= last; ++x, z += dz, u += du, v += dv, w += dw) {
                if (z <= depth[x])
                    continue;
                // The 16.16 scale is common to u, v and w, so it cancels in the ratio and the
                // quotient is already a texel position.
                const int tx = KW_RoundHalfAway(ClampF((float)u / (float)w, 0.0f, maxU));
                const int ty = KW_RoundHalfAway(ClampF((float)v / (float)w, 0.0f, maxV));
                if (bpp == 1)
                    p8[x] = fTextureRows[ty][tx];
                else
                    p16[x] = reinterpret_cast<const uint16_t*>(fTextureRows[ty])[tx];
                depth[x] = (int32_t)z;
            }
        }
        break;
    }

    default:
        break;
    }
}

void KW_Raster3D::FillSpanSmooth(int row, KW_RasterEdgeSmooth* left, KW_RasterEdgeSmooth* right, int mode)
{
    const int bpp = fTarget.bytesPerPixel;
    // Only the flat mode is drawn on the smooth path; every other mode draws nothing here.
    if (mode != RASTER_FLAT || !fDepthFloat || row < 0 || row >= fDepthHeight ||
        (bpp != 1 && bpp != 2 && bpp != 4))
        return;
    int first, last;
    const float lx = left->value[RV_X], rx = right->value[RV_X];
    if (!SmoothSpanRange(lx, rx, first, last))
        return;
    const float dx = rx - lx;
    // dz is depth per unit of x along the span; a zero-width span uses a constant depth.
    const float dz = dx > 0.0f ? (right->value[RV_Z] - left->value[RV_Z]) / dx : 0.0f;
    // Depth is evaluated at the first and last pixel positions and stepped evenly between them, so
    // both ends match the edges.
    float z = left->value[RV_Z] + ((float)first - lx) * dz;
    const float zLast = right->value[RV_Z] - dz * (rx - (float)last);
    const float step = first == last ? 0.0f : (zLast - z) / (float)((int64_t)last - first);
    // Pixels left of the target are skipped by advancing z the same number of steps.
    if (first < 0) {
        z += (float)-first * step;
        first = 0;
    }
    // last is cut to whichever of the target and depth rows is narrower.
    last = std::min(last, std::min(fTarget.width, fDepthWidth) - 1);
    uint8_t* line = TargetRow(row);
    float* depth = fDepthFloat[row];
    for (int x = first; x <= last; ++x, z += step) {
        // The negated test also skips pixels whose depth is NaN.
        if (!(z > depth[x]))
            continue;
        if (bpp == 1)
            line[x] = fColorIndex;
        else if (bpp == 2)
            reinterpret_cast<uint16_t*>(line)[x] = fColor565;
        else
            reinterpret_cast<uint32_t*>(line)[x] = fColor32;
        depth[x] = z;
    }
}
