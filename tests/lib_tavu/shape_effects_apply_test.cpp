// The apply operations of the nine shape effects on small fixtures (a disc,
// a bar, a half plane or a square in an image with a margin), checked
// against values worked out by hand from the effects' rules: the ramp
// tables, displacements, blur windows, glow bands, gradients, textures and
// pen kernels. Every effect gives the same pixels on a second run.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "foundation/kw_bitmap.h"
#include "foundation/kw_color.h"
#include "foundation/kw_geometry.h"
#include "foundation/kw_interp.h"
#include "graphics/kw_blend.h"
#include "graphics/kw_image_codec.h"
#include "lib_tavu/ss_angledpen.h"
#include "lib_tavu/ss_gradient.h"
#include "lib_tavu/ss_halo.h"
#include "lib_tavu/ss_shaded.h"
#include "lib_tavu/ss_sketchy.h"
#include "lib_tavu/ss_soft.h"
#include "lib_tavu/ss_splotchy.h"
#include "lib_tavu/ss_spots.h"
#include "lib_tavu/ss_texture.h"
#include "lib_tavu/tavudoc.h"

namespace {

// One document pixel is one image pixel: lengths are given as pixels / kH.
const int kH = 240;
const rgb_color kShapeColour = {200, 100, 50, 255};

float Px(float pixels)
{
    return pixels / (float)kH;
}

// A shape image and a scratch of the same size; the scratch starts with
// noise, as its content on entry is undefined.
struct Fixture {
    KW_BaseImage shape;
    KW_BaseImage scratch;
    KW_Rect bounds;
    TavuDoc doc;

    Fixture(int w, int h)
    {
        shape.Allocate(w, h, 32);
        scratch.Allocate(w, h, 32);
        BitmapFill(shape.BitmapInfo(), MakeColor(kShapeColour.r, kShapeColour.g, kShapeColour.b, 0));
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w * 4; x++)
                scratch.RowAddress(y)[x] = (uint8_t)(x * 37 + y * 11);
        bounds.Set(0, 0, w - 1, h - 1);
        doc.SetShape(320, kH);
    }
    uint8_t* At(int x, int y) { return shape.PixelAddress(x, y); }
    int Alpha(int x, int y) { return At(x, y)[3]; }
    void SetAlpha(int x, int y, int a) { At(x, y)[3] = (uint8_t)a; }
    // A filled disc of whole pixels (pixel centres inside the circle).
    void Disc(float cx, float cy, float r)
    {
        for (int y = 0; y < shape.Height(); y++)
            for (int x = 0; x < shape.Width(); x++)
                if ((x + 0.5f - cx) * (x + 0.5f - cx) + (y + 0.5f - cy) * (y + 0.5f - cy) < r * r)
                    SetAlpha(x, y, 255);
        bounds.Set((int)(cx - r) - 1, (int)(cy - r) - 1, (int)(cx + r) + 1, (int)(cy + r) + 1);
    }
    void Rect(int left, int top, int right, int bottom, int alpha = 255)
    {
        for (int y = top; y <= bottom; y++)
            for (int x = left; x <= right; x++)
                SetAlpha(x, y, alpha);
        bounds.Set(left - 1, top - 1, right + 1, bottom + 1);
    }
    void Apply(T_ShapeStyle& effect, float scale = 1.0f)
    {
        KW_Rect r = bounds;
        effect.Apply(shape.BitmapInfo(), &r, scratch.BitmapInfo(), &doc, scale);
    }
    std::vector<uint8_t> Bytes()
    {
        std::vector<uint8_t> out;
        for (int y = 0; y < shape.Height(); y++)
            out.insert(out.end(), shape.RowAddress(y), shape.RowAddress(y) + shape.Width() * 4);
        return out;
    }
};

bool IsColour(const uint8_t* p, int r, int g, int b, int tolerance = 0)
{
    return std::abs(p[0] - r) <= tolerance && std::abs(p[1] - g) <= tolerance &&
           std::abs(p[2] - b) <= tolerance;
}

