// Blurs, blur kernels, convolution, alpha erosion and dilation.
#include "graphics/kw_filter.h"
#include "foundation/kw_numeric.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// A usable 32-bit bitmap: non-null, with pixels, 4 bytes per pixel and a positive width and
// height.
bool Is32(const KW_BitmapInfo* b)
{
    return b && b->bits && b->bytesPerPixel == 4 && b->width > 0 && b->height > 0;
}

bool SameSize32(const KW_BitmapInfo* src, const KW_BitmapInfo* dst)
{
    return Is32(src) && Is32(dst) && src->width == dst->width && src->height == dst->height;
}

// Exact x / d by one multiplication, valid while x * d < 2^32 (the blurs stay
// far below: at most 255 * 128 * 128 and 255 * 1891 * 1891).
struct Divider {
    // m = floor(2^32 / d) + 1. For d = 3, m = 1431655766, and x = 9 gives (9 * m) >> 32 = 3.
    uint64_t m;
    explicit Divider(uint32_t d) : m((uint64_t(1) << 32) / d + 1) {}
    uint32_t operator()(uint32_t x) const { return (uint32_t)((x * m) >> 32); }
};

// S(t) = 3t^2 - 2t^3 with t clamped to 0..1.
double SmoothStep(double t)
{
    if (t < 0.0)
        t = 0.0;
    if (t > 1.0)
        t = 1.0;
    return t * t * (3.0 - 2.0 * t);
}

// The running-sum passes work on up to kLanes parallel lines at once: along
// rows the lanes are neighbouring rows, along columns neighbouring columns,
// so a column pass reads whole cache lines. Every lane is an independent
// line with its own ring and sums.
constexpr int kLanes = 16;

// Clamps a position into 0..last, so reads outside the line repeat the end pixel: with last 9, -2
// reads pixel 0 and 12 reads pixel 9.
inline int ClampPos(int p, int last)
{
    return p < 0 ? 0 : (p > last ? last : p);
}

// One box pass over `lanes` lines of `length` pixels. Window of n positions
// k - h .. k - h + n - 1 for output k; positions outside the line repeat the
// end pixels. Channels kFirst..3 are treated (0: all, 3: alpha only).
template <int kFirst>
void BoxPass(uint8_t* start, int lanes, intptr_t laneStride, int length, intptr_t posStride, int n, int h,
             const Divider& div)
{
    // Outputs overwrite the line in place, so the ring keeps the original window values and the
    // leaving value is taken from it, not from the line. Position p lives in slot (p + h) & 127,
    // so output k's leaving pixel k - h is in slot k and the entering pixel in slot k + n. With n
    // at most 128 the whole window fits.
    constexpr int kCh = 4 - kFirst;
    uint8_t ring[kLanes][kCh][128];
    uint32_t sum[kLanes][kCh];
    const int last = length - 1;

    for (int lane = 0; lane < lanes; ++lane) {
        const uint8_t* line = start + lane * laneStride;
        for (int c = 0; c < kCh; ++c)
            sum[lane][c] = 0;
        // Prefills positions -h .. n - h - 1, the window of output 0, into slots 0 .. n - 1.
        for (int p = -h; p < n - h; ++p) {
            const uint8_t* px = line + ClampPos(p, last) * posStride;
            const int slot = (p + h) & 127;
            for (int c = 0; c < kCh; ++c) {
                const uint8_t v = px[kFirst + c];
                ring[lane][c][slot] = v;
                sum[lane][c] += v;
            }
        }
    }

    for (int k = 0; k < length; ++k) {
        // The last output needs no next window, and its enter position would be clamped onto the
        // pixel just written.
        const bool more = k + 1 < length;
        // The entering position lies ahead of every written one.
        const int enter = std::min(k - h + n, last);
        const int outSlot = k & 127;
        const int inSlot = (k + n) & 127;
        for (int lane = 0; lane < lanes; ++lane) {
            uint8_t* line = start + lane * laneStride;
            uint8_t* out = line + k * posStride;
            for (int c = 0; c < kCh; ++c)
                out[kFirst + c] = (uint8_t)div(sum[lane][c]);
            if (more) {
                const uint8_t* in = line + enter * posStride;
                for (int c = 0; c < kCh; ++c) {
                    const uint8_t v = in[kFirst + c];
                    // The leaving value is read before the entering one is stored, which matters
                    // when n is 128 and both use the same slot.
                    const uint8_t leaving = ring[lane][c][outSlot];
                    ring[lane][c][inSlot] = v;
                    sum[lane][c] = sum[lane][c] + v - leaving;
                }
            }
        }
    }
}

