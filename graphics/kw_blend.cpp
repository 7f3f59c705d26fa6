/*
 * Compiles two 256×256 alpha tables into the program and uses them for per-pixel work on
 * KW_BitmapInfo descriptors, so no loop multiplies or divides by alpha. Each whole-bitmap
 * operation first checks the descriptor with HasPixels or Is32. It then walks rows by bytesPerRow,
 * usually through ForEach32 with a lambda that edits one 4-byte pixel; colour-only changes
 * precompute a 256-entry table first. The tables are the state every function shares, and
 * BuildAlphaTables rewrites them with the same values. On a built-in picture, whose bytesPerRow is
 * 0, BitmapPrepareStatic supplies the stride and byte order the 32-bit operations read.
 */
#include "graphics/kw_blend.h"

#include <cmath>
#include <cstdlib>

#include "foundation/kw_color.h"
#include "foundation/kw_numeric.h"

namespace {

// Integer division truncates, so AlphaMul[128][200] is 25600 / 255 = 100. Row 255 is the identity
// and row 0 is all zeros, and the largest product, 65025, fits an int.
constexpr uint8_t MulEntry(int a, int v)
{
    return (uint8_t)(v * a / 255);
}

// The quotient first, in single precision, then the product truncated.
constexpr uint8_t DivEntry(int a, int v)
{
    // Row 0 is the identity, as is row 255 (the quotient is exactly 1), which lets
    // BitmapUnpremultiply skip transparent and opaque pixels. Example: a = 128 gives q =
    // 1.9921875, and v = 100 becomes 199; a = 64 with v = 100 gives 398, clamped to 255.
    if (a == 0)
        return (uint8_t)v;
    const float q = 255.0f / (float)a;
    // v and q are never negative, so the conversion's truncation toward zero is a floor.
    const int d = (int)((float)v * q);
    return (uint8_t)(d > 255 ? 255 : d);
}

} // namespace

// The tables are constant-initialised: their contents are computed by the
// compiler, so they are complete before any code of the process runs and no
// reader can ever see them half built.
#define KW_E16(F, a, v)                                                                                      \
    F(a, v), F(a, v + 1), F(a, v + 2), F(a, v + 3), F(a, v + 4), F(a, v + 5), F(a, v + 6), F(a, v + 7),      \
        F(a, v + 8), F(a, v + 9), F(a, v + 10), F(a, v + 11), F(a, v + 12), F(a, v + 13), F(a, v + 14),      \
        F(a, v + 15)
// One row of 256 entries, F(a, 0) to F(a, 255), built from sixteen blocks of sixteen.
#define KW_ROW(F, a)                                                                                         \
    {                                                                                                        \
        KW_E16(F, a, 0), KW_E16(F, a, 16), KW_E16(F, a, 32), KW_E16(F, a, 48), KW_E16(F, a, 64),             \
            KW_E16(F, a, 80), KW_E16(F, a, 96), KW_E16(F, a, 112), KW_E16(F, a, 128), KW_E16(F, a, 144),     \
            KW_E16(F, a, 160), KW_E16(F, a, 176), KW_E16(F, a, 192), KW_E16(F, a, 208), KW_E16(F, a, 224),   \
            KW_E16(F, a, 240)                                                                                \
    }
#define KW_R16(F, a)                                                                                         \
    KW_ROW(F, a), KW_ROW(F, a + 1), KW_ROW(F, a + 2), KW_ROW(F, a + 3), KW_ROW(F, a + 4), KW_ROW(F, a + 5),  \
        KW_ROW(F, a + 6), KW_ROW(F, a + 7), KW_ROW(F, a + 8), KW_ROW(F, a + 9), KW_ROW(F, a + 10),           \
        KW_ROW(F, a + 11), KW_ROW(F, a + 12), KW_ROW(F, a + 13), KW_ROW(F, a + 14), KW_ROW(F, a + 15)
// Sixteen groups of sixteen rows give rows a = 0 to 255; every argument is a constant and both
// entry functions are constexpr, so the initialiser is a constant expression.
#define KW_TABLE(F)                                                                                          \
    {                                                                                                        \
        KW_R16(F, 0), KW_R16(F, 16), KW_R16(F, 32), KW_R16(F, 48), KW_R16(F, 64), KW_R16(F, 80),             \
            KW_R16(F, 96), KW_R16(F, 112), KW_R16(F, 128), KW_R16(F, 144), KW_R16(F, 160), KW_R16(F, 176),   \
            KW_R16(F, 192), KW_R16(F, 208), KW_R16(F, 224), KW_R16(F, 240)                                   \
    }