bool IsShapeColour(const uint8_t* p)
{
    return IsColour(p, kShapeColour.r, kShapeColour.g, kShapeColour.b);
}

// c moved towards target by alpha, as the normal blend does.
int Towards(int c, int target, int alpha)
{
    return (c * (255 - alpha) + target * alpha + 127) / 255;
}

} // namespace

TEST(ShapeEffectRamps, SampleEntriesAndEnds)
{
    struct Case {
        const char* what;
        const T_ShapeStyle::AlphaRamp& ramp;
        int zeroUpTo, fullFrom;
        int samples[4][2];
    } cases[] = {
        {"spots", SS_Spots::Ramp(), 64, 128, {{71, 28}, {87, 92}, {103, 155}, {119, 219}}},
        {"sketchy", SS_Sketchy::Ramp(), 56, 120, {{63, 28}, {79, 92}, {95, 155}, {111, 219}}},
        {"angled pen", SS_AngledPen::Ramp(), 15, 40, {{17, 20}, {20, 51}, {29, 143}, {38, 235}}},
    };
    for (const Case& c : cases) {
        for (int e = 0; e < 256; e++) {
            if (e <= c.zeroUpTo) {
                EXPECT_EQ(c.ramp.entry[e], 0) << c.what << " " << e;
            }
            if (e >= c.fullFrom) {
                EXPECT_EQ(c.ramp.entry[e], 255) << c.what << " " << e;
            }
            if (e > 0) {
                EXPECT_GE(c.ramp.entry[e], c.ramp.entry[e - 1]) << c.what << " " << e;
            }
        }
        for (const auto& s : c.samples)
            EXPECT_EQ(c.ramp.entry[s[0]], s[1]) << c.what << " " << s[0];
    }
}

// Every effect leaves an empty image alone, and gives the same pixels on a
// second run from the same input.
TEST(ShapeEffectApply, EmptyImagesAndRepeatability)
{
    for (int type = 0; type < kShapeStyleTypeCount; type++) {
        std::unique_ptr<T_ShapeStyle> effect(CreateShapeStyleByType(type));
        ASSERT_TRUE(effect);
        if (type == kShapeStyleSketchy)
            static_cast<SS_Sketchy&>(*effect).fRoughness = Px(3);
        auto run = [&]() {
            Fixture f(64, 64);
            f.Disc(32, 32, 20);
            f.Apply(*effect);
            return f.Bytes();
        };
        EXPECT_TRUE(run() == run()) << type;

        KW_BaseImage scratch;
        scratch.Allocate(8, 8, 32);
        TavuDoc doc;
        doc.SetShape(320, kH);
        KW_BitmapInfo empty = *scratch.BitmapInfo();
        empty.width = 0;
        KW_Rect bounds(0, 0, -1, 7);
        effect->Apply(&empty, &bounds, scratch.BitmapInfo(), &doc, 1.0f);
        empty = *scratch.BitmapInfo();
        empty.height = 0;
        effect->Apply(&empty, &bounds, scratch.BitmapInfo(), &doc, 1.0f);
    }
}

