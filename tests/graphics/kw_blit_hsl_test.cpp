// The table-assisted HSL conversions used by the hue, saturation, colour and
// luminosity blends must give exactly the bytes of the plain conversions, for
// every possible input.
#include <gtest/gtest.h>

#include <cstdint>

#include "foundation/kw_color.h"

namespace {

TEST(HslFastConversion, RgbToHslMatchesForEveryColour)
{
    long mismatches = 0;
    int firstBad = -1;
    for (int v = 0; v < (1 << 24); ++v) {
        const int r = v >> 16, g = (v >> 8) & 0xFF, b = v & 0xFF;
        uint8_t h0, s0, l0, h1, s1, l1;
        RGBToHSL(r, g, b, &h0, &s0, &l0);
        RGBToHSLFast(uint8_t(r), uint8_t(g), uint8_t(b), &h1, &s1, &l1);
        if (h0 != h1 || s0 != s1 || l0 != l1) {
            if (firstBad < 0)
                firstBad = v;
            ++mismatches;
        }
    }
    EXPECT_EQ(mismatches, 0) << "first differing rgb 0x" << std::hex << firstBad;
}

TEST(HslFastConversion, HslToRgbMatchesForEveryTriple)
{
    long mismatches = 0;
    int firstBad = -1;
    for (int v = 0; v < (1 << 24); ++v) {
        const int h = v >> 16, s = (v >> 8) & 0xFF, l = v & 0xFF;
        uint8_t r0, g0, b0, r1, g1, b1;
        HSLToRGB(h, s, l, &r0, &g0, &b0);
        HSLToRGBFast(uint8_t(h), uint8_t(s), uint8_t(l), &r1, &g1, &b1);
        if (r0 != r1 || g0 != g1 || b0 != b1) {
            if (firstBad < 0)
                firstBad = v;
            ++mismatches;
        }
    }
    EXPECT_EQ(mismatches, 0) << "first differing hsl 0x" << std::hex << firstBad;
}

} // namespace
