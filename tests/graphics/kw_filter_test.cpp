/*
 * Exercises the bitmap filter functions: box and smooth-step blurs, round and directional kernel
 * builders, kernel convolution, alpha erosion and dilation, mirror, flip and rotations, and soft
 * and drop shadows. The Image helper allocates a zeroed KW_BaseImage and reads or writes pixels
 * and single channels by copying BytesPerPixel bytes. Each test builds a small image, runs one
 * filter and compares channels with grids worked out by hand. Pack and Channel share one layout:
 * channel 0 is red in the low byte and channel 3 is alpha in the high byte.
 */
#include "graphics/kw_filter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "foundation/kw_geometry.h"

namespace {

// Red goes in the lowest byte and alpha in the highest, matching Channel(c), which shifts by 8 *
// c; for example Pack(1, 2, 3, 4) is 0x04030201.
uint32_t Pack(int r, int g, int b, int a)
{
    return (uint32_t)a << 24 | (uint32_t)b << 16 | (uint32_t)g << 8 | (uint32_t)r;
}
int R(uint32_t p)
{
    // Keeps only the low byte, which Pack fills with red.
    return p & 0xFF;
}

// Owns one KW_BaseImage; every pixel starts at 0, so pixels a test does not set read as
// transparent black.
struct Image {
    KW_BaseImage image;
    Image(int w, int h, int depth = 32)
    {
        // EXPECT rather than ASSERT, since a constructor cannot return early from the test; the
        // memset clears whole rows, padding included.
        EXPECT_EQ(image.Allocate(w, h, depth), 0);
        std::memset(image.Bits(), 0, (size_t)image.BytesPerRow() * h);
    }
    KW_BitmapInfo* Info() { return image.BitmapInfo(); }
    int W() const { return image.Width(); }
    int H() const { return image.Height(); }
    uint32_t Get(int x, int y) const
    {
        uint32_t v = 0;
        // Only BytesPerPixel bytes are copied into a zeroed value, so for pixels narrower than 32
        // bits the remaining bytes of the result stay 0.
        std::memcpy(&v, image.PixelAddress(x, y), image.BytesPerPixel());
        return v;
    }
    // Writes only the first BytesPerPixel bytes of v, so on narrow pixels the rest of v is
    // dropped.
    void Set(int x, int y, uint32_t v) { std::memcpy(image.PixelAddress(x, y), &v, image.BytesPerPixel()); }
    void Fill(uint32_t v)
    {
        for (int y = 0; y < H(); ++y)
            for (int x = 0; x < W(); ++x)
                Set(x, y, v);
    }
    // The position is multiplied by a large odd constant, so neighbouring pixels differ in every
    // byte and any filter that touches a channel is likely to change it.
    void Pattern()
    {
        for (int y = 0; y < H(); ++y)
            for (int x = 0; x < W(); ++x)
                Set(x, y, (uint32_t)(x * 7 + y * 131 + 5) * 2654435761u);
    }
    // One channel (0 red .. 3 alpha) as rows.
    std::vector<std::vector<int>> Channel(int c) const
    {
        // The result is indexed [y][x], the same layout as the Grid literals in the tests.
        std::vector<std::vector<int>> out(H(), std::vector<int>(W()));
        for (int y = 0; y < H(); ++y)
            for (int x = 0; x < W(); ++x)
                out[y][x] = (Get(x, y) >> (8 * c)) & 0xFF;
        return out;
    }
    // Builds the whole channel to return one row, which is cheap at these image sizes.
    std::vector<int> Row(int c, int y) const { return Channel(c)[y]; }
    void SetChannel(int c, const std::vector<std::vector<int>>& v)
    {
        for (int y = 0; y < H(); ++y)
            for (int x = 0; x < W(); ++x) {
                // Clears byte c and ORs in the new value; values must lie in 0..255 or they spill
                // into the next channel.
                const uint32_t p = Get(x, y) & ~(0xFFu << (8 * c));
                Set(x, y, p | (uint32_t)v[y][x] << (8 * c));
            }
    }
    // Compares only the W * BytesPerPixel pixel bytes of each row, so row padding is ignored; o
    // must be at least as large as this image.
    bool SameAs(const Image& o) const
    {
        for (int y = 0; y < H(); ++y)
            if (std::memcmp(image.RowAddress(y), o.image.RowAddress(y),
                            (size_t)W() * image.BytesPerPixel()) != 0)
                return false;
        return true;
    }
    // Copies pixel bytes row by row and leaves padding alone; o must be at least as large as this
    // image.
    void CopyFrom(const Image& o)
    {
        for (int y = 0; y < H(); ++y)
            std::memcpy(image.RowAddress(y), o.image.RowAddress(y), (size_t)W() * image.BytesPerPixel());
    }
};

using Grid = std::vector<std::vector<int>>;

// --- Box blur ------------------------------------------------------------------

// A single bright pixel on one row: the column passes see one pixel per
// column and change nothing, so the row shows the two row passes alone.
std::vector<int> BlurredImpulseRow(int width, int at, int size, bool alphaOnly)
{
    // A one-row image, so a column pass only ever sees one pixel per column.
    Image img(width, 1);
    img.Set(at, 0, Pack(255, 255, 255, 255));
    if (alphaOnly)
        BitmapBlurAlpha(img.Info(), size);
    else
        BitmapBlur(img.Info(), size);
    // The pixel is white and opaque, so red stands for every colour channel; the alpha-only blur
    // is checked on channel 3.
    return img.Row(alphaOnly ? 3 : 0, 0);
}

// Builds a zero row of the given width, then sets each (index, value) pair.
std::vector<int> Row(int width, std::initializer_list<std::pair<int, int>> nonZero)
{
    std::vector<int> r(width, 0);
    for (auto& p : nonZero)
        r[p.first] = p.second;
    return r;
}

TEST(BitmapBlurTest, WindowFollowsSize)
{
    // Window 3: one pass spreads 255 into three 85s, the second gives
    // 28 56 85 56 28. Window 5: 51 five times, then 10 20 30 40 51 40 30 20 10.
    const std::vector<int> three = Row(21, {{8, 28}, {9, 56}, {10, 85}, {11, 56}, {12, 28}});
    const std::vector<int> five =
        Row(21, {{6, 10}, {7, 20}, {8, 30}, {9, 40}, {10, 51}, {11, 40}, {12, 30}, {13, 20}, {14, 10}});
    struct Case {
        int size;
        const std::vector<int>* expected;
    };
    // From these cases, every size up to 6 (including zero and negatives) gives window 3, while 9
    // and 10 give window 5.
    const Case cases[] = {{-4, &three}, {0, &three}, {1, &three}, {2, &three},
                          {5, &three},  {6, &three}, {9, &five},  {10, &five}};
    for (const Case& c : cases) {
        // Each size runs through both the full blur and the alpha-only blur, and both must give
        // the same row.
        EXPECT_EQ(BlurredImpulseRow(21, 10, c.size, false), *c.expected) << "size " << c.size;
        EXPECT_EQ(BlurredImpulseRow(21, 10, c.size, true), *c.expected) << "alpha, size " << c.size;
    }
}

TEST(BitmapBlurTest, LargestWindowIs128)
{
    // Window 128 (h 64): 255 / 128 = 1 over 128 pixels, and only the one
    // window that holds all of them sums to 128 in the second pass.
    for (int size : {255, 256, 1000}) {
        // The impulse sits at 200, yet the lone 1 lands at 201: with an even window of 128, the
        // one window that holds all 128 first-pass pixels is centred one place to the right.
        const std::vector<int> row = BlurredImpulseRow(400, 200, size, false);
        EXPECT_EQ(row, Row(400, {{201, 1}})) << "size " << size;
    }
    // Window 127 (size 253): 2 over 137..263, then 2 where all 127 overlap
    // and 1 wherever at least 64 do.
    std::vector<int> expected(400, 0);
    // 137..263 is 127 positions with 200 in the middle.
    for (int k = 137; k <= 263; ++k)
        expected[k] = 1;
    expected[200] = 2;
    EXPECT_EQ(BlurredImpulseRow(400, 200, 253, false), expected);
}

TEST(BitmapBlurTest, EdgePixelsRepeat)
{
    // 255 at the first pixel: the window at 0 reads it twice (positions -1
    // and 0): 170 85 after one pass, then (170 + 170 + 85) / 3 = 141.
    EXPECT_EQ(BlurredImpulseRow(6, 0, 3, false), (std::vector<int>{141, 85, 28, 0, 0, 0}));
    // The mirror case: the last pixel repeats past the end, giving the same values reversed.
    EXPECT_EQ(BlurredImpulseRow(6, 5, 3, false), (std::vector<int>{0, 0, 0, 28, 85, 141}));
}

TEST(BitmapBlurTest, RowsThenColumnsOnEveryChannel)
{
    // Two row passes, then two column passes, each truncating: centre 255 -> 85 -> 85 in the row,
    // then 85 -> 28 -> 28 down the column; the corner goes from 28 -> 9 -> 3.
    const Grid expected = {
        {3, 6, 9, 6, 3}, {6, 12, 18, 12, 6}, {9, 18, 28, 18, 9}, {6, 12, 18, 12, 6}, {3, 6, 9, 6, 3}};
    Image img(5, 5);
    img.Set(2, 2, Pack(255, 255, 255, 255));
    BitmapBlur(img.Info(), 3);
    // The white opaque pixel gives the same grid on all four channels.
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(img.Channel(c), expected) << "channel " << c;
}

TEST(BitmapBlurTest, AlphaBlurKeepsColours)
{
    Image img(5, 5);
    // Pattern makes every channel vary, so a blurred alpha must differ while colour channels that
    // are kept stay equal.
    img.Pattern();
    Image before(5, 5);
    before.CopyFrom(img);
    BitmapBlurAlpha(img.Info(), 7);
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(img.Channel(c), before.Channel(c)) << "channel " << c;
    // Checks that the alpha blur changed alpha at all, so the colour checks above cannot pass just
    // because nothing ran.
    EXPECT_NE(img.Channel(3), before.Channel(3));
}

// --- Smooth-step blur ------------------------------------------------------------

TEST(BitmapSoftenTest, SizeZeroOrLessDoesNothing)
{
    // Both zero and a negative size are checked on the full and the alpha-only soften.
    for (int size : {0, -3}) {
        Image img(6, 4), before(6, 4);
        img.Pattern();
        before.CopyFrom(img);
        BitmapSoften(img.Info(), size);
        BitmapSoftenAlpha(img.Info(), size);
        EXPECT_TRUE(img.SameAs(before)) << "size " << size;
    }
}

TEST(BitmapSoftenTest, WeightsOfSmallSizes)
{
    // Size 1: weights 1 1 1 (total 3), one pass per direction.
    {
        Image img(5, 5);
        // Trace: the row pass gives 255 / 3 = 85 on three pixels, then the column pass gives 85 /
        // 3 = 28 on a 3 x 3 block.
        img.Set(2, 2, Pack(0, 0, 0, 255));
        BitmapSoftenAlpha(img.Info(), 1);
        const Grid expected = {
            {0, 0, 0, 0, 0}, {0, 28, 28, 28, 0}, {0, 28, 28, 28, 0}, {0, 28, 28, 28, 0}, {0, 0, 0, 0, 0}};
        EXPECT_EQ(img.Channel(3), expected);
    }
    // Size 4: r = 2, weights round(3 - 2 S(sqrt((i - 2)^2 + 1) / 2)) = 1 1 2 1 1.
    {
        Image img(9, 1);
        img.Set(4, 0, Pack(255, 0, 0, 0));
        // Weights 1 1 2 1 1 sum to 6: 255 / 6 = 42 and 2 * 255 / 6 = 85; on one row the column
        // pass repeats the only pixel, so the weights cancel and the row is unchanged.
        BitmapSoften(img.Info(), 4);
        EXPECT_EQ(img.Row(0, 0), (std::vector<int>{0, 0, 42, 42, 85, 42, 42, 0, 0}));
    }
    // The first pixel repeats before the start.
    {
        Image img(5, 1);
        img.Set(0, 0, Pack(0, 0, 0, 255));
        BitmapSoftenAlpha(img.Info(), 1);
        // Trace: (255 + 255 + 0) / 3 = 170 at 0 and 255 / 3 = 85 at 1.
        EXPECT_EQ(img.Row(3, 0), (std::vector<int>{170, 85, 0, 0, 0}));
    }
}

TEST(BitmapSoftenTest, AlphaOnlyKeepsColours)
{
    Image img(7, 5), before(7, 5);
    img.Pattern();
    before.CopyFrom(img);
    // Size 9 on a 7 x 5 image also covers a window wider than the image.
    BitmapSoftenAlpha(img.Info(), 9);
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(img.Channel(c), before.Channel(c));
}

// --- Kernels -----------------------------------------------------------------------

Grid KernelGrid(const KW_BlurKernel& k)
{
    // The weights array is larger than the kernel; only the (2r + 1)^2 cells in use are copied,
    // indexed [row][column].
    const int n = 2 * k.radius + 1;
    Grid g(n, std::vector<int>(n));
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            g[i][j] = k.weights[i][j];
    return g;
}

TEST(BlurKernelTest, RoundKernelValues)
{
    KW_BlurKernel k;
    int size = 1;
    // The size is passed by pointer and rewritten with the radius used: 1 stays 1, 4 becomes 2,
    // and 62 or 500 become 30.
    MakeRoundBlurKernel(&k, &size);
    EXPECT_EQ(size, 1);
    EXPECT_EQ(KernelGrid(k), (Grid{{1, 1, 1}, {1, 2, 1}, {1, 1, 1}}));
    // Eight 1s plus the centre 2 give 10.
    EXPECT_EQ(k.sum, 10);

    size = 4; // r = 2: 3 at the centre, 2 at distance 1 (S(0.5) = 0.5), 1 beyond.
    MakeRoundBlurKernel(&k, &size);
    EXPECT_EQ(size, 2);
    EXPECT_EQ(KernelGrid(k),
              (Grid{{1, 1, 1, 1, 1}, {1, 1, 2, 1, 1}, {1, 2, 3, 2, 1}, {1, 1, 2, 1, 1}, {1, 1, 1, 1, 1}}));
    // 20 ones + four 2s + one 3 = 31; across these cases the centre weight is radius + 1.
    EXPECT_EQ(k.sum, 31);

    for (int s : {62, 500}) {
        size = s;
        MakeRoundBlurKernel(&k, &size);
        EXPECT_EQ(size, 30);
        EXPECT_EQ(k.radius, 30);
        // Radius 30 is the largest: the corner weight is 1 and the centre is 31.
        EXPECT_EQ(k.weights[30][30], 31);
        EXPECT_EQ(k.weights[0][0], 1);
    }
}

TEST(BlurKernelTest, RoundKernelIsSymmetric)
{
    for (int size : {3, 10, 33, 61}) {
        KW_BlurKernel k;
        int s = size;
        MakeRoundBlurKernel(&k, &s);
        const int r = k.radius, n = 2 * r + 1;
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                // ASSERT stops at the first mismatch; the three checks demand symmetry across the
                // main diagonal and both centre lines.
                ASSERT_EQ(k.weights[i][j], k.weights[j][i]) << size << " " << i << "," << j;
                ASSERT_EQ(k.weights[i][j], k.weights[n - 1 - i][j]) << size << " " << i << "," << j;
                ASSERT_EQ(k.weights[i][j], k.weights[i][n - 1 - j]) << size << " " << i << "," << j;
            }
    }
}

