// Convex polygon rasteriser: vertex conversion, the two-chain edge walk in
// fixed and floating point, the shade tables and the span modes.
#include "graphics/kw_raster.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <mutex>
#include <new>
#include <type_traits>

#include "foundation/kw_color.h"
#include "foundation/kw_numeric.h"
#include "graphics/kw_blend.h"

// Indexed by palette colour and shade level; built once, from the colour map of the first
// SetBuffer call.
uint8_t ShadeIndex[256][256];
uint16_t Shade555[256][256];
uint32_t Shade32[256][256];
std::atomic<bool> ShadeTablesBuilt{false};

namespace {

// Bound for row and column numbers, well inside int so that adding or subtracting a span length
// cannot overflow.
constexpr int kRowLimit = 1 << 30;

// NaN goes to the low end.
inline float ClampF(float v, float lo, float hi)
{
    if (!(v >= lo))
        return lo;
    return v > hi ? hi : v;
}

// 16.16 fixed point; the ±32760 clamp keeps v × 65536 inside int32 (32760 × 65536 =
// 2,146,959,360), and NaN goes to the low end.
inline int32_t ToFixed(double v)
{
    if (!(v >= -32760.0))
        v = -32760.0;
    else if (v > 32760.0)
        v = 32760.0;
    return (int32_t)(v * 65536.0);
}

// floor(v) as a row or column number, kept well inside int.
inline int32_t FloorToInt(double v)
{
    if (!(v >= -kRowLimit))
        return -kRowLimit;
    if (v > kRowLimit)
        return kRowLimit;
    return (int32_t)std::floor(v);
}

// Unsigned addition wraps modulo 2^32 where a signed one would overflow.
inline int32_t WrapAdd(int32_t a, int32_t b)
{
    return (int32_t)((uint32_t)a + (uint32_t)b);
}

// The values the edges carry: all but y, or for the interpolated-colour mode
// only position, depth and colour.
const int kAllValues[] = {RV_X, RV_SHADE, RV_U, RV_V, RV_Z, RV_W, RV_RED, RV_GREEN, RV_BLUE, RV_ALPHA};
const int kRgbValues[] = {RV_X, RV_Z, RV_RED, RV_GREEN, RV_BLUE};

// The value slots an edge carries, as indexes into a vertex.
struct ValueList {
    const int* index;
    int count;
};

// Values are taken at the centre of `row` (row + 0.5). Example: a at y 2.3, b at y 5.7, row 2
// gives offset 0.2 and endRow 6, so the edge covers rows 2 to 5, whose centres lie between 2.3 and
// 5.7.
void SetupEdge(KW_RasterEdge& e, const float* a, const float* b, int row, const ValueList& vl)
{
    // A k of 1 avoids dividing by zero for a horizontal edge.
    const double k = b[RV_Y] == a[RV_Y] ? 1.0 : 1.0 / ((double)b[RV_Y] - a[RV_Y]);
    const double offset = row + 0.5 - a[RV_Y];
    for (int n = 0; n < vl.count; ++n) {
        const int j = vl.index[n];
        const double step = k * ((double)b[j] - a[j]);
        const double start = a[j] + offset * step;
        e.value[j] = ToFixed(start);
        e.step[j] = ToFixed(step);
        e.fvalue[j] = (float)start;
        e.fstep[j] = (float)step;
    }
    e.endRow = FloorToInt((double)b[RV_Y] + 0.5);
    e.valueRow = row;
}

// The same setup in float only, for the smooth path.
void SetupEdge(KW_RasterEdgeSmooth& e, const float* a, const float* b, int row, const ValueList& vl)
{
    const float k = b[RV_Y] == a[RV_Y] ? 1.0f : 1.0f / (b[RV_Y] - a[RV_Y]);
    const float offset = (float)row + 0.5f - a[RV_Y];
    for (int n = 0; n < vl.count; ++n) {
        const int j = vl.index[n];
        const float step = k * (b[j] - a[j]);
        e.value[j] = a[j] + offset * step;
        e.step[j] = step;
    }
    e.endRow = FloorToInt((double)b[RV_Y] + 0.5);
    e.valueRow = row;
}

// One row down, wrapping in fixed point; the float copy moves with it.
void StepEdge(KW_RasterEdge& e, const ValueList& vl)
{
    for (int n = 0; n < vl.count; ++n) {
        const int j = vl.index[n];
        e.value[j] = WrapAdd(e.value[j], e.step[j]);
        e.fvalue[j] += e.fstep[j];
    }
    ++e.valueRow;
}

void StepEdge(KW_RasterEdgeSmooth& e, const ValueList& vl)
{
    for (int n = 0; n < vl.count; ++n) {
        const int j = vl.index[n];
        e.value[j] += e.step[j];
    }
    ++e.valueRow;
}

// Brings an edge that was set up above the target down to `row` in one go.
// In fixed point this equals stepping row by row; in floating point it
// depends only on the edge and the row, so an edge shared by two polygons
// gets the same values in both.
void AdvanceEdge(KW_RasterEdge& e, int row, const ValueList& vl)
{
    const int64_t d = (int64_t)row - e.valueRow;
    for (int n = 0; n < vl.count; ++n) {
        const int j = vl.index[n];
        // The product is formed in 64 bits and cut to 32, which gives the same wrapped result as d
        // single WrapAdd steps.
        e.value[j] = (int32_t)(uint32_t)((int64_t)e.value[j] + d * e.step[j]);
        // One multiply instead of d additions, so no rounding builds up with the number of rows
        // skipped.
        e.fvalue[j] += (float)d * e.fstep[j];
    }
    e.valueRow = row;
}

void AdvanceEdge(KW_RasterEdgeSmooth& e, int row, const ValueList& vl)
{
    const float d = (float)((int64_t)row - e.valueRow);
    for (int n = 0; n < vl.count; ++n) {
        const int j = vl.index[n];
        e.value[j] += d * e.step[j];
    }
    e.valueRow = row;
}

// Level 0 to 127 darkens towards black, 128 is the colour itself, and 129 to 255 lightens towards
// white. Example for a channel of 200: level 64 gives 100, 128 gives 200, 192 gives 200 + 55 × 64
// / 127 = 227, and 255 gives 255.
void BuildShadeTables(const KW_ColorMap& map)
{
    const int32_t count = map.Count();
    const uint32_t* colors = map.Colors();
    const uint8_t* inverse = map.InverseTable();
    for (int c = 0; c < 256; ++c) {
        // Entries beyond the map's colours, or with no colours, are black.
        const uint32_t col = (colors && c < count) ? colors[c] : 0;
        const int rgb[3] = {(int)((col >> 16) & 0xFF), (int)((col >> 8) & 0xFF), (int)(col & 0xFF)};
        for (int level = 0; level < 256; ++level) {
            int out[3];
            for (int k = 0; k < 3; ++k) {
                const int v = rgb[k];
                int ch;
                if (level <= 127)
                    ch = v * level / 128;
                else if (level == 128)
                    ch = v;
                else
                    ch = v + (255 - v) * (level - 128) / 127;
                out[k] = ch > 255 ? 255 : ch;
            }
            const int r = out[0], g = out[1], b = out[2];
            // The inverse table takes 5 bits per channel with blue highest, 32768 entries; with no
            // table every index is 0.
            ShadeIndex[c][level] = inverse ? inverse[(b >> 3) * 1024 + (g >> 3) * 32 + (r >> 3)] : 0;
            Shade555[c][level] = (uint16_t)((r >> 3) << 10 | (g >> 3) << 5 | (b >> 3));
            // Red in the low byte, alpha always 255.
            Shade32[c][level] = (uint32_t)r | (uint32_t)g << 8 | (uint32_t)b << 16 | 0xFF000000u;
        }
    }
}

inline uint8_t Level(int64_t v)
{
    // Bits 16 to 23 of a 16.16 value, so 192.5 (0x00C08000) gives 192, and a value of 256 or more
    // wraps around.
    return (uint8_t)((v >> 16) & 0xFF);
}

} // namespace

