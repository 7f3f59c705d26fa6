#include "graphics/kw_raster3d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "tests/graphics/raster_test_support.h"

namespace {

using rastertest::Image;
using rastertest::Pack;

int R(uint32_t p)
{
    return p & 0xFF;
}
int B(uint32_t p)
{
    return (p >> 16) & 0xFF;
}

// A vertex in clip coordinates; x and y are in view units times w.
struct CV {
    float x, y, z, w;
    float u = 0, v = 0;
    float r = 0, g = 0, b = 0, a = 0;
};

KW_RasterPoly Poly(int mode, const std::vector<CV>& vs)
{
    KW_RasterPoly p;
    p.mode = (uint8_t)mode;
    p.count = (int)vs.size();
    for (size_t i = 0; i < vs.size(); ++i) {
        float* v = p.vertices[i];
        v[RV_X] = vs[i].x;
        v[RV_Y] = vs[i].y;
        v[RV_Z] = vs[i].z;
        v[RV_W] = vs[i].w;
        v[RV_U] = vs[i].u;
        v[RV_V] = vs[i].v;
        v[RV_RED] = vs[i].r;
        v[RV_GREEN] = vs[i].g;
        v[RV_BLUE] = vs[i].b;
        v[RV_ALPHA] = vs[i].a;
    }
    return p;
}

// An axis-aligned square in view units at depth z (w = 1), counter-clockwise
// with y up (a front face while clockwise is off), or the other way round.
KW_RasterPoly Square(int mode, float x0, float y0, float x1, float y1, float z, bool ccw = true)
{
    std::vector<CV> vs = {
        {x0, y0, z, 1, 0, 1}, {x1, y0, z, 1, 1, 1}, {x1, y1, z, 1, 1, 0}, {x0, y1, z, 1, 0, 0}};
    if (!ccw)
        std::swap(vs[1], vs[3]);
    return Poly(mode, vs);
}

// --- Clipping ----------------------------------------------------------------------------

TEST(Raster3DTest, PolygonBehindTheViewerIsClippedAway)
{
    struct Case {
        std::string name;
        std::vector<CV> vs;
    };
    const Case cases[] = {
        {"behind (w < 0)", {{-0.5f, -0.5f, 2, -1}, {0.5f, -0.5f, 2, -1}, {0, 0.5f, 2, -1}}},
        {"behind, z inside w", {{-0.5f, -0.5f, 0, -1}, {0.5f, -0.5f, 0, -1}, {0, 0.5f, 0, -1}}},
        {"nearer than the near plane", {{-0.5f, -0.5f, 1.5f, 1}, {0.5f, -0.5f, 2, 1}, {0, 0.5f, 3, 1}}},
        {"beyond the far plane", {{-0.5f, -0.5f, -1.5f, 1}, {0.5f, -0.5f, -2, 1}, {0, 0.5f, -3, 1}}},
        {"above the target", {{-0.5f, 1.5f, 0, 1}, {0.5f, 1.5f, 0, 1}, {0, 2.5f, 0, 1}}},
    };
    for (const Case& c : cases) {
        Image img(32, 32);
        KW_Raster3D r;
        r.SetBuffer(img.Info(), true, nullptr);
        r.SetColor(255, 0, 0);
        KW_RasterPoly p = Poly(RASTER_FLAT, c.vs);
        r.DrawPolygon(&p);
        EXPECT_TRUE(img.IsBlank()) << c.name;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                ASSERT_EQ(r.DepthRowFixed(y)[x], KW_Raster3D::kClearedFixedDepth) << c.name;
    }
}

TEST(Raster3DTest, CrossingTheNearPlaneKeepsTheInsidePart)
{
    // C lies beyond z = w; the plane cuts B-C and C-A halfway, where colour
    // and texture coordinates are interpolated linearly.
    Image img(100, 100);
    KW_Raster3D r;
    r.SetBuffer(img.Info(), true, nullptr);
    KW_RasterPoly p = Poly(RASTER_RGBA, {{-0.5f, -0.5f, 0, 1, 0, 0, 1, 0, 0, 1},
                                         {0.5f, -0.5f, 0, 1, 1, 0, 1, 0, 0, 1},
                                         {0, 0.5f, 2, 1, 0.5f, 1, 0, 0, 1, 1}});
    r.DrawPolygon(&p);
    ASSERT_EQ(p.count, 4);
    // The record now holds A, B and the two new vertices, converted.
    EXPECT_FLOAT_EQ(p.vertices[2][RV_X], 62.5f);
    EXPECT_FLOAT_EQ(p.vertices[2][RV_Y], 50);
    EXPECT_FLOAT_EQ(p.vertices[3][RV_X], 37.5f);
    EXPECT_FLOAT_EQ(p.vertices[2][RV_RED], 127.5f);
    EXPECT_FLOAT_EQ(p.vertices[2][RV_BLUE], 127.5f);
    EXPECT_FLOAT_EQ(p.vertices[2][RV_U], 0.75f);
    EXPECT_FLOAT_EQ(p.vertices[3][RV_U], 0.25f);
    EXPECT_FLOAT_EQ(p.vertices[3][RV_V], 0.5f);
    EXPECT_FLOAT_EQ(p.vertices[2][RV_Z], 32768);

    // Rows 50..74 are drawn, nothing above the cut.
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 100; ++x)
            ASSERT_EQ(img.Get(x, y), 0u) << x << "," << y;
    EXPECT_EQ(img.Get(37, 50) != 0, true);
    EXPECT_EQ(img.Get(62, 50) != 0, true);
    EXPECT_EQ(img.Get(36, 50), 0u);
    EXPECT_EQ(img.Get(63, 50), 0u);
    EXPECT_NEAR(R(img.Get(50, 50)), 130, 2);
    EXPECT_NEAR(B(img.Get(50, 50)), 125, 2);
    EXPECT_NEAR(R(img.Get(50, 74)), 253, 2);
    EXPECT_EQ(img.Get(50, 75), 0u);
}