TEST(BlurKernelTest, DirectionalKernelAlongX)
{
    // r = 3 at 0 degrees: along the row 4 3 2 1 (e = d / 3); one step across
    // the weight is 1 (g = r makes e = 1) and on the diagonals just 1
    // (g = 2, e = 0.943); everything further across is 0.
    KW_BlurKernel k;
    int radius = 3;
    MakeDirectionalBlurKernel(&k, &radius, 0);
    EXPECT_EQ(radius, 3);
    const Grid expected = {{0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0}, {0, 0, 1, 1, 1, 0, 0},
                           {1, 2, 3, 4, 3, 2, 1}, {0, 0, 1, 1, 1, 0, 0}, {0, 0, 0, 0, 0, 0, 0},
                           {0, 0, 0, 0, 0, 0, 0}};
    EXPECT_EQ(KernelGrid(k), expected);
    // 1 + 2 + 3 + 4 + 3 + 2 + 1 = 16 along the row, plus the two rows of three 1s, gives 22.
    EXPECT_EQ(k.sum, 22);

    // 90 degrees is the same kernel turned.
    KW_BlurKernel v;
    // Reuses radius, which already holds the value written back (3).
    MakeDirectionalBlurKernel(&v, &radius, 90);
    for (int i = 0; i < 7; ++i)
        for (int j = 0; j < 7; ++j)
            EXPECT_EQ(v.weights[i][j], k.weights[j][i]);
}

