/*
 * Converts colours between byte RGB, packed pixel words, HSL and float vectors, and keeps a
 * 256-colour map with an inverse table for nearest-colour lookup. RGBToHSL and HSLToRGB work in
 * floats on clamped byte inputs. The Fast variants reach the same results from tables that are
 * built once, partly by calling RGBToHSL itself. KW_ColorMap::Default builds the standard map and
 * its inverse table on first use, and ColorToPixel8 reads its indexes from that map.
 */
#include "foundation/kw_color.h"

#include <cmath>
#include <cstring>

#include "foundation/kw_numeric.h"

namespace {

// Half away from zero, then clamped to a byte.
uint8_t ToByte(float v)
{
    const float r = KW_RoundHalfAwayValue(v);
    // Negative values also end here: -0.4 gives 0.
    if (!(r > 0.0f))
        return 0; // NaN included
    // Example: 300 is clamped to 255.
    if (r > 255.0f)
        return 255;
    return uint8_t(r);
}

int ClampByte(int v)
{
    return v < 0 ? 0 : (v > 255 ? 255 : v);
}

// The built-in colours as 0xRRGGBB.
const uint32_t kStandardColors[256] = {
    0x000000, 0x080808, 0x101010, 0x181818, 0x202020, 0x282828, 0x303030, 0x383838, // 0-7
    0x404040, 0x484848, 0x505050, 0x585858, 0x606060, 0x686868, 0x707070, 0x787878, // 8-15
    0x808080, 0x888888, 0x909090, 0x989898, 0xA0A0A0, 0xA8A8A8, 0xB0B0B0, 0xB8B8B8, // 16-23
    0xC0C0C0, 0xC8C8C8, 0xD0D0D0, 0xD8D8D8, 0xE0E0E0, 0xE8E8E8, 0xF0F0F0, 0xF8F8F8, // 24-31
    0xFF0000, 0xE50000, 0xCC0000, 0xB30000, 0x9A0000, 0x810000, 0x690000, 0x500000, // 32-39
    0x370000, 0x1E0000, 0x0000FF, 0x0000E4, 0x0000CB, 0x0000B2, 0x000099, 0x000080, // 40-47
    0x000069, 0x000050, 0x000037, 0x00001E, 0x00FF00, 0x00E400, 0x00CB00, 0x00B200, // 48-55
    0x009900, 0x008000, 0x006900, 0x005000, 0x003700, 0x001E00, 0x339800, 0xFFFFFF, // 56-63
    0xFFFFCB, 0xCBFFCB, 0x98FFCB, 0x66FFCB, 0x33FFCB, 0x00FFCB, 0xFFFF98, 0xCBFF98, // 64-71
    0x98FF98, 0x66FF98, 0x33FF98, 0x00FF98, 0xFFFF66, 0xCBFF66, 0x98FF66, 0x66FF66, // 72-79
    0x33FF66, 0x00FF66, 0xFFFF33, 0xCBFF33, 0x98FF33, 0x66FF33, 0x33FF33, 0x00FF33, // 80-87
    0xFF98FF, 0xCB98FF, 0x9898FF, 0x6698FF, 0x3398FF, 0x0098FF, 0xFF6600, 0xCB6600, // 88-95
    0xFFCBCB, 0xCBCBCB, 0x98CBCB, 0x66CBCB, 0x33CBCB, 0x00CBCB, 0xFFCB98, 0xCBCB98, // 96-103
    0x98CB98, 0x66CB98, 0x33CB98, 0x00CB98, 0xFFCB66, 0xCBCB66, 0x98CB66, 0x66CB66, // 104-111
    0x33CB66, 0x00CB66, 0xFFCB33, 0xCBCB33, 0x98CB33, 0x66CB33, 0x33CB33, 0x00CB33, // 112-119
    0xFF66FF, 0xCB66FF, 0x9866FF, 0x6666FF, 0x3366FF, 0x0066FF, 0x986600, 0x666600, // 120-127
    0xFF98CB, 0xCB98CB, 0x9898CB, 0x6698CB, 0x3398CB, 0x0098CB, 0xFF9898, 0xCB9898, // 128-135
    0x989898, 0x669898, 0x339898, 0x009898, 0xFF9866, 0xCB9866, 0x989866, 0x669866, // 136-143
    0x339866, 0x009866, 0xFF9833, 0xCB9833, 0x989833, 0x669833, 0x339833, 0x009833, // 144-151
    0x0086E6, 0xCB33FF, 0x9833FF, 0x6633FF, 0x3333FF, 0x0033FF, 0x336600, 0x006600, // 152-159
    0xFF66CB, 0xCB66CB, 0x9866CB, 0x6666CB, 0x3366CB, 0x0066CB, 0xFF6698, 0xCB6698, // 160-167
    0x986698, 0x666698, 0x336698, 0x006698, 0xFF6666, 0xCB6666, 0x986666, 0x666666, // 168-175
    0x336666, 0x006666, 0xFF6633, 0xCB6633, 0x986633, 0x666633, 0x336633, 0x006633, // 176-183
    0xFF00FF, 0xCB00FF, 0x9800FF, 0x6600FF, 0x3300FF, 0x13AFFF, 0xFF3300, 0xCB3300, // 184-191
    0xFF33CB, 0xCB33CB, 0x9833CB, 0x6633CB, 0x3333CB, 0x0033CB, 0xFF3398, 0xCB3398, // 192-199
    0x983398, 0x663398, 0x333398, 0x003398, 0xFF3366, 0xCB3366, 0x983366, 0x663366, // 200-207
    0x333366, 0x003366, 0xFF3333, 0xCB3333, 0x983333, 0x663333, 0x333333, 0x003333, // 208-215
    0x66CBFF, 0x98CBFF, 0xCBCBFF, 0xFFCBFF, 0x983300, 0x663300, 0x333300, 0x003300, // 216-223
    0xFF00CB, 0xCB00CB, 0x9800CB, 0x6600CB, 0x3300CB, 0x46E3FF, 0xFF0098, 0xCB0098, // 224-231
    0x980098, 0x660098, 0x330098, 0x000098, 0xFF0066, 0xCB0066, 0x980066, 0x660066, // 232-239
    0x330066, 0x000066, 0xFF0033, 0xCB0033, 0x980033, 0x660033, 0x330033, 0x000033, // 240-247
    0x33CBFF, 0x00CBFF, 0x00FFFF, 0x33FFFF, 0x66FFFF, 0x98FFFF, 0xCBFFFF, 0xFFFFFF, // 248-255
};

} // namespace

