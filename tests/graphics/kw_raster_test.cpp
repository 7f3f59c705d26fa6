/*
 * Tests for KW_Raster, the polygon rasterizer. Each test builds a KW_RasterPoly and points a
 * raster at a rastertest::Image through SetBuffer, adding SetTexture for the texture modes. It
 * then calls DrawPolygon or DrawPolygonSmooth and compares pixels, bounds or depth range with
 * values worked out by hand. The helpers below turn pixel positions into view units, so cases can
 * be written in pixels. DrawPolygon rewrites the vertex positions in place, so each draw takes a
 * fresh record unless a test is checking that conversion.
 */
#include "graphics/kw_raster.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/kw_color.h"
#include "tests/graphics/raster_test_support.h"

namespace {

using rastertest::Image;
using rastertest::Pack;

// A vertex given in target pixels, with texture coordinates that default to 0 so flat cases can
// list only x and y.
struct Pt {
    float x, y; // pixel position on the target
    // Copied into RV_U and RV_V unchanged; DrawPolygon later scales them by the texture size, as
    // TexelsFollowTheSpan checks.
    float u = 0, v = 0;
};

// A polygon whose vertices are given in pixels of a w x h target (the record
// itself is in view units: origin at the centre, y up, half the height = 1).
KW_RasterPoly MakePoly(int mode, const std::vector<Pt>& pts, int w, int h)
{
    KW_RasterPoly p;
    p.mode = (uint8_t)mode;
    p.count = (int)pts.size();
    // hh is both the vertical origin and the scale for both axes, so x is also divided by half the
    // height; on a 200 x 100 target, pixel (50, 100) becomes view (-1, -1).
    const float hw = w / 2.0f, hh = h / 2.0f;
    for (size_t i = 0; i < pts.size(); ++i) {
        float* v = p.vertices[i];
        v[RV_X] = (pts[i].x - hw) / hh;
        // Flipped because pixel rows grow downward while view y grows upward.
        v[RV_Y] = (hh - pts[i].y) / hh;
        v[RV_U] = pts[i].u;
        v[RV_V] = pts[i].v;
    }
    return p;
}

// The whole of a w x h target, u and v running 0..1 left to right and top
// to bottom.
KW_RasterPoly FullQuad(int mode, int w, int h)
{
    // Corners run top-left, top-right, bottom-right, bottom-left, so vertices 0 and 3 lie on the
    // left edge and 1 and 2 on the right; tests that set per-vertex values rely on this order.
    return MakePoly(
        mode, {{0, 0, 0, 0}, {(float)w, 0, 1, 0}, {(float)w, (float)h, 1, 1}, {0, (float)h, 0, 1}}, w, h);
}

// Coverage mask indexed [y][x], true where a pixel differs from the background, so two draws can
// be compared by which pixels they touched, whatever the colour.
std::vector<std::vector<bool>> Covered(const Image& img, uint32_t background)
{
    std::vector<std::vector<bool>> c(img.H(), std::vector<bool>(img.W()));
    for (int y = 0; y < img.H(); ++y)
        for (int x = 0; x < img.W(); ++x)
            c[y][x] = img.Get(x, y) != background;
    return c;
}

// --- Rows and edges ------------------------------------------------------------------

TEST(RasterTest, TriangleRowsFollowPixelCentres)
{
    // With half the height being 50, the view square from -1 to 1 maps to pixels 50..150 across
    // and 0..100 down.
    Image img(200, 100);
    KW_Raster raster;
    raster.SetBuffer(img.Info(), nullptr);
    raster.SetColor(255, 0, 0);
    // Clears the bounds first, so GetBounds afterwards reports only this triangle.
    raster.ResetBounds();
    KW_RasterPoly p;
    p.mode = RASTER_FLAT;
    p.count = 3;
    // Given straight in view units, without MakePoly: bottom-left, bottom-right, then the apex at
    // the top centre.
    const float corners[3][2] = {{-1, -1}, {1, -1}, {0, 1}};
    for (int i = 0; i < 3; ++i) {
        p.vertices[i][RV_X] = corners[i][0];
        p.vertices[i][RV_Y] = corners[i][1];
    }
    // Conversion is x * 50 + 100 and 50 - y * 50, which is what the checks below read back from
    // the record.
    raster.DrawPolygon(&p);

    // Converted in place to pixel positions.
    EXPECT_FLOAT_EQ(p.vertices[0][RV_X], 50);
    EXPECT_FLOAT_EQ(p.vertices[0][RV_Y], 100);
    EXPECT_FLOAT_EQ(p.vertices[1][RV_X], 150);
    EXPECT_FLOAT_EQ(p.vertices[2][RV_X], 100);
    EXPECT_FLOAT_EQ(p.vertices[2][RV_Y], 0);

    // Row i covers the pixels whose centre lies in (100 - (i + .5) / 2,
    // 100 + (i + .5) / 2]: row 0 none (99.75, 100.25], row 99 pixels 50..149.
    for (int y = 0; y < 100; ++y) {
        // Each slanted edge moves half a pixel per row, so at the row centre y + 0.5 the span
        // reaches (y + 0.5) / 2 either side of x = 100; row 99 gives 49.75 and centres in (50.25,
        // 149.75].
        const double half = (y + 0.5) / 2;
        for (int x = 0; x < 200; ++x) {
            const double c = x + 0.5;
            const bool inside = c > 100 - half && c <= 100 + half;
            ASSERT_EQ(img.Get(x, y) == Pack(255, 0, 0, 255), inside) << x << "," << y;
        }
    }
    EXPECT_EQ(img.Get(49, 99), 0u);
    EXPECT_EQ(img.Get(50, 99), Pack(255, 0, 0, 255));
    EXPECT_EQ(img.Get(149, 99), Pack(255, 0, 0, 255));
    EXPECT_EQ(img.Get(150, 99), 0u);

    // The bounds are the converted vertex extents, not the filled pixels: t is 0 even though row 0
    // has no pixel drawn.
    float l, t, r, b;
    EXPECT_TRUE(raster.GetBounds(l, t, r, b));
    EXPECT_FLOAT_EQ(l, 50);
    EXPECT_FLOAT_EQ(t, 0);
    EXPECT_FLOAT_EQ(r, 150);
    EXPECT_FLOAT_EQ(b, 100);
}

TEST(RasterTest, AxisAlignedSquareWithHorizontalEdges)
{
    // Horizontal top and bottom edges are skipped without a division; the
    // square covers pixel centres in (25, 75]: pixels 25..74 both ways, in
    // either winding.
    for (bool reversed : {false, true}) {
        Image img(100, 100);
        KW_Raster raster;
        raster.SetBuffer(img.Info(), nullptr);
        raster.SetColor(0, 0, 255);
        std::vector<Pt> pts = {{25, 25}, {75, 25}, {75, 75}, {25, 75}};
        if (reversed)
            std::reverse(pts.begin(), pts.end());
        // Reversing the point order flips the winding; the expected mask is the same, so the fill
        // must not depend on orientation.
        KW_RasterPoly p = MakePoly(RASTER_FLAT, pts, 100, 100);
        raster.DrawPolygon(&p);
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x)
                ASSERT_EQ(img.Get(x, y) != 0, x >= 25 && x < 75 && y >= 25 && y < 75) << x << "," << y;
    }
}