TEST(BlurKernelTest, DirectionalKernelAnglesAndRadius)
{
    // A line has no direction: 30, 210 and -150 are the same line.
    KW_BlurKernel a, b, c;
    int ra = 12, rb = 12, rc = 12;
    MakeDirectionalBlurKernel(&a, &ra, 30);
    MakeDirectionalBlurKernel(&b, &rb, 210);
    MakeDirectionalBlurKernel(&c, &rc, -150);
    // memcmp compares every byte of the struct, not only the weights in use, so all three kernels
    // must match byte for byte.
    EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
    EXPECT_EQ(std::memcmp(&a, &c, sizeof a), 0);

    struct Case {
        int radius, expected;
    };
    // Radii of zero or below become 1 and radii above 30 become 30; the sum stays at least 1 even
    // at the smallest radius.
    for (const Case& cs : {Case{0, 1}, Case{-7, 1}, Case{30, 30}, Case{31, 30}}) {
        int r = cs.radius;
        MakeDirectionalBlurKernel(&a, &r, 45);
        EXPECT_EQ(r, cs.expected);
        EXPECT_EQ(a.radius, cs.expected);
        EXPECT_GE(a.sum, 1);
    }

    // At 45 degrees (y up) reflecting across the kernel's own line, which
    // swaps (dx, dy) for (-dy, -dx) in rows and columns, changes nothing.
    for (int radius : {2, 7, 30}) {
        int r = radius;
        MakeDirectionalBlurKernel(&a, &r, 45);
        for (int i = 0; i <= 2 * r; ++i)
            for (int j = 0; j <= 2 * r; ++j)
                ASSERT_EQ(a.weights[i][j], a.weights[2 * r - j][2 * r - i])
                    << radius << ": " << i << "," << j;
    }
}