// ---- byte colours and packing ----

rgb_color MakeColor(int r, int g, int b, int a)
{
    rgb_color c;
    // Each channel keeps only its low 8 bits, so 256 gives 0 and -1 gives 255.
    c.r = uint8_t(r & 0xFF);
    c.g = uint8_t(g & 0xFF);
    c.b = uint8_t(b & 0xFF);
    c.a = uint8_t(a & 0xFF);
    return c;
}

uint8_t ColorToPixel8(const rgb_color& c)
{
    // The default map, and its inverse table, are built on the first call.
    return KW_ColorMap::Default().NearestIndex(c.r, c.g, c.b);
}

uint16_t ColorToPixel15(const rgb_color& c)
{
    // RGB555 keeps the top 5 bits of each channel: r 255, g 0, b 255 gives 0x7C00 | 0x1F = 0x7C1F.
    return uint16_t(((c.r << 7) & 0x7C00) | ((c.g << 2) & 0x3E0) | (c.b >> 3));
}

uint16_t ColorToPixel16(const rgb_color& c)
{
    // RGB565 keeps 6 bits of green, so white gives 0xFFFF.
    return uint16_t(((c.r << 8) & 0xF800) | ((c.g << 3) & 0x7E0) | (c.b >> 3));
}

uint32_t ColorToPixel32(const rgb_color& c)
{
    // Red lands in the low byte and alpha in the high byte, so on a little-endian machine the
    // bytes run red, green, blue, alpha in memory.
    return (uint32_t(c.a) << 24) | (uint32_t(c.b) << 16) | (uint32_t(c.g) << 8) | uint32_t(c.r);
}

// ---- HSL ----