TEST(Raster3DTest, ClippedPolygonBeyondEightVerticesIsDrawnWhole)
{
    // An octagon reaching past the top and bottom of the target: cut by the
    // planes y = w and y = -w it has ten vertices. It must cover exactly
    // what the plain rasteriser draws for the uncut octagon.
    std::vector<CV> oct;
    for (int i = 0; i < 8; ++i) {
        const double t = (i + 0.13) * 2 * 3.14159265358979 / 8;
        oct.push_back(CV{(float)(1.37 * std::cos(t)), (float)(1.21 * std::sin(t)), 0, 1});
    }
    Image img(120, 80), expected(120, 80);
    KW_Raster3D r;
    r.SetBuffer(img.Info(), true, nullptr);
    KW_RasterPoly p = Poly(RASTER_FLAT, oct);
    r.DrawPolygon(&p);
    KW_Raster plain;
    plain.SetBuffer(expected.Info(), nullptr);
    KW_RasterPoly q = Poly(RASTER_FLAT, oct);
    plain.DrawPolygon(&q);
    int count = 0;
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 120; ++x) {
            ASSERT_EQ(img.Get(x, y), expected.Get(x, y)) << x << "," << y;
            count += img.Get(x, y) != 0;
        }
    EXPECT_GT(count, 5000);
}

// --- Depth ----------------------------------------------------------------------------

TEST(Raster3DTest, NearerPolygonWinsInEitherOrder)
{
    for (bool fixed : {true, false}) {
        for (bool nearFirst : {true, false}) {
            Image img(40, 40);
            KW_Raster3D r;
            r.SetBuffer(img.Info(), fixed, nullptr);
            auto drawNear = [&] {
                r.SetColor(0, 255, 0);
                KW_RasterPoly p = Square(RASTER_FLAT, -0.6f, -0.6f, 0.2f, 0.2f, 0.5f);
                r.DrawPolygon(&p);
            };
            auto drawFar = [&] {
                r.SetColor(255, 0, 0);
                KW_RasterPoly p = Square(RASTER_FLAT, -0.2f, -0.2f, 0.6f, 0.6f, -0.5f);
                r.DrawPolygon(&p);
            };
            if (nearFirst) {
                drawNear();
                drawFar();
            } else {
                drawFar();
                drawNear();
            }
            const std::string what =
                std::string(fixed ? "fixed" : "float") + (nearFirst ? ", near first" : ", far first");
            EXPECT_EQ(img.Get(20, 20), Pack(0, 255, 0, 255)) << what; // overlap
            EXPECT_EQ(img.Get(10, 30), Pack(0, 255, 0, 255)) << what; // near only
            EXPECT_EQ(img.Get(30, 10), Pack(255, 0, 0, 255)) << what; // far only
            EXPECT_EQ(img.Get(2, 2), 0u) << what;
            // The same depth again does not pass the test.
            r.SetColor(0, 0, 255);
            KW_RasterPoly again = Square(RASTER_FLAT, -0.6f, -0.6f, 0.2f, 0.2f, 0.5f);
            r.DrawPolygon(&again);
            EXPECT_EQ(img.Get(20, 20), Pack(0, 255, 0, 255)) << what;
            if (fixed)
                EXPECT_EQ(r.DepthRowFixed(20)[20], (int32_t)(0.5 * 32768 * 65536));
            else
                EXPECT_FLOAT_EQ(r.DepthRowFloat(20)[20], 0.5f * 32768);
        }
    }
}

