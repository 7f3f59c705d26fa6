// The soft (Gaussian cross-section) lines compared, as digests of the whole
// target, with the pixels they produced when these figures were taken:
// steep, shallow and diagonal lines both ways, short lines and dots, lines
// that leave the clip rectangle (whose cross-sections pile up on its edge),
// translucent colours, a thick pen, a line longer than one fixed-point walk,
// chains of many tiny segments as a graph curve draws them, and the 15-, 16-
// and 8-bit targets. Speed work on the soft line must leave every byte as it
// is; a changed digest names the case.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "graphics/kw_graphics.h"
#include "graphics_test_support.h"

using gfxtest::Canvas;

namespace {

const int kWidth = 97;
const int kHeight = 83;

// FNV-1a over the described bytes of every row.
uint64_t Digest(const Canvas& c)
{
    uint64_t h = 14695981039346656037ull;
    const int rowBytes = c.info.width * c.info.bytesPerPixel;
    for (int y = 0; y < c.info.height; y++) {
        const uint8_t* p = c.Row(y);
        for (int x = 0; x < rowBytes; x++) {
            h ^= p[x];
            h *= 1099511628211ull;
        }
    }
    return h;
}

// A background that changes in every channel, so that each blend shows.
void FillBackground(Canvas& c)
{
    for (int y = 0; y < c.info.height; y++) {
        for (int x = 0; x < c.info.width; x++) {
            uint8_t* p = c.At(x, y);
            const int v = (x * 7 + y * 3) & 0xFF;
            for (int i = 0; i < c.info.bytesPerPixel; i++)
                p[i] = static_cast<uint8_t>(v + i * 61 + (y & 1) * 19);
        }
    }
}

// A curve through many short segments: a zigzag of one value step per
// `step` pixels, as the timeline's graph draws it.
void Zigzag(KW_Graphics& g, float step, float low, float high)
{
    int i = 0;
    g.MoveTo(2.0f, high);
    for (float x = 2.0f + step; x < kWidth - 2; x += step, i++) {
        const float t = static_cast<float>(i % 7) / 6.0f;
        g.LineTo(x, high + (low - high) * t);
    }
}

struct IdentityCase {
    const char* name;
    int depth;
    std::function<void(KW_Graphics&)> draw;
    uint64_t expected;
};

} // namespace