// A row of opaque pixels across a wide image: the shadow band lies on the
// side away from the light and is as wide as the displacement, at least 1
// and at most 256 pixels.
TEST(ShapeEffectApply, ShadedDisplacementAlongARow)
{
    const int kWidth = 600;
    struct Case {
        const char* what;
        float angle, offsetPixels;
        float scale;
        int band;      // shaded pixels
        bool fromLeft; // the band starts at the left end
    } cases[] = {
        {"light from the right", 0.0f, 8, 1, 8, true},
        {"light from the left", 3.1415927f, 8, 1, 8, false},
        {"scale doubles the offset", 0.0f, 8, 2, 16, true},
        {"offset 0 still shades one pixel", 0.0f, 0, 1, 1, true},
        {"offset held at 256", 0.0f, 400, 1, 256, true},
        {"light from above: the row moves off itself", 1.5707964f, 8, 1, kWidth, true},
    };
    for (const Case& c : cases) {
        Fixture f(kWidth, 20);
        f.Rect(0, 10, kWidth - 1, 10);
        SS_Shaded shaded(c.angle, Px(c.offsetPixels), 0.0f, MakeColor(0, 0, 0, 255));
        f.Apply(shaded, c.scale);
        int band = 0;
        for (int x = 0; x < kWidth; x++) {
            const int at = c.fromLeft ? x : kWidth - 1 - x;
            const bool dark = IsColour(f.At(at, 10), 0, 0, 0);
            EXPECT_EQ(dark, x < c.band) << c.what << " x " << x;
            EXPECT_EQ(f.Alpha(at, 10), 255) << c.what;
            band += dark;
        }
        EXPECT_EQ(band, c.band) << c.what;
        // Pixels outside the shape keep alpha 0.
        EXPECT_EQ(f.Alpha(5, 5), 0) << c.what;
    }
}

// On a disc lit from the right (angle 0) by a 4-pixel offset without blur,
// the shadow is exactly the disc minus its copy moved 4 pixels right; with
// a translucent shadow colour the band is half blended; with shadow only
// the rest of the disc becomes transparent.
TEST(ShapeEffectApply, ShadedDiscCrescent)
{
    struct Case {
        const char* what;
        int shadowAlpha;
        bool shadowOnly;
    } cases[] = {{"opaque shadow", 255, false}, {"half shadow", 128, false}, {"shadow only", 255, true}};
    for (const Case& c : cases) {
        Fixture f(64, 64);
        f.Disc(32, 32, 20);
        Fixture original(64, 64);
        original.Disc(32, 32, 20);
        SS_Shaded shaded(0.0f, Px(4), 0.0f, MakeColor(0, 0, 255, c.shadowAlpha));
        shaded.fShadowOnly = c.shadowOnly;
        f.Apply(shaded);
        for (int y = 0; y < 64; y++) {
            for (int x = 0; x < 64; x++) {
                const int a = original.Alpha(x, y);
                const bool moved = x >= 4 && original.Alpha(x - 4, y) == 255;
                const uint8_t* p = f.At(x, y);
                if (a == 0) {
                    EXPECT_EQ(p[3], 0) << c.what << " " << x << "," << y;
                    continue;
                }
                const bool band = !moved;
                if (c.shadowOnly) {
                    EXPECT_EQ(p[3], band ? 255 : 0) << c.what << " " << x << "," << y;
                    if (band) {
                        EXPECT_TRUE(IsColour(p, 0, 0, 255)) << c.what << " " << x << "," << y;
                    }
                    continue;
                }
                EXPECT_EQ(p[3], 255) << c.what;
                if (!band) {
                    EXPECT_TRUE(IsShapeColour(p)) << c.what << " " << x << "," << y;
                } else {
                    EXPECT_TRUE(IsColour(p, Towards(200, 0, c.shadowAlpha), Towards(100, 0, c.shadowAlpha),
                                         Towards(50, 255, c.shadowAlpha), 1))
                        << c.what << " " << x << "," << y << " " << (int)p[0] << " " << (int)p[2];
                }
            }
        }
        // The band lies on the left, away from the light.
        EXPECT_FALSE(IsShapeColour(f.At(13, 32))) << c.what;
        EXPECT_TRUE(c.shadowOnly || IsShapeColour(f.At(50, 32))) << c.what;
    }
}