TEST(Raster3DTest, FloatDepthPathDrawsFlatColourOnly)
{
    Image img(16, 16), tex(2, 2);
    tex.Fill(Pack(1, 2, 3, 255));
    KW_Raster3D r;
    r.SetBuffer(img.Info(), false, nullptr);
    r.SetTexture(tex.Info());
    for (int mode : {RASTER_SHADED, RASTER_RGB, RASTER_TEXTURE, RASTER_TEXTURE_TESTED}) {
        KW_RasterPoly p = Square(mode, -0.5f, -0.5f, 0.5f, 0.5f, 0);
        r.DrawPolygon(&p);
    }
    EXPECT_TRUE(img.IsBlank());
    EXPECT_FLOAT_EQ(r.DepthRowFloat(8)[8], KW_Raster3D::kClearedFloatDepth);
    r.SetColor(9, 9, 9);
    KW_RasterPoly p = Square(RASTER_FLAT, -0.5f, -0.5f, 0.5f, 0.5f, 0);
    r.DrawPolygon(&p);
    EXPECT_EQ(img.Get(8, 8), Pack(9, 9, 9, 255));
}

TEST(Raster3DTest, DepthBufferLifecycle)
{
    Image small(8, 6), large(10, 6);
    KW_Raster3D r;
    EXPECT_EQ(r.DepthRowFixed(0), nullptr);
    EXPECT_EQ(r.DepthRowFloat(0), nullptr);

    // Without a buffer nothing is drawn and the record is not touched.
    KW_RasterPoly p = Square(RASTER_FLAT, -0.5f, -0.5f, 0.5f, 0.5f, 0);
    const KW_RasterPoly before = p;
    r.DrawPolygon(&p);
    EXPECT_EQ(p.count, before.count);
    EXPECT_EQ(std::memcmp(p.vertices, before.vertices, sizeof p.vertices), 0);

    r.SetBuffer(small.Info(), true, nullptr);
    ASSERT_NE(r.DepthRowFixed(5), nullptr);
    EXPECT_EQ(r.DepthRowFixed(6), nullptr);
    EXPECT_EQ(r.DepthRowFixed(3)[4], KW_Raster3D::kClearedFixedDepth);
    EXPECT_EQ(KW_Raster3D::kClearedFixedDepth, (int32_t)0x80080000u);
    r.DrawPolygon(&p);
    const int32_t drawn = r.DepthRowFixed(3)[4];
    EXPECT_EQ(drawn, 0);

    // The same size and kind keep the contents until ClearDepth.
    r.SetBuffer(small.Info(), true, nullptr);
    EXPECT_EQ(r.DepthRowFixed(3)[4], drawn);
    r.ClearDepth();
    EXPECT_EQ(r.DepthRowFixed(3)[4], KW_Raster3D::kClearedFixedDepth);

    // Another size or kind makes a new, cleared buffer.
    KW_RasterPoly p2 = Square(RASTER_FLAT, -0.5f, -0.5f, 0.5f, 0.5f, 0);
    r.DrawPolygon(&p2);
    r.SetBuffer(large.Info(), true, nullptr);
    EXPECT_EQ(r.DepthRowFixed(3)[4], KW_Raster3D::kClearedFixedDepth);
    EXPECT_EQ(r.DepthRowFixed(3)[9], KW_Raster3D::kClearedFixedDepth);
    r.SetBuffer(large.Info(), false, nullptr);
    EXPECT_EQ(r.DepthRowFixed(3), nullptr);
    ASSERT_NE(r.DepthRowFloat(3), nullptr);
    EXPECT_FLOAT_EQ(r.DepthRowFloat(3)[9], -1e6f);

    // A target of another size set without a depth buffer is not drawn into.
    Image other(12, 12);
    r.KW_Raster::SetBuffer(other.Info(), nullptr);
    KW_RasterPoly p3 = Square(RASTER_FLAT, -0.5f, -0.5f, 0.5f, 0.5f, 0);
    r.DrawPolygon(&p3);
    EXPECT_TRUE(other.IsBlank());
}