KW_RasterPoly::KW_RasterPoly() : mode(0), count(0)
{
    std::memset(vertices, 0, sizeof vertices);
}

KW_Raster::KW_Raster()
    : fTextureRows(nullptr),
      fTextureRowCount(0),
      fWrap(false),
      fMapCount(0),
      fMapColors(nullptr),
      fMapInverse(nullptr),
      fEvenRowsOnly(false),
      fColor32(0xFFFFFFFFu),
      fColor565(0xFFFF),
      fColor555(0xFFFF),
      fColorIndex(0),
      fHalfWidth(0.0f),
      fHalfHeight(0.0f)
{
    // Minimums start above maximums, so GetDepthRange answers false, and GetBounds answers false
    // for a non-empty target, until a polygon widens them.
    ResetBounds();
}

KW_Raster::~KW_Raster()
{
    delete[] fTextureRows;
}

void KW_Raster::SetBuffer(const KW_BitmapInfo* target, KW_ColorMap* map)
{
    // A null target leaves an empty description, which Draw refuses.
    fTarget = target ? *target : KW_BitmapInfo();
    KW_ColorMap& m = map ? *map : KW_ColorMap::Default();
    fMapCount = m.Count();
    fMapColors = m.Colors();
    fMapInverse = m.InverseTable();
    // Draw maps vertex positions with these half sizes.
    fHalfWidth = (float)fTarget.width / 2.0f;
    fHalfHeight = (float)fTarget.height / 2.0f;
    // The tables are built once per process from the map of the first call; later calls with other
    // maps do not rebuild them.
    if (!ShadeTablesBuilt.load(std::memory_order_acquire)) {
        // Render threads may set up their first rasters at the same time.
        static std::once_flag once;
        std::call_once(once, [&m] {
            BuildShadeTables(m);
            ShadeTablesBuilt.store(true, std::memory_order_release);
        });
    }
}

