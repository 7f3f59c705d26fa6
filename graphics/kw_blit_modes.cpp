// Compositing a 32-bit source onto a 32-bit destination by blend mode, and
// the faded blend.
#include <cstdint>

#include "foundation/kw_color.h"
#include "graphics/kw_blend.h"
#include "graphics/kw_blit.h"
#include "graphics/kw_blit_clip.h"

using kw_blit::BlitArea;
using kw_blit::ClipBlit;
using kw_blit::HasPixels;
using kw_blit::PixelAt;
using kw_blit::PrepareIfStatic;

namespace {

// Whether to composite at all: a source that is not 32-bit but has the
// destination's pixel size is copied instead; other pairs of pixel sizes are
// left alone.
bool Composites(const KW_BitmapInfo* src, KW_BitmapInfo* dst, int x, int y)
{
    if (!HasPixels(src) || !HasPixels(dst))
        return false;
    if (src->bytesPerPixel != 4) {
        if (src->bytesPerPixel == dst->bytesPerPixel)
            kw_blit::CopyRows(src, dst, x, y);
        return false;
    }
    return dst->bytesPerPixel == 4;
}

// The per-pixel loop shared by all modes. mode(s, d, out) writes the mode's
// result f(s, d) for red, green and blue into out.
template <bool UpdateAlpha, class Mode>
void CompositeRows(const KW_BitmapInfo* src, KW_BitmapInfo* dst, const BlitArea& area, Mode& mode)
{
    for (int r = 0; r < area.h; ++r) {
        const uint8_t* s = PixelAt(src, area.sx, area.sy + r);
        uint8_t* d = PixelAt(dst, area.dx, area.dy + r);
        for (int c = 0; c < area.w; ++c, s += 4, d += 4) {
            const unsigned a = s[3];
            if (a == 0)
                continue;
            uint8_t out[3];
            mode(s, d, out);
            if (a == 255) {
                d[0] = out[0];
                d[1] = out[1];
                d[2] = out[2];
                if (UpdateAlpha)
                    d[3] = 255;
            } else {
                const uint8_t* ms = AlphaMul[a];
                const uint8_t* md = AlphaMul[255 - a];
                d[0] = ms[out[0]] + md[d[0]];
                d[1] = ms[out[1]] + md[d[1]];
                d[2] = ms[out[2]] + md[d[2]];
                if (UpdateAlpha)
                    d[3] = d[3] + ms[255 - d[3]]; // never above 255
            }
        }
    }
}

template <class Mode>
void Composite(const KW_BitmapInfo* src, KW_BitmapInfo* dst, int x, int y, bool updateAlpha, Mode mode)
{
    if (!Composites(src, dst, x, y))
        return;
    BlitArea area;
    if (!ClipBlit(src, dst, x, y, area))
        return;
    if (updateAlpha)
        CompositeRows<true>(src, dst, area, mode);
    else
        CompositeRows<false>(src, dst, area, mode);
}

// A mode given by one function of the source and destination values of a
// channel.
template <class F> struct ChannelMode {
    F f;
    void operator()(const uint8_t* s, const uint8_t* d, uint8_t* out) const
    {
        out[0] = f(s[0], d[0]);
        out[1] = f(s[1], d[1]);
        out[2] = f(s[2], d[2]);
    }
};

template <class F> ChannelMode<F> PerChannel(F f)
{
    return ChannelMode<F>{f};
}

// The hue, saturation and lightness modes: both pixels converted to HSL, the
// result built from a mix of their components. Neighbouring pixels often
// repeat, so the last conversion of each side is kept.
struct HslCache {
    uint8_t r = 0, g = 0, b = 0;
    uint8_t h = 0, s = 0, l = 0;
    bool valid = false;

    void Convert(const uint8_t* p)
    {
        if (!valid || p[0] != r || p[1] != g || p[2] != b) {
            r = p[0];
            g = p[1];
            b = p[2];
            RGBToHSLFast(r, g, b, &h, &s, &l);
            valid = true;
        }
    }
};

// Which components come from the source: hue, saturation, lightness.
template <bool SrcHue, bool SrcSat, bool SrcLight> struct HslMode {
    HslCache src, dst;
    void operator()(const uint8_t* s, const uint8_t* d, uint8_t* out)
    {
        src.Convert(s);
        dst.Convert(d);
        HSLToRGBFast(SrcHue ? src.h : dst.h, SrcSat ? src.s : dst.s, SrcLight ? src.l : dst.l, &out[0],
                     &out[1], &out[2]);
    }
};

} // namespace