// One smooth-step pass: output k := min(255, sum of w[i] * value(k - r + i)
// / total). The ring is stored twice over (slot and slot + 64) so that the
// window is one contiguous run whatever its start.
template <int kFirst>
void SoftenPass(uint8_t* start, int lanes, intptr_t laneStride, int length, intptr_t posStride, int r,
                const int32_t* w, const Divider& div)
{
    // Position p lives in slot (p + r) & 63, and output k's window starts at slot k & 63. Because
    // each value also sits 64 slots on, the n = 2r + 1 entries (at most 61) run contiguously, up
    // to slot 123.
    constexpr int kCh = 4 - kFirst;
    uint8_t ring[kLanes][kCh][128];
    const int last = length - 1;
    const int n = 2 * r + 1;

    for (int lane = 0; lane < lanes; ++lane) {
        const uint8_t* line = start + lane * laneStride;
        for (int p = -r; p <= r; ++p) {
            const uint8_t* px = line + ClampPos(p, last) * posStride;
            const int slot = (p + r) & 63;
            for (int c = 0; c < kCh; ++c)
                ring[lane][c][slot] = ring[lane][c][slot + 64] = px[kFirst + c];
        }
    }

    for (int k = 0; k < length; ++k) {
        const bool more = k + 1 < length;
        const int enter = std::min(k + r + 1, last);
        const int first = k & 63;
        // The entering position k + r + 1 goes to slot (k + n) & 63, outside the current window
        // since n < 64. Nothing needs removing, because the weighted sum is rebuilt for every
        // output.
        const int inSlot = (k + n) & 63;
        for (int lane = 0; lane < lanes; ++lane) {
            uint8_t* line = start + lane * laneStride;
            uint8_t* out = line + k * posStride;
            for (int c = 0; c < kCh; ++c) {
                const uint8_t* win = &ring[lane][c][first];
                uint32_t acc = 0;
                for (int i = 0; i < n; ++i)
                    acc += (uint32_t)w[i] * win[i];
                const uint32_t q = div(acc);
                out[kFirst + c] = (uint8_t)(q > 255 ? 255 : q);
            }
            if (more) {
                const uint8_t* in = line + enter * posStride;
                for (int c = 0; c < kCh; ++c)
                    ring[lane][c][inSlot] = ring[lane][c][inSlot + 64] = in[kFirst + c];
            }
        }
    }
}

// Two box passes along every row, then two along every column; two passes of a box give a
// triangular weighting.
template <int kFirst> void BoxBlur(KW_BitmapInfo* bitmap, int size)
{
    if (!Is32(bitmap))
        return;
    // Size is clamped to 1..256 and halved, rounding up to odd. Size 8 gives x = 4, so n = 5 and h
    // = 2. Size 1 gives x = 1, widened to n = 3. Sizes 255 and 256 give x = 129, held to n = 128
    // with h = 64.
    int x = (std::clamp(size, 1, 256) + 1) / 2;
    if ((x & 1) == 0)
        ++x;
    int n, h;
    if (x == 1) {
        n = 3;
        h = 1;
    } else if (x > 128) {
        n = 128;
        h = 64;
    } else {
        n = x;
        h = (n - 1) / 2;
    }
    const Divider div((uint32_t)n);
    const int w = bitmap->width, ht = bitmap->height;
    const intptr_t bpr = bitmap->bytesPerRow;

    // Rows go in groups of kLanes neighbouring rows, with pixels 4 bytes apart along each. The
    // column pass below swaps the strides, so lanes are neighbouring columns and positions are
    // rows.
    for (int y = 0; y < ht; y += kLanes) {
        uint8_t* rowStart = bitmap->bits + y * bpr;
        const int lanes = std::min(kLanes, ht - y);
        BoxPass<kFirst>(rowStart, lanes, bpr, w, 4, n, h, div);
        BoxPass<kFirst>(rowStart, lanes, bpr, w, 4, n, h, div);
    }
    for (int col = 0; col < w; col += kLanes) {
        uint8_t* colStart = bitmap->bits + col * 4;
        const int lanes = std::min(kLanes, w - col);
        BoxPass<kFirst>(colStart, lanes, 4, ht, bpr, n, h, div);
        BoxPass<kFirst>(colStart, lanes, 4, ht, bpr, n, h, div);
    }
}