// A named four-corner shape; the name only goes into failure messages.
struct Quad {
    std::string name;
    std::array<Pt, 4> pts;
};

// Shared by both shared-edge tests. The cases cover fractional corners, clipping at the top and
// left and at the right and bottom, a thin steep sliver, and corners lying exactly on pixel edges
// and centres of the 96 x 72 target.
const std::vector<Quad>& TestQuads()
{
    static const std::vector<Quad> quads = {
        {"skewed", {{{10.3f, 5.7f}, {80.2f, 12.9f}, {70.6f, 60.1f}, {5.5f, 45.25f}}}},
        {"above and left of the target",
         {{{-20.7f, -30.2f}, {60.3f, -10.1f}, {50.5f, 40.7f}, {-5.2f, 35.5f}}}},
        {"thin and steep", {{{30.5f, 2.5f}, {31.7f, 3.2f}, {33.1f, 70.9f}, {29.9f, 69.1f}}}},
        {"on pixel edges and centres", {{{10, 10.5f}, {50.5f, 10.5f}, {50.5f, 40}, {10, 40}}}},
        {"past the right and bottom", {{{60.25f, 30.75f}, {120.5f, 40.5f}, {90.5f, 90.5f}, {55.5f, 70.5f}}}},
    };
    return quads;
}

// Split along either diagonal, the two triangles together cover exactly the
// pixels of the whole quad, none of them twice.
TEST(RasterTest, SharedEdgesLeaveNoGapAndNoOverlap)
{
    const int w = 96, h = 72;
    // The first split cuts along the 0-2 diagonal and the second along 1-3; each triangle keeps
    // the quad's vertex order, so its winding matches the quad.
    const int splits[2][2][3] = {{{0, 1, 2}, {0, 2, 3}}, {{0, 1, 3}, {1, 2, 3}}};
    for (const Quad& q : TestQuads()) {
        Image whole(w, h);
        KW_Raster raster;
        raster.SetBuffer(whole.Info(), nullptr);
        // White, so any drawn pixel differs from the cleared background 0 that Covered compares
        // against.
        raster.SetColor(255, 255, 255);
        KW_RasterPoly qp = MakePoly(RASTER_FLAT, {q.pts.begin(), q.pts.end()}, w, h);
        // qp is its own record because DrawPolygon converts it in place; the triangles are built
        // again from q.pts.
        raster.DrawPolygon(&qp);
        const auto wholeCover = Covered(whole, 0);
        for (const auto& split : splits) {
            Image a(w, h), b(w, h);
            for (int k = 0; k < 2; ++k) {
                Image& target = k == 0 ? a : b;
                // The same raster is retargeted between triangles, so each triangle's pixels can
                // be told apart.
                raster.SetBuffer(target.Info(), nullptr);
                std::vector<Pt> tri;
                for (int i : split[k])
                    tri.push_back(q.pts[i]);
                KW_RasterPoly tp = MakePoly(RASTER_FLAT, tri, w, h);
                raster.DrawPolygon(&tp);
            }
            const auto ca = Covered(a, 0), cb = Covered(b, 0);
            int count = 0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    // A pixel on the shared diagonal must go to exactly one triangle.
                    ASSERT_FALSE(ca[y][x] && cb[y][x]) << q.name << ": drawn twice at " << x << "," << y;
                    // The union must equal the whole quad, so the diagonal leaves no gap and the
                    // outer edges agree with the single draw.
                    ASSERT_EQ(ca[y][x] || cb[y][x], wholeCover[y][x]) << q.name << ": at " << x << "," << y;
                    count += wholeCover[y][x];
                }
            // Stops the test from passing when a quad draws nothing at all.
            EXPECT_GT(count, 0) << q.name;
        }
    }
}