void KW_Raster::SetColor(int r, int g, int b)
{
    r = std::clamp(r, 0, 255);
    g = std::clamp(g, 0, 255);
    b = std::clamp(b, 0, 255);
    fColor32 = (uint32_t)r | (uint32_t)g << 8 | (uint32_t)b << 16 | 0xFF000000u;
    fColor565 = (uint16_t)((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3));
    fColor555 = (uint16_t)((r >> 3) << 10 | (g >> 3) << 5 | (b >> 3));
    // MapIndex is given the top 5 bits of each channel.
    fColorIndex = MapIndex(r >> 3, g >> 3, b >> 3);
}

void KW_Raster::SetTexture(const KW_BitmapInfo* texture)
{
    // An unusable texture clears the texture and its row table, so every textured mode is skipped.
    if (!texture || !texture->bits || texture->width <= 0 || texture->height <= 0) {
        fTexture = KW_BitmapInfo();
        delete[] fTextureRows;
        fTextureRows = nullptr;
        fTextureRowCount = 0;
        return;
    }
    // The row table is kept when the new texture has the same height.
    if (!fTextureRows || fTextureRowCount != texture->height) {
        delete[] fTextureRows;
        fTextureRowCount = 0;
        fTextureRows = new (std::nothrow) uint8_t*[texture->height];
        // When the table cannot be had no texture is set, and HasTexture turns the textured modes
        // away.
        if (!fTextureRows) {
            fTexture = KW_BitmapInfo();
            return;
        }
        fTextureRowCount = texture->height;
    }
    fTexture = *texture;
    // The row table points into the texture's pixels, which must stay valid while the raster draws
    // from them.
    for (int y = 0; y < fTexture.height; ++y)
        fTextureRows[y] = fTexture.bits + (intptr_t)y * fTexture.bytesPerRow;
}

void KW_Raster::ResetBounds()
{
    fMinX = fMinY = fMinZ = 1e6f;
    fMaxX = fMaxY = fMaxZ = -1e6f;
}

bool KW_Raster::GetBounds(float& left, float& top, float& right, float& bottom) const
{
    const float w = (float)fTarget.width, h = (float)fTarget.height;
    // Bounds are clamped to the target; false when the clamped area is inverted.
    left = std::clamp(fMinX, 0.0f, w);
    right = std::clamp(fMaxX, 0.0f, w);
    top = std::clamp(fMinY, 0.0f, h);
    bottom = std::clamp(fMaxY, 0.0f, h);
    return left <= right && top <= bottom;
}

bool KW_Raster::GetDepthRange(float& nearZ, float& farZ) const
{
    nearZ = fMinZ;
    farZ = fMaxZ;
    return fMaxZ >= fMinZ;
}

void KW_Raster::DrawPolygon(KW_RasterPoly* poly)
{
    Draw<false>(poly);
}

void KW_Raster::DrawPolygonSmooth(KW_RasterPoly* poly)
{
    Draw<true>(poly);
}