// A soft edge with radius 0 still blurs by the smallest window (3 pixels,
// two passes each way): across a straight edge the alphas 255, 255 | 0, 0
// become 226, 170 | 85, 28. Pixels beyond the grown bounds keep their alpha.
TEST(ShapeEffectApply, SoftEdgeSmallestWindow)
{
    Fixture f(64, 40);
    f.Rect(0, 0, 31, 39);
    f.bounds.Set(0, 0, 63, 19);
    SS_Soft soft(0.0f);
    f.Apply(soft);
    const int expected[] = {255, 226, 170, 85, 28, 0};
    for (int y : {0, 10, 18}) {
        for (int i = 0; i < 6; i++)
            EXPECT_EQ(f.Alpha(29 + i, y), expected[i]) << "x " << 29 + i << " y " << y;
    }
    // Below the bounds nothing changed: the edge is still hard there.
    EXPECT_EQ(f.Alpha(31, 30), 255);
    EXPECT_EQ(f.Alpha(32, 30), 0);
    EXPECT_TRUE(IsShapeColour(f.At(30, 10)));
}

// The splotches: each pixel's change is the noise the rules give for its
// place in the bounds; magnitude 0 changes nothing; outside the bounds
// nothing changes; monochrome keeps grey pixels grey.
TEST(ShapeEffectApply, SplotchyNoise)
{
    const float scalePx = 16.0f;
    const float s = scalePx;
    auto noiseAt = [&](int x, int y, float magnitude) {
        KW_Vector3 p((float)x, (float)y, 0.0f);
        p += TurbulenceVector3D(p, 2 * s, 1 / s);
        return NoiseVector3D(p, magnitude, 1 / s);
    };
    {
        Fixture f(64, 64);
        f.Rect(0, 0, 63, 63);
        f.bounds.Set(8, 8, 47, 47);
        SS_Splotchy splotchy;
        splotchy.fMagnitude = 40;
        splotchy.fSplotchScale = Px(scalePx);
        splotchy.fMonochrome = false;
        f.Apply(splotchy);
        int changed = 0;
        for (int y = 0; y < 64; y++) {
            for (int x = 0; x < 64; x++) {
                const uint8_t* p = f.At(x, y);
                EXPECT_EQ(p[3], 255);
                if (x < 8 || x > 47 || y < 8 || y > 47) {
                    EXPECT_TRUE(IsShapeColour(p)) << x << "," << y;
                    continue;
                }
                const KW_Vector3 n = noiseAt(x - 8, y - 8, 40);
                EXPECT_EQ(p[0], std::max(0, std::min(255, 200 + (int)n.x))) << x << "," << y;
                EXPECT_EQ(p[1], std::max(0, std::min(255, 100 + (int)n.y))) << x << "," << y;
                EXPECT_EQ(p[2], std::max(0, std::min(255, 50 + (int)n.z))) << x << "," << y;
                changed += !IsShapeColour(p);
            }
        }
        EXPECT_GT(changed, 100);
    }
    {
        // Bounds reaching outside the image: the whole image is the part,
        // its noise counted from the image's top-left pixel.
        Fixture f(48, 40);
        f.Rect(0, 0, 47, 39);
        f.bounds.Set(-1, 4, 30, 30);
        SS_Splotchy splotchy;
        splotchy.fMagnitude = 40;
        splotchy.fSplotchScale = Px(scalePx);
        splotchy.fMonochrome = false;
        f.Apply(splotchy);
        for (int y = 0; y < 40; y += 3) {
            for (int x = 0; x < 48; x += 3) {
                const KW_Vector3 n = noiseAt(x, y, 40);
                EXPECT_EQ(f.At(x, y)[0], std::max(0, std::min(255, 200 + (int)n.x))) << x << "," << y;
            }
        }
    }
    {
        Fixture f(64, 64);
        f.Rect(0, 0, 63, 63);
        SS_Splotchy splotchy;
        splotchy.fMagnitude = 0;
        f.Apply(splotchy);
        for (int y = 0; y < 64; y++)
            for (int x = 0; x < 64; x++)
                ASSERT_TRUE(IsShapeColour(f.At(x, y))) << x << "," << y;
    }
    {
        Fixture f(64, 64);
        BitmapFill(f.shape.BitmapInfo(), MakeColor(120, 120, 120, 255));
        SS_Splotchy splotchy;
        splotchy.fMagnitude = 40;
        splotchy.fSplotchScale = Px(scalePx);
        f.Apply(splotchy);
        int changed = 0;
        for (int y = 0; y < 64; y++) {
            for (int x = 0; x < 64; x++) {
                const uint8_t* p = f.At(x, y);
                EXPECT_TRUE(p[0] == p[1] && p[1] == p[2]) << x << "," << y;
                // A grey pixel's lightness is its grey level.
                const int change = (int)noiseAt(x, y, 40).x;
                EXPECT_NEAR(p[0], std::max(0, std::min(255, 120 + change)), 1) << x << "," << y;
                changed += p[0] != 120;
            }
        }
        EXPECT_GT(changed, 100);
    }
}