TEST(RasterTest, SmoothPathSharedEdges)
{
    // Half-transparent texels: a pixel blended twice would reach alpha 255.
    const int w = 96, h = 72;
    // A 1 x 1 texture, so every sample returns the same texel whatever u and v are.
    Image tex(1, 1);
    tex.Set(0, 0, Pack(200, 100, 50, 128));
    for (const Quad& q : TestQuads()) {
        KW_Raster raster;
        raster.SetTexture(tex.Info());
        Image whole(w, h), halves(w, h);
        raster.SetBuffer(whole.Info(), nullptr);
        KW_RasterPoly qp = MakePoly(RASTER_TEXTURE_SMOOTH, {q.pts.begin(), q.pts.end()}, w, h);
        // The smooth path has its own pixel rule (see SmoothPathTakesPixelsWhoseLeftEdgeIsInside),
        // so its shared edges are checked apart from the fast path.
        raster.DrawPolygonSmooth(&qp);
        raster.SetBuffer(halves.Info(), nullptr);
        KW_RasterPoly t1 = MakePoly(RASTER_TEXTURE_SMOOTH, {q.pts[0], q.pts[1], q.pts[2]}, w, h);
        // Only the 0-2 diagonal is used here.
        KW_RasterPoly t2 = MakePoly(RASTER_TEXTURE_SMOOTH, {q.pts[0], q.pts[2], q.pts[3]}, w, h);
        raster.DrawPolygonSmooth(&t1);
        raster.DrawPolygonSmooth(&t2);
        int count = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // The top byte, which these checks read as alpha; background pixels stay 0.
                const uint32_t a = halves.Get(x, y) >> 24;
                ASSERT_NE(a, 255u) << q.name << ": drawn twice at " << x << "," << y;
                // Coverage is judged by non-zero alpha, since the blend over the black background
                // changes the colour.
                ASSERT_EQ(a != 0, (whole.Get(x, y) >> 24) != 0) << q.name << ": at " << x << "," << y;
                count += a != 0;
            }
        EXPECT_GT(count, 0) << q.name;
    }
}

TEST(RasterTest, PolygonsOutsideTheTargetDrawNothing)
{
    struct Case {
        std::string name;
        std::vector<Pt> pts;
    };
    // Each triangle stops short of the nearest pixel centre inside the 64 x 48 target: "above"
    // reaches y = -0.5 while row 0's centres are at 0.5, and "right" starts at x = 64, past the
    // last centre at 63.5.
    const Case cases[] = {
        {"left", {{-30, 10}, {-1, 10}, {-5, 40}}},
        {"right", {{64, 10}, {90, 10}, {70, 40}}},
        {"above", {{10, -30}, {40, -30}, {20, -0.5f}}},
        {"below", {{10, 48}, {40, 48}, {20, 60}}},
    };
    for (const Case& c : cases) {
        Image img(64, 48);
        KW_Raster raster;
        raster.SetBuffer(img.Info(), nullptr);
        raster.ResetBounds();
        KW_RasterPoly p = MakePoly(RASTER_FLAT, c.pts, 64, 48);
        raster.DrawPolygon(&p);
        Image clean(64, 48);
        // Compared with a fresh image of the same size, so no pixel may have changed.
        EXPECT_TRUE(img.SameAs(clean)) << c.name;
        float l, t, r, b;
        // After ResetBounds, a polygon that covers no pixel leaves the bounds empty.
        EXPECT_FALSE(raster.GetBounds(l, t, r, b)) << c.name;
    }
    // Nothing without a target or with no vertices.
    KW_Raster raster;
    KW_RasterPoly p = MakePoly(RASTER_FLAT, {{0, 0}, {10, 0}, {10, 10}}, 64, 48);
    // No SetBuffer has been called yet, so this draw must leave nothing behind.
    raster.DrawPolygon(&p);
    Image img(4, 4);
    raster.SetBuffer(img.Info(), nullptr);
    // A default record, which this test expects to draw nothing.
    KW_RasterPoly empty;
    raster.DrawPolygon(&empty);
    EXPECT_TRUE(img.SameAs(Image(4, 4)));
}