template <bool kSmooth> void KW_Raster::Draw(KW_RasterPoly* poly)
{
    // More vertices than the record holds would be read past its end.
    if (!poly || poly->count < 1 || poly->count > kRasterMaxVertices)
        return;
    // Without a target nothing is drawn and the bounds stay as they were.
    if (!fTarget.bits || fTarget.width <= 0 || fTarget.height <= 0)
        return;
    const int mode = poly->mode;
    const int count = poly->count;
    // RASTER_RGB carries only kRgbValues, so its shade, alpha, u and v are neither converted nor
    // interpolated.
    const bool reduced = mode == RASTER_RGB;
    // Which modes get u and v scaled differs: every mode above 3 in the smooth path, modes 4 to 10
    // in the fixed path.
    const bool scaleUV = kSmooth ? mode > 3 : (mode >= 4 && mode <= 10);
    // Without a texture u and v scale to 0.
    const float texW = fTexture.bits ? (float)fTexture.width : 0.0f;
    const float texH = fTexture.bits ? (float)fTexture.height : 0.0f;

    float minX = 1e30f, minY = 1e30f, minZ = 1e30f;
    float maxX = -1e30f, maxY = -1e30f, maxZ = -1e30f;
    int top = 0;
    // Vertices are converted in place, so a polygon record holds pixel coordinates afterwards and
    // cannot be drawn a second time as it is.
    for (int i = 0; i < count; ++i) {
        float* v = poly->vertices[i];
        // x is scaled by the half height so both axes share one unit. For 640 by 480, x -1 maps to
        // 80; y 1 maps to the top row 0 and y -1 to 480.
        v[RV_X] = v[RV_X] * fHalfHeight + fHalfWidth;
        v[RV_Y] = fHalfHeight - v[RV_Y] * fHalfHeight;
        // Depth is scaled to ±32768 and colours to 0..255.
        v[RV_Z] = ClampF(v[RV_Z] * 32768.0f, -32768.0f, 32768.0f);
        v[RV_RED] = ClampF(v[RV_RED] * 255.0f, 0.0f, 255.0f);
        v[RV_GREEN] = ClampF(v[RV_GREEN] * 255.0f, 0.0f, 255.0f);
        v[RV_BLUE] = ClampF(v[RV_BLUE] * 255.0f, 0.0f, 255.0f);
        if (!reduced) {
            v[RV_SHADE] = ClampF(v[RV_SHADE] * 255.0f, 0.0f, 255.0f);
            v[RV_ALPHA] = ClampF(v[RV_ALPHA] * 255.0f, 0.0f, 255.0f);
            if (scaleUV) {
                v[RV_U] *= texW;
                v[RV_V] *= texH;
                if (!fWrap) {
                    // Without wrapping, coordinates are held inside the texture's first and last
                    // texel.
                    v[RV_U] = ClampF(v[RV_U], 0.0f, std::max(0.0f, texW - 1.0f));
                    v[RV_V] = ClampF(v[RV_V], 0.0f, std::max(0.0f, texH - 1.0f));
                }
            }
        }
        minX = std::min(minX, v[RV_X]);
        maxX = std::max(maxX, v[RV_X]);
        // The top vertex is the first one with the least y.
        if (v[RV_Y] < minY) {
            minY = v[RV_Y];
            top = i;
        }
        maxY = std::max(maxY, v[RV_Y]);
        minZ = std::min(minZ, v[RV_Z]);
        maxZ = std::max(maxZ, v[RV_Z]);
    }
    // The negated tests also turn away NaN positions.
    if (!(maxX >= 0.0f) || !(maxY >= 0.0f) || !(minX < (float)fTarget.width) ||
        !(minY < (float)fTarget.height))
        return;
    // Only polygons that reach the target widen the bounds; RGB polygons leave the depth range
    // alone.
    fMinX = std::min(fMinX, minX);
    fMaxX = std::max(fMaxX, maxX);
    fMinY = std::min(fMinY, minY);
    fMaxY = std::max(fMaxY, maxY);
    if (!reduced) {
        fMinZ = std::min(fMinZ, minZ);
        fMaxZ = std::max(fMaxZ, maxZ);
    }

    const ValueList values = reduced ? ValueList{kRgbValues, (int)(sizeof kRgbValues / sizeof(int))}
                                     : ValueList{kAllValues, (int)(sizeof kAllValues / sizeof(int))};
    using Edge = typename std::conditional<kSmooth, KW_RasterEdgeSmooth, KW_RasterEdge>::type;
    Edge left, right;
    // End rows of INT_MIN make cover take each chain's first edge at once.
    left.endRow = right.endRow = INT_MIN;
    left.valueRow = right.valueRow = INT_MIN;
    int leftVertex = top, rightVertex = top;
    // The two chains share this count, so together they take at most count edges and stop when the
    // polygon is used up.
    int edgesLeft = count;
    // The first row whose centre lies below minY: 2.3 gives row 2 (centre 2.5), and 2.5 gives row
    // 3, since a centre exactly on minY is left out.
    int row = FloorToInt((double)minY - 0.5) + 1;

    // Takes edges for a chain until one covers the row; false when none is
    // left.
    auto cover = [&](Edge& e, int& vertex, bool forward) -> bool {
        // Edges ending at or above the row, horizontal ones among them, are passed over.
        while (e.endRow <= row) {
            if (edgesLeft == 0)
                return false;
            --edgesLeft;
            // One chain walks the vertices forwards and the other backwards; which one lies on the
            // left depends on the winding and is settled per row below.
            const int next =
                forward ? (vertex + 1 == count ? 0 : vertex + 1) : (vertex == 0 ? count - 1 : vertex - 1);
            SetupEdge(e, poly->vertices[vertex], poly->vertices[next], row, values);
            vertex = next;
        }
        return true;
    };

    for (;;) {
        if (!cover(left, leftVertex, true) || !cover(right, rightVertex, false))
            break;
        // Rows below the target end the polygon.
        if (row >= fTarget.height)
            break;
        if (row < 0) {
            // Nothing to draw above the target: go straight to the next row
            // where an edge changes or the target begins.
            row = std::min(0, std::min(left.endRow, right.endRow));
            continue;
        }
        // Only edges that were set up on another row, or skipped over, need advancing.
        if (left.valueRow != row)
            AdvanceEdge(left, row, values);
        if (right.valueRow != row)
            AdvanceEdge(right, row, values);
        // Odd rows are skipped when asked, but the edges still step through them.
        if (!fEvenRowsOnly || (row & 1) == 0) {
            Edge* l = &left;
            Edge* r = &right;
            // Ordering by x lets either winding fill.
            if (r->value[RV_X] < l->value[RV_X])
                std::swap(l, r);
            if constexpr (kSmooth)
                FillSpanSmooth(row, l, r, mode);
            else
                FillSpan(row, l, r, mode);
        }
        // Stepped even when the span was empty or skipped, so each edge keeps matching its row.
        StepEdge(left, values);
        StepEdge(right, values);
        ++row;
    }
}