void BitmapBlendNormal(const KW_BitmapInfo* src, KW_BitmapInfo* dst, int x, int y, bool updateAlpha)
{
    PrepareIfStatic(src);
    if (!Composites(src, dst, x, y))
        return;
    BlitArea area;
    if (!ClipBlit(src, dst, x, y, area))
        return;
    // The normal mode on whole words: an opaque source pixel is copied, a
    // translucent one mixed through the table.
    for (int r = 0; r < area.h; ++r) {
        const uint32_t* s = reinterpret_cast<const uint32_t*>(PixelAt(src, area.sx, area.sy + r));
        uint32_t* d = reinterpret_cast<uint32_t*>(PixelAt(dst, area.dx, area.dy + r));
        for (int c = 0; c < area.w; ++c) {
            const uint32_t sp = s[c];
            const uint32_t a = sp >> 24;
            if (a == 0)
                continue;
            const uint32_t dp = d[c];
            const uint32_t mixed = BlendKeepAlpha32(dp, sp);
            if (!updateAlpha || a == 255) {
                d[c] = updateAlpha ? sp : mixed;
                continue;
            }
            const uint32_t da = dp >> 24;
            d[c] = (da + AlphaMul[a][255 - da]) << 24 | (mixed & 0x00FFFFFF);
        }
    }
}

namespace {

// Coverage pixels looked at together where they run.
const int kCoverageRun = 8;

// Whether no pixel of the run has coverage.
bool RunUncovered(const uint32_t* s)
{
    uint32_t any = 0;
    for (int i = 0; i < kCoverageRun; ++i)
        any |= s[i];
    return (any & 0xFF) == 0;
}

// Whether every pixel of the run has full coverage.
bool RunCovered(const uint32_t* s)
{
    uint32_t all = 0xFF;
    for (int i = 0; i < kCoverageRun; ++i)
        all &= s[i];
    return (all & 0xFF) == 0xFF;
}

} // namespace

void BitmapBlendCoverage(const KW_BitmapInfo* coverage, KW_BitmapInfo* dst, int x, int y, uint8_t red,
                         uint8_t green, uint8_t blue, const uint8_t alpha[256])
{
    if (!HasPixels(coverage) || !HasPixels(dst) || coverage->bytesPerPixel != 4 || dst->bytesPerPixel != 4)
        return;
    BlitArea area;
    if (!ClipBlit(coverage, dst, x, y, area))
        return;
    const uint32_t colour = (uint32_t)blue << 16 | (uint32_t)green << 8 | red;
    const uint32_t opaque = 0xFF000000u | colour;
    const bool fullIsOpaque = alpha[255] == 255;
    for (int r = 0; r < area.h; ++r) {
        const uint32_t* s = reinterpret_cast<const uint32_t*>(PixelAt(coverage, area.sx, area.sy + r));
        uint32_t* d = reinterpret_cast<uint32_t*>(PixelAt(dst, area.dx, area.dy + r));
        int c = 0;
        while (c < area.w) {
            if (c + kCoverageRun <= area.w) {
                if (RunUncovered(s + c)) {
                    c += kCoverageRun;
                    continue;
                }
                if (fullIsOpaque && RunCovered(s + c)) {
                    for (int i = 0; i < kCoverageRun; ++i)
                        d[c + i] = opaque;
                    c += kCoverageRun;
                    continue;
                }
            }
            const uint32_t a = alpha[s[c] & 0xFF];
            if (a == 255) {
                d[c] = opaque;
            } else if (a != 0) {
                const uint32_t dp = d[c];
                const uint8_t* ms = AlphaMul[a];
                const uint8_t* md = AlphaMul[255 - a];
                const uint32_t r8 = ms[red] + md[dp & 0xFF];
                const uint32_t g8 = ms[green] + md[(dp >> 8) & 0xFF];
                const uint32_t b8 = ms[blue] + md[(dp >> 16) & 0xFF];
                uint32_t da = dp >> 24;
                da += ms[255 - da];
                d[c] = da << 24 | b8 << 16 | g8 << 8 | r8;
            }
            ++c;
        }
    }
}