TEST(RasterTest, DrawingARecordTwiceConvertsItTwice)
{
    // Half the height is 10, so the conversion is x * 10 + 20 and 10 - y * 10.
    Image img(40, 20);
    KW_Raster raster;
    raster.SetBuffer(img.Info(), nullptr);
    KW_RasterPoly p = MakePoly(RASTER_FLAT, {{2, 2}, {6, 2}, {6, 6}, {2, 6}}, 40, 20);
    // For pixel (2, 2) the view position is x0 = -1.8, y0 = 0.8, and converting gives 2 and 2
    // back.
    const float x0 = p.vertices[0][RV_X], y0 = p.vertices[0][RV_Y];
    raster.DrawPolygon(&p);
    EXPECT_FLOAT_EQ(p.vertices[0][RV_X], x0 * 10 + 20);
    EXPECT_FLOAT_EQ(p.vertices[0][RV_Y], 10 - y0 * 10);
    Image first(40, 20);
    // Raw copy of the first result, BytesPerRow times the 20 rows.
    std::memcpy(first.image.Bits(), img.image.Bits(), (size_t)img.image.BytesPerRow() * 20);
    img.Fill(0);
    // The record already holds pixels and is converted again: x 2 becomes 40 and y 2 becomes -10,
    // so the square lands off the 40 x 20 target and the image no longer matches the first.
    raster.DrawPolygon(&p);
    EXPECT_FLOAT_EQ(p.vertices[0][RV_X], (x0 * 10 + 20) * 10 + 20);
    EXPECT_FALSE(img.SameAs(first));
}

TEST(RasterTest, EvenRowsOnly)
{
    Image img(8, 8);
    KW_Raster raster;
    raster.SetBuffer(img.Info(), nullptr);
    // Only rows 0, 2, 4 and 6 are filled and odd rows stay 0; without a SetColor call the fill is
    // 0xFFFFFFFF, as checked below.
    raster.SetEvenRowsOnly(true);
    KW_RasterPoly p = FullQuad(RASTER_FLAT, 8, 8);
    raster.DrawPolygon(&p);
    for (int y = 0; y < 8; ++y)
        EXPECT_EQ(img.Get(3, y), y % 2 == 0 ? 0xFFFFFFFFu : 0u) << y;
}

// --- Colour modes ---------------------------------------------------------------------

TEST(RasterTest, FlatColourInEveryPixelForm)
{
    struct Case {
        int depth;
        uint32_t expected;
    };
    // 0xFF6600 is entry 94 of the built-in colour map.
    for (const Case& c :
         {Case{8, 94}, Case{15, (31u << 10) | (12u << 5)}, Case{32, Pack(255, 102, 0, 255)}}) {
        // The third argument is the pixel depth; 8-bit pixels hold colour-map indices.
        Image img(4, 2, c.depth);
        KW_Raster raster;
        raster.SetBuffer(img.Info(), nullptr);
        raster.SetColor(255, 102, 0);
        KW_RasterPoly p = FullQuad(RASTER_FLAT, 4, 2);
        raster.DrawPolygon(&p);
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(img.Get(x, 1), c.expected) << "depth " << c.depth;
    }
}

TEST(RasterTest, ShadeLevels)
{
    // Colour 0xFF6600 at level L: below 128 each channel * L / 128, at 128
    // itself, above it moved toward white by (L - 128) / 127.
    struct Case {
        float shade;
        uint32_t expected;
    };
    // Level = shade * 255. Level 127 gives 255 * 127 / 128 = 253 and 102 * 127 / 128 = 101. Level
    // 129 gives 102 + 153 / 127 = 103 and 0 + 255 / 127 = 2. Level 192 gives 102 + 153 * 64 / 127
    // = 179 and 255 * 64 / 127 = 128. Every fraction is dropped.
    const Case cases[] = {
        {0.0f, Pack(0, 0, 0, 255)},
        {0.5f, Pack(253, 101, 0, 255)},            // level 127
        {128.0f / 255.0f, Pack(255, 102, 0, 255)}, // the colour itself
        {129.0f / 255.0f, Pack(255, 103, 2, 255)},
        {192.0f / 255.0f, Pack(255, 179, 128, 255)},
        {1.0f, Pack(255, 255, 255, 255)},
        {2.0f, Pack(255, 255, 255, 255)}, // clamped
    };
    for (const Case& c : cases) {
        Image img(4, 2);
        KW_Raster raster;
        raster.SetBuffer(img.Info(), nullptr);
        raster.SetColor(255, 102, 0);
        KW_RasterPoly p = FullQuad(RASTER_SHADED, 4, 2);
        // All four vertices share one shade, so every pixel gets the same level whatever the
        // interpolation does.
        for (int i = 0; i < 4; ++i)
            p.vertices[i][RV_SHADE] = c.shade;
        raster.DrawPolygon(&p);
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(img.Get(x, 0), c.expected) << "shade " << c.shade << " x " << x;
    }
    // Read only after the shaded draws above; the tables are expected to be built by then.
    ASSERT_TRUE(ShadeTablesBuilt);
    // Entry 94 at level 128 is the colour itself, the same RGB555 value as in
    // FlatColourInEveryPixelForm.
    EXPECT_EQ(Shade555[94][128], (31u << 10) | (12u << 5));
    EXPECT_EQ(ShadeIndex[94][128], 94);
    EXPECT_EQ(ShadeIndex[94][0], 0);
}

