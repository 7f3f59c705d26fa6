// Alpha tables, the blend of one colour into one pixel, and the operations
// that touch every pixel of a bitmap by itself.
//
// A packed colour is one 32-bit word laid out like a 32-bit pixel read as a
// little-endian word: alpha << 24 | blue << 16 | green << 8 | red. Its alpha
// is the weight of the colour (255 replaces, 0 changes nothing).
//
// Pixel loops use the tables instead of multiplying or dividing by alpha.
#ifndef TAVU_GRAPHICS_KW_BLEND_H
#define TAVU_GRAPHICS_KW_BLEND_H

#include <cstdint>

#include "foundation/kw_bitmap.h"

class KW_ColorMap;
struct rgb_color;

// AlphaMul[a][v] = floor(v * a / 255).
// AlphaDiv[0][v] = v; AlphaDiv[a][v] = min(255, trunc(v * (255 / a))) with
// the quotient taken in single precision first, so a product that lands a
// hair below a whole number gives one less.
// Both are compiled in (ready before any code runs) and only read.
extern uint8_t AlphaMul[256][256];
extern uint8_t AlphaDiv[256][256];
extern bool AlphaTablesBuilt;

// Sets AlphaTablesBuilt and recomputes both tables; the contents never change,
// so calling it while other threads read the tables is harmless.
void BuildAlphaTables();

// --- Per-pixel blends -------------------------------------------------------

// Each of red, green, blue := M[255 - a][pixel] + M[a][colour];
// alpha := min(255, a + pixel alpha).
inline void BlendPixel32(uint32_t* pixel, uint32_t c)
{
    const uint32_t a = c >> 24;
    const uint8_t* mc = AlphaMul[a];
    const uint8_t* mp = AlphaMul[255 - a];
    const uint32_t p = *pixel;
    const uint32_t r = mp[p & 0xFF] + mc[c & 0xFF];
    const uint32_t g = mp[(p >> 8) & 0xFF] + mc[(c >> 8) & 0xFF];
    const uint32_t b = mp[(p >> 16) & 0xFF] + mc[(c >> 16) & 0xFF];
    uint32_t al = a + (p >> 24);
    if (al > 255)
        al = 255;
    *pixel = al << 24 | b << 16 | g << 8 | r;
}

// Each of red, green, blue := M[a][colour] + M[255 - a][pixel]; the pixel's
// alpha stays. A colour of alpha 0 leaves the pixel, one of alpha 255 replaces
// its red, green and blue. The pixel's new value is returned.
inline uint32_t BlendKeepAlpha32(uint32_t p, uint32_t c)
{
    const uint32_t a = c >> 24;
    if (a == 0)
        return p;
    if (a == 255)
        return (c & 0x00FFFFFF) | (p & 0xFF000000);
    const uint8_t* mc = AlphaMul[a];
    const uint8_t* mp = AlphaMul[255 - a];
    const uint32_t r = mc[c & 0xFF] + mp[p & 0xFF];
    const uint32_t g = mc[(c >> 8) & 0xFF] + mp[(p >> 8) & 0xFF];
    const uint32_t b = mc[(c >> 16) & 0xFF] + mp[(p >> 16) & 0xFF];
    return (p & 0xFF000000) | b << 16 | g << 8 | r;
}

// RGB565: fields widened to 8 bits (low bits zero), blended, narrowed.
inline void BlendPixel565(uint16_t* pixel, uint32_t c)
{
    const uint32_t a = c >> 24;
    const uint8_t* mc = AlphaMul[a];
    const uint8_t* mp = AlphaMul[255 - a];
    const uint32_t p = *pixel;
    const uint32_t r = mp[(p >> 8) & 0xF8] + mc[c & 0xFF];
    const uint32_t g = mp[(p >> 3) & 0xFC] + mc[(c >> 8) & 0xFF];
    const uint32_t b = mp[(p << 3) & 0xF8] + mc[(c >> 16) & 0xFF];
    *pixel = (uint16_t)((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3));
}