TEST(GraphicsSoftLineIdentity, EveryCaseKeepsItsPixels)
{
    const IdentityCase cases[] = {
        {"steep down", 32, [](KW_Graphics& g) { g.DrawLine(20.3f, 3.6f, 27.8f, 75.2f); },
         0x3b213a4f06c4f8acull},
        {"steep up", 32, [](KW_Graphics& g) { g.DrawLine(60.5f, 79.0f, 52.25f, 4.4f); },
         0xed4d80fc1813902bull},
        {"shallow right", 32, [](KW_Graphics& g) { g.DrawLine(4.7f, 30.2f, 90.1f, 41.9f); },
         0x4d04ce156c891b07ull},
        {"shallow left", 32, [](KW_Graphics& g) { g.DrawLine(91.0f, 60.6f, 3.3f, 52.0f); },
         0x5ca110f0ce7930eeull},
        {"diagonal", 32, [](KW_Graphics& g) { g.DrawLine(5.5f, 5.5f, 75.5f, 75.5f); }, 0x93fc47462ff3962full},
        {"vertical and horizontal", 32,
         [](KW_Graphics& g) {
             g.DrawLine(40.0f, 2.0f, 40.0f, 80.0f);
             g.DrawLine(2.0f, 41.5f, 94.0f, 41.5f);
         },
         0x5262af75d7546520ull},
        {"short and dots", 32,
         [](KW_Graphics& g) {
             g.DrawLine(10.2f, 10.7f, 11.1f, 10.9f);
             g.DrawLine(30.9f, 20.1f, 31.3f, 21.8f);
             g.DrawLine(50.0f, 50.0f, 50.0f, 50.0f);
             g.DrawLine(70.6f, 12.4f, 70.6f, 12.4f);
         },
         0xc91fcddbacd1989bull},
        {"clipped by the target", 32,
         [](KW_Graphics& g) {
             g.DrawLine(-30.0f, 10.0f, 50.0f, -20.0f);
             g.DrawLine(80.0f, -40.0f, 110.0f, 120.0f);
             g.DrawLine(0.2f, 0.2f, 0.4f, 82.6f);
             g.DrawLine(96.6f, 82.8f, 3.0f, 82.4f);
         },
         0x5f781a5229abfefdull},
        {"clipped by a rectangle", 32,
         [](KW_Graphics& g) {
             g.SetClipRect(KW_Rect(15, 12, 70, 60));
             g.DrawLine(5.0f, 30.0f, 90.0f, 38.0f);
             g.DrawLine(40.0f, 0.0f, 46.0f, 82.0f);
             g.DrawLine(15.2f, 12.3f, 70.4f, 59.9f);
             Zigzag(g, 1.0f, 70.0f, 5.0f);
         },
         0x6efa7235fc2f710cull},
        {"translucent", 32,
         [](KW_Graphics& g) {
             g.SetColor(200, 40, 90, 128);
             g.DrawLine(3.0f, 70.0f, 93.0f, 9.0f);
             g.SetColor(10, 220, 30, 1);
             g.DrawLine(3.0f, 9.0f, 93.0f, 70.0f);
             g.SetColor(255, 255, 255, 254);
             g.DrawLine(48.0f, 2.0f, 49.5f, 80.0f);
         },
         0x2db70e08bd922101ull},
        {"thick pen", 32,
         [](KW_Graphics& g) {
             g.SetPenWidth(3);
             g.DrawLine(6.0f, 12.0f, 88.0f, 70.0f);
             g.SetPenWidth(2);
             g.DrawLine(80.0f, 5.0f, 70.0f, 78.0f);
         },
         0xc70e7f24defb1d77ull},
        {"graph curve, one pixel per step", 32, [](KW_Graphics& g) { Zigzag(g, 1.0f, 78.0f, -30.0f); },
         0x04a75119bdf86f45ull},
        {"graph curve, eight pixels per step", 32, [](KW_Graphics& g) { Zigzag(g, 8.0f, 80.0f, 4.0f); },
         0x8ea3c828cc8d5042ull},
        {"graph curves over each other", 32,
         [](KW_Graphics& g) {
             const rgb_color colours[] = {{192, 96, 96, 255}, {96, 192, 96, 255}, {96, 96, 192, 128}};
             for (const rgb_color& c : colours) {
                 g.SetColor(c);
                 Zigzag(g, 2.0f, 76.0f, 6.0f);
             }
         },
         0xf0d584cae7cf618aull},
        {"16-bit", 16, [](KW_Graphics& g) { Zigzag(g, 3.0f, 78.0f, 3.0f); }, 0x7662d1a1a730f889ull},
        {"15-bit", 15, [](KW_Graphics& g) { g.DrawLine(4.0f, 70.0f, 90.0f, 20.0f); }, 0x214ff2ef8d3e4f2full},
        {"8-bit", 8, [](KW_Graphics& g) { g.DrawLine(4.0f, 20.0f, 90.0f, 70.0f); }, 0x961b94c785c90c55ull},
    };
    for (const IdentityCase& c : cases) {
        Canvas canvas(kWidth, kHeight, c.depth);
        FillBackground(canvas);
        gfxtest::TestGraphics g(&canvas.info);
        g.BeginDraw();
        g.SetColor(30, 60, 220, 255);
        g.SetSmoothing(true);
        c.draw(g);
        EXPECT_TRUE(canvas.GuardsIntact()) << c.name;
        char now[32];
        std::snprintf(now, sizeof(now), "0x%016llxull", static_cast<unsigned long long>(Digest(canvas)));
        EXPECT_EQ(Digest(canvas), c.expected) << c.name << " now " << now;
    }
}

TEST(GraphicsSoftLineIdentity, ALongLineIsDrawnInPiecesThatMeet)
{
    // Longer than one fixed-point walk: the pieces meet end to start.
    Canvas canvas(3000, 40);
    FillBackground(canvas);
    gfxtest::TestGraphics g(&canvas.info);
    g.BeginDraw();
    g.SetColor(250, 20, 20, 200);
    g.SetSmoothing(true);
    g.DrawLine(1.5f, 5.0f, 2996.0f, 33.0f);
    EXPECT_TRUE(canvas.GuardsIntact());
    EXPECT_EQ(Digest(canvas), 0x5f417a91837baeb8ull) << std::hex << Digest(canvas);
}