void RGBToHSL(int r, int g, int b, uint8_t* h, uint8_t* s, uint8_t* l)
{
    // Inputs outside 0..255 are clamped first, so callers may pass unchecked ints.
    r = ClampByte(r);
    g = ClampByte(g);
    b = ClampByte(b);
    const float fr = r / 255.0f, fg = g / 255.0f, fb = b / 255.0f;
    const float mx = std::fmax(fr, std::fmax(fg, fb));
    const float mn = std::fmin(fr, std::fmin(fg, fb));
    const float L = (mx + mn) / 2.0f;
    // L is 0 only when all three components are 0, that is, black.
    if (L <= 0.0f) {
        *h = *s = *l = 0;
        return;
    }
    const float d = mx - mn;
    // For a grey, hue and saturation are 0 and the lightness is the component byte itself: grey
    // 128 gives l 128.
    if (d <= 0.0f) {
        *h = *s = 0;
        *l = uint8_t(r);
        return;
    }
    // Example, pure red 255, 0, 0: mx 1 and mn 0 give L 0.5, which is not below 0.5, so S = 1 / (2
    // - 1) = 1.
    const float S = (L < 0.5f) ? d / (mx + mn) : d / (2.0f - mx - mn);
    const float rr = (mx - fr) / d, gg = (mx - fg) / d, bb = (mx - fb) / d;
    float H;
    // Pure red takes the last branch, since blue and green are not above red. There green equals
    // the minimum, and bb = 1 gives H = (5 + 1) / 6 = 1.
    if (fb > fr && fb > fg)
        H = (fr != mn) ? (5.0f - rr) / 6.0f : (3.0f + gg) / 6.0f;
    else if (fg > fr)
        H = (fb != mn) ? (3.0f - bb) / 6.0f : (1.0f + rr) / 6.0f;
    else
        H = (fg != mn) ? (1.0f - gg) / 6.0f : (5.0f + bb) / 6.0f;
    uint8_t hue = ToByte(H * 255.0f);
    // Hue bytes 255 and 0 are the same point on the hue circle, so 255 is folded to 0. Pure red's
    // H of 1 becomes 255 and then 0, and the hue byte runs only 0..254.
    if (hue == 255)
        hue = 0;
    *h = hue;
    *s = ToByte(S * 255.0f);
    *l = ToByte(L * 255.0f);
}

rgb_color RGBToHSL(const rgb_color& c)
{
    rgb_color out;
    // The result carries h in r, s in g and l in b, and the alpha passes through unchanged.
    RGBToHSL(c.r, c.g, c.b, &out.r, &out.g, &out.b);
    out.a = c.a;
    return out;
}

namespace {

// The red, green and blue of a hue sector (0..5) between the lightness
// bounds p and q, with the hue's rising and falling edge values up and down.
inline void SectorToRGB(int sector, float p, float q, float down, float up, float* fr, float* fg, float* fb)
{
    // Each sector fixes one channel at q and one at p, and the third moves between them: for
    // example, in sector 0 red is at q and green rises.
    switch (sector) {
    case 0:
        *fr = q;
        *fg = up;
        *fb = p;
        break;
    case 1:
        *fr = down;
        *fg = q;
        *fb = p;
        break;
    case 2:
        *fr = p;
        *fg = q;
        *fb = up;
        break;
    case 3:
        *fr = p;
        *fg = down;
        *fb = q;
        break;
    case 4:
        *fr = up;
        *fg = p;
        *fb = q;
        break;
    default:
        *fr = q;
        *fg = p;
        *fb = down;
        break;
    }
}

} // namespace