// Pixel centres lie at x + 0.5. For a left x of 0.5 or more, first is floor(x - 0.5) + 1, the
// first pixel whose centre lies strictly right of the edge (3.5 and 3.6 both give 4, 3.4 gives 3);
// last is floor(x - 0.5) for the right x, so a right x of 7.5 includes pixel 7.
bool KW_Raster::SetupSpan(const KW_RasterEdge* left, const KW_RasterEdge* right, bool clampUV, Span& s) const
{
    const int64_t lx = (int64_t)left->value[RV_X] - 0x8000;
    int64_t first = lx >> 16;
    if (lx >= 0)
        ++first;
    int64_t last = ((int64_t)right->value[RV_X] - 0x8000) >> 16;
    // Empty spans and spans wholly beside the target draw nothing.
    if (last < first || first >= fTarget.width || last < 0)
        return false;

    int32_t lv[RV_COUNT], rv[RV_COUNT];
    std::memcpy(lv, left->value, sizeof lv);
    std::memcpy(rv, right->value, sizeof rv);
    // Without wrapping, the span's ends are held inside the texture, so texels read between them
    // stay inside it.
    if (clampUV) {
        const int32_t maxU = (fTexture.width - 1) << 16, maxV = (fTexture.height - 1) << 16;
        lv[RV_U] = std::clamp(lv[RV_U], 0, maxU);
        rv[RV_U] = std::clamp(rv[RV_U], 0, maxU);
        lv[RV_V] = std::clamp(lv[RV_V], 0, maxV);
        rv[RV_V] = std::clamp(rv[RV_V], 0, maxV);
    }
    const int64_t n = last - first;
    s.steps = (int)n;
    s.skipped = first < 0 ? (int)-first : 0;
    for (int j = 0; j < RV_COUNT; ++j) {
        s.value[j] = lv[j];
        // Steps are truncated to whole fixed-point units; a span of one pixel has no step.
        s.step[j] = n ? (int32_t)(((int64_t)rv[j] - lv[j]) / n) : 0;
    }
    // A span starting left of the target moves its values on by the pixels cut off, so pixel 0
    // gets the value it would have had.
    if (first < 0) {
        for (int j = 0; j < RV_COUNT; ++j)
            s.value[j] = (int32_t)((int64_t)s.value[j] - first * (int64_t)s.step[j]);
        first = 0;
    }
    // Cutting the right end leaves the steps as they are.
    if (last > fTarget.width - 1)
        last = fTarget.width - 1;
    s.first = (int)first;
    s.last = (int)last;
    return true;
}

bool KW_Raster::SmoothSpanRange(float lx, float rx, int& first, int& last) const
{
    // The self-comparisons turn away NaN.
    if (!(lx == lx) || !(rx == rx))
        return false;
    const double l = std::clamp((double)lx, (double)-kRowLimit, (double)kRowLimit);
    const double r = std::clamp((double)rx, (double)-kRowLimit, (double)kRowLimit);
    // First is the first whole number above l (3.0 and 3.5 both give 4) and last is floor(r), so
    // lx 3.0 and rx 7.9 fill 4 to 7; a negative l is truncated towards zero.
    first = l < 0.0 ? (int)std::trunc(l) : (int)std::floor(l) + 1;
    last = (int)std::floor(r);
    return !(last < first || first >= fTarget.width || last < 0);
}