TEST(RasterTest, InterpolatedColourAndAlpha)
{
    // Red falls from 255 at the left edge to 0 at the right one; the first
    // pixel (centre 0.5 past an edge at 0) starts a step in: 191 127 63 0.
    // Alpha climbs 51 -> 255 the same way.
    for (int mode : {RASTER_RGB, RASTER_RGBA}) {
        Image img(4, 1);
        KW_Raster raster;
        raster.SetBuffer(img.Info(), nullptr);
        KW_RasterPoly p = FullQuad(mode, 4, 1);
        for (int i = 0; i < 4; ++i) {
            const bool leftSide = i == 0 || i == 3;
            p.vertices[i][RV_RED] = leftSide ? 1.0f : 0.0f;
            // 0.5 * 255 = 127.5, kept as 127.
            p.vertices[i][RV_BLUE] = 0.5f;
            p.vertices[i][RV_ALPHA] = leftSide ? 0.2f : 1.0f;
        }
        raster.DrawPolygon(&p);
        // Alpha 0.2 is 51 at the left edge and 255 at the right; sampled one step in, as red is,
        // it gives 51 + 204 / 4 = 102, then 153, 204, 255.
        const int alpha[4] = {102, 153, 204, 255};
        const int red[4] = {191, 127, 63, 0};
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(img.Get(x, 0), Pack(red[x], 0, 127, mode == RASTER_RGBA ? alpha[x] : 255))
                << mode << " " << x;
        float nearZ, farZ;
        // The interpolated-colour mode leaves depth out of the bounds.
        EXPECT_EQ(raster.GetDepthRange(nearZ, farZ), mode == RASTER_RGBA);
    }
    // 16-bit targets get RGB555, 8-bit ones the nearest map colour.
    Image img15(4, 1, 15), img8(4, 1, 8);
    KW_Raster raster;
    // One raster is reused for both targets, with SetBuffer switching between them.
    for (Image* img : {&img15, &img8}) {
        raster.SetBuffer(img->Info(), nullptr);
        KW_RasterPoly p = FullQuad(RASTER_RGB, 4, 1);
        for (int i = 0; i < 4; ++i) {
            p.vertices[i][RV_GREEN] = 1.0f;
            p.vertices[i][RV_BLUE] = 1.0f;
        }
        raster.DrawPolygon(&p);
    }
    // Green and blue at full give 31 each in the 5-5-5 layout; red stays 0.
    EXPECT_EQ(img15.Get(2, 0), (31u << 5) | 31u);
    EXPECT_EQ(img8.Get(2, 0), 250u); // 0x00FFFF
}

TEST(RasterTest, DepthRange)
{
    Image img(8, 8);
    KW_Raster raster;
    raster.SetBuffer(img.Info(), nullptr);
    raster.ResetBounds();
    float nearZ, farZ;
    // A fresh raster after ResetBounds has no depth range until something is drawn.
    EXPECT_FALSE(raster.GetDepthRange(nearZ, farZ));
    KW_RasterPoly p = FullQuad(RASTER_FLAT, 8, 8);
    p.vertices[0][RV_Z] = -0.25f;
    p.vertices[2][RV_Z] = 2.0f; // clamped to 32768
    raster.DrawPolygon(&p);
    EXPECT_TRUE(raster.GetDepthRange(nearZ, farZ));
    // Z is scaled by 32768: -0.25 * 32768 = -8192, while 2.0 would be 65536 and is clamped.
    EXPECT_FLOAT_EQ(nearZ, -8192);
    EXPECT_FLOAT_EQ(farZ, 32768);
}

// --- Texture modes -----------------------------------------------------------------------

struct TexCase {
    // Each case fills the whole target with target and the whole texture with texel, so every
    // pixel in the row must come out as expected whatever texel is sampled.
    std::string name;
    int mode;
    uint32_t target;
    uint32_t texel;
    uint32_t expected;
};

TEST(RasterTest, TextureModesOnFourBytePixels)
{
    const uint32_t px = Pack(100, 50, 20, 200);
    // Average halves each channel sum: (100 + 50) / 2 = 75, (20 + 201) / 2 = 110, (200 + 255) / 2
    // = 227. Difference takes the absolute gap, |20 - 201| = 181, with alpha 255. Keyed and smooth
    // leave the target alone where the texel alpha is 0.
    const TexCase cases[] = {
        {"copy", RASTER_TEXTURE, px, Pack(1, 2, 3, 4), Pack(1, 2, 3, 4)},
        {"average", RASTER_TEXTURE_AVERAGE, px, Pack(50, 100, 201, 255), Pack(75, 75, 110, 227)},
        {"average onto alpha 0 copies", RASTER_TEXTURE_AVERAGE, Pack(100, 50, 20, 0), Pack(50, 100, 201, 9),
         Pack(50, 100, 201, 9)},
        {"difference", RASTER_TEXTURE_DIFFERENCE, px, Pack(50, 100, 201, 7), Pack(50, 50, 181, 255)},
        {"difference onto alpha 0 copies", RASTER_TEXTURE_DIFFERENCE, Pack(100, 50, 20, 0), Pack(5, 6, 7, 8),
         Pack(5, 6, 7, 8)},
        {"keyed, transparent texel", RASTER_TEXTURE_KEYED, px, Pack(9, 9, 9, 0), px},
        {"keyed, faint texel", RASTER_TEXTURE_KEYED, px, Pack(9, 9, 9, 1), Pack(9, 9, 9, 1)},
        {"smooth, transparent", RASTER_TEXTURE_SMOOTH, px, Pack(9, 9, 9, 0), px},
        {"smooth, opaque", RASTER_TEXTURE_SMOOTH, px, Pack(9, 8, 7, 255), Pack(9, 8, 7, 255)},
        // 100 * 127 / 255 + 200 * 128 / 255 = 49 + 100 and so on; alpha 128 + 100.
        {"smooth, half", RASTER_TEXTURE_SMOOTH, Pack(100, 100, 100, 100), Pack(200, 100, 50, 128),
         Pack(149, 99, 74, 228)},
        {"tested draws nothing here", RASTER_TEXTURE_TESTED, px, Pack(1, 2, 3, 255), px},
        {"perspective draws nothing here", RASTER_TEXTURE_PERSPECTIVE, px, Pack(1, 2, 3, 255), px},
    };
    // A fresh raster, target and texture for each case, so no setting carries over.
    for (const TexCase& c : cases) {
        Image img(4, 1), tex(4, 1);
        img.Fill(c.target);
        tex.Fill(c.texel);
        KW_Raster raster;
        raster.SetBuffer(img.Info(), nullptr);
        raster.SetTexture(tex.Info());
        KW_RasterPoly p = FullQuad(c.mode, 4, 1);
        raster.DrawPolygon(&p);
        EXPECT_EQ(img.Row(0), std::vector<uint32_t>(4, c.expected)) << c.name;
    }
}