// Each row is 256 bytes, so with the table on a 64-byte boundary every row starts on one too; the
// first index is the alpha, the second the channel value.
alignas(64) uint8_t AlphaMul[256][256] = KW_TABLE(MulEntry);
alignas(64) uint8_t AlphaDiv[256][256] = KW_TABLE(DivEntry);

#undef KW_TABLE
#undef KW_R16
#undef KW_ROW
#undef KW_E16

// The tables exist from the start, so the flag does too.
bool AlphaTablesBuilt = true;

void BuildAlphaTables()
{
    // Set before the loop; the value matches the one it already has.
    AlphaTablesBuilt = true;
    // Recompute every entry; an entry is stored only if it differs, which it
    // never does, so readers on other threads never race with a store.
    for (int a = 0; a < 256; ++a) {
        for (int v = 0; v < 256; ++v) {
            const uint8_t m = MulEntry(a, v);
            if (AlphaMul[a][v] != m)
                AlphaMul[a][v] = m;
            const uint8_t d = DivEntry(a, v);
            if (AlphaDiv[a][v] != d)
                AlphaDiv[a][v] = d;
        }
    }
}

// Map entries keep red at bit 16 (0xAARRGGBB) while the packed colour keeps it in the low byte, so
// the shifts for the two differ channel by channel.
void BlendPixel8(uint8_t* pixel, uint32_t c, KW_ColorMap* map)
{
    const KW_ColorMap& m = map ? *map : KW_ColorMap::Default();
    const uint32_t* colours = m.Colors();
    // A map without colours, or a pixel index past Count(), is blended as if its colour were 0,
    // black.
    const uint32_t entry = (colours && *pixel < m.Count()) ? colours[*pixel] : 0; // 0xAARRGGBB
    const uint32_t a = c >> 24;
    const uint8_t* mc = AlphaMul[a];
    const uint8_t* mp = AlphaMul[255 - a];
    // floor(p * (255 - a) / 255) + floor(c * a / 255) never exceeds 255, so the uint8_t sums
    // cannot wrap. Example: a = 128, map red 200, colour red 100 give AlphaMul[127][200] = 99 and
    // AlphaMul[128][100] = 50, so red is 149.
    const uint8_t r = mp[(entry >> 16) & 0xFF] + mc[c & 0xFF];
    const uint8_t g = mp[(entry >> 8) & 0xFF] + mc[(c >> 8) & 0xFF];
    const uint8_t b = mp[entry & 0xFF] + mc[(c >> 16) & 0xFF];
    *pixel = m.NearestIndex(r, g, b);
}

namespace {

bool HasPixels(const KW_BitmapInfo* bitmap)
{
    // Only the pointers and positive dimensions are checked; bytesPerRow is not.
    return bitmap && bitmap->bits && bitmap->width > 0 && bitmap->height > 0;
}

bool Is32(const KW_BitmapInfo* bitmap)
{
    // Only bytesPerPixel is tested; depth is not.
    return HasPixels(bitmap) && bitmap->bytesPerPixel == 4;
}

// Calls op(uint8_t* pixel) for every pixel of a 32-bit bitmap.
template <class Op> void ForEach32(KW_BitmapInfo* bitmap, Op op)
{
    // Rows start bytesPerRow apart, so padding bytes past width * 4 are never touched.
    uint8_t* row = bitmap->bits;
    for (int y = 0; y < bitmap->height; ++y, row += bitmap->bytesPerRow) {
        uint8_t* p = row;
        for (int x = 0; x < bitmap->width; ++x, p += 4)
            op(p);
    }
}

// Applies a 256-entry table to red, green and blue of every pixel.
void MapColours32(KW_BitmapInfo* bitmap, const uint8_t* table)
{
    // Bytes 0, 1 and 2 are red, green and blue in the packed layout; byte 3, alpha, is not mapped.
    ForEach32(bitmap, [table](uint8_t* p) {
        p[0] = table[p[0]];
        p[1] = table[p[1]];
        p[2] = table[p[2]];
    });
}

} // namespace