void BitmapBlendMultiply(const KW_BitmapInfo* src, KW_BitmapInfo* dst, int x, int y, bool updateAlpha)
{
    Composite(src, dst, x, y, updateAlpha,
              PerChannel([](unsigned s, unsigned d) -> uint8_t { return AlphaMul[s][d]; }));
}

void BitmapBlendScreen(const KW_BitmapInfo* src, KW_BitmapInfo* dst, int x, int y, bool updateAlpha)
{
    Composite(src, dst, x, y, updateAlpha,
              PerChannel([](unsigned s, unsigned d) -> uint8_t { return 255 - AlphaMul[255 - s][255 - d]; }));
}

void BitmapBlendOverlay(const KW_BitmapInfo* src, KW_BitmapInfo* dst, int x, int y, bool updateAlpha)
{
    Composite(src, dst, x, y, updateAlpha, PerChannel([](unsigned s, unsigned d) -> uint8_t {
                  // Both halves computed, one selected: the choice follows the
                  // destination, which varies too much for a branch.
                  const unsigned light = 255 - (((255 - s) * (255 - d)) >> 7);
                  const unsigned dark = (s * d) >> 7;
                  const unsigned mask = 0u - (d >> 7); // all ones when d >= 128
                  return (uint8_t)((light & mask) | (dark & ~mask));
              }));
}

void BitmapBlendAdd(const KW_BitmapInfo* src, KW_BitmapInfo* dst, int x, int y, bool updateAlpha)
{
    Composite(src, dst, x, y, updateAlpha, PerChannel([](unsigned s, unsigned d) -> uint8_t {
                  const unsigned v = s + d;
                  return v > 255 ? 255 : v;
              }));
}

void BitmapBlendDifference(const KW_BitmapInfo* src, KW_BitmapInfo* dst, int x, int y, bool updateAlpha)
{
    Composite(src, dst, x, y, updateAlpha,
              PerChannel([](unsigned s, unsigned d) -> uint8_t { return s > d ? s - d : d - s; }));
}

void BitmapBlendHue(const KW_BitmapInfo* src, KW_BitmapInfo* dst, int x, int y, bool updateAlpha)
{
    Composite(src, dst, x, y, updateAlpha, HslMode<true, false, false>());
}

void BitmapBlendSaturation(const KW_BitmapInfo* src, KW_BitmapInfo* dst, int x, int y, bool updateAlpha)
{
    Composite(src, dst, x, y, updateAlpha, HslMode<false, true, false>());
}

void BitmapBlendColor(const KW_BitmapInfo* src, KW_BitmapInfo* dst, int x, int y, bool updateAlpha)
{
    Composite(src, dst, x, y, updateAlpha, HslMode<true, true, false>());
}

void BitmapBlendLuminosity(const KW_BitmapInfo* src, KW_BitmapInfo* dst, int x, int y, bool updateAlpha)
{
    Composite(src, dst, x, y, updateAlpha, HslMode<false, false, true>());
}

void BitmapBlendFaded(const KW_BitmapInfo* src, KW_BitmapInfo* dst, int x, int y, int alphaDelta,
                      bool updateAlpha)
{
    PrepareIfStatic(src);
    if (!Composites(src, dst, x, y))
        return;
    BlitArea area;
    if (!ClipBlit(src, dst, x, y, area))
        return;
    // Clamp the delta so that source alpha + delta cannot overflow; every
    // delta beyond +-255 acts as +-255 would.
    const int delta = alphaDelta < -255 ? -255 : (alphaDelta > 255 ? 255 : alphaDelta);
    for (int r = 0; r < area.h; ++r) {
        const uint8_t* s = PixelAt(src, area.sx, area.sy + r);
        uint8_t* d = PixelAt(dst, area.dx, area.dy + r);
        for (int c = 0; c < area.w; ++c, s += 4, d += 4) {
            const int h = s[3] + delta;
            if (h <= 0)
                continue;
            if (h >= 255) {
                d[0] = s[0];
                d[1] = s[1];
                d[2] = s[2];
                if (updateAlpha)
                    d[3] = 255;
                continue;
            }
            const uint8_t* ms = AlphaMul[h];
            const uint8_t* md = AlphaMul[255 - h];
            d[0] = ms[s[0]] + md[d[0]];
            d[1] = ms[s[1]] + md[d[1]];
            d[2] = ms[s[2]] + md[d[2]];
            if (updateAlpha) {
                const int da = d[3] + h;
                d[3] = (uint8_t)(da > 255 ? 255 : da);
            }
        }
    }
}