TEST(RasterTest, TextureModesOnSmallerPixels)
{
    // 2-byte targets: the keyed modes (and the smooth one, which acts like
    // it) write texels with bit 15 set; 1-byte targets texels other than 0.
    const TexCase cases[] = {
        {"16 keyed, bit 15 clear", RASTER_TEXTURE_KEYED, 0x1234, 0x7FFF, 0x1234},
        {"16 keyed, bit 15 set", RASTER_TEXTURE_KEYED, 0x1234, 0x8001, 0x8001},
        {"16 smooth, bit 15 clear", RASTER_TEXTURE_SMOOTH, 0x1234, 0x7FFF, 0x1234},
        {"16 smooth, bit 15 set", RASTER_TEXTURE_SMOOTH, 0x1234, 0x8001, 0x8001},
        {"16 average copies", RASTER_TEXTURE_AVERAGE, 0x1234, 0x0F0F, 0x0F0F},
        {"16 difference copies", RASTER_TEXTURE_DIFFERENCE, 0x1234, 0x0F0F, 0x0F0F},
        {"8 keyed, 0", RASTER_TEXTURE_KEYED, 7, 0, 7},
        {"8 keyed, 3", RASTER_TEXTURE_KEYED, 7, 3, 3},
        {"8 smooth, 0", RASTER_TEXTURE_SMOOTH, 7, 0, 7},
        {"8 copy", RASTER_TEXTURE, 7, 0, 0},
    };
    for (const TexCase& c : cases) {
        // The first character of the name picks the depth: '1' means 15-bit, anything else 8-bit.
        const int depth = c.name[0] == '1' ? 15 : 8;
        Image img(4, 1, depth), tex(4, 1, depth);
        img.Fill(c.target);
        tex.Fill(c.texel);
        KW_Raster raster;
        raster.SetBuffer(img.Info(), nullptr);
        raster.SetTexture(tex.Info());
        KW_RasterPoly p = FullQuad(c.mode, 4, 1);
        raster.DrawPolygon(&p);
        EXPECT_EQ(img.Row(0), std::vector<uint32_t>(4, c.expected)) << c.name;
    }
}

TEST(RasterTest, TexelsFollowTheSpan)
{
    // u runs 0..4 across, clamped to 3 at the right edge: with the first
    // pixel a step in, the texels are 0, 1, 2, 3, one per pixel.
    Image img(4, 1), tex(4, 1);
    img.Fill(Pack(0, 0, 255, 255));
    const uint32_t red = Pack(255, 0, 0, 255), clear = Pack(0, 255, 0, 0);
    tex.Set(0, 0, red);
    tex.Set(1, 0, clear);
    tex.Set(2, 0, red);
    tex.Set(3, 0, clear);
    KW_Raster raster;
    raster.SetBuffer(img.Info(), nullptr);
    raster.SetTexture(tex.Info());
    KW_RasterPoly p = FullQuad(RASTER_TEXTURE_KEYED, 4, 1);
    raster.DrawPolygon(&p);
    EXPECT_EQ(img.Row(0), (std::vector<uint32_t>{red, Pack(0, 0, 255, 255), red, Pack(0, 0, 255, 255)}));
    // u = 1 scaled by the width 4 gives 4, which is clamped to 3.
    EXPECT_FLOAT_EQ(p.vertices[1][RV_U], 3); // 1 * width, clamped to width - 1

    // With wrap the coordinates are not clamped and repeat the texture:
    // u 0..2 over a 2-texel texture is 0..4, texels 1 0 1 0.
    Image img2(4, 1), tex2(2, 1);
    tex2.Set(0, 0, Pack(10, 0, 0, 255));
    tex2.Set(1, 0, Pack(20, 0, 0, 255));
    raster.SetBuffer(img2.Info(), nullptr);
    raster.SetTexture(tex2.Info());
    raster.SetTextureWrap(true);
    KW_RasterPoly q = FullQuad(RASTER_TEXTURE, 4, 1);
    // Only the right-edge vertices 1 and 2 get u = 2. Pixel x samples u = x + 1, which is 1, 2, 3,
    // 4, and taken modulo the width 2 this is 1, 0, 1, 0.
    q.vertices[1][RV_U] = q.vertices[2][RV_U] = 2.0f;
    raster.DrawPolygon(&q);
    EXPECT_EQ(img2.Row(0), (std::vector<uint32_t>{Pack(20, 0, 0, 255), Pack(10, 0, 0, 255),
                                                  Pack(20, 0, 0, 255), Pack(10, 0, 0, 255)}));
}