// --- Texture modes --------------------------------------------------------------------

TEST(Raster3DTest, TestedTextureDrawsOnlyOverHalfAlpha)
{
    for (int alpha : {0, 128, 129, 255}) {
        Image img(16, 16), tex(4, 4);
        tex.Fill(Pack(10, 20, 30, alpha));
        KW_Raster3D r;
        r.SetBuffer(img.Info(), true, nullptr);
        r.SetTexture(tex.Info());
        KW_RasterPoly p = Square(RASTER_TEXTURE_TESTED, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f);
        r.DrawPolygon(&p);
        const bool drawn = alpha > 128;
        EXPECT_EQ(img.Get(8, 8), drawn ? Pack(10, 20, 30, 255) : 0u) << alpha;
        EXPECT_EQ(r.DepthRowFixed(8)[8],
                  drawn ? (int32_t)(0.5 * 32768 * 65536) : KW_Raster3D::kClearedFixedDepth)
            << alpha;
        // A farther face shows only where the texture left the depth alone.
        r.SetColor(200, 0, 0);
        KW_RasterPoly q = Square(RASTER_FLAT, -0.5f, -0.5f, 0.5f, 0.5f, 0);
        r.DrawPolygon(&q);
        EXPECT_EQ(img.Get(8, 8), drawn ? Pack(10, 20, 30, 255) : Pack(200, 0, 0, 255)) << alpha;
    }
}

TEST(Raster3DTest, TwoBytePixels)
{
    struct Case {
        std::string name;
        int mode;
    };
    // The 4-byte-only modes fall back: 10 to the plain texture, 12 to the
    // nearest-texel perspective mode.
    for (const Case& c : {Case{"tested", RASTER_TEXTURE_TESTED},
                          Case{"perspective smooth", RASTER_TEXTURE_PERSPECTIVE_SMOOTH},
                          Case{"texture", RASTER_TEXTURE}, Case{"perspective", RASTER_TEXTURE_PERSPECTIVE}}) {
        Image img(16, 16, 16), tex(4, 4, 16);
        tex.Fill(0x8421);
        KW_Raster3D r;
        r.SetBuffer(img.Info(), true, nullptr);
        r.SetTexture(tex.Info());
        KW_RasterPoly p = Square(c.mode, -0.5f, -0.5f, 0.5f, 0.5f, 0);
        r.DrawPolygon(&p);
        EXPECT_EQ(img.Get(8, 8), 0x8421u) << c.name;
    }
    // The flat colour goes in as RGB565 here.
    Image img(16, 16, 16);
    KW_Raster3D r;
    r.SetBuffer(img.Info(), true, nullptr);
    r.SetColor(255, 102, 0);
    KW_RasterPoly p = Square(RASTER_FLAT, -0.5f, -0.5f, 0.5f, 0.5f, 0);
    r.DrawPolygon(&p);
    EXPECT_EQ(img.Get(8, 8), (31u << 11) | (25u << 5));
}

// A quad over an 8 x 2 target whose right side is three times as far (w = 3):
// u runs 0..1 in the texture, so the texel at pixel x is u'/w' rounded:
// 0 1 1 2 3 4 6 7 rather than the evenly spaced texels of an affine map.
KW_RasterPoly SlantedQuad(int mode)
{
    return Poly(mode, {{-4, 1, 0, 1, 0, 0}, {12, 3, 0, 3, 1, 0}, {12, -3, 0, 3, 1, 1}, {-4, -1, 0, 1, 0, 1}});
}