bool KW_Raster::HasTexture(int bytesPerPixel) const
{
    // The row table must have been built for this texture's height, with texels of the pixel size
    // the mode needs.
    return fTexture.bits && fTextureRows && fTextureRowCount == fTexture.height && fTexture.width > 0 &&
           fTexture.bytesPerPixel == bytesPerPixel;
}

int KW_Raster::TexelX(int32_t u) const
{
    // The whole part of 16.16. With wrapping, a negative value wraps into range (-2 becomes 62 for
    // width 64); without it the index is used as it is, relying on SetupSpan's clamping.
    int t = u >> 16;
    if (fWrap) {
        t %= fTexture.width;
        if (t < 0)
            t += fTexture.width;
    }
    return t;
}

int KW_Raster::TexelY(int32_t v) const
{
    int t = v >> 16;
    if (fWrap) {
        t %= fTexture.height;
        if (t < 0)
            t += fTexture.height;
    }
    return t;
}

// Bilinear sample at a texel position; answers the four channels with texel byte 0 in the low
// byte.
uint32_t KW_Raster::SampleTexture(float x, float y) const
{
    const int w = fTexture.width, h = fTexture.height;
    if (fWrap) {
        // Into 0..size by whole texture sizes.
        auto into = [](float v, float size) {
            if (v >= 0.0f && v < size)
                return v;
            v -= std::floor(v / size) * size;
            // Rounding can still land on size; such a value goes to 0.
            return (v >= 0.0f && v < size) ? v : 0.0f;
        };
        x = into(x, (float)w);
        y = into(y, (float)h);
    }
    // Beyond the edges the clamped corners are all the same pixel.
    x = ClampF(x, -1.0f, (float)w);
    y = ClampF(y, -1.0f, (float)h);
    // The casts truncate: floor for the positions that are not negative.
    int x0 = x < 0.0f ? (int)x - 1 : (int)x;
    int y0 = y < 0.0f ? (int)y - 1 : (int)y;
    x0 = std::clamp(x0, 0, w - 1);
    y0 = std::clamp(y0, 0, h - 1);
    // At the last column or row the second texel is taken from column or row 0.
    const int x1 = x0 + 1 == w ? 0 : x0 + 1;
    const int y1 = y0 + 1 == h ? 0 : y0 + 1;
    const float fx = x - (float)x0;
    const float fy = y - (float)y0;

    const uint8_t* p00 = fTextureRows[y0] + x0 * 4;
    const uint8_t* p10 = fTextureRows[y0] + x1 * 4;
    const uint8_t* p01 = fTextureRows[y1] + x0 * 4;
    const uint8_t* p11 = fTextureRows[y1] + x1 * 4;

    const float topAlpha = p00[3] + fx * (float)(p10[3] - p00[3]);
    // Returns transparent 0 when the interpolated top alpha and both bottom texels' alpha are
    // zero.
    if (topAlpha == 0.0f && p01[3] == 0 && p11[3] == 0)
        return 0;
    uint32_t out[4];
    for (int k = 0; k < 4; ++k) {
        const float t = p00[k] + fx * (float)(p10[k] - p00[k]);
        const float b = p01[k] + fx * (float)(p11[k] - p01[k]);
        const int v = KW_RoundHalfAway(t + fy * (b - t));
        out[k] = (uint32_t)(v < 0 ? 0 : (v > 255 ? 255 : v));
    }
    // Channels are packed back in texel byte order, byte 0 lowest.
    return out[3] << 24 | out[2] << 16 | out[1] << 8 | out[0];
}