// One weighted pass along rows, then one along columns. The radius is 1 for size below 2, size / 2
// up to size 61 and 30 beyond, so n is at most 61, the length of w.
template <int kFirst> void SmoothBlur(KW_BitmapInfo* bitmap, int size)
{
    if (size <= 0 || !Is32(bitmap))
        return;
    const int r = size < 2 ? 1 : (size <= 61 ? size >> 1 : 30);
    const int n = 2 * r + 1;
    int32_t w[61];
    uint32_t total = 0;
    for (int i = 0; i < n; ++i) {
        // The +1 keeps the centre distance at 1 / r rather than 0. For r = 2 the weights come to
        // 1, 1, 2, 1, 1 with total 6; for r = 1 all three are 1.
        const double d = std::sqrt((double)(i - r) * (i - r) + 1.0) / r;
        w[i] = KW_RoundHalfAway((r + 1) - r * SmoothStep(d));
        total += (uint32_t)w[i];
    }
    const Divider div(total);
    const int width = bitmap->width, ht = bitmap->height;
    const intptr_t bpr = bitmap->bytesPerRow;

    for (int y = 0; y < ht; y += kLanes)
        SoftenPass<kFirst>(bitmap->bits + y * bpr, std::min(kLanes, ht - y), bpr, width, 4, r, w, div);
    for (int col = 0; col < width; col += kLanes)
        SoftenPass<kFirst>(bitmap->bits + col * 4, std::min(kLanes, width - col), 4, ht, bpr, r, w, div);
}

// Writes into dst's alpha the minimum (erode) or maximum (dilate) of src's alpha over the square
// of side 2r + 1 around each pixel, clipped to the image. dst's colour bytes are left as they are.
template <bool kErode> void MinMaxAlpha(const KW_BitmapInfo* src, KW_BitmapInfo* dst, int radius)
{
    if (!SameSize32(src, dst))
        return;
    const int w = src->width, h = src->height;
    // A zero or negative radius copies the alpha unchanged.
    if (radius <= 0) {
        for (int y = 0; y < h; ++y) {
            const uint8_t* s = src->bits + (intptr_t)y * src->bytesPerRow;
            uint8_t* d = dst->bits + (intptr_t)y * dst->bytesPerRow;
            for (int x = 0; x < w; ++x)
                d[x * 4 + 3] = s[x * 4 + 3];
        }
        return;
    }
    // A larger radius would cover no more pixels, since the window is clipped to the image anyway.
    const int r = std::min(radius, std::max(w, h));
    // The square window is the row window of the column window: first the
    // extreme along each row into a plane, then along each column of it.
    std::vector<uint8_t> plane((size_t)w * h);
    // Every read of src happens in this pass, before any write to dst, so src and dst may be the
    // same bitmap.
    for (int y = 0; y < h; ++y) {
        const uint8_t* s = src->bits + (intptr_t)y * src->bytesPerRow;
        uint8_t* p = &plane[(size_t)y * w];
        for (int x = 0; x < w; ++x) {
            const int x0 = std::max(0, x - r), x1 = std::min(w - 1, x + r);
            // Starts from the identity of min (255) or of max (0).
            uint8_t v = kErode ? 255 : 0;
            for (int i = x0; i <= x1; ++i)
                v = kErode ? std::min(v, s[i * 4 + 3]) : std::max(v, s[i * 4 + 3]);
            p[x] = v;
        }
    }
    std::vector<uint8_t> column((size_t)w);
    for (int y = 0; y < h; ++y) {
        const int y0 = std::max(0, y - r), y1 = std::min(h - 1, y + r);
        // The column extreme starts as the first plane row of the window and is folded with the
        // rest.
        std::memcpy(column.data(), &plane[(size_t)y0 * w], (size_t)w);
        for (int j = y0 + 1; j <= y1; ++j) {
            const uint8_t* p = &plane[(size_t)j * w];
            for (int x = 0; x < w; ++x)
                column[x] = kErode ? std::min(column[x], p[x]) : std::max(column[x], p[x]);
        }
        uint8_t* d = dst->bits + (intptr_t)y * dst->bytesPerRow;
        for (int x = 0; x < w; ++x)
            d[x * 4 + 3] = column[x];
    }
}

} // namespace