void BitmapInvertColors(KW_BitmapInfo* bitmap)
{
    if (!Is32(bitmap))
        return;
    ForEach32(bitmap, [](uint8_t* p) {
        p[0] = 255 - p[0];
        p[1] = 255 - p[1];
        p[2] = 255 - p[2];
    });
}

void BitmapTint(KW_BitmapInfo* bitmap, uint32_t c)
{
    if (!HasPixels(bitmap))
        return;
    const uint32_t a = c >> 24;
    if (a == 0)
        return;
    const uint8_t cr = c & 0xFF, cg = (c >> 8) & 0xFF, cb = (c >> 16) & 0xFF;
    const uint8_t* mc = AlphaMul[a];
    const uint8_t* mp = AlphaMul[255 - a];

    if (bitmap->bytesPerPixel == 4) {
        // An alpha of 255 would give AlphaMul[255][colour] + AlphaMul[0][pixel] = colour anyway;
        // storing the colour directly skips the tables.
        if (a == 255) {
            ForEach32(bitmap, [=](uint8_t* p) {
                p[0] = cr;
                p[1] = cg;
                p[2] = cb;
            });
        } else {
            // The colour's share is the same for every pixel, so it is looked up once. Example: a
            // = 64 and red 255 give tr = 64; a pixel red of 100 adds AlphaMul[191][100] = 74,
            // giving 138.
            const uint8_t tr = mc[cr], tg = mc[cg], tb = mc[cb];
            ForEach32(bitmap, [=](uint8_t* p) {
                p[0] = tr + mp[p[0]];
                p[1] = tg + mp[p[1]];
                p[2] = tb + mp[p[2]];
            });
        }
        return;
    }
    // Other pixel sizes, and 2-byte pixels of another depth, are left unchanged.
    if (bitmap->bytesPerPixel != 2 || (bitmap->depth != 15 && bitmap->depth != 16))
        return;

    const bool is555 = bitmap->depth == 15;
    const uint32_t tr = mc[cr], tg = mc[cg], tb = mc[cb];
    uint8_t* row = bitmap->bits;
    for (int y = 0; y < bitmap->height; ++y, row += bitmap->bytesPerRow) {
        uint16_t* px = reinterpret_cast<uint16_t*>(row);
        for (int x = 0; x < bitmap->width; ++x) {
            const uint32_t p = px[x];
            uint32_t r, g, b;
            if (is555) {
                // RGB555 keeps red in bits 10 to 14 and green in 5 to 9; the shift and the 0xF8
                // mask place each 5-bit field at the top of a byte, so a full red field of 31
                // widens to 248.
                r = (p >> 7) & 0xF8;
                g = (p >> 2) & 0xF8;
            } else {
                // RGB565 red is in bits 11 to 15 and its 6-bit green in 5 to 10, hence the 0xFC
                // mask.
                r = (p >> 8) & 0xF8;
                g = (p >> 3) & 0xFC;
            }
            // Blue sits in bits 0 to 4 in both forms.
            b = (p << 3) & 0xF8;
            if (a == 255) {
                r = cr;
                g = cg;
                b = cb;
            } else {
                r = tr + mp[r];
                g = tg + mp[g];
                b = tb + mp[b];
            }
            // Narrowing drops the low bits again; the RGB555 store copies bit 15 from the old
            // pixel.
            if (is555)
                px[x] = (uint16_t)((p & 0x8000) | (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3));
            else
                px[x] = (uint16_t)((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3));
        }
    }
}

void BitmapSetAlpha(KW_BitmapInfo* bitmap, int alpha)
{
    if (!Is32(bitmap))
        return;
    // Only the low byte counts: 256 stores 0 and -1 stores 255.
    const uint8_t v = (uint8_t)(alpha & 0xFF);
    ForEach32(bitmap, [v](uint8_t* p) { p[3] = v; });
}

void BitmapInvertAlpha(KW_BitmapInfo* bitmap)
{
    if (!Is32(bitmap))
        return;
    // Colours are not adjusted to the new alpha.
    ForEach32(bitmap, [](uint8_t* p) { p[3] = 255 - p[3]; });
}