void KW_Raster::FillSpan(int row, KW_RasterEdge* left, KW_RasterEdge* right, int mode)
{
    const int bpp = fTarget.bytesPerPixel;
    // Only 8-, 16- and 32-bit targets are drawn.
    if ((bpp != 1 && bpp != 2 && bpp != 4) || mode < 0 || mode > RASTER_TEXTURE_SMOOTH)
        return;
    const bool textured = mode >= RASTER_SHADED_TEXTURE;
    // RASTER_SHADED_TEXTURE reads 8-bit colour indexes; the other textured modes need texels of
    // the target's own size.
    if (textured && !HasTexture(mode == RASTER_SHADED_TEXTURE ? 1 : bpp))
        return;
    Span s;
    if (!SetupSpan(left, right, textured && !fWrap, s))
        return;
    uint8_t* line = TargetRow(row);
    const int first = s.first, last = s.last;
    // Stepped in 64 bits: the step after the last pixel may leave 32.
    int64_t u = s.value[RV_U], v = s.value[RV_V];
    const int32_t du = s.step[RV_U], dv = s.step[RV_V];

    switch (mode) {
    case RASTER_FLAT:
        if (bpp == 1) {
            // Flat 8-bit fills use the index from SetColor, and 16-bit fills the 555 colour.
            std::memset(line + first, fColorIndex, (size_t)(last - first + 1));
        } else if (bpp == 2) {
            uint16_t* p = reinterpret_cast<uint16_t*>(line);
            std::fill(p + first, p + last + 1, fColor555);
        } else {
            uint32_t* p = reinterpret_cast<uint32_t*>(line);
            std::fill(p + first, p + last + 1, fColor32);
        }
        break;

    case RASTER_SHADED: {
        int64_t shade = s.value[RV_SHADE];
        const int32_t ds = s.step[RV_SHADE];
        for (int x = first; x <= last; ++x, shade += ds) {
            // The level picks a darker or lighter form of the SetColor colour from the shade
            // tables.
            const uint8_t level = Level(shade);
            if (bpp == 1)
                line[x] = ShadeIndex[fColorIndex][level];
            else if (bpp == 2)
                reinterpret_cast<uint16_t*>(line)[x] = Shade555[fColorIndex][level];
            else
                reinterpret_cast<uint32_t*>(line)[x] = Shade32[fColorIndex][level];
        }
        break;
    }

    case RASTER_RGB:
    case RASTER_RGBA: {
        int64_t r = s.value[RV_RED], g = s.value[RV_GREEN], b = s.value[RV_BLUE], a = s.value[RV_ALPHA];
        const int32_t dr = s.step[RV_RED], dg = s.step[RV_GREEN], db = s.step[RV_BLUE];
        // RGB spans carry no alpha step and are written opaque.
        const int32_t da = mode == RASTER_RGBA ? s.step[RV_ALPHA] : 0;
        for (int x = first; x <= last; ++x, r += dr, g += dg, b += db, a += da) {
            const int r8 = Level(r), g8 = Level(g), b8 = Level(b);
            if (bpp == 1) {
                line[x] = MapIndex(r8 >> 3, g8 >> 3, b8 >> 3);
            } else if (bpp == 2) {
                reinterpret_cast<uint16_t*>(line)[x] =
                    (uint16_t)((r8 >> 3) << 10 | (g8 >> 3) << 5 | (b8 >> 3));
            } else {
                const uint32_t alpha = mode == RASTER_RGBA ? Level(a) : 255u;
                reinterpret_cast<uint32_t*>(line)[x] =
                    (uint32_t)r8 | (uint32_t)g8 << 8 | (uint32_t)b8 << 16 | alpha << 24;
            }
        }
        break;
    }

    case RASTER_SHADED_TEXTURE: {
        int64_t shade = s.value[RV_SHADE];
        const int32_t ds = s.step[RV_SHADE];
        for (int x = first; x <= last; ++x, shade += ds, u += du, v += dv) {
            // The texel is a palette index, shaded through the same tables as the flat colour.
            const uint8_t t = fTextureRows[TexelY(v)][TexelX(u)];
            const uint8_t level = Level(shade);
            if (bpp == 1)
                line[x] = ShadeIndex[t][level];
            else if (bpp == 2)
                reinterpret_cast<uint16_t*>(line)[x] = Shade555[t][level];
            else
                reinterpret_cast<uint32_t*>(line)[x] = Shade32[t][level];
        }
        break;
    }

    default:
        break;
    }
    // Modes below RASTER_TEXTURE end here.
    if (mode < RASTER_TEXTURE)
        return;

    // Texels of the target's own pixel size.
    if (bpp == 1) {
        for (int x = first; x <= last; ++x, u += du, v += dv) {
            const uint8_t t = fTextureRows[TexelY(v)][TexelX(u)];
            // In the keyed and smooth modes, index 0 is transparent on 8-bit targets.
            if ((mode != RASTER_TEXTURE_KEYED && mode != RASTER_TEXTURE_SMOOTH) || t != 0)
                line[x] = t;
        }
        return;
    }
    if (bpp == 2) {
        uint16_t* p = reinterpret_cast<uint16_t*>(line);
        for (int x = first; x <= last; ++x, u += du, v += dv) {
            const uint16_t t = reinterpret_cast<const uint16_t*>(fTextureRows[TexelY(v)])[TexelX(u)];
            // On 16-bit targets only texels with the top bit set are drawn in the keyed and smooth
            // modes.
            if ((mode != RASTER_TEXTURE_KEYED && mode != RASTER_TEXTURE_SMOOTH) || (t & 0x8000))
                p[x] = t;
        }
        return;
    }
    uint32_t* p = reinterpret_cast<uint32_t*>(line);
    switch (mode) {
    case RASTER_TEXTURE:
        for (int x = first; x <= last; ++x, u += du, v += dv)
            p[x] = reinterpret_cast<const uint32_t*>(fTextureRows[TexelY(v)])[TexelX(u)];
        break;
    case RASTER_TEXTURE_AVERAGE:
        for (int x = first; x <= last; ++x, u += du, v += dv) {
            const uint32_t t = reinterpret_cast<const uint32_t*>(fTextureRows[TexelY(v)])[TexelX(u)];
            const uint32_t d = p[x];
            // An empty pixel (alpha 0) takes the texel; otherwise each byte is halved, the mask
            // dropping bits shifted in from the next byte, and the halves are added: 200 and 100
            // give 150, and two alphas of 255 give 254.
            p[x] = (d >> 24) == 0 ? t : ((d >> 1) & 0x7F7F7F7Fu) + ((t >> 1) & 0x7F7F7F7Fu);
        }
        break;
    case RASTER_TEXTURE_DIFFERENCE:
        for (int x = first; x <= last; ++x, u += du, v += dv) {
            const uint32_t t = reinterpret_cast<const uint32_t*>(fTextureRows[TexelY(v)])[TexelX(u)];
            const uint32_t d = p[x];
            // An empty pixel takes the texel; otherwise each colour byte becomes the absolute
            // difference and alpha 255.
            if ((d >> 24) == 0) {
                p[x] = t;
                continue;
            }
            uint32_t out = 0xFF000000u;
            for (int shift = 0; shift < 24; shift += 8) {
                const int a = (int)((d >> shift) & 0xFF), b = (int)((t >> shift) & 0xFF);
                out |= (uint32_t)(a > b ? a - b : b - a) << shift;
            }
            p[x] = out;
        }
        break;
    case RASTER_TEXTURE_KEYED:
        for (int x = first; x <= last; ++x, u += du, v += dv) {
            const uint32_t t = reinterpret_cast<const uint32_t*>(fTextureRows[TexelY(v)])[TexelX(u)];
            // Any texel alpha other than 0 replaces the pixel outright.
            if (t >> 24)
                p[x] = t;
        }
        break;
    case RASTER_TEXTURE_SMOOTH:
        if (fTexture.bytesPerPixel != 4)
            break;
        for (int x = first; x <= last; ++x, u += du, v += dv) {
            // u and v go from 16.16 to texel units for the bilinear sample.
            const uint32_t sample = SampleTexture((float)u / 65536.0f, (float)v / 65536.0f);
            const uint32_t a = sample >> 24;
            if (a == 0)
                continue;
            // Opaque samples are stored, partly transparent ones blended over the pixel.
            if (a == 255)
                p[x] = sample;
            else
                BlendPixel32(&p[x], sample);
        }
        break;
    default:
        break;
    }
}

