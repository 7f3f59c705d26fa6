// Conversions between 32-bit pixels and the 8-, 15- and 16-bit forms.
#include <cstdlib>
#include <mutex>
#include <new>

#include "foundation/kw_color.h"
#include "graphics/kw_blit.h"
#include "graphics/kw_blit_clip.h"

using kw_blit::HasPixels;

// Filled by FillDitherOffsets and read cyclically by ConvertTo16 and BitmapConvertTo8.
int DitherOffsets[kDitherOffsetsSize];
int DitherOffsetsLength = 0;

namespace {

// Fills the dither offsets once, from the process-wide C generator:
// floor(8 * rand() / 2^31), 0..7.
void FillDitherOffsets()
{
    // call_once makes concurrent first conversions fill the table exactly once. The length is set
    // only after every entry has been written.
    static std::once_flag once;
    std::call_once(once, [] {
        for (int i = 0; i < kDitherOffsetsSize; ++i)
            DitherOffsets[i] = (int)(((int64_t)rand() * 8) >> 31);
        DitherOffsetsLength = kDitherOffsetsSize;
    });
}

// The converters work on the pixels both bitmaps have (the destination
// normally has the source's size).
bool ConversionSize(const KW_BitmapInfo* src, int srcBpp, const KW_BitmapInfo* dst, int dstBpp, int& w,
                    int& h)
{
    // Both bitmaps must have pixels and exactly the given pixel sizes; otherwise dst is left
    // alone.
    if (!HasPixels(src) || !HasPixels(dst) || src->bytesPerPixel != srcBpp || dst->bytesPerPixel != dstBpp)
        return false;
    // The smaller size bounds each dimension, so a larger destination keeps its extra pixels.
    w = src->width < dst->width ? src->width : dst->width;
    h = src->height < dst->height ? src->height : dst->height;
    return true;
}

// One channel plus a dither offset, narrowed to a field of the given width:
// a sum above 255 gives the largest field value.
inline unsigned DitherField(unsigned value, int offset, int shift)
{
    // Example: value 250, offset 7 and shift 3 give a sum of 257, which exceeds 255, so the result
    // is 31 instead of wrapping. Value 100 with offset 5 gives 105 >> 3 = 13.
    const unsigned sum = value + (unsigned)offset;
    return sum > 255 ? (255u >> shift) : sum >> shift;
}

template <bool Is555> void ConvertTo16(const KW_BitmapInfo* src, KW_BitmapInfo* dst, bool dither)
{
    FillDitherOffsets();
    int w, h;
    if (!ConversionSize(src, 4, dst, 2, w, h))
        return;
    // Green keeps 5 bits in 555 and 6 bits in 565, and red sits at bit 10 or 11 to match. Blue
    // always takes the low 5 bits.
    const int greenShift = Is555 ? 3 : 2;
    const int redPos = Is555 ? 10 : 11;
    // One cursor serves all channels and rows and is not reset per row; each channel takes the
    // next offset, wrapping at 370.
    int p = 0;
    auto next = [&p]() {
        const int v = DitherOffsets[p];
        if (++p == kDitherOffsetsSize)
            p = 0;
        return v;
    };
    for (int y = 0; y < h; ++y) {
        const uint8_t* s = src->bits + (intptr_t)y * src->bytesPerRow;
        uint16_t* d = reinterpret_cast<uint16_t*>(dst->bits + (intptr_t)y * dst->bytesPerRow);
        for (int x = 0; x < w; ++x, s += 4) {
            unsigned r, g, b;
            if (dither) {
                r = DitherField(s[0], next(), 3);
                g = DitherField(s[1], next(), greenShift);
                b = DitherField(s[2], next(), 3);
            } else {
                r = s[0] >> 3;
                g = s[1] >> greenShift;
                b = s[2] >> 3;
            }
            unsigned v = r << redPos | g << 5 | b;
            // Bit 15 is used only in 555; 565 uses all 16 bits for colour.
            if (Is555 && s[3] >= 128)
                v |= 0x8000;
            d[x] = (uint16_t)v;
        }
    }
}

} // namespace

void BitmapConvertTo555(const KW_BitmapInfo* src, KW_BitmapInfo* dst, bool dither)
{
    ConvertTo16<true>(src, dst, dither);
}

void BitmapConvertTo565(const KW_BitmapInfo* src, KW_BitmapInfo* dst, bool dither)
{
    ConvertTo16<false>(src, dst, dither);
}

