#include "foundation/kw_interp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

const float kOffset[3] = {0.001209f, 0.001306f, 0.001413f};

} // namespace

TEST(KW_InterpTest, SmoothStepLerp)
{
    struct Case {
        float t, a, b, expected;
    } cases[] = {
        {0.5f, 0, 10, 5},  {0, 3, 7, 3},     {1, 3, 7, 7},
        {0.25f, 0, 32, 5}, {0.5f, 10, 0, 5}, {2, 0, 1, -4}, // t is not clamped
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(SmoothStepLerp(c.t, c.a, c.b), c.expected) << c.t;
}

TEST(KW_InterpTest, NearlyEqual)
{
    EXPECT_TRUE(NearlyEqual(1.0f, 1.05f, 0.1f));
    EXPECT_FALSE(NearlyEqual(1.0f, 1.2f, 0.1f));
    EXPECT_FALSE(NearlyEqual(1.0f, 1.0f, 0.0f)); // strictly below the tolerance
}

TEST(KW_InterpTest, BezierInterpFlatEnds)
{
    const KW_Vector2 p(0, 0), a(0, 0), b(10, 10), n(10, 10);
    EXPECT_NEAR(BezierInterp(0, p, a, b, n), 0, 1e-5);
    EXPECT_NEAR(BezierInterp(5, p, a, b, n), 5, 1e-5);
    EXPECT_NEAR(BezierInterp(10, p, a, b, n), 10, 1e-5);
    // Both control values flat: slow at both ends.
    EXPECT_NEAR(BezierInterp(1, p, a, b, n), 0.28f, 1e-4);
    EXPECT_NEAR(BezierInterp(9, p, a, b, n), 9.72f, 1e-4);
}

TEST(KW_InterpTest, BezierInterpSlopesAndClamping)
{
    // Neighbours on the same line: the slopes make the curve a straight line.
    const KW_Vector2 p(-10, -10), a(0, 0), b(10, 10), n(20, 20);
    for (float t = 0; t <= 10; t += 1.25f)
        EXPECT_NEAR(BezierInterp(t, p, a, b, n), t, 1e-4) << t;

    // Steep neighbours: the control values are clamped, so no overshoot.
    const KW_Vector2 sp(-10, -100), sn(20, 110);
    float last = -1;
    for (float t = 0; t <= 10; t += 0.5f) {
        const float v = BezierInterp(t, sp, a, b, sn);
        EXPECT_GE(v, 0);
        EXPECT_LE(v, 10);
        EXPECT_GE(v, last);
        last = v;
    }
    // c1 = 18.33 is clamped to 10 and c2 = -8.33 to 0: at u = 0.25 the value
    // is 10 * 3u(1-u)^2 + 10 * u^3 = 4.375 (6.72 without the clamping).
    EXPECT_NEAR(BezierInterp(2.5f, sp, a, b, sn), 4.375f, 1e-4);
    EXPECT_NEAR(BezierInterp(5, sp, a, b, sn), 5, 1e-4);

    // Keys of equal value give that value everywhere, whatever the neighbours.
    const KW_Vector2 e1(2, 4), e2(6, 4);
    for (float t = 2; t <= 6; t += 0.5f)
        EXPECT_NEAR(BezierInterp(t, KW_Vector2(0, -50), e1, e2, KW_Vector2(9, 70)), 4, 1e-5);
}

TEST(KW_NoiseTest, AmplitudeBounds)
{
    EXPECT_EQ(Noise3D(KW_Vector3(1.3f, 2.7f, -4.1f), 0, 1), 0.0f);
    EXPECT_EQ(Noise3D(KW_Vector3(1.3f, 2.7f, -4.1f), 1e-7f, 1), 0.0f);
    float lo = 0, hi = 0;
    for (int i = 0; i < 2000; i++) {
        const float v = Noise3D(KW_Vector3(i * 0.37f, i * -0.21f, i * 0.11f), 2, 1);
        EXPECT_LE(std::fabs(v), 2.0f);
        lo = std::fmin(lo, v);
        hi = std::fmax(hi, v);
    }
    EXPECT_LT(lo, -0.5f); // it actually varies
    EXPECT_GT(hi, 0.5f);
}

TEST(KW_NoiseTest, LatticePointsHoldTheSeededSequence)
{
    Noise3D(KW_Vector3(), 1, 1); // make sure the lattice exists before reseeding
    srand(666);
    std::vector<float> expected(32 * 32 * 32);
    for (float& v : expected)
        v = float(double(rand()) / 2147483648.0 * 2.0 - 1.0);
    // At a lattice point the noise is the lattice value: index i*1024 + j*32 + k
    // with i along x, j along y and k along z, wrapping every 32 cells.
    struct Case {
        int i, j, k;
    } cases[] = {{0, 0, 0},   {1, 0, 0},  {0, 1, 0},  {0, 0, 1},
                 {5, 17, 30}, {31, 2, 9}, {-1, 0, 0}, {33, -30, 64}};
    for (const Case& c : cases) {
        const KW_Vector3 pos(c.i - kOffset[0], c.j - kOffset[1], c.k - kOffset[2]);
        const int i = ((c.i % 32) + 32) % 32, j = ((c.j % 32) + 32) % 32, k = ((c.k % 32) + 32) % 32;
        EXPECT_NEAR(Noise3D(pos, 1, 1), expected[i * 1024 + j * 32 + k], 1e-4)
            << c.i << "," << c.j << "," << c.k;
    }
}

TEST(KW_NoiseTest, RepeatsEvery32OverFrequency)
{
    struct Case {
        KW_Vector3 pos;
        float freq;
    } cases[] = {{{1.3f, 2.2f, 3.7f}, 1},
                 {{-5.25f, 0.4f, 11}, 0.5f},
                 {{100.1f, -7.3f, 0.2f}, 0.05f},
                 {{-0.3f, -0.6f, -0.9f}, 2}};
    for (const Case& c : cases) {
        const float v = Noise3D(c.pos, 1, c.freq);
        const float period = 32 / c.freq;
        EXPECT_NEAR(Noise3D(c.pos + KW_Vector3(period, 0, 0), 1, c.freq), v, 1e-3);
        EXPECT_NEAR(Noise3D(c.pos + KW_Vector3(0, -period, 0), 1, c.freq), v, 1e-3);
        EXPECT_NEAR(Noise3D(c.pos + KW_Vector3(0, 0, 2 * period), 1, c.freq), v, 1e-3);
    }
}

TEST(KW_NoiseTest, ContinuousAcrossZeroAndCellEdges)
{
    // Negative coordinates use the cell below; a wrong cell would jump here.
    for (float edge : {0.0f, -1.0f, -7.0f, 3.0f}) {
        const KW_Vector3 below(edge - kOffset[0] - 1e-3f, 0.4f, 0.7f);
        const KW_Vector3 above(edge - kOffset[0] + 1e-3f, 0.4f, 0.7f);
        EXPECT_NEAR(Noise3D(below, 1, 1), Noise3D(above, 1, 1), 0.01f) << edge;
    }
}

TEST(KW_NoiseTest, VectorForms)
{
    const KW_Vector3 p(0.7f, -3.1f, 5.5f);
    const KW_Vector3 nv = NoiseVector3D(p, 1.5f, 0.8f);
    EXPECT_EQ(nv.x, Noise3D(p, 1.5f, 0.8f));
    EXPECT_EQ(nv.y, Noise3D(p + KW_Vector3(16, 0, 0), 1.5f, 0.8f));
    EXPECT_EQ(nv.z, Noise3D(p + KW_Vector3(16, 0, 16), 1.5f, 0.8f));

    const KW_Vector2 q(2.5f, -1.25f);
    const KW_Vector2 n2 = NoiseVector2D(q, 3, 0.5f, 4);
    const KW_Vector3 q3(2.5f, -1.25f, 4 * 1.3f / 0.5f);
    EXPECT_EQ(n2.x, Noise3D(q3, 3, 0.5f));
    EXPECT_EQ(n2.y, Noise3D(q3 + KW_Vector3(16, 0, 0), 3, 0.5f));
    // Another seed reads another slice.
    const KW_Vector2 other = NoiseVector2D(q, 3, 0.5f, 5);
    EXPECT_TRUE(other.x != n2.x || other.y != n2.y);
}

TEST(KW_NoiseTest, TurbulenceSumsOctaves)
{
    const KW_Vector3 p(3.3f, 1.1f, -2.2f);
    // 0.004 and 0.002 are above 0.001; 0.001 is not.
    const float expected = std::fabs(Noise3D(p, 2, 0.004f)) + std::fabs(Noise3D(p, 1, 0.002f));
    EXPECT_FLOAT_EQ(Turbulence3D(p, 2, 0.004f), expected);
    EXPECT_EQ(Turbulence3D(p, 2, 0.001f), 0.0f);
    EXPECT_EQ(Turbulence3D(p, 0, 1), 0.0f);

    const KW_Vector3 t = TurbulenceVector3D(p, 1, 4);
    EXPECT_EQ(t.x, Turbulence3D(p, 1, 4));
    EXPECT_EQ(t.y, Turbulence3D(p + KW_Vector3(16, 0, 0), 1, 4));
    EXPECT_EQ(t.z, Turbulence3D(p + KW_Vector3(16, 0, 16), 1, 4));
    EXPECT_GE(t.x, 0);
    EXPECT_GE(t.y, 0);
    EXPECT_GE(t.z, 0);
}

TEST(KW_NoiseTest, TurbulenceVector2D)
{
    const KW_Vector2 q(10, 20);
    KW_Vector2 zero = TurbulenceVector2D(q, 0, 1, 3);
    EXPECT_EQ(zero.x, 0.0f);
    EXPECT_EQ(zero.y, 0.0f);
    for (float freq : {0.001f, 0.0005f, 0.0f, -1.0f}) {
        KW_Vector2 low = TurbulenceVector2D(q, 4, freq, 3);
        EXPECT_EQ(low.x, -2.0f) << freq;
        EXPECT_EQ(low.y, -2.0f) << freq;
    }
    const KW_Vector2 v = TurbulenceVector2D(q, 4, 0.5f, 3);
    const KW_Vector3 p(10, 20, 3 * 1.3f / 0.5f);
    EXPECT_FLOAT_EQ(v.x, Turbulence3D(p, 4, 0.5f) - 2);
    EXPECT_FLOAT_EQ(v.y, Turbulence3D(p + KW_Vector3(16, 0, 0), 4, 0.5f) - 2);
}

TEST(KW_NoiseTest, InfiniteFrequencyDoesNotHang)
{
    EXPECT_EQ(Turbulence3D(KW_Vector3(1, 2, 3), 1, INFINITY), 0.0f);
    const KW_Vector2 v = TurbulenceVector2D(KW_Vector2(1, 2), 2, INFINITY, 0);
    EXPECT_EQ(v.x, -1.0f);
}

namespace {

// Child-process bodies: each returns 0 when all went well.
int FirstUseSeedsTheGenerator()
{
    int failed = 0;
    // Amplitude 0 neither builds the lattice nor touches the generator.
    srand(77);
    const int first = rand();
    srand(77);
    Noise3D(KW_Vector3(1, 2, 3), 0, 1);
    if (rand() != first)
        failed |= 1;
    // The first real call seeds with 666, draws 32768 values and does not
    // restore the generator.
    Noise3D(KW_Vector3(1, 2, 3), 1, 1);
    const int next = rand();
    srand(666);
    for (int n = 0; n < 32768; n++)
        rand();
    if (rand() != next)
        failed |= 2;
    // Later calls leave the generator alone.
    srand(5);
    Noise3D(KW_Vector3(4, 5, 6), 1, 1);
    const int a = rand();
    srand(5);
    if (rand() != a)
        failed |= 4;
    return failed;
}

int ConcurrentFirstUse()
{
    const int kThreads = 8;
    const int kSamples = 200;
    std::vector<std::vector<float>> results(kThreads, std::vector<float>(kSamples));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; t++)
        threads.emplace_back([&results, t] {
            for (int n = 0; n < kSamples; n++)
                results[t][n] = Noise3D(KW_Vector3(n * 0.3f, n * 0.7f, n * -0.1f), 1, 1);
        });
    for (std::thread& th : threads)
        th.join();
    for (int t = 0; t < kThreads; t++)
        for (int n = 0; n < kSamples; n++)
            if (results[t][n] != Noise3D(KW_Vector3(n * 0.3f, n * 0.7f, n * -0.1f), 1, 1))
                return 1;
    return 0;
}

} // namespace

// These run in a fresh process, where the lattice has not been built yet.
class KW_NoiseFirstUseTest : public ::testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(KW_NoiseFirstUseTest, SeedsTheGeneratorOnlyWhenBuilding)
{
    EXPECT_EXIT(std::exit(FirstUseSeedsTheGenerator()), ::testing::ExitedWithCode(0), "");
}

TEST_F(KW_NoiseFirstUseTest, ConcurrentFirstUseBuildsOnce)
{
    EXPECT_EXIT(std::exit(ConcurrentFirstUse()), ::testing::ExitedWithCode(0), "");
}