void KW_Raster::FillSpanSmooth(int row, KW_RasterEdgeSmooth* left, KW_RasterEdgeSmooth* right, int mode)
{
    // Only the smooth texture mode is drawn on this path, on 32-bit targets with 32-bit textures.
    if (mode != RASTER_TEXTURE_SMOOTH || fTarget.bytesPerPixel != 4 || !HasTexture(4))
        return;
    int first, last;
    const float lx = left->value[RV_X], rx = right->value[RV_X];
    if (!SmoothSpanRange(lx, rx, first, last))
        return;
    const float dx = rx - lx;
    // u and v change per pixel along x; a span of zero or negative width gets no change.
    const float du = dx > 0.0f ? (right->value[RV_U] - left->value[RV_U]) / dx : 0.0f;
    const float dv = dx > 0.0f ? (right->value[RV_V] - left->value[RV_V]) / dx : 0.0f;
    float u = left->value[RV_U] + ((float)first - lx) * du;
    float v = left->value[RV_V] + ((float)first - lx) * dv;
    // u and v at the last pixel, so the steps below spread the span evenly between its first and
    // last pixels.
    const float uLast = right->value[RV_U] - du * (rx - (float)last);
    const float vLast = right->value[RV_V] - dv * (rx - (float)last);
    const float su = first == last ? 0.0f : (uLast - u) / (float)((int64_t)last - first);
    const float sv = first == last ? 0.0f : (vLast - v) / (float)((int64_t)last - first);
    // A span starting left of the target moves u and v on by the pixels cut off.
    if (first < 0) {
        u += (float)-first * su;
        v += (float)-first * sv;
        first = 0;
    }
    last = std::min(last, fTarget.width - 1);
    uint32_t* p = reinterpret_cast<uint32_t*>(TargetRow(row));
    for (int x = first; x <= last; ++x, u += su, v += sv) {
        const uint32_t sample = BitmapSampleBilinear(&fTexture, u, v);
        // Transparent samples leave the pixel alone; every other sample is blended, opaque ones
        // included.
        if ((sample >> 24) == 0)
            continue;
        BlendPixel32(&p[x], sample);
    }
}