// Spots with the default pattern cover about pi / 16 of a large shape (the
// spot's area over the cell's), show only inside the shape, and leave the
// shape's alpha alone; a spot colour of alpha 0 changes nothing.
TEST(ShapeEffectApply, SpotsCoverTheirShareOfTheShape)
{
    Fixture f(300, 300);
    f.Rect(20, 20, 279, 279);
    SS_Spots spots;
    f.Apply(spots, 2.0f); // k = 480: spots 32 x 8 pixels in cells of 64 x 16
    int red = 0, inside = 0;
    for (int y = 0; y < 300; y++) {
        for (int x = 0; x < 300; x++) {
            const uint8_t* p = f.At(x, y);
            const bool in = x >= 20 && x <= 279 && y >= 20 && y <= 279;
            EXPECT_EQ(p[3], in ? 255 : 0);
            if (!in)
                continue;
            inside++;
            red += IsColour(p, 255, 0, 0);
            EXPECT_TRUE(IsColour(p, 255, 0, 0) || IsShapeColour(p) || (p[1] < 100 && p[2] < 50))
                << x << "," << y;
        }
    }
    const float share = (float)red / (float)inside;
    EXPECT_GT(share, 0.13f);
    EXPECT_LT(share, 0.27f);

    Fixture g(64, 64);
    g.Disc(32, 32, 20);
    const std::vector<uint8_t> before = g.Bytes();
    spots.fSpotColor.a = 0;
    g.Apply(spots);
    EXPECT_TRUE(before == g.Bytes());
}

// The glow: inset 0 gives each pixel 255 minus its own alpha (only soft
// edge pixels glow); an inset of 3 fills the band of pixels within 3 of the
// outside; a shape touching the image border glows along it; halo only
// keeps just the band.
TEST(ShapeEffectApply, HaloBands)
{
    {
        Fixture f(32, 32);
        f.Rect(8, 8, 23, 23);
        f.Rect(8, 8, 23, 8, 100); // a soft top edge
        SS_Halo halo;
        halo.fInsetRadius = 0.0f;
        halo.fBlurRadius = 0.0f;
        f.Apply(halo);
        EXPECT_TRUE(
            IsColour(f.At(12, 8), Towards(200, 255, 155), Towards(100, 255, 155), Towards(50, 0, 155), 1));
        EXPECT_EQ(f.Alpha(12, 8), 100);
        EXPECT_TRUE(IsShapeColour(f.At(12, 9)));
        EXPECT_TRUE(IsShapeColour(f.At(15, 15)));
    }
    for (bool only : {false, true}) {
        Fixture f(64, 64);
        f.Disc(32, 32, 20);
        Fixture original(64, 64);
        original.Disc(32, 32, 20);
        SS_Halo halo;
        halo.fInsetRadius = Px(3);
        halo.fBlurRadius = 0.0f;
        halo.fHaloOnly = only;
        f.Apply(halo);
        for (int y = 0; y < 64; y++) {
            for (int x = 0; x < 64; x++) {
                if (original.Alpha(x, y) == 0) {
                    EXPECT_EQ(f.Alpha(x, y), 0);
                    continue;
                }
                int m = 255;
                for (int j = -3; j <= 3; j++)
                    for (int i = -3; i <= 3; i++)
                        m = std::min(m, original.Alpha(x + i, y + j));
                const bool band = m == 0;
                const uint8_t* p = f.At(x, y);
                if (band) {
                    EXPECT_TRUE(IsColour(p, 255, 255, 0) && p[3] == 255) << only << " " << x << "," << y;
                } else if (only) {
                    EXPECT_EQ(p[3], 0) << x << "," << y;
                } else {
                    EXPECT_TRUE(IsShapeColour(p) && p[3] == 255) << x << "," << y;
                }
            }
        }
    }
    {
        Fixture f(32, 32);
        f.Rect(0, 0, 31, 31);
        SS_Halo halo;
        halo.fInsetRadius = Px(2);
        halo.fBlurRadius = 0.0f;
        f.Apply(halo);
        for (int i = 0; i < 32; i++) {
            EXPECT_TRUE(IsColour(f.At(i, 0), 255, 255, 0) && IsColour(f.At(i, 1), 255, 255, 0)) << i;
            EXPECT_TRUE(IsColour(f.At(0, i), 255, 255, 0) && IsColour(f.At(31, i), 255, 255, 0)) << i;
        }
        EXPECT_TRUE(IsShapeColour(f.At(2, 16)));
        EXPECT_TRUE(IsShapeColour(f.At(16, 16)));
    }
}