void BitmapConvertTo8(const KW_BitmapInfo* src, KW_BitmapInfo* dst, bool dither, KW_ColorMap* map)
{
    FillDitherOffsets();
    int w, h;
    if (!ConversionSize(src, 4, dst, 1, w, h))
        return;
    const KW_ColorMap& cmap = map ? *map : KW_ColorMap::Default();
    const uint8_t* inverse = cmap.InverseTable();
    const uint32_t* colours = cmap.Colors();
    const int count = cmap.Count();
    // The inverse table is indexed blue * 1024 + green * 32 + red from 5-bit channels. Without a
    // table every colour gives index 0.
    auto lookupCell = [inverse](unsigned r5, unsigned g5, unsigned b5) -> uint8_t {
        return inverse ? inverse[b5 * 1024 + g5 * 32 + r5] : 0;
    };
    // Alpha below 128 gives 0. An opaque pixel that lands on index 0 becomes 1, so 0 stays
    // reserved for transparency.
    auto output = [](uint8_t index, uint8_t alpha) -> uint8_t {
        return alpha >= 128 ? (index ? index : 1) : 0;
    };

    if (!dither) {
        for (int y = 0; y < h; ++y) {
            const uint8_t* s = src->bits + (intptr_t)y * src->bytesPerRow;
            uint8_t* d = dst->bits + (intptr_t)y * dst->bytesPerRow;
            for (int x = 0; x < w; ++x, s += 4)
                d[x] = output(lookupCell(s[0] >> 3, s[1] >> 3, s[2] >> 3), s[3]);
        }
        return;
    }

    // Error diffusion inside the bitmap; six rows of channel values, the
    // current row and the next, carry the spread error.
    int* buffers = new (std::nothrow) int[(size_t)w * 6];
    // If the buffers cannot be allocated, nothing is written to dst.
    if (!buffers)
        return;
    // cur holds the red, green and blue of the current row with the error spread into it; nxt
    // holds the row below.
    int* cur[3] = {buffers, buffers + w, buffers + 2 * w};
    int* nxt[3] = {buffers + 3 * w, buffers + 4 * w, buffers + 5 * w};
    auto load = [&](int* rows[3], int y) {
        const uint8_t* s = src->bits + (intptr_t)y * src->bytesPerRow;
        for (int x = 0; x < w; ++x, s += 4) {
            rows[0][x] = s[0];
            rows[1][x] = s[1];
            rows[2][x] = s[2];
        }
    };
    load(cur, 0);
    if (h > 1)
        load(nxt, 1);

    int p = 0;
    for (int y = 0; y < h; ++y) {
        // The buffers swap, so the old next row becomes current and the freed buffer is loaded
        // with row y + 1. The last row needs no swap because all its pixels are border pixels,
        // which read src directly.
        if (y > 0 && y < h - 1) {
            for (int k = 0; k < 3; ++k) {
                int* t = cur[k];
                cur[k] = nxt[k];
                nxt[k] = t;
            }
            load(nxt, y + 1);
        }
        const uint8_t* s = src->bits + (intptr_t)y * src->bytesPerRow;
        uint8_t* d = dst->bits + (intptr_t)y * dst->bytesPerRow;
        for (int x = 0; x < w; ++x, s += 4) {
            // Border pixels (first column, last column and last row) get a random offset instead
            // of diffusion, so every neighbour write below stays inside the buffers.
            const bool interior = x > 0 && x < w - 1 && y < h - 1;
            if (!interior) {
                const int v = DitherOffsets[p];
                if (++p == kDitherOffsetsSize)
                    p = 0;
                // The same offset goes to all three channels, and a sum of 256 or more becomes 31.
                const unsigned r5 = (unsigned)(s[0] + v) >= 256 ? 31 : (unsigned)(s[0] + v) >> 3;
                const unsigned g5 = (unsigned)(s[1] + v) >= 256 ? 31 : (unsigned)(s[1] + v) >> 3;
                const unsigned b5 = (unsigned)(s[2] + v) >= 256 ? 31 : (unsigned)(s[2] + v) >> 3;
                d[x] = output(lookupCell(r5, g5, b5), s[3]);
                continue;
            }
            int value[3];
            for (int k = 0; k < 3; ++k) {
                int c = cur[k][x];
                // Spread error can push a value outside 0 to 255. The clamped value is stored
                // back, and the error is measured from it.
                c = c < 0 ? 0 : (c > 255 ? 255 : c);
                cur[k][x] = c;
                value[k] = c;
            }
            const uint8_t index = lookupCell(value[0] >> 3, value[1] >> 3, value[2] >> 3);
            d[x] = output(index, s[3]);
            // An index beyond the map, or a map without colours, is compared against black.
            const uint32_t entry = (colours && index < count) ? colours[index] : 0; // 0xAARRGGBB
            const int palette[3] = {(int)(entry >> 16) & 0xFF, (int)(entry >> 8) & 0xFF, (int)entry & 0xFF};
            // The error is spread in the proportions 7, 1, 5 and 3 sixteenths to the right,
            // below-right, below and below-left. A right shift of a negative error rounds down: e
            // -10 gives (7 * -10) >> 4 = -5.
            for (int k = 0; k < 3; ++k) {
                const int e = value[k] - palette[k];
                cur[k][x + 1] += (7 * e) >> 4;
                nxt[k][x + 1] += e >> 4;
                nxt[k][x] += (5 * e) >> 4;
                nxt[k][x - 1] += (3 * e) >> 4;
            }
        }
    }
    delete[] buffers;
}

void BitmapExpand8To32(const KW_BitmapInfo* src8, KW_BitmapInfo* dst32, KW_ColorMap* map)
{
    int w, h;
    if (!ConversionSize(src8, 1, dst32, 4, w, h))
        return;
    const KW_ColorMap& cmap = map ? *map : KW_ColorMap::Default();
    const uint32_t* colours = cmap.Colors();
    // Without colours, count is 0, so every index reads as entry 0 and becomes opaque black.
    const int count = colours ? cmap.Count() : 0;
    for (int y = 0; y < h; ++y) {
        const uint8_t* s = src8->bits + (intptr_t)y * src8->bytesPerRow;
        uint32_t* d = reinterpret_cast<uint32_t*>(dst32->bits + (intptr_t)y * dst32->bytesPerRow);
        for (int x = 0; x < w; ++x) {
            const uint32_t e = s[x] < count ? colours[s[x]] : 0; // 0xAARRGGBB
            // The entry is 0xAARRGGBB. Red moves to the low byte and blue to bits 16 to 23, and
            // alpha is forced to 255.
            d[x] = 0xFF000000u | (e & 0xFF) << 16 | (e & 0xFF00) | ((e >> 16) & 0xFF);
        }
    }
}