void AlphaRemapTable(int low, int high, int max, uint8_t table[256])
{
    // top limits the clamp to a byte; a negative max makes every entry 0.
    const int top = max < 0 ? 0 : (max > 255 ? 255 : max);
    for (int i = 0; i < 256; ++i) {
        // Example: low 0, high 255 and max 128 give, for i = 100, 128 * 100 / 255 = 50.2, then 50
        // after KW_RoundHalfAway. With low 255, high 0 and max 255, i = 0 gives 255 and i = 255
        // gives 0.
        const double x = (double)max * (i - low) / (double)(high - low);
        int v = KW_RoundHalfAway(x);
        if (v < 0)
            v = 0;
        if (v > top)
            v = top;
        table[i] = (uint8_t)v;
    }
}

void BitmapRemapAlpha(KW_BitmapInfo* bitmap, int low, int high, int max)
{
    // low == high is refused here because the table divides by high - low.
    if (!Is32(bitmap) || low == high)
        return;
    uint8_t table[256];
    AlphaRemapTable(low, high, max, table);
    ForEach32(bitmap, [&table](uint8_t* p) { p[3] = table[p[3]]; });
}

namespace {

// Pixels whose alpha is 0 or 255: unpremultiplying leaves them as they are.
const int kUnpremultiplyRun = 8;

// Whether every pixel of the run has alpha 0 or 255: (alpha + 1) & 0xFE is
// 0 for exactly those two.
bool RunNeedsNoDivision(const uint32_t* p)
{
    uint32_t any = 0;
    for (int i = 0; i < kUnpremultiplyRun; ++i)
        any |= ((p[i] >> 24) + 1) & 0xFE;
    return any == 0;
}

void UnpremultiplyPixel(uint8_t* p)
{
    // The row is picked by the pixel's alpha: alpha 128 turns a red of 100 into 199.
    const uint8_t* d = AlphaDiv[p[3]];
    p[0] = d[p[0]];
    p[1] = d[p[1]];
    p[2] = d[p[2]];
}

} // namespace

void BitmapUnpremultiply(KW_BitmapInfo* bitmap)
{
    if (!Is32(bitmap))
        return;
    uint8_t* row = bitmap->bits;
    for (int y = 0; y < bitmap->height; ++y, row += bitmap->bytesPerRow) {
        const uint32_t* words = reinterpret_cast<const uint32_t*>(row);
        int x = 0;
        // Only whole runs of eight are tested: a row of 20 pixels tests 0 to 7 and 8 to 15, and
        // leaves 16 to 19 to the tail loop.
        for (; x + kUnpremultiplyRun <= bitmap->width; x += kUnpremultiplyRun) {
            if (RunNeedsNoDivision(words + x))
                continue;
            for (int i = x; i < x + kUnpremultiplyRun; ++i)
                UnpremultiplyPixel(row + (intptr_t)i * 4);
        }
        // Tail pixels are divided without the test; rows 0 and 255 are the identity, so opaque or
        // transparent ones stay the same.
        for (; x < bitmap->width; ++x)
            UnpremultiplyPixel(row + (intptr_t)x * 4);
    }
}

void BitmapScaleColors(KW_BitmapInfo* bitmap, float factor)
{
    if (!Is32(bitmap))
        return;
    // A negative factor acts like its magnitude: -2 scales as 2.
    const double f = std::fabs((double)factor);
    uint8_t table[256];
    for (int i = 0; i < 256; ++i) {
        const double v = f * i;
        // Products at or above 255 are clamped before rounding, so a factor of 1.5 maps 200 to 255
        // and any large factor stays in range.
        table[i] = v >= 255.0 ? 255 : (uint8_t)KW_RoundHalfAway(v);
    }
    MapColours32(bitmap, table);
}

void BitmapAddNoise(KW_BitmapInfo* bitmap, int amount, bool monochrome)
{
    if (!Is32(bitmap) || amount < 1)
        return;
    // With amount 10, h is 5 and each offset lies in -5 to 4.
    const int h = amount >> 1;
    auto add = [](uint8_t& channel, int n) {
        const int v = channel + n;
        // The sum is formed in int so it can be clamped instead of wrapping.
        channel = (uint8_t)(v < 0 ? 0 : (v > 255 ? 255 : v));
    };
    // rand is called in the same order for each pixel, row by row, so the same rand seed gives the
    // same noise.
    ForEach32(bitmap, [&](uint8_t* p) {
        if (monochrome) {
            const int n = rand() % amount - h;
            add(p[0], n);
            add(p[1], n);
            add(p[2], n);
        } else {
            const int nr = rand() % amount - h;
            const int ng = rand() % amount - h;
            const int nb = rand() % amount - h;
            add(p[0], nr);
            add(p[1], ng);
            add(p[2], nb);
        }
    });
}