// RGB555: as the 565 blend with 5-bit green; bit 15 of the result is 0.
inline void BlendPixel555(uint16_t* pixel, uint32_t c)
{
    const uint32_t a = c >> 24;
    const uint8_t* mc = AlphaMul[a];
    const uint8_t* mp = AlphaMul[255 - a];
    const uint32_t p = *pixel;
    const uint32_t r = mp[(p >> 7) & 0xF8] + mc[c & 0xFF];
    const uint32_t g = mp[(p >> 2) & 0xF8] + mc[(c >> 8) & 0xFF];
    const uint32_t b = mp[(p << 3) & 0xF8] + mc[(c >> 16) & 0xFF];
    *pixel = (uint16_t)((r >> 3) << 10 | (g >> 3) << 5 | (b >> 3));
}

// Blends the colour with the map colour of the pixel's index and stores the
// map's nearest index to the result. A null map means KW_ColorMap::Default().
void BlendPixel8(uint8_t* pixel, uint32_t c, KW_ColorMap* map);

// --- Whole-bitmap operations ------------------------------------------------
// Rows of width pixels advanced by bytesPerRow. Nothing happens for a null
// descriptor, null bits or a pixel form the operation does not take.
// BitmapFill is declared with the pixel buffers (foundation/kw_bitmap.h).

// 32-bit: red, green, blue := 255 - value; alpha kept.
void BitmapInvertColors(KW_BitmapInfo* bitmap);

// 32-bit, RGB555 and RGB565. Colour alpha 0: nothing; 255: every pixel takes
// the colour; otherwise channel := M[a][colour] + M[255 - a][pixel]. 32-bit
// pixels keep their alpha, RGB555 pixels their bit 15.
void BitmapTint(KW_BitmapInfo* bitmap, uint32_t c);

// 32-bit: every alpha byte := the low byte of alpha.
void BitmapSetAlpha(KW_BitmapInfo* bitmap, int alpha);

// 32-bit: alpha := 255 - alpha.
void BitmapInvertAlpha(KW_BitmapInfo* bitmap);

// 32-bit: alpha a := round(max * (a - low) / (high - low)) clamped to
// 0..max. (0, 255, max) scales alpha to 0..max; (255, 0, max) inverts and
// scales. low == high does nothing.
void BitmapRemapAlpha(KW_BitmapInfo* bitmap, int low, int high, int max);
// The table BitmapRemapAlpha maps each alpha through (low != high).
void AlphaRemapTable(int low, int high, int max, uint8_t table[256]);

// 32-bit: red, green, blue := AlphaDiv[alpha][value]; alpha kept. Opaque
// and fully transparent pixels stay as they are (the table's rows 255 and 0
// are the identity), so they are skipped, eight at a time where they run.
void BitmapUnpremultiply(KW_BitmapInfo* bitmap);

// 32-bit: red, green, blue := min(255, round(|factor| * value)); alpha kept.
void BitmapScaleColors(KW_BitmapInfo* bitmap, float factor);

// 32-bit: adds (rand() % amount) - amount / 2 to red, green and blue (one
// offset for all three when monochrome, else one each, in that order),
// clamped to 0..255. An amount below 1 does nothing.
void BitmapAddNoise(KW_BitmapInfo* bitmap, int amount, bool monochrome);

// Converts a built-in picture (bytesPerRow 0, words alpha, red, green, blue
// from the top byte down) in place to the 32-bit pixel form and sets
// bytesPerRow. A descriptor already converted is left alone.
void BitmapPrepareStatic(KW_BitmapInfo* bitmap);

// 32-bit: the packed pixel interpolated at (x, y); positions outside the
// bitmap take the nearest edge pixels. A fully transparent neighbourhood
// gives 0.
uint32_t BitmapSampleBilinear(const KW_BitmapInfo* bitmap, float x, float y);

#endif // TAVU_GRAPHICS_KW_BLEND_H