void HSLToRGB(int h, int s, int l, uint8_t* r, uint8_t* g, uint8_t* b)
{
    h = ClampByte(h);
    s = ClampByte(s);
    l = ClampByte(l);
    // Lightness 255 always gives white and 0 always gives black, whatever h and s are.
    if (l == 255) {
        *r = *g = *b = 255;
        return;
    }
    if (l == 0) {
        *r = *g = *b = 0;
        return;
    }
    // Folding 255 to 0 matches RGBToHSL and keeps k within 0..5.
    if (h == 255)
        h = 0;
    const float H = h / 255.0f, S = s / 255.0f, L = l / 255.0f;
    // q is the upper bound of the three channels and p = 2L - q is the lower one.
    const float q = (L < 0.5f) ? L * (1.0f + S) : L + S - L * S;
    if (q <= 0.0f) {
        *r = *g = *b = 0;
        return;
    }
    const float p = 2.0f * L - q;
    // Example: h 128 gives H ≈ 0.502, 6H ≈ 3.012, k 3 and f ≈ 0.012.
    const int k = int(6.0f * H); // 0..5, as the hue is below 255 here
    const float f = 6.0f * H - float(k);
    // As f goes from 0 to 1 across a sector, down falls from q to p and up rises from p to q.
    const float t = f * (q - p);
    const float down = q - t, up = p + t;
    float fr, fg, fb;
    SectorToRGB(k, p, q, down, up, &fr, &fg, &fb);
    *r = ToByte(fr * 255.0f);
    *g = ToByte(fg * 255.0f);
    *b = ToByte(fb * 255.0f);
}

rgb_color HSLToRGB(const rgb_color& c)
{
    rgb_color out;
    HSLToRGB(c.r, c.g, c.b, &out.r, &out.g, &out.b);
    out.a = c.a;
    return out;
}

// ---- HSL, table-assisted ----
//
// Saturation and lightness depend only on the largest and smallest component,
// so they are taken from a table filled by RGBToHSL itself; the hue is worked
// out with the very same float steps. For the way back, the per-(s, l) and
// per-h float terms are tabled; the rest repeats HSLToRGB step by step.

namespace {

// ToByte for the values met here, without the library rounding calls: the
// same half-away-from-zero rounding and clamping.
inline uint8_t ToByteQuick(float v)
{
    // Negative values and NaN give 0.
    if (!(v > 0.0f))
        return 0;
    // For a positive v, adding 0.5 and truncating is the same as rounding half away from zero.
    const float r = v + 0.5f;
    // r at or above 256 means v is at least 255.5, which ToByte also clamps to 255.
    if (r >= 256.0f)
        return 255;
    return uint8_t(int(r));
}

struct HslTables {
    float unit[256]; // k / 255.0f
    struct SatLight {
        uint8_t s, l;
    };
    struct QP {
        float q, p;
    };
    SatLight satLight[256][256]; // [max][min]
    QP qp[256][256];             // [s][l]
    int sector[256];             // int(6 * H)
    float frac[256];             // 6 * H - sector

    // The tables are filled with the same float expressions as RGBToHSL and HSLToRGB, so the Fast
    // functions give the same bytes as the plain ones.
    HslTables()
    {
        for (int k = 0; k < 256; ++k)
            unit[k] = k / 255.0f;
        for (int mx = 0; mx < 256; ++mx)
            for (int mn = 0; mn < 256; ++mn) {
                uint8_t h, s, l;
                // Saturation and lightness depend only on the largest and smallest channel, so the
                // colour (mx, mn, mn) supplies them for every colour with that maximum and
                // minimum.
                RGBToHSL(mx, mn, mn, &h, &s, &l);
                satLight[mx][mn] = SatLight{s, l};
            }
        for (int s = 0; s < 256; ++s)
            for (int l = 0; l < 256; ++l) {
                const float S = s / 255.0f, L = l / 255.0f;
                const float qq = (L < 0.5f) ? L * (1.0f + S) : L + S - L * S;
                qp[s][l] = QP{qq, 2.0f * L - qq};
            }
        for (int h = 0; h < 256; ++h) {
            // Hue 255 is folded to 0 here, as HSLToRGB does, so the Fast path needs no separate
            // check.
            const float H = (h == 255 ? 0 : h) / 255.0f;
            sector[h] = int(6.0f * H);
            frac[h] = 6.0f * H - float(sector[h]);
        }
    }
};

const HslTables& Tables()
{
    // About 640 KiB of tables live on the heap and are never deleted, so they stay valid until
    // program exit; the static is initialised once even when threads race.
    static const HslTables* const t = new HslTables();
    return *t;
}

} // namespace