void BitmapPrepareStatic(KW_BitmapInfo* bitmap)
{
    // A non-zero bytesPerRow marks the descriptor as already converted, so a second call returns
    // here.
    if (!bitmap || bitmap->bytesPerRow != 0)
        return;
    // The stride is set even when the pixels are absent or not 4 bytes, which also marks those
    // descriptors as done.
    bitmap->bytesPerRow = bitmap->width * bitmap->bytesPerPixel;
    if (!HasPixels(bitmap) || bitmap->bytesPerPixel != 4)
        return;
    // A word 0xAARRGGBB stored little-endian puts blue in byte 0 and red in byte 2; swapping them
    // gives the packed layout with red in byte 0.
    ForEach32(bitmap, [](uint8_t* p) {
        const uint8_t t = p[0];
        p[0] = p[2];
        p[2] = t;
    });
}

uint32_t BitmapSampleBilinear(const KW_BitmapInfo* bitmap, float x, float y)
{
    if (!Is32(bitmap))
        return 0;
    const int w = bitmap->width, h = bitmap->height;
    // Outside the bitmap both neighbours clamp to the same edge pixel, so the
    // position can be brought near the bitmap first without changing the
    // result; this keeps the integer conversions below in range.
    if (!(x >= -1.0f))
        x = -1.0f;
    if (!(x <= (float)w))
        x = (float)w;
    if (!(y >= -1.0f))
        y = -1.0f;
    if (!(y <= (float)h))
        y = (float)h;

    auto clampTo = [](int v, int n) { return v < 0 ? 0 : (v > n - 1 ? n - 1 : v); };
    int x0, x1, y0, y1;
    // For negative x, truncation rounds toward zero, so -0.5 gives x0 = -1 and x1 = 0. Both clamp
    // to column 0, and fx becomes -0.5, which weights two equal pixels and changes nothing.
    if (x < 0) {
        x0 = (int)std::trunc(x) - 1;
        x1 = (int)std::trunc(x);
    } else {
        // Example: x = 2.25 in a width of 4 gives x0 = 2, x1 = 3 and fx = 0.25; at x = 4 both
        // clamp to column 3.
        x0 = (int)std::floor(x);
        x1 = x0 + 1;
    }
    if (y < 0) {
        y0 = (int)std::trunc(y) - 1;
        y1 = (int)std::trunc(y);
    } else {
        y0 = (int)std::floor(y);
        y1 = y0 + 1;
    }
    x0 = clampTo(x0, w);
    x1 = clampTo(x1, w);
    y0 = clampTo(y0, h);
    y1 = clampTo(y1, h);
    const float fx = x - (float)x0;
    const float fy = y - (float)y0;

    const uint8_t* r0 = bitmap->bits + (intptr_t)y0 * bitmap->bytesPerRow;
    const uint8_t* r1 = bitmap->bits + (intptr_t)y1 * bitmap->bytesPerRow;
    const uint8_t* p00 = r0 + x0 * 4;
    const uint8_t* p10 = r0 + x1 * 4;
    const uint8_t* p01 = r1 + x0 * 4;
    const uint8_t* p11 = r1 + x1 * 4;

    const float topAlpha = p00[3] + fx * (float)(p10[3] - p00[3]);
    // With the top row's interpolated alpha at 0 and both bottom alphas at 0, every blend of them
    // has alpha 0, so the colours are not computed.
    if (topAlpha == 0.0f && p01[3] == 0 && p11[3] == 0)
        return 0;

    uint32_t out[4];
    for (int k = 0; k < 4; ++k) {
        const float top = p00[k] + fx * (float)(p10[k] - p00[k]);
        const float bottom = p01[k] + fx * (float)(p11[k] - p01[k]);
        // Each channel, alpha included, is interpolated along x in both rows and then along y,
        // then rounded and clamped to a byte.
        int v = KW_RoundHalfAway((double)(top + fy * (bottom - top)));
        out[k] = (uint32_t)(v < 0 ? 0 : (v > 255 ? 255 : v));
    }
    // out[k] is byte k of the pixel, so packing it low byte first gives the same layout as the
    // source.
    return out[3] << 24 | out[2] << 16 | out[1] << 8 | out[0];
}