void BitmapBlur(KW_BitmapInfo* bitmap, int size)
{
    BoxBlur<0>(bitmap, size);
}

void BitmapBlurAlpha(KW_BitmapInfo* bitmap, int size)
{
    BoxBlur<3>(bitmap, size);
}

void BitmapSoften(KW_BitmapInfo* bitmap, int size)
{
    SmoothBlur<0>(bitmap, size);
}

void BitmapSoftenAlpha(KW_BitmapInfo* bitmap, int size)
{
    SmoothBlur<3>(bitmap, size);
}

// Fills a (2r + 1)-square kernel with weights (r + 1) - r * S(distance / r), with the distance
// clamped at r. The centre gets r + 1 and every other cell at least 1. The radius follows
// SmoothBlur's rule and is written back through size. For r = 1: centre 2, eight neighbours 1, sum
// 10.
void MakeRoundBlurKernel(KW_BlurKernel* kernel, int* size)
{
    if (!kernel || !size)
        return;
    const int s = *size;
    const int r = s < 2 ? 1 : (s <= 61 ? s >> 1 : 30);
    const int n = 2 * r + 1;
    std::memset(kernel->weights, 0, sizeof kernel->weights);
    int32_t sum = 0;
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            const double d = std::sqrt((double)(j - r) * (j - r) + (double)(i - r) * (i - r)) / r;
            const int32_t wt = KW_RoundHalfAway((r + 1) - r * SmoothStep(std::min(d, 1.0)));
            kernel->weights[i][j] = wt;
            sum += wt;
        }
    }
    kernel->sum = std::max(1, sum);
    kernel->radius = r;
    *size = r;
}

// Builds a smooth-step line kernel. A cell's distance is stretched by g, 1 along the direction and
// r across it, and cells whose stretched distance exceeds r get 0. With r = 3 at angle 0 the line
// reaches 3 cells each side of the centre, while straight up only 1 cell is kept (g = 3, d = 1, e
// = 1).
void MakeDirectionalBlurKernel(KW_BlurKernel* kernel, int* radius, int angle)
{
    if (!kernel || !radius)
        return;
    const int r = std::clamp(*radius, 1, 30);
    *radius = r;
    // A line has no direction sign, so angles are folded into 0..179: -90 becomes 90 and 200
    // becomes 20.
    int deg = angle % 360;
    if (deg < 0)
        deg += 360;
    if (deg >= 180)
        deg -= 180;
    const double pi = 3.14159265358979323846;
    const double theta = deg * pi / 180.0;

    std::memset(kernel->weights, 0, sizeof kernel->weights);
    int32_t sum = 0;
    for (int i = 0; i <= 2 * r; ++i) {
        for (int j = 0; j <= 2 * r; ++j) {
            double g = 1.0, d = 0.0;
            if (i != r || j != r) {
                d = std::sqrt((double)(j - r) * (j - r) + (double)(i - r) * (i - r));
                // Rows grow downward, so r - i makes the angle count upward like theta; phi is
                // then folded into 0..pi the same way.
                double phi = std::atan2((double)(r - i), (double)(j - r));
                if (phi < 0.0)
                    phi += 2.0 * pi;
                if (phi >= pi)
                    phi -= pi;
                const double delta = std::fabs(phi - theta);
                // The angle between the cell and the line, 0..pi/2, scaled to k in 0..1.
                const double across = std::min(delta, pi - delta);
                const double k = across / (pi / 2.0);
                g = std::min(k, 1.0) * (r - 1) + 1.0;
            }
            const double e = g * d / r;
            const int32_t wt = e > 1.0 ? 0 : KW_RoundHalfAway((r + 1) - r * SmoothStep(e));
            kernel->weights[i][j] = wt;
            sum += wt;
        }
    }
    kernel->sum = std::max(1, sum);
    kernel->radius = r;
}