// The gradient over an opaque square: with the defaults white at the top
// and black at the bottom, at angle 0 from the first colour on the left to
// the second on the right, radial from the first at the centre to the
// second at the corners; the shape's alpha never changes; colours of alpha
// 0 leave the shape as it was; keyed colours follow the document's frame.
TEST(ShapeEffectApply, Gradients)
{
    // An opaque square with one translucent pixel, the gradient set up by
    // the case and applied (at the case's frame).
    auto gradientOn = [](const std::function<void(SS_Gradient&)>& setUp, int frame = 0) {
        auto f = std::make_unique<Fixture>(64, 64);
        f->Rect(8, 8, 55, 55, 255);
        f->SetAlpha(30, 30, 77);
        f->doc.SetCurrentFrame(frame);
        SS_Gradient gradient;
        setUp(gradient);
        f->Apply(gradient);
        return f;
    };
    auto grey = [](const uint8_t* p) { return (int)p[0]; };
    {
        auto f = gradientOn([](SS_Gradient&) {});
        EXPECT_GE(grey(f->At(30, 8)), 245);
        EXPECT_LE(grey(f->At(30, 55)), 10);
        EXPECT_NEAR(grey(f->At(20, 32)), 128, 8);
        EXPECT_EQ(grey(f->At(10, 20)), grey(f->At(50, 20)));
        EXPECT_TRUE(IsColour(f->At(30, 20), grey(f->At(30, 20)), grey(f->At(30, 20)), grey(f->At(30, 20))));
        EXPECT_EQ(f->Alpha(30, 30), 77);
        EXPECT_EQ(f->Alpha(30, 20), 255);
        EXPECT_EQ(f->Alpha(4, 4), 0);
    }
    {
        auto f = gradientOn([](SS_Gradient& g) {
            g.fGradientAngle.SetValue(0, 0.0f);
            g.fColor1.SetValue(0, MakeColor(255, 0, 0, 255));
            g.fColor2.SetValue(0, MakeColor(0, 0, 255, 255));
        });
        EXPECT_GE(f->At(8, 30)[0], 245);
        EXPECT_GE(f->At(55, 30)[2], 245);
        EXPECT_NEAR(f->At(32, 30)[0], 128, 8);
        EXPECT_EQ(f->At(40, 10)[0], f->At(40, 50)[0]);
    }
    {
        auto f = gradientOn([](SS_Gradient& g) {
            g.fRadial = true;
            g.fGradientAngle.SetValue(0, 1.0f); // ignored
        });
        EXPECT_GE(grey(f->At(31, 31)), 240);
        EXPECT_LE(grey(f->At(8, 8)), 30);
        EXPECT_LE(grey(f->At(55, 55)), 30);
        // Along the axes the rim is 1 / sqrt(2) of the way out.
        EXPECT_NEAR(grey(f->At(8, 32)), 255 - 255 / std::sqrt(2.0f), 20);
        EXPECT_NEAR(grey(f->At(32, 8)), grey(f->At(55, 32)), 8);
    }
    {
        auto f = gradientOn([](SS_Gradient& g) {
            g.fColor1.SetValue(0, MakeColor(255, 255, 255, 0));
            g.fColor2.SetValue(0, MakeColor(0, 0, 0, 0));
        });
        EXPECT_TRUE(IsShapeColour(f->At(30, 10)));
        EXPECT_TRUE(IsShapeColour(f->At(30, 50)));
    }
    {
        // Both colours keyed alike at frames 0 and 24: the whole square takes
        // the colour interpolated at frame 12.
        int expected = -1;
        auto f = gradientOn(
            [&](SS_Gradient& g) {
                for (AnimColor* c : {&g.fColor1, &g.fColor2}) {
                    c->SetValue(0, MakeColor(0, 0, 0, 255));
                    c->SetValue(24, MakeColor(200, 0, 0, 255));
                }
                expected = (int)std::lround(g.fColor1.GetValue(12).r * 255);
            },
            12);
        EXPECT_GT(expected, 20);
        EXPECT_LT(expected, 180);
        EXPECT_NEAR(f->At(30, 30)[0], expected, 1);
        EXPECT_NEAR(f->At(10, 50)[0], expected, 1);
    }
}