TEST(RasterTest, ShadedTextureReadsPaletteIndices)
{
    Image img(4, 1), tex(4, 1, 8);
    // Entry 94 at shade 0.5, level 127, gives the same 253, 101, 0 as in ShadeLevels.
    tex.Fill(94); // 0xFF6600
    KW_Raster raster;
    raster.SetBuffer(img.Info(), nullptr);
    raster.SetTexture(tex.Info());
    KW_RasterPoly p = FullQuad(RASTER_SHADED_TEXTURE, 4, 1);
    for (int i = 0; i < 4; ++i)
        p.vertices[i][RV_SHADE] = 0.5f;
    raster.DrawPolygon(&p);
    EXPECT_EQ(img.Row(0), std::vector<uint32_t>(4, Pack(253, 101, 0, 255)));

    // A texture of another pixel size is not read.
    Image img2(4, 1), tex32(4, 1);
    raster.SetBuffer(img2.Info(), nullptr);
    // A 32-bit texture with the shaded-texture mode: the target must stay 0.
    raster.SetTexture(tex32.Info());
    KW_RasterPoly q = FullQuad(RASTER_SHADED_TEXTURE, 4, 1);
    raster.DrawPolygon(&q);
    EXPECT_EQ(img2.Row(0), std::vector<uint32_t>(4, 0u));
}

TEST(RasterTest, TextureModesWithoutATextureDrawNothing)
{
    // Walks every mode from RASTER_SHADED_TEXTURE to RASTER_TEXTURE_SMOOTH by value. With no
    // texture set, neither draw path may touch the target.
    for (int mode = RASTER_SHADED_TEXTURE; mode <= RASTER_TEXTURE_SMOOTH; ++mode) {
        Image img(4, 2);
        KW_Raster raster;
        raster.SetBuffer(img.Info(), nullptr);
        KW_RasterPoly p = FullQuad(mode, 4, 2);
        raster.DrawPolygon(&p);
        KW_RasterPoly q = FullQuad(mode, 4, 2);
        raster.DrawPolygonSmooth(&q);
        EXPECT_TRUE(img.SameAs(Image(4, 2))) << mode;
    }
}

// --- Smooth path -----------------------------------------------------------------------------

TEST(RasterTest, SmoothPathTakesPixelsWhoseLeftEdgeIsInside)
{
    // Edges at x = 0 and 4: pixels 1..4 (4 is off the target), half a pixel
    // left of the fast path's rule.
    Image img(4, 1), tex(2, 2);
    // A uniform 2 x 2 texture, so bilinear blending returns the same colour everywhere and only
    // coverage is tested.
    tex.Fill(Pack(9, 8, 7, 255));
    KW_Raster raster;
    raster.SetBuffer(img.Info(), nullptr);
    raster.SetTexture(tex.Info());
    KW_RasterPoly p = FullQuad(RASTER_TEXTURE_SMOOTH, 4, 1);
    raster.DrawPolygonSmooth(&p);
    EXPECT_EQ(img.Row(0),
              (std::vector<uint32_t>{0, Pack(9, 8, 7, 255), Pack(9, 8, 7, 255), Pack(9, 8, 7, 255)}));

    // Only the smooth texture mode on 4-byte pixels is drawn.
    Image img2(4, 1);
    raster.SetBuffer(img2.Info(), nullptr);
    // Flat, plain texture and keyed records all draw nothing through DrawPolygonSmooth.
    for (int mode : {RASTER_FLAT, RASTER_TEXTURE, RASTER_TEXTURE_KEYED}) {
        KW_RasterPoly q = FullQuad(mode, 4, 1);
        raster.DrawPolygonSmooth(&q);
    }
    EXPECT_EQ(img2.Row(0), std::vector<uint32_t>(4, 0u));
}

TEST(RasterTest, SmoothPathBlendsBilinearSamples)
{
    // u 0..1 over a 2-texel texture: u 0..2 clamped to 1 at the right edge.
    // Pixel x samples at (x - 0) / 4 * 1: 0.25, 0.5, 0.75 between red 0 and 200.
    Image img(4, 1), tex(2, 1);
    tex.Set(0, 0, Pack(0, 0, 0, 255));
    tex.Set(1, 0, Pack(200, 0, 0, 255));
    KW_Raster raster;
    raster.SetBuffer(img.Info(), nullptr);
    raster.SetTexture(tex.Info());
    KW_RasterPoly p = FullQuad(RASTER_TEXTURE_SMOOTH, 4, 1);
    raster.DrawPolygonSmooth(&p);
    // Pixel 0 stays 0 because its left edge lies on the polygon edge at x = 0; pixels 1..3 get 200
    // * 0.25 = 50, 100 and 150.
    EXPECT_EQ(img.Row(0),
              (std::vector<uint32_t>{0, Pack(50, 0, 0, 255), Pack(100, 0, 0, 255), Pack(150, 0, 0, 255)}));
}

