/*
 * Tests for the rounding and conversion helpers: KW_RoundHalfAway gives an int for double or float
 * input, KW_RoundHalfAwayValue gives a double, and KW_SaturateToInt truncates. Ties go away from
 * zero, float input is rounded in float arithmetic, and results beyond the int range saturate to
 * INT_MIN or INT_MAX, with NaN becoming 0.
 */
#include "foundation/kw_numeric.h"

#include <climits>
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace {

const float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(Numeric, RoundsHalfAwayFromZero)
{
    struct Case {
        double v;
        int r;
    } cases[] = {
        {0.0, 0},
        {-0.0, 0},
        {0.4, 0},
        {0.5, 1},
        {1.5, 2},
        {2.5, 3},
        {-0.4, 0},
        {-0.5, -1},
        {-1.5, -2},
        {-2.5, -3},
        {254.5, 255},
        {-254.5, -255},
        {1e9, 1000000000},
        {2147483647.0, INT_MAX},
        {-2147483648.0, INT_MIN},
    };
    // Each value is checked through the double overload, the float overload and the
    // double-returning form.
    for (const Case& c : cases) {
        EXPECT_EQ(KW_RoundHalfAway(c.v), c.r) << c.v;
        EXPECT_EQ(KW_RoundHalfAway((float)c.v), c.r) << c.v;
        EXPECT_EQ(KW_RoundHalfAwayValue(c.v), (double)c.r) << c.v;
    }
}

TEST(Numeric, AFloatIsRoundedInFloatArithmetic)
{
    // 0.49999997f + 0.5f is 1 in float, not in double.
    const float v = 0.49999997f;
    EXPECT_EQ(KW_RoundHalfAway(v), 1);
    EXPECT_EQ(KW_RoundHalfAway(-v), -1);
    // As a double, 0.49999997 + 0.5 stays below 1 and rounds down to 0.
    EXPECT_EQ(KW_RoundHalfAway((double)v), 0);
}

TEST(Numeric, ConversionsSaturateInsteadOfOverflowing)
{
    struct Case {
        double v;
        int truncated;
        int rounded;
    } cases[] = {
        {2147483646.6, 2147483646, INT_MAX},
        {2147483647.4, INT_MAX, INT_MAX},
        {2147483648.0, INT_MAX, INT_MAX},
        {1e30, INT_MAX, INT_MAX},
        {-2147483648.4, INT_MIN, INT_MIN},
        {-2147483649.0, INT_MIN, INT_MIN},
        {-1e30, INT_MIN, INT_MIN},
        {-7.9, -7, -8},
        {kInf, INT_MAX, INT_MAX},
        {-kInf, INT_MIN, INT_MIN},
        {kNaN, 0, 0},
    };
    // Truncation and rounding differ near the edges: 2147483646.6 truncates to 2147483646 but
    // rounds to INT_MAX, and -7.9 truncates toward zero to -7 but rounds to -8.
    for (const Case& c : cases) {
        EXPECT_EQ(KW_SaturateToInt(c.v), c.truncated) << c.v;
        EXPECT_EQ(KW_RoundHalfAway(c.v), c.rounded) << c.v;
    }
    const float floats[] = {3e9f, -3e9f, kInf, -kInf, kNaN};
    const int expected[] = {INT_MAX, INT_MIN, INT_MAX, INT_MIN, 0};
    for (int i = 0; i < 5; i++) {
        EXPECT_EQ(KW_SaturateToInt(floats[i]), expected[i]) << floats[i];
        EXPECT_EQ(KW_RoundHalfAway(floats[i]), expected[i]) << floats[i];
    }
    // The double-returning form passes NaN through, while the int forms above give 0.
    EXPECT_TRUE(std::isnan(KW_RoundHalfAwayValue(kNaN)));
}

} // namespace