void RGBToHSLFast(uint8_t r, uint8_t g, uint8_t b, uint8_t* h, uint8_t* s, uint8_t* l)
{
    const int imx = r > g ? (r > b ? r : b) : (g > b ? g : b);
    const int imn = r < g ? (r < b ? r : b) : (g < b ? g : b);
    // Equal maximum and minimum means a grey. As in RGBToHSL, the lightness is the byte itself.
    if (imx == imn) { // grey, black included
        *h = *s = 0;
        *l = r;
        return;
    }
    const HslTables& t = Tables();
    // unit[k] holds the same float as k / 255.0f, and the branches below compare bytes in the same
    // order as RGBToHSL compares floats, so H comes out identical.
    const float fr = t.unit[r], fg = t.unit[g], fb = t.unit[b];
    const float mx = t.unit[imx];
    const float d = mx - t.unit[imn];
    float H;
    if (b > r && b > g)
        H = (r != imn) ? (5.0f - (mx - fr) / d) / 6.0f : (3.0f + (mx - fg) / d) / 6.0f;
    else if (g > r)
        H = (b != imn) ? (3.0f - (mx - fb) / d) / 6.0f : (1.0f + (mx - fr) / d) / 6.0f;
    else
        H = (g != imn) ? (1.0f - (mx - fg) / d) / 6.0f : (5.0f + (mx - fb) / d) / 6.0f;
    uint8_t hue = ToByteQuick(H * 255.0f);
    if (hue == 255)
        hue = 0;
    *h = hue;
    // Looked up in the [max][min] row filled by RGBToHSL.
    const HslTables::SatLight sl = t.satLight[imx][imn];
    *s = sl.s;
    *l = sl.l;
}

void HSLToRGBFast(uint8_t h, uint8_t s, uint8_t l, uint8_t* r, uint8_t* g, uint8_t* b)
{
    // No clamping is needed, because byte inputs are already within 0..255.
    if (l == 255) {
        *r = *g = *b = 255;
        return;
    }
    const HslTables& t = Tables();
    const HslTables::QP qp = t.qp[s][l];
    const float q = qp.q, p = qp.p;
    // Lightness 0 gives black, as in HSLToRGB.
    if (l == 0 || q <= 0.0f) {
        *r = *g = *b = 0;
        return;
    }
    // The sector and fraction come from per-hue tables; h 255 reads the entries stored for hue 0.
    const float tt = t.frac[h] * (q - p);
    const float down = q - tt, up = p + tt;
    float fr, fg, fb;
    SectorToRGB(t.sector[h], p, q, down, up, &fr, &fg, &fb);
    *r = ToByteQuick(fr * 255.0f);
    *g = ToByteQuick(fg * 255.0f);
    *b = ToByteQuick(fb * 255.0f);
}

// ---- KW_ColorVector ----

void KW_ColorVector::Set(rgb_color c)
{
    // Each channel is scaled from 0..255 to 0..1.
    r = c.r / 255.0f;
    g = c.g / 255.0f;
    b = c.b / 255.0f;
    a = c.a / 255.0f;
}

float KW_ColorVector::Mag() const
{
    // Alpha is left out of the length.
    return std::sqrt(r * r + g * g + b * b);
}

void KW_ColorVector::Normalize()
{
    // Each channel, alpha included, is clamped to 0..1; the vector is not scaled to length 1.
    auto clamp01 = [](float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); };
    r = clamp01(r);
    g = clamp01(g);
    b = clamp01(b);
    a = clamp01(a);
}

rgb_color KW_ColorVector::AsColorStruct() const
{
    rgb_color c;
    // Channels outside 0..1 saturate through ToByte: 1.2 gives 255 and -0.1 gives 0.
    c.r = ToByte(r * 255.0f);
    c.g = ToByte(g * 255.0f);
    c.b = ToByte(b * 255.0f);
    c.a = ToByte(a * 255.0f);
    return c;
}

uint8_t KW_ColorVector::AsPixel8() const
{
    // Every AsPixel method first rounds to bytes through AsColorStruct, then packs with the
    // matching ColorToPixel function.
    return ColorToPixel8(AsColorStruct());
}
uint16_t KW_ColorVector::AsPixel15() const
{
    return ColorToPixel15(AsColorStruct());
}
uint16_t KW_ColorVector::AsPixel16() const
{
    return ColorToPixel16(AsColorStruct());
}
uint32_t KW_ColorVector::AsPixel32() const
{
    return ColorToPixel32(AsColorStruct());
}