// Applies the kernel around each pixel of src into dst. color treats channels 0..2 and alpha
// treats channel 3; the channels not treated are copied from src.
void BitmapConvolve(const KW_BitmapInfo* src, KW_BitmapInfo* dst, const KW_BlurKernel* kernel, bool color,
                    bool alpha)
{
    if ((!color && !alpha) || !kernel || !SameSize32(src, dst))
        return;
    // 2r + 1 columns must fit the 64 of the weight table.
    const int r = std::clamp(kernel->radius, 0, 31);
    const int64_t kernelSum = std::max<int64_t>(1, kernel->sum);
    const int w = src->width, h = src->height;
    const intptr_t sbpr = src->bytesPerRow;
    const int c0 = color ? 0 : 3;
    const int c1 = alpha ? 4 : 3;

    // Only the weights that count; directional kernels are mostly zero.
    struct Tap {
        int dx, dy;
        int32_t weight;
        intptr_t offset;
    };
    std::vector<Tap> taps;
    for (int i = 0; i <= 2 * r; ++i)
        for (int j = 0; j <= 2 * r; ++j)
            if (kernel->weights[i][j] != 0)
                taps.push_back(Tap{j - r, i - r, kernel->weights[i][j], (i - r) * sbpr + (j - r) * 4});

    // Integer division rounds toward zero; the result is clamped to 0..255 so negative or
    // oversized weights cannot wrap.
    auto store = [](int64_t acc, int64_t divisor) -> uint8_t {
        const int64_t q = acc / divisor;
        return (uint8_t)(q < 0 ? 0 : (q > 255 ? 255 : q));
    };

    for (int y = 0; y < h; ++y) {
        const uint8_t* srow = src->bits + y * sbpr;
        uint8_t* drow = dst->bits + (intptr_t)y * dst->bytesPerRow;
        const bool rowInside = y - r >= 0 && y + r < h;
        for (int x = 0; x < w; ++x) {
            const uint8_t* sp = srow + x * 4;
            uint8_t* dp = drow + x * 4;
            int64_t acc[4] = {0, 0, 0, 0};
            int64_t divisor = kernelSum;
            // Pixels whose whole window lies inside the image use the precomputed offsets and the
            // full kernel sum without bounds checks.
            if (rowInside && x - r >= 0 && x + r < w) {
                for (const Tap& t : taps) {
                    const uint8_t* p = sp + t.offset;
                    for (int c = c0; c < c1; ++c)
                        acc[c] += (int64_t)t.weight * p[c];
                }
            } else {
                // Near the edges, taps outside the image are skipped and their weight is taken off
                // the divisor, so the rest is renormalised. A round r = 1 kernel (sum 10) at the
                // corner pixel keeps the centre 2 and three 1s, giving divisor 5.
                for (const Tap& t : taps) {
                    const int sx = x + t.dx, sy = y + t.dy;
                    if (sx < 0 || sx >= w || sy < 0 || sy >= h) {
                        divisor -= t.weight;
                        continue;
                    }
                    const uint8_t* p = sp + t.offset;
                    for (int c = c0; c < c1; ++c)
                        acc[c] += (int64_t)t.weight * p[c];
                }
                // Reached when the weights inside the image add up to less than 1.
                if (divisor < 1)
                    divisor = 1;
            }
            for (int c = 0; c < 4; ++c)
                dp[c] = (c >= c0 && c < c1) ? store(acc[c], divisor) : sp[c];
        }
    }
}

void BitmapErodeAlpha(const KW_BitmapInfo* src, KW_BitmapInfo* dst, int radius)
{
    MinMaxAlpha<true>(src, dst, radius);
}

void BitmapDilateAlpha(const KW_BitmapInfo* src, KW_BitmapInfo* dst, int radius)
{
    MinMaxAlpha<false>(src, dst, radius);
}