TEST(Raster3DTest, PerspectiveCorrectTexels)
{
    const int expected[8] = {0, 1, 1, 2, 3, 4, 6, 7};
    {
        Image img(8, 2), tex(8, 1);
        for (int i = 0; i < 8; ++i)
            tex.Set(i, 0, Pack(i * 10, 0, 0, 255));
        KW_Raster3D r;
        r.SetBuffer(img.Info(), true, nullptr);
        r.SetTexture(tex.Info());
        KW_RasterPoly p = SlantedQuad(RASTER_TEXTURE_PERSPECTIVE);
        r.DrawPolygon(&p);
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(img.Get(x, 0), Pack(expected[x] * 10, 0, 0, 255)) << "32-bit, x " << x;
        // The smooth form samples between texels at u'/w': 0.36 0.8 1.33 2
        // 2.86 4 5.6 7 (clamped), red ten times that.
        Image img2(8, 2);
        r.SetBuffer(img2.Info(), true, nullptr);
        r.ClearDepth(); // the buffer of the same size kept its depths
        KW_RasterPoly q = SlantedQuad(RASTER_TEXTURE_PERSPECTIVE_SMOOTH);
        r.DrawPolygon(&q);
        const int smooth[8] = {4, 8, 13, 20, 29, 40, 56, 70};
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(img2.Get(x, 1), Pack(smooth[x], 0, 0, 255)) << "smooth, x " << x;
    }
    {
        // 2-byte pixels step the same values in fixed point.
        Image img(8, 2, 16), tex(8, 1, 16);
        for (int i = 0; i < 8; ++i)
            tex.Set(i, 0, 0x100u + i);
        KW_Raster3D r;
        r.SetBuffer(img.Info(), true, nullptr);
        r.SetTexture(tex.Info());
        KW_RasterPoly p = SlantedQuad(RASTER_TEXTURE_PERSPECTIVE);
        r.DrawPolygon(&p);
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(img.Get(x, 1), 0x100u + expected[x]) << "16-bit, x " << x;
    }
}

TEST(Raster3DTest, WrappedTexture)
{
    // u 0..2 over a 2-texel texture with wrap on: texels 1 0 1 0 (as the
    // plain rasteriser), depth-tested.
    Image img(4, 2), tex(2, 1);
    tex.Set(0, 0, Pack(10, 0, 0, 255));
    tex.Set(1, 0, Pack(20, 0, 0, 255));
    KW_Raster3D r;
    r.SetBuffer(img.Info(), true, nullptr);
    r.SetTexture(tex.Info());
    r.SetTextureWrap(true);
    KW_RasterPoly p = Poly(
        RASTER_TEXTURE, {{-2, 1, 0, 1, 0, 0}, {2, 1, 0, 1, 2, 0}, {2, -1, 0, 1, 2, 0}, {-2, -1, 0, 1, 0, 0}});
    r.DrawPolygon(&p);
    EXPECT_EQ(img.Row(0), (std::vector<uint32_t>{Pack(20, 0, 0, 255), Pack(10, 0, 0, 255),
                                                 Pack(20, 0, 0, 255), Pack(10, 0, 0, 255)}));
}

// --- Back faces -------------------------------------------------------------------------

TEST(Raster3DTest, BackFacesWithoutOffsetAreSkipped)
{
    for (bool clockwise : {false, true}) {
        Image img(20, 20);
        KW_Raster3D r;
        r.SetBuffer(img.Info(), true, nullptr);
        r.SetColor(0, 255, 0);
        r.SetBackFaceMode(clockwise, KW_Matrix(), {0, 0, 255, 255}, 0.0f);
        KW_RasterPoly ccw = Square(RASTER_FLAT, -0.8f, -0.8f, -0.2f, -0.2f, 0, true);
        KW_RasterPoly cw = Square(RASTER_FLAT, 0.2f, 0.2f, 0.8f, 0.8f, 0, false);
        r.DrawPolygon(&ccw);
        r.DrawPolygon(&cw);
        // Counter-clockwise (y up) faces are the front ones unless clockwise is set.
        EXPECT_EQ(img.Get(5, 15), clockwise ? 0u : Pack(0, 255, 0, 255));
        EXPECT_EQ(img.Get(15, 5), clockwise ? Pack(0, 255, 0, 255) : 0u);

        // Off again, both windings draw.
        r.ClearBackFaceMode();
        img.Fill(0);
        KW_RasterPoly a = Square(RASTER_FLAT, -0.8f, -0.8f, -0.2f, -0.2f, 0.5f, true);
        KW_RasterPoly b = Square(RASTER_FLAT, 0.2f, 0.2f, 0.8f, 0.8f, 0.5f, false);
        r.DrawPolygon(&a);
        r.DrawPolygon(&b);
        EXPECT_NE(img.Get(5, 15), 0u);
        EXPECT_NE(img.Get(15, 5), 0u);
    }
}