// --- Convolution ---------------------------------------------------------------------

TEST(BitmapConvolveTest, BorderDividesByInsideWeights)
{
    KW_BlurKernel k;
    int size = 1;
    MakeRoundBlurKernel(&k, &size); // 1 1 1 / 1 2 1 / 1 1 1, sum 10
    // Only red and alpha are set; green and blue stay 0 and are not checked.
    Image src(3, 3), dst(3, 3);
    src.SetChannel(0, {{10, 20, 30}, {40, 50, 60}, {70, 80, 90}});
    src.SetChannel(3, {{200, 200, 200}, {200, 100, 200}, {200, 200, 200}});
    BitmapConvolve(src.Info(), dst.Info(), &k, true, true);
    // Corner (0, 0): (2*10 + 20 + 40 + 50) / (10 - 5) = 26; edge (1, 0):
    // (10 + 2*20 + 30 + 40 + 50 + 60) / 7 = 32; centre: 500 / 10 = 50.
    EXPECT_EQ(dst.Channel(0), (Grid{{26, 32, 38}, {44, 50, 55}, {62, 67, 74}}));
    // Alpha: corner (2*200 + 200 + 200 + 100) / 5 = 180; edge 1300 / 7 = 185;
    // centre (8*200 + 2*100) / 10 = 180.
    EXPECT_EQ(dst.Channel(3), (Grid{{180, 185, 180}, {185, 180, 185}, {180, 185, 180}}));
}