TEST(RasterTest, OddRecordsStayInsideTheirBuffers)
{
    // Records come from layers and scripts: out-of-range counts, huge, infinite
    // or NaN values and far-off texture coordinates must neither crash nor
    // write outside the target (the sanitizer build also checks the reads).
    const float inf = INFINITY, nan = NAN;
    struct Case {
        std::string name;
        int count;
        std::vector<std::array<float, 4>> xyuv;
    };
    // Positions are in view units, without MakePoly. Only three vertices are filled, so the first
    // two cases differ from the third only in count.
    const Case cases[] = {
        {"nine vertices", 9, {{0, 0, 0, 0}, {1, 0, 0, 0}, {1, 1, 0, 0}}},
        {"negative count", -3, {{0, 0, 0, 0}, {1, 0, 0, 0}, {1, 1, 0, 0}}},
        {"huge", 3, {{-1e30f, -1e30f, 0, 0}, {1e30f, -1e30f, 1, 0}, {0, 1e30f, 0, 1}}},
        {"huge and tall", 3, {{-0.5f, -1e9f, 0, 0}, {0.5f, -1e9f, 1, 0}, {0, 1e9f, 0, 1}}},
        {"infinite", 3, {{-inf, -1, 0, 0}, {inf, -1, 1, 0}, {0, 1, 0, 1}}},
        {"nan position", 3, {{nan, -1, 0, 0}, {1, nan, 1, 0}, {0, 1, 0, 1}}},
        {"nan texture", 3, {{-1, -1, nan, 0}, {1, -1, 1, nan}, {0, 1, nan, 1}}},
        {"far texture", 3, {{-1, -1, -1e9f, 1e9f}, {1, -1, 1e9f, -1e9f}, {0, 1, 3e7f, 0}}},
        {"sliver", 3, {{-1, -1, 0, 0}, {1, -1.0000001f, 1, 1}, {3, -1.0000002f, 0, 1}}},
    };
    // The target is the middle of a larger picture: the margin around it
    // must keep its marker, and the texture its pixels.
    const int kMargin = 8;
    // The margin is filled with this value so that any write outside the 33 x 17 window shows up.
    const uint32_t kMarker = 0xA5A5A5A5u;
    Image tex(3, 5);
    tex.Fill(Pack(1, 2, 3, 200));
    Image texBefore(3, 5);
    texBefore.Fill(Pack(1, 2, 3, 200));
    for (const Case& c : cases) {
        for (bool wrap : {false, true}) {
            // Every mode from RASTER_FLAT to RASTER_TEXTURE_PERSPECTIVE_SMOOTH, with wrap both off
            // and on, through both draw paths.
            for (int mode = RASTER_FLAT; mode <= RASTER_TEXTURE_PERSPECTIVE_SMOOTH; ++mode) {
                SCOPED_TRACE(c.name + (wrap ? " wrapped, mode " : ", mode ") + std::to_string(mode));
                Image whole(33 + 2 * kMargin, 17 + 2 * kMargin);
                whole.Fill(kMarker);
                // Copied from whole's info with only bits, width and height changed, so the row
                // stride stays whole's; a write past a row's end lands in the margin and is
                // counted below.
                KW_BitmapInfo target = *whole.Info();
                target.bits = whole.image.PixelAddress(kMargin, kMargin);
                target.width = 33;
                target.height = 17;
                KW_Raster raster;
                raster.SetBuffer(&target, nullptr);
                raster.SetTexture(tex.Info());
                raster.SetTextureWrap(wrap);
                // Two records, because DrawPolygon converts p in place; q reaches the smooth path
                // unconverted.
                KW_RasterPoly p, q;
                p.mode = q.mode = (uint8_t)mode;
                p.count = q.count = c.count;
                for (size_t i = 0; i < c.xyuv.size(); ++i) {
                    for (KW_RasterPoly* r : {&p, &q}) {
                        r->vertices[i][RV_X] = c.xyuv[i][0];
                        r->vertices[i][RV_Y] = c.xyuv[i][1];
                        r->vertices[i][RV_U] = c.xyuv[i][2];
                        r->vertices[i][RV_V] = c.xyuv[i][3];
                        // Shade and red reuse the u and v values, so NaN and huge values also
                        // reach the colour interpolation.
                        r->vertices[i][RV_SHADE] = c.xyuv[i][2];
                        r->vertices[i][RV_RED] = c.xyuv[i][3];
                    }
                }
                raster.DrawPolygon(&p);
                raster.DrawPolygonSmooth(&q);
                int outside = 0;
                for (int y = 0; y < whole.H(); ++y) {
                    for (int x = 0; x < whole.W(); ++x) {
                        const bool inTarget =
                            x >= kMargin && x < kMargin + 33 && y >= kMargin && y < kMargin + 17;
                        if (!inTarget && whole.Get(x, y) != kMarker)
                            outside++;
                    }
                }
                EXPECT_EQ(outside, 0);
                // Compared with a separately filled copy, to show that neither draw wrote into the
                // texture.
                EXPECT_TRUE(tex.SameAs(texBefore));
            }
        }
    }
}

} // namespace