// A texture tiles from the image's top-left pixel or stretches into the
// bounds; an empty or missing path changes nothing; fill mode 2 stretches
// like 1.
TEST(ShapeEffectApply, Textures)
{
    if (CountImageWriters() == 0)
        InitImageCodecs();
    char folder[] = "/tmp/tavu_effects_XXXXXX";
    ASSERT_TRUE(mkdtemp(folder));
    const std::string checker = std::string(folder) + "/checker.png";
    const std::string red = std::string(folder) + "/red.png";
    {
        KW_BaseImage image;
        image.Allocate(2, 2, 32);
        const rgb_color colours[4] = {
            {255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}};
        for (int i = 0; i < 4; i++)
            std::memcpy(image.PixelAddress(i % 2, i / 2), &colours[i], 4);
        ASSERT_EQ(SaveImage(checker.c_str(), &image, PngWriterIndex, 95), 0);
        image.Allocate(1, 1, 32);
        image.Fill(MakeColor(255, 0, 0, 255));
        ASSERT_EQ(SaveImage(red.c_str(), &image, PngWriterIndex, 95), 0);
    }
    {
        Fixture f(16, 16);
        f.Rect(4, 4, 11, 11);
        SS_Texture texture;
        texture.fTexturePath = checker.c_str();
        f.Apply(texture);
        const int expected[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
        for (int y = 4; y <= 11; y++)
            for (int x = 4; x <= 11; x++) {
                const int* e = expected[(y % 2) * 2 + x % 2];
                EXPECT_TRUE(IsColour(f.At(x, y), e[0], e[1], e[2])) << x << "," << y;
                EXPECT_EQ(f.Alpha(x, y), 255);
            }
        EXPECT_EQ(f.Alpha(1, 1), 0);
    }
    for (int mode : {1, 2}) {
        Fixture f(16, 16);
        f.Rect(4, 4, 11, 11);
        f.bounds.Set(4, 4, 7, 11);
        SS_Texture texture;
        texture.fTexturePath = red.c_str();
        texture.fFillMode = mode;
        f.Apply(texture);
        for (int y = 4; y <= 11; y++)
            for (int x = 4; x <= 11; x++) {
                if (x <= 7) {
                    EXPECT_TRUE(IsColour(f.At(x, y), 255, 0, 0)) << mode << " " << x << "," << y;
                } else {
                    EXPECT_TRUE(IsShapeColour(f.At(x, y))) << mode << " " << x << "," << y;
                }
                EXPECT_EQ(f.Alpha(x, y), 255);
            }
    }
    for (const std::string& path : {std::string(), std::string(folder) + "/missing.png"}) {
        Fixture f(16, 16);
        f.Rect(4, 4, 11, 11);
        const std::vector<uint8_t> before = f.Bytes();
        SS_Texture texture;
        texture.fTexturePath = path.c_str();
        f.Apply(texture);
        EXPECT_TRUE(before == f.Bytes()) << path;
    }
    unlink(checker.c_str());
    unlink(red.c_str());
    rmdir(folder);
}

// Roughness 0 blurs by the smallest window before the sketchy ramp: a line
// one pixel wide keeps its place at alpha 116 (blurred 85), a lone pixel
// vanishes (blurred 28); the colour stays.
TEST(ShapeEffectApply, SketchySmallestWindow)
{
    Fixture f(32, 32);
    f.Rect(10, 0, 10, 31);
    f.SetAlpha(25, 16, 255);
    SS_Sketchy sketchy;
    sketchy.fRoughness = 0.0f;
    f.Apply(sketchy);
    for (int y = 2; y < 30; y++) {
        EXPECT_EQ(f.Alpha(10, y), 116) << y;
        EXPECT_EQ(f.Alpha(9, y), 0) << y;
        EXPECT_EQ(f.Alpha(11, y), 0) << y;
        EXPECT_TRUE(IsShapeColour(f.At(10, y)));
    }
    EXPECT_EQ(f.Alpha(25, 16), 0);
}

// The pen at angle 0 with a radius of 10 pixels: a vertical bar three pixels
// wide becomes opaque over nine pixels with three partly transparent pixels
// on each side; a horizontal bar three pixels high stays three opaque
// pixels high with one faint row above and below. Radii above 30 pixels act
// as 30.
TEST(ShapeEffectApply, AngledPenAlongAndAcross)
{
    auto run = [](bool vertical, float radiusPx) {
        Fixture f(80, 80);
        if (vertical)
            f.Rect(39, 0, 41, 79);
        else
            f.Rect(0, 39, 79, 41);
        SS_AngledPen pen;
        pen.fPenAngle = 0.0f;
        pen.fPenRadius = Px(radiusPx);
        f.Apply(pen);
        std::vector<int> profile; // across the bar through the middle
        for (int i = 0; i < 80; i++)
            profile.push_back(vertical ? f.Alpha(i, 40) : f.Alpha(40, i));
        return profile;
    };
    auto count = [](const std::vector<int>& p, bool opaque) {
        int n = 0;
        for (int a : p)
            n += opaque ? a == 255 : (a > 0 && a < 255);
        return n;
    };
    const std::vector<int> across = run(true, 10);
    EXPECT_EQ(count(across, true), 9);
    EXPECT_EQ(count(across, false), 6);
    for (int x = 36; x <= 44; x++)
        EXPECT_EQ(across[x], 255) << x;
    for (int x : {33, 34, 35, 45, 46, 47})
        EXPECT_TRUE(across[x] > 0 && across[x] < 255) << x << " " << across[x];

    const std::vector<int> along = run(false, 10);
    EXPECT_EQ(count(along, true), 3);
    EXPECT_EQ(count(along, false), 2);
    for (int y = 39; y <= 41; y++)
        EXPECT_EQ(along[y], 255) << y;
    EXPECT_TRUE(along[38] > 0 && along[38] < 128) << along[38];
    EXPECT_TRUE(along[42] > 0 && along[42] < 128) << along[42];

    EXPECT_TRUE(run(true, 30) == run(true, 31));
    EXPECT_TRUE(run(true, 30) == run(true, 60));
    EXPECT_FALSE(run(true, 29) == run(true, 30));
}