TEST(BitmapConvolveTest, ChannelChoice)
{
    KW_BlurKernel k;
    int size = 1;
    MakeRoundBlurKernel(&k, &size);
    Image src(3, 3);
    src.Pattern();
    Image full(3, 3);
    BitmapConvolve(src.Info(), full.Info(), &k, true, true);

    Image colorOnly(3, 3), alphaOnly(3, 3), neither(3, 3);
    // Prefilled so the test can tell that convolving with neither flag leaves the destination
    // alone.
    neither.Fill(Pack(1, 2, 3, 4));
    BitmapConvolve(src.Info(), colorOnly.Info(), &k, true, false);
    BitmapConvolve(src.Info(), alphaOnly.Info(), &k, false, true);
    BitmapConvolve(src.Info(), neither.Info(), &k, false, false);
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(colorOnly.Channel(c), full.Channel(c));
        // With only one flag set, the unselected channels in the destination equal the source,
        // even though the destination started at zero.
        EXPECT_EQ(alphaOnly.Channel(c), src.Channel(c));
    }
    EXPECT_EQ(colorOnly.Channel(3), src.Channel(3));
    EXPECT_EQ(alphaOnly.Channel(3), full.Channel(3));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(neither.Get(x, y), Pack(1, 2, 3, 4));
}