TEST(Raster3DTest, BackFacesWithOffsetDrawFlatBehindFrontFaces)
{
    // The offset is added to z in the space the matrix maps from; here that
    // space has z pointing away from the viewer, so the back face moves back.
    KW_Matrix flipZ;
    flipZ.Scale(1, 1, -1);
    for (bool backFirst : {true, false}) {
        Image img(20, 20);
        KW_Raster3D r;
        r.SetBuffer(img.Info(), true, nullptr);
        r.SetColor(0, 255, 0);
        r.SetBackFaceMode(false, flipZ, {0, 0, 255, 255}, 0.05f);
        KW_RasterPoly back = Square(RASTER_TEXTURE, -0.8f, -0.8f, 0.8f, 0.8f, 0, false);
        KW_RasterPoly front = Square(RASTER_FLAT, -0.8f, -0.8f, 0.2f, 0.2f, 0, true);
        if (backFirst) {
            r.DrawPolygon(&back);
            r.DrawPolygon(&front);
        } else {
            r.DrawPolygon(&front);
            r.DrawPolygon(&back);
        }
        EXPECT_EQ(back.mode, RASTER_FLAT);
        EXPECT_FLOAT_EQ(back.vertices[0][RV_Z], -0.05f * 32768);
        EXPECT_EQ(img.Get(5, 15), Pack(0, 255, 0, 255)) << backFirst; // the front face, in its own colour
        EXPECT_EQ(img.Get(15, 5), Pack(0, 0, 255, 255)) << backFirst; // the back face alone, flat
    }

    // Under the identity the offset goes straight onto the depth.
    Image img(20, 20);
    KW_Raster3D r;
    r.SetBuffer(img.Info(), true, nullptr);
    r.SetBackFaceMode(false, KW_Matrix(), {0, 0, 255, 255}, 0.05f);
    KW_RasterPoly back = Square(RASTER_FLAT, -0.5f, -0.5f, 0.5f, 0.5f, 0.25f, false);
    r.DrawPolygon(&back);
    EXPECT_FLOAT_EQ(back.vertices[2][RV_Z], 0.3f * 32768);
}

TEST(Raster3DTest, OddRecordsDrawNothingOrStayInside)
{
    const float nan = NAN;
    struct Case {
        std::string name;
        std::vector<CV> vs;
        bool drawn;
    };
    const Case cases[] = {
        // y = z = 0 and w = 0 survives the clipping: such a face is not drawn.
        {"w of 0", {{-0.5f, 0, 0, 0}, {0.5f, -0.5f, 0, 1}, {0.5f, 0.5f, 0, 1}}, false},
        {"nan", {{nan, 0, 0, 1}, {0.5f, nan, 0, 1}, {0.5f, 0.5f, nan, nan}}, false},
        {"huge x", {{-1e30f, -0.5f, 0, 1}, {1e30f, -0.5f, 0, 1}, {0, 0.5f, 0, 1}}, true},
        {"two vertices", {{-0.5f, -0.5f, 0, 1}, {0.5f, 0.5f, 0, 1}}, false},
    };
    Image tex(3, 3);
    tex.Fill(Pack(1, 2, 3, 255));
    for (const Case& c : cases) {
        for (bool fixed : {true, false}) {
            for (int mode = RASTER_FLAT; mode <= RASTER_TEXTURE_PERSPECTIVE_SMOOTH; ++mode) {
                Image img(16, 16);
                KW_Raster3D r;
                r.SetBuffer(img.Info(), fixed, nullptr);
                r.SetTexture(tex.Info());
                r.SetColor(9, 9, 9);
                KW_RasterPoly p = Poly(mode, c.vs);
                r.DrawPolygon(&p);
                if (!c.drawn) {
                    EXPECT_TRUE(img.IsBlank()) << c.name << " mode " << mode;
                }
            }
        }
    }
}

} // namespace