// ---- KW_ColorMap ----

KW_ColorMap::KW_ColorMap() : fCount(0), fColors(nullptr), fInverse(nullptr)
{
    std::memset(&fDisplay, 0, sizeof(fDisplay));
}

KW_ColorMap::~KW_ColorMap()
{
    Clear();
}

void KW_ColorMap::Clear()
{
    delete[] fColors;
    delete[] fInverse;
    fColors = nullptr;
    fInverse = nullptr;
    fCount = 0;
    fDisplay.n_colors = 0;
}

int KW_ColorMap::SetStandardColors(bool buildInverse)
{
    Clear();
    fColors = new uint32_t[256];
    // Each standard 0xRRGGBB entry is given a full 0xFF alpha.
    for (int n = 0; n < 256; n++)
        fColors[n] = 0xFF000000u | kStandardColors[n];
    fCount = 256;
    BuildTables(buildInverse);
    // Returns -5 when the map does not pass IsValid after building.
    return IsValid() ? 0 : -5;
}

void KW_ColorMap::BuildTables(bool buildInverse)
{
    // The display copy holds at most 256 entries, and slots past the count are zeroed.
    const int n = fCount < 256 ? fCount : 256;
    for (int i = 0; i < n; i++)
        fDisplay.colors[i] = fColors[i];
    for (int i = n; i < 256; i++)
        fDisplay.colors[i] = 0;
    fDisplay.n_colors = n;
    if (!buildInverse || fCount <= 0)
        return;

    if (!fInverse)
        fInverse = new uint8_t[kInverseSize];
    // For each cell, best holds the smallest squared distance found so far.
    int32_t* best = new int32_t[kInverseSize];
    // Squared distances per axis from each cell centre (8c + 4) to a component,
    // stepped incrementally: (x + 8 - c)^2 - (x - c)^2 = 16(x - c) + 64.
    int32_t dr[32], dg[32], db[32];
    // Each channel is cut into 32 cells whose centres are at 8c + 4, and d[i] is (8i + 4 - c)^2.
    // Example for c = 255: d[0] = 251^2 = 63001 and d[31] = 3^2 = 9.
    auto axis = [](int32_t* d, int c) {
        int x = 4;
        d[0] = (x - c) * (x - c);
        for (int i = 1; i < 32; i++, x += 8)
            d[i] = d[i - 1] + 16 * (x - c) + 64;
    };
    for (int idx = 0; idx < fCount; idx++) {
        const uint32_t col = fColors[idx];
        axis(dr, int((col >> 16) & 0xFF));
        axis(dg, int((col >> 8) & 0xFF));
        axis(db, int(col & 0xFF));
        // Cells are numbered (blue * 32 + green) * 32 + red, following the loop nesting, with blue
        // as the slowest index.
        int cell = 0;
        for (int i = 0; i < 32; i++)       // blue
            for (int j = 0; j < 32; j++) { // green
                const int32_t dbg = db[i] + dg[j];
                for (int k = 0; k < 32; k++, cell++) { // red
                    const int32_t d = dbg + dr[k];
                    // The first colour seeds every cell. The strict < keeps the lower index on
                    // ties, so a repeated colour maps to its first index.
                    if (idx == 0 || d < best[cell]) {
                        best[cell] = d;
                        fInverse[cell] = uint8_t(idx);
                    }
                }
            }
    }
    delete[] best;
}

int KW_ColorMap::GetTables(KW_ColorMapTables& out) const
{
    if (!IsValid())
        return -5;
    out.count = fCount;
    // These are pointers to the map's own arrays, valid only until the map is cleared or rebuilt.
    out.colors = fColors;
    out.inverse = fInverse;
    return 0;
}

KW_ColorMap& KW_ColorMap::Default()
{
    // Built once on first use; a static local is initialised exactly once even
    // when several threads arrive at the same time.
    static KW_ColorMap* map = [] {
        // A function-local static, so the default map lives until program exit.
        static KW_ColorMap m;
        m.SetStandardColors(true);
        return &m;
    }();
    return *map;
}