TEST(BitmapConvolveTest, ResultsClampToByteRange)
{
    // Built by hand with sum 1, so results are not normalised and can go past 0..255.
    KW_BlurKernel k{};
    k.radius = 1;
    k.sum = 1;
    const int sharpen[3][3] = {{0, -1, 0}, {-1, 5, -1}, {0, -1, 0}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            k.weights[i][j] = sharpen[i][j];
    Image src(3, 3), dst(3, 3);
    src.SetChannel(0, {{0, 0, 0}, {0, 200, 0}, {0, 0, 0}});       // 1000 -> 255
    src.SetChannel(1, {{0, 100, 0}, {100, 0, 100}, {0, 100, 0}}); // -400 -> 0
    src.SetChannel(2, {{0, 10, 0}, {10, 60, 10}, {0, 10, 0}});    // 260 -> 255
    BitmapConvolve(src.Info(), dst.Info(), &k, true, false);
    // Only the centre is checked, since it is the one pixel where the whole kernel lies inside the
    // image: red 5 * 200 = 1000 clamps to 255, green -4 * 100 clamps to 0, and blue 300 - 40 = 260
    // clamps to 255.
    EXPECT_EQ(R(dst.Get(1, 1)), 255);
    EXPECT_EQ((dst.Get(1, 1) >> 8) & 0xFF, 0u);
    EXPECT_EQ((dst.Get(1, 1) >> 16) & 0xFF, 255u);
}

// --- Uniform images stay uniform ---------------------------------------------------------

TEST(FilterTest, UniformBitmapIsUnchangedByEveryFilter)
{
    // Four different channel values, so a filter that mixes channels would show.
    const uint32_t colour = Pack(13, 200, 77, 140);
    KW_BlurKernel round, directional;
    int size = 9, radius = 6;
    MakeRoundBlurKernel(&round, &size);
    MakeDirectionalBlurKernel(&directional, &radius, 33);

    using Op = std::function<void(Image&, Image&)>;
    // The in-place filters run on s and are then copied to d; convolution writes into d directly.
    const std::vector<std::pair<std::string, Op>> ops = {
        {"blur",
         [](Image& s, Image& d) {
             BitmapBlur(s.Info(), 11);
             d.CopyFrom(s);
         }},
        {"blur 256",
         [](Image& s, Image& d) {
             BitmapBlur(s.Info(), 256);
             d.CopyFrom(s);
         }},
        {"blur alpha",
         [](Image& s, Image& d) {
             BitmapBlurAlpha(s.Info(), 4);
             d.CopyFrom(s);
         }},
        {"soften",
         [](Image& s, Image& d) {
             BitmapSoften(s.Info(), 7);
             d.CopyFrom(s);
         }},
        {"soften 61",
         [](Image& s, Image& d) {
             BitmapSoften(s.Info(), 61);
             d.CopyFrom(s);
         }},
        {"soften alpha",
         [](Image& s, Image& d) {
             BitmapSoftenAlpha(s.Info(), 12);
             d.CopyFrom(s);
         }},
        {"round kernel", [&](Image& s, Image& d) { BitmapConvolve(s.Info(), d.Info(), &round, true, true); }},
        {"directional",
         [&](Image& s, Image& d) { BitmapConvolve(s.Info(), d.Info(), &directional, true, true); }},
        {"erode",
         [](Image& s, Image& d) {
             // The copy comes first because erosion and dilation write only alpha into d, and its
             // colours must match the source.
             d.CopyFrom(s);
             BitmapErodeAlpha(s.Info(), d.Info(), 3);
         }},
        {"dilate",
         [](Image& s, Image& d) {
             d.CopyFrom(s);
             BitmapDilateAlpha(s.Info(), d.Info(), 3);
         }},
    };
    // Lines shorter than the windows included.
    const int sizes[][2] = {{23, 17}, {1, 1}, {1, 6}, {6, 1}, {130, 3}, {2, 140}};
    // The 130 and 140 lines are longer than the largest blur window of 128, and the 1-pixel sizes
    // are shorter than every window.
    for (const auto& size : sizes) {
        const int w = size[0], h = size[1];
        for (const auto& op : ops) {
            Image src(w, h), dst(w, h);
            src.Fill(colour);
            op.second(src, dst);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    ASSERT_EQ(dst.Get(x, y), colour)
                        << op.first << " " << w << "x" << h << " at " << x << "," << y;
        }
    }
}

// --- Erosion and dilation --------------------------------------------------------------

TEST(BitmapErodeDilateTest, WindowClampedToImage)
{
    // Radius 1 takes the min or max of the 3 x 3 window, cut off at the image edge: eroded (0, 0)
    // is min(10, 200, 60, 70) = 10, eroded (1, 0) reaches the 5 at (2, 1), and dilated (4, 1)
    // reaches the 250.
    const Grid alpha = {{10, 200, 30, 40, 50}, {60, 70, 5, 90, 100}, {110, 120, 130, 140, 250}};
    Image src(5, 3);
    src.SetChannel(3, alpha);

    Image eroded(5, 3), dilated(5, 3);
    // Colours 1, 2, 3 are prefilled to show that only alpha is written.
    eroded.Fill(Pack(1, 2, 3, 0));
    dilated.Fill(Pack(1, 2, 3, 0));
    BitmapErodeAlpha(src.Info(), eroded.Info(), 1);
    BitmapDilateAlpha(src.Info(), dilated.Info(), 1);
    EXPECT_EQ(eroded.Channel(3), (Grid{{10, 5, 5, 5, 40}, {10, 5, 5, 5, 40}, {60, 5, 5, 5, 90}}));
    EXPECT_EQ(dilated.Channel(3),
              (Grid{{200, 200, 200, 100, 100}, {200, 200, 200, 250, 250}, {120, 130, 140, 250, 250}}));
    // Colours of the destination stay.
    EXPECT_EQ(eroded.Channel(0), Grid(3, std::vector<int>(5, 1)));
    EXPECT_EQ(dilated.Channel(2), Grid(3, std::vector<int>(5, 3)));

    // Radius 0 copies the alpha; a radius wider than the image takes the
    // extreme of all.
    Image copy(5, 3);
    BitmapErodeAlpha(src.Info(), copy.Info(), 0);
    EXPECT_EQ(copy.Channel(3), alpha);
    BitmapDilateAlpha(src.Info(), copy.Info(), 0);
    EXPECT_EQ(copy.Channel(3), alpha);
    BitmapErodeAlpha(src.Info(), copy.Info(), 100);
    // The smallest alpha anywhere is 5, so it fills the whole image.
    EXPECT_EQ(copy.Channel(3), Grid(3, std::vector<int>(5, 5)));
}

// --- Mirror, flip, rotations ------------------------------------------------------------

TEST(BitmapTransformTest, RotationsOfSmallImages)
{
    // The two pixels differ only in red, so position alone tells them apart.
    const uint32_t a = Pack(1, 0, 0, 255), b = Pack(2, 0, 0, 255);
    {
        Image src(2, 1), dst(1, 2);
        src.Set(0, 0, a);
        src.Set(1, 0, b);
        // A 2 x 1 image turned clockwise becomes 1 x 2 with the left pixel on top.
        BitmapRotateClockwise(src.Info(), dst.Info());
        EXPECT_EQ(dst.Get(0, 0), a);
        EXPECT_EQ(dst.Get(0, 1), b);
    }
    Image src(3, 2);
    src.SetChannel(0, {{1, 2, 3}, {4, 5, 6}});
    src.SetChannel(3, {{255, 255, 255}, {255, 255, 255}});
    Image cw(2, 3), ccw(2, 3);
    BitmapRotateClockwise(src.Info(), cw.Info());
    BitmapRotateCounterClockwise(src.Info(), ccw.Info());
    // Clockwise, the bottom source row becomes the first column, read top to bottom;
    // counter-clockwise, the top row becomes the first column, read bottom to top.
    EXPECT_EQ(cw.Channel(0), (Grid{{4, 1}, {5, 2}, {6, 3}}));
    EXPECT_EQ(ccw.Channel(0), (Grid{{3, 6}, {2, 5}, {1, 4}}));

    // A destination of the wrong size is left alone.
    Image wrong(3, 2);
    wrong.Fill(Pack(9, 9, 9, 9));
    BitmapRotateClockwise(src.Info(), wrong.Info());
    EXPECT_EQ(wrong.Channel(0), (Grid{{9, 9, 9}, {9, 9, 9}}));
}

TEST(BitmapTransformTest, MirrorFlipAndHalfTurn)
{
    const Grid g = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    Image img(3, 3);
    img.SetChannel(0, g);
    BitmapMirror(img.Info());
    EXPECT_EQ(img.Channel(0), (Grid{{3, 2, 1}, {6, 5, 4}, {9, 8, 7}}));
    img.SetChannel(0, g);
    BitmapFlip(img.Info()); // odd number of rows: the middle one stays
    EXPECT_EQ(img.Channel(0), (Grid{{7, 8, 9}, {4, 5, 6}, {1, 2, 3}}));
    img.SetChannel(0, g);
    BitmapRotate180(img.Info());
    EXPECT_EQ(img.Channel(0), (Grid{{9, 8, 7}, {6, 5, 4}, {3, 2, 1}}));
}

TEST(BitmapTransformTest, FlipTakesAnyPixelSizeAndKeepsRowPadding)
{
    // Covers 8-, 16- and 24-bit images, so the flip is not tied to 32-bit pixels.
    for (int depth : {8, 16, 24}) {
        // Width 3 pads 8- and 24-bit rows; the padding bytes must stay.
        Image img(3, 4, depth);
        const int bpp = img.image.BytesPerPixel(), bpr = img.image.BytesPerRow();
        for (int y = 0; y < 4; ++y)
            for (int i = 0; i < bpr; ++i)
                img.image.RowAddress(y)[i] = (uint8_t)(y * 50 + i);
        BitmapFlip(img.Info());
        for (int y = 0; y < 4; ++y)
            for (int i = 0; i < bpr; ++i) {
                // Pixel bytes (the first 3 * bpp) must come from the mirrored row 3 - y, while
                // padding bytes keep their own row's value.
                const int from = i < 3 * bpp ? 3 - y : y;
                ASSERT_EQ(img.image.RowAddress(y)[i], (uint8_t)(from * 50 + i))
                    << depth << " " << y << "," << i;
            }
    }
}

// --- Shadows ---------------------------------------------------------------------------

// White opaque bitmap; after a black shadow of alpha a is blended into a
// pixel its red is 255 - a (the blend keeps the bitmap's alpha).
Grid ShadowAlpha(const Image& img)
{
    // The bitmap is white, so 255 minus red gives the shadow's alpha at each pixel.
    Grid g = img.Channel(0);
    for (auto& row : g)
        for (int& v : row)
            v = 255 - v;
    return g;
}

TEST(BitmapShadowTest, SoftShadowPiecesAroundTheBorder)
{
    // r = 1: 2 x 2 pieces softened with weights 1 1 1. Corner piece
    // [A A; A 0] -> [226 198; 198 141]; band pieces [A A; 0 0] -> [170 170;
    // 85 85] and [A 0; A 0] -> [170 85; 170 85]; each turned to its side.
    Image img(6, 6);
    img.Fill(Pack(255, 255, 255, 255));
    // Alpha 255 gives full black at the strongest point; radius 1 darkens two pixels in from each
    // edge and leaves the centre 2 x 2 at 0.
    BitmapDrawSoftShadow(img.Info(), KW_Rect(0, 0, 5, 5), 1, 255);
    const Grid expected = {{226, 198, 170, 170, 198, 226}, {198, 141, 85, 85, 141, 198},
                           {170, 85, 0, 0, 85, 170},       {170, 85, 0, 0, 85, 170},
                           {198, 141, 85, 85, 141, 198},   {226, 198, 170, 170, 198, 226}};
    EXPECT_EQ(ShadowAlpha(img), expected);
    // Alpha stays 255 everywhere, so only the colour channels darken.
    EXPECT_EQ(img.Channel(3), Grid(6, std::vector<int>(6, 255)));
}

TEST(BitmapShadowTest, SoftShadowBandEndsWithAPartPiece)
{
    // Width 9: whole band pieces at x = 2 and 4, then a one-column part at 6
    // before the corner at 7.
    Image img(9, 6);
    img.Fill(Pack(255, 255, 255, 255));
    BitmapDrawSoftShadow(img.Info(), KW_Rect(0, 0, 8, 5), 1, 255);
    const Grid a = ShadowAlpha(img);
    EXPECT_EQ(a[0], (std::vector<int>{226, 198, 170, 170, 170, 170, 170, 198, 226}));
    EXPECT_EQ(a[5], (std::vector<int>{226, 198, 170, 170, 170, 170, 170, 198, 226}));
    // A middle row is darkened only two pixels in from each side.
    EXPECT_EQ(a[3], (std::vector<int>{170, 85, 0, 0, 0, 0, 0, 85, 170}));
}

TEST(BitmapShadowTest, DropShadowOutsideRightAndBottom)
{
    Image img(6, 6);
    img.Fill(Pack(255, 255, 255, 255));
    // The shadow of rect (0, 0, 3, 3) lands in columns 4-5 and rows 4-5; it ramps 56, 113, 170
    // down its starting edge, and the rest of the image stays 0.
    BitmapDrawDropShadow(img.Info(), KW_Rect(0, 0, 3, 3), 1, 255);
    const Grid expected = {{0, 0, 0, 0, 56, 28},  {0, 0, 0, 0, 113, 56},        {0, 0, 0, 0, 170, 85},
                           {0, 0, 0, 0, 170, 85}, {56, 113, 170, 170, 113, 56}, {28, 56, 85, 85, 56, 28}};
    EXPECT_EQ(ShadowAlpha(img), expected);
}

TEST(BitmapShadowTest, ShadowAlphaScalesTheDarkening)
{
    // Alpha 0 draws nothing; a larger radius darkens a wider band.
    Image img(40, 40);
    img.Fill(Pack(255, 255, 255, 255));
    // With alpha 0 neither shadow call changes any pixel.
    BitmapDrawSoftShadow(img.Info(), KW_Rect(0, 0, 39, 39), 4, 0);
    BitmapDrawDropShadow(img.Info(), KW_Rect(0, 0, 30, 30), 4, 0);
    EXPECT_EQ(ShadowAlpha(img), Grid(40, std::vector<int>(40, 0)));

    BitmapDrawSoftShadow(img.Info(), KW_Rect(0, 0, 39, 39), 4, 200);
    const Grid a = ShadowAlpha(img);
    // The darkening grows toward the edge, stays 0 at the centre, and never goes past the given
    // alpha of 200.
    EXPECT_GT(a[20][0], a[20][2]);
    EXPECT_GT(a[20][2], 0);
    EXPECT_EQ(a[20][20], 0);
    EXPECT_LE(a[20][0], 200);
}

TEST(BitmapShadowTest, OtherPixelSizesAreLeftAlone)
{
    Image img(8, 8, 16);
    img.Pattern();
    Image before(8, 8, 16);
    before.CopyFrom(img);
    BitmapDrawSoftShadow(img.Info(), KW_Rect(0, 0, 7, 7), 2, 255);
    BitmapDrawDropShadow(img.Info(), KW_Rect(0, 0, 3, 3), 2, 255);
    // On 16-bit pixels both shadow calls leave every pixel byte as it was.
    EXPECT_TRUE(img.SameAs(before));
}

} // namespace
