// Mask planes and masked fills, picking by drawing, text placement, bitmaps
// through the matrix, and clearing.
//
// Golden images: regenerate with
//   TAVU_REGEN_GOLDEN=1 <build>/tests/tavu_graphics_tests --gtest_filter='GraphicsTextGolden*'
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "graphics/kw_blit.h"
#include "graphics/kw_font.h"
#include "graphics/kw_graphics.h"
#include "graphics_test_support.h"

using gfxtest::Canvas;
using gfxtest::Pack;
using gfxtest::TestGraphics;

namespace {

// Bounds are inclusive on all four sides, matching the inclusive rectangles that the fills below
// are expected to cover.
bool Inside(int x, int y, int l, int t, int r, int b)
{
    return x >= l && x <= r && y >= t && y <= b;
}

// Adds the rectangle's outline as one shape between BeginShape and EndShape. The current fill mode
// then decides whether the canvas, the mask plane, or both change.
void FillOutline(KW_Graphics& g, int l, int t, int r, int b)
{
    g.BeginShape();
    gfxtest::AddRectOutline(g, (float)l, (float)t, (float)r, (float)b);
    g.EndShape();
}

// --- Mask planes ---------------------------------------------------------------------

TEST(GraphicsMask, AtMostEightPlanes)
{
    // Nine pushes alternate between filled (even i) and empty planes, and the count must stop at
    // eight. Plane i uses bit i, so fMaskAllBits covers all eight bits, fMaskBit is the top
    // plane's bit (bit 7, 128) and its inverse is 127.
    Canvas c(6, 4);
    TestGraphics g(&c.info);
    for (int i = 0; i < 9; i++)
        g.PushMask(i % 2 == 0);
    EXPECT_EQ(g.fMaskPlanes, 8);
    EXPECT_EQ(g.fMaskAllBits, 255);
    EXPECT_EQ(g.fMaskBit, 128);
    EXPECT_EQ(g.fMaskBitInverse, 127);
    EXPECT_EQ(g.fMask[0], 0x55); // planes 0, 2, 4, 6 filled; the ninth push ignored
}

TEST(GraphicsMask, PoppedPlaneKeepsItsBitsUntilPushedAgain)
{
    // A filled plane, then an empty one, then a pop leaves one plane. On the 6 x 4 canvas every
    // mask byte has bit 0 set and bit 1 clear.
    Canvas c(6, 4);
    TestGraphics g(&c.info);
    g.PushMask(true);
    g.PushMask(false);
    g.PopMask();
    EXPECT_EQ(g.fMaskPlanes, 1);
    EXPECT_EQ(g.fMaskAllBits, 1);
    // The mask holds one byte per pixel, so 6 x 4 gives 24 bytes. Only the two lowest bits are
    // compared.
    for (int i = 0; i < 24; i++)
        ASSERT_EQ(g.fMask[i] & 3, 1);
    // Pushing a filled plane again sets bit 1 over the old contents, so every byte reads 3.
    g.PushMask(true);
    for (int i = 0; i < 24; i++)
        ASSERT_EQ(g.fMask[i] & 3, 3);
}

TEST(GraphicsMask, LastPopDropsMaskFillModes)
{
    // Each case pairs a fill mode with the mode expected once the last plane is gone. While one
    // plane remains the mode must be unchanged, and a third pop with no plane must leave the count
    // at zero.
    const struct {
        int mode, after;
    } cases[] = {{12, 1}, {9, 1}, {3, 3}, {16, 1}, {6, 2}};
    for (const auto& k : cases) {
        Canvas c(4, 4);
        TestGraphics g(&c.info);
        g.PushMask(true);
        g.PushMask(true);
        g.SetFillMode(k.mode);
        g.PopMask();
        EXPECT_EQ(g.FillMode(), k.mode) << "one plane left";
        g.PopMask();
        EXPECT_EQ(g.FillMode(), k.after) << "mode " << k.mode;
        g.PopMask(); // no plane: nothing
        EXPECT_EQ(g.fMaskPlanes, 0);
    }
}

TEST(GraphicsMask, ClearMaskClearsOnlyTheTopPlane)
{
    Canvas c(5, 5);
    TestGraphics g(&c.info);
    g.ClearMask(); // no plane: nothing
    g.PushMask(true);
    // With the only plane cleared, bit 0 is zero in all 25 bytes.
    g.ClearMask();
    for (int i = 0; i < 25; i++)
        ASSERT_EQ(g.fMask[i], 0);
    // These pushes become planes 2 and 3 (bits 1 and 2). Clearing the top plane removes only bit
    // 2, so bit 1 stays and bit 0 stays cleared from before, giving 2.
    g.PushMask(true);
    g.PushMask(true);
    g.ClearMask();
    for (int i = 0; i < 25; i++)
        ASSERT_EQ(g.fMask[i], 2);
}

TEST(GraphicsMask, ShapesAddRemoveAndFillThroughPlanes)
{
    Canvas c(20, 20);
    TestGraphics g(&c.info);
    // The red colour is set so that a canvas change would show, yet FILL_ADD_MASK must touch only
    // the plane.
    g.SetColor(255, 0, 0, 255);
    g.PushMask(false);

    g.SetFillMode(FILL_ADD_MASK);
    FillOutline(g, 2, 2, 9, 9);
    EXPECT_EQ(c.CountNot32(0), 0); // only the plane changes
    // Removing the 2..4 square cuts the top-left corner out of the 2..9 square in the plane.
    g.SetFillMode(FILL_REMOVE_MASK);
    FillOutline(g, 2, 2, 4, 4);
    for (int y = 0; y < 20; y++)
        for (int x = 0; x < 20; x++)
            ASSERT_EQ(g.fMask[y * 20 + x], Inside(x, y, 2, 2, 9, 9) && !Inside(x, y, 2, 2, 4, 4) ? 1 : 0)
                << x << "," << y;

    // An in-mask fill over 3..13 paints only where the shape meets the plane. For example (3,3) is
    // inside the removed corner and stays zero, while (5,5) turns red.
    g.SetFillMode(FILL_IN_MASK);
    FillOutline(g, 3, 3, 13, 13);
    for (int y = 0; y < 20; y++)
        for (int x = 0; x < 20; x++) {
            const bool drawn = Inside(x, y, 3, 3, 9, 9) && !Inside(x, y, 2, 2, 4, 4);
            ASSERT_EQ(c.Pixel32(x, y), drawn ? Pack(255, 0, 0, 255) : 0u) << x << "," << y;
        }
}

TEST(GraphicsMask, FillInMaskNeedsEveryPlane)
{
    // Plane 0 covers everything, plane 1 columns 10..19 and plane 2 rows 10..19. A full-canvas
    // in-mask fill may paint only where all three bits are set, which is the bottom-right
    // quadrant.
    Canvas c(20, 20);
    TestGraphics g(&c.info);
    g.SetColor(0, 0, 255, 128);
    g.PushMask(true);  // plane 0: everything
    g.PushMask(false); // plane 1: the right half
    g.SetFillMode(FILL_ADD_MASK);
    FillOutline(g, 10, 0, 19, 19);
    g.PushMask(false); // plane 2: the bottom half
    g.SetFillMode(FILL_ADD_MASK);
    FillOutline(g, 0, 10, 19, 19);
    g.SetFillMode(FILL_IN_MASK);
    FillOutline(g, 0, 0, 19, 19);
    // Alpha 128 makes the fill blend rather than store. The expected pixel is therefore the colour
    // blended onto a zero pixel with the same routine.
    uint32_t blended = 0;
    BlendPixel32(&blended, Pack(0, 0, 255, 128));
    for (int y = 0; y < 20; y++)
        for (int x = 0; x < 20; x++)
            ASSERT_EQ(c.Pixel32(x, y), x >= 10 && y >= 10 ? blended : 0u) << x << "," << y;
}

TEST(GraphicsMask, CombinedModesFillAndUpdate)
{
    struct Case {
        int mode;
        bool drawsAll; // the whole shape is filled (not only inside the mask)
        // The plane value expected at every pixel of the shape after the combined fill.
        uint8_t maskInside;
    };
    // The cases expect FILL_IN_MASK together with FILL_ADD_MASK to paint the whole shape. Only
    // IN_MASK with REMOVE_MASK stays limited to the masked left half.
    const Case cases[] = {
        {FILL_IN_MASK | FILL_ADD_MASK, true, 1},
        {FILL_COLOR | FILL_ADD_MASK, true, 1},
        {FILL_COLOR | FILL_REMOVE_MASK, true, 0},
        {FILL_IN_MASK | FILL_REMOVE_MASK, false, 0},
    };
    for (const Case& k : cases) {
        Canvas c(10, 10);
        TestGraphics g(&c.info);
        g.SetColor(9, 9, 9, 255);
        g.PushMask(false);
        g.SetFillMode(FILL_ADD_MASK);
        FillOutline(g, 0, 0, 4, 9); // left half in the plane
        g.SetFillMode(k.mode);
        FillOutline(g, 2, 2, 7, 7);
        for (int y = 0; y < 10; y++)
            for (int x = 0; x < 10; x++) {
                const bool shape = Inside(x, y, 2, 2, 7, 7);
                // A limited fill reaches only columns 0..4, the part of the plane that the setup
                // fill set.
                const bool drawn = shape && (k.drawsAll || x <= 4);
                ASSERT_EQ(c.Pixel32(x, y) != 0, drawn) << "mode " << k.mode << " at " << x << "," << y;
                // The mask is checked only inside the shape. Outside it keeps the values from the
                // setup fill.
                if (shape) {
                    ASSERT_EQ(g.fMask[y * 10 + x], k.maskInside)
                        << "mode " << k.mode << " at " << x << "," << y;
                }
            }
    }
}

TEST(GraphicsMask, MaskModesWithoutABufferTouchNothing)
{
    Canvas a(10, 10), b(10, 10);
    TestGraphics g(&a.info);
    g.PushMask(true);
    g.SetFillMode(FILL_IN_MASK | FILL_ADD_MASK | FILL_COLOR);
    g.SetBuffer(&b.info); // frees the buffer, the plane stays counted
    ASSERT_EQ(g.fMask, nullptr);
    ASSERT_EQ(g.fMaskPlanes, 1);
    // After the buffer was freed, an in-mask fill must leave the new target untouched, and an
    // add-to-mask fill must not allocate a buffer.
    g.SetFillMode(FILL_IN_MASK);
    FillOutline(g, 1, 1, 8, 8);
    EXPECT_EQ(b.CountNot32(0), 0);
    g.SetFillMode(FILL_ADD_MASK);
    FillOutline(g, 1, 1, 8, 8);
    EXPECT_EQ(g.fMask, nullptr);

    // A push that must allocate while a plane is counted: the lower plane
    // starts all set, so it hides nothing.
    g.PushMask(false);
    EXPECT_EQ(g.fMaskPlanes, 2);
    // 0xFD has every bit set except bit 1, the newly pushed empty plane. Bit 0 of the lower plane
    // is set, as the comment above requires.
    EXPECT_EQ(g.fMask[0], 0xFD);
}

TEST(GraphicsMask, ClearIgnoresClipAndMasks)
{
    Canvas c(12, 9);
    TestGraphics g(&c.info);
    // A 3..5 clip and an empty plane with FILL_IN_MASK would block ordinary fills. Both Clear
    // overloads must still fill all 12 x 9 pixels and leave the guard area intact.
    g.SetClipRect(KW_Rect(3, 3, 5, 5));
    g.PushMask(false);
    g.SetFillMode(FILL_IN_MASK);
    g.Clear(10, 20, 30, 40);
    EXPECT_EQ(c.CountNot32(Pack(10, 20, 30, 40)), 0);
    g.Clear(MakeColor(1, 2, 3, 4));
    EXPECT_EQ(c.CountNot32(Pack(1, 2, 3, 4)), 0);
    EXPECT_TRUE(c.GuardsIntact());
}

// --- Picking ------------------------------------------------------------------------------

TEST(GraphicsPick, WindowAroundThePoint)
{
    struct Case {
        KW_Point p;
        bool armed;
        int l, r, t, b;
    };
    // fPickRect is ordered left, right, top, bottom. (10,10) gives 7..13, three pixels on each
    // side. (0,0) is clamped to 0..3, and (19,14) on the 20 x 15 canvas is clamped to 19 and 14.
    // Points off the canvas leave picking unarmed.
    const Case cases[] = {
        {{0, 0}, true, 0, 3, 0, 3},   {{10, 10}, true, 7, 13, 7, 13}, {{19, 14}, true, 16, 19, 11, 14},
        {{-1, 5}, false, 0, 0, 0, 0}, {{20, 5}, false, 0, 0, 0, 0},   {{5, 15}, false, 0, 0, 0, 0},
    };
    for (const Case& k : cases) {
        Canvas c(20, 15);
        TestGraphics g(&c.info);
        g.BeginPicking(k.p);
        if (!k.armed) {
            EXPECT_EQ(g.fPickPoint, KW_Point(-1, -1));
            // A pixel inside the would-be window changes, yet an unarmed Pick must still report
            // false.
            c.At(5, 5)[0] = 9;
            EXPECT_FALSE(g.Pick());
            continue;
        }
        EXPECT_EQ(g.fPickRect[0], k.l);
        EXPECT_EQ(g.fPickRect[1], k.r);
        EXPECT_EQ(g.fPickRect[2], k.t);
        EXPECT_EQ(g.fPickRect[3], k.b);
    }
}

TEST(GraphicsPick, LineThroughTheWindowIsPickedOnce)
{
    Canvas c(30, 30, 32, 0xff);
    TestGraphics g(&c.info);
    g.BeginPicking(KW_Point(15, 15));
    // Nothing has been drawn yet, so the window matches its saved state.
    EXPECT_FALSE(g.Pick());
    g.SetColor(0, 0, 0, 255);
    g.DrawLine(0, 16, 29, 16);
    // The line at y 16 crosses the 12..18 window around (15,15). Pick reports it, and the window's
    // pixels are put back to white while pixels outside the window keep the line.
    EXPECT_TRUE(g.Pick());
    for (int x = 12; x <= 18; x++)
        EXPECT_EQ(c.Pixel32(x, 16), 0xffffffffu) << x; // restored
    EXPECT_EQ(c.Pixel32(5, 16), Pack(0, 0, 0, 255));   // outside the window: kept
    // The window was restored by the previous Pick, so a second Pick finds nothing.
    EXPECT_FALSE(g.Pick());

    g.DrawLine(0, 25, 29, 25); // misses the window
    EXPECT_FALSE(g.Pick());
}

TEST(GraphicsPick, EveryPixelSize)
{
    for (int depth : {8, 15, 16, 24, 32}) {
        Canvas c(10, 10, depth, 0x11);
        TestGraphics g(&c.info);
        g.BeginPicking(KW_Point(5, 5));
        // (7,8) lies inside the 2..8 window around (5,5). One whole pixel is overwritten with 0x77
        // bytes.
        uint8_t* p = c.At(7, 8);
        const int bpp = c.info.bytesPerPixel;
        std::memset(p, 0x77, (size_t)bpp);
        // Every depth except 24 is expected to report the change and put back the 0x11 fill byte.
        EXPECT_EQ(g.Pick(), depth != 24) << "depth " << depth;
        if (depth != 24) {
            EXPECT_EQ(p[0], 0x11) << "depth " << depth;
        }
        EXPECT_FALSE(g.Pick());
    }
}

// --- Text ------------------------------------------------------------------------------------

struct GraphicsText : public ::testing::Test {
    // Each test gets built-in font 0. The unique_ptr owns it and deletes it after the test.
    void SetUp() override { font.reset(KW_Font::BuiltInFont(0)); }
    std::unique_ptr<KW_Font> font;
};

TEST_F(GraphicsText, AtThePenPosition)
{
    const char* text = "abc";
    const int w = font->StringWidth(text);
    const int a = font->Ascent();
    // Asserting an ascent of 11 fixes the worked offsets: a / 2 = 5 and a / 8 = 1.
    ASSERT_EQ(a, 11);
    struct Case {
        int h, v;
        int x, y; // where the pen starts and the baseline lies
    };
    // Starting from the pen at (40, 30), TEXT_LEFT puts the text's right end at the pen (x = 40 -
    // w) and TEXT_RIGHT starts the text there. TEXT_CENTER puts the baseline at 30 + 5 - 1 = 34
    // and TEXT_BOTTOM at 30 + 11 - 1 = 40.
    const Case cases[] = {
        {TEXT_LEFT, TEXT_TOP, 40 - w, 30},
        {TEXT_RIGHT, TEXT_TOP, 40, 30},
        {TEXT_CENTER, TEXT_CENTER, 40 - w / 2, 30 + a / 2 - a / 8},
        {TEXT_RIGHT, TEXT_BOTTOM, 40, 30 + a - a / 8},
        {9, 9, 40, 30}, // unknown codes leave the position
    };
    for (const Case& k : cases) {
        Canvas got(80, 60), want(80, 60);
        TestGraphics g(&got.info);
        g.SetFont(font.get());
        g.SetColor(255, 255, 255, 255);
        g.MoveTo(40.4f, 29.6f); // rounded to (40, 30)
        g.DrawText(text, k.h, k.v);
        const rgb_color white = MakeColor(255, 255, 255, 255);
        // The reference is drawn straight through the font on a second canvas. The pixels can only
        // match if DrawText chose the same start and baseline.
        font->DrawString(&want.info, text, k.x, k.y, &white);
        // Keeps the comparison from passing on two empty canvases.
        EXPECT_GT(want.CountNot32(0), 0);
        EXPECT_TRUE(got.SamePixels(want)) << "h " << k.h << " v " << k.v;
    }
}

TEST_F(GraphicsText, InARectangle)
{
    const char* text = "Wig";
    const int w = font->StringWidth(text);
    const int a = font->Ascent();
    const KW_Rect r(10, 10, 69, 49); // 60 x 40
    struct Case {
        int h, v;
        int x, y;
    };
    // The 60 x 40 rectangle has its centre at (40, 30). Inside a rectangle TEXT_LEFT starts at the
    // left edge, and TEXT_TOP puts the baseline at 10 + 11 - 1 = 20 for this font.
    const Case cases[] = {
        {TEXT_LEFT, TEXT_TOP, 10, 10 + a - a / 8},
        {TEXT_RIGHT, TEXT_BOTTOM, 69 - w, 49}, // right end at r.right, baseline on r.bottom
        {TEXT_CENTER, TEXT_CENTER, 40 - w / 2, 30 + a / 2 - a / 8},
        {TEXT_LEFT, TEXT_BOTTOM, 10, 49},
    };
    for (const Case& k : cases) {
        Canvas got(80, 60), want(80, 60);
        TestGraphics g(&got.info);
        g.SetFont(font.get());
        g.SetColor(200, 100, 0, 255);
        g.DrawText(text, r, k.h, k.v);
        const rgb_color col = MakeColor(200, 100, 0, 255);
        font->DrawString(&want.info, text, k.x, k.y, &col);
        EXPECT_TRUE(got.SamePixels(want)) << "h " << k.h << " v " << k.v;
    }
}

TEST_F(GraphicsText, ClippedToTheClipRectangleAndNeedsAFont)
{
    Canvas got(80, 40), want(80, 40);
    TestGraphics g(&got.info);
    g.SetColor(255, 255, 255, 255);
    g.MoveTo(5, 20);
    g.DrawText("nothing", TEXT_RIGHT, TEXT_TOP); // no font yet
    EXPECT_EQ(got.CountNot32(0), 0);

    g.SetFont(font.get());
    // With a font set, the text starts at the pen and has its baseline on 20. Only pixels inside
    // the 10..30 x 12..25 clip may change.
    g.SetClipRect(KW_Rect(10, 12, 30, 25));
    g.DrawText("Hello there", TEXT_RIGHT, TEXT_TOP);
    // The same text drawn in full, then everything outside the clip erased.
    const rgb_color white = MakeColor(255, 255, 255, 255);
    font->DrawString(&want.info, "Hello there", 5, 20, &white);
    for (int y = 0; y < 40; y++)
        for (int x = 0; x < 80; x++)
            if (!Inside(x, y, 10, 12, 30, 25))
                std::memset(want.At(x, y), 0, 4);
    // Part of the text lies inside the clip, so something must have been drawn.
    EXPECT_GT(got.CountNot32(0), 0);
    EXPECT_TRUE(got.SamePixels(want));
}

// --- Bitmaps ----------------------------------------------------------------------------------

// A small 32-bit source whose pixels all differ.
struct Source {
    Canvas c;
    // Red is 10 + 20x, green is 10 + 20y, blue is 100 and alpha is shared. For example, (2,1)
    // holds (50, 30, 100, alpha), so any shift or mirror in a blit shows up.
    Source(int w, int h, uint8_t alpha = 255) : c(w, h)
    {
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) {
                const uint32_t v = Pack(10 + x * 20, 10 + y * 20, 100, alpha);
                std::memcpy(c.At(x, y), &v, 4);
            }
    }
};

TEST(GraphicsBitmap, OperationsLandAtTheRoundedPosition)
{
    using Op = std::function<void(KW_Graphics&, const KW_BitmapInfo*, float, float)>;
    using Ref = std::function<void(const KW_BitmapInfo*, KW_BitmapInfo*, int, int)>;
    struct Case {
        const char* name;
        Op draw;
        Ref ref;
    };
    // Each case pairs a graphics call with the blit routine that must produce the same pixels at
    // the rounded integer position. The faded case passes -60 and false to both sides alike.
    const Case cases[] = {
        {"copy", [](KW_Graphics& g, const KW_BitmapInfo* s, float x, float y) { g.DrawBitmap(s, x, y); },
         [](const KW_BitmapInfo* s, KW_BitmapInfo* d, int x, int y) { BitmapBlit(s, d, x, y); }},
        {"blend",
         [](KW_Graphics& g, const KW_BitmapInfo* s, float x, float y) { g.BlendBitmap(s, x, y, true); },
         [](const KW_BitmapInfo* s, KW_BitmapInfo* d, int x, int y) { BitmapBlendNormal(s, d, x, y, true); }},
        {"faded",
         [](KW_Graphics& g, const KW_BitmapInfo* s, float x, float y) {
             g.BlendBitmapFaded(s, x, y, -60, false);
         },
         [](const KW_BitmapInfo* s, KW_BitmapInfo* d, int x, int y) {
             BitmapBlendFaded(s, d, x, y, -60, false);
         }},
        {"min alpha",
         [](KW_Graphics& g, const KW_BitmapInfo* s, float x, float y) { g.DrawBitmapMinAlpha(s, x, y); },
         [](const KW_BitmapInfo* s, KW_BitmapInfo* d, int x, int y) { BitmapCopyMinAlpha(s, d, x, y); }},
    };
    // Alpha 180 makes the blending operations differ from the plain copy.
    Source src(3, 2, 180);
    for (const Case& k : cases) {
        // (10.5, 3.5) rounds to (11, 4); with a clip rectangle the position
        // stays absolute and the part outside the clip is left alone.
        for (bool clipped : {false, true}) {
            Canvas got(20, 12, 32, 0x60), want(20, 12, 32, 0x60);
            TestGraphics g(&got.info);
            if (clipped)
                g.SetClipRect(KW_Rect(12, 0, 19, 11));
            g.BeginDraw();
            k.draw(g, &src.c.info, 10.5f, 3.5f);
            // The reference is drawn unclipped. When clipped, only columns 12 and up are copied
            // into want, so the columns on the left keep the 0x60 fill.
            Canvas full(20, 12, 32, 0x60);
            k.ref(&src.c.info, &full.info, 11, 4);
            for (int y = 0; y < 12; y++)
                for (int x = 0; x < 20; x++)
                    if (!clipped || x >= 12)
                        std::memcpy(want.At(x, y), full.At(x, y), 4);
            EXPECT_TRUE(got.SamePixels(want)) << k.name << (clipped ? " clipped" : "");
            // (12,4) lies in both the source's footprint (11..13 x 4..5) and the clip, so each
            // operation must actually have changed it.
            EXPECT_NE(want.Pixel32(12, 4), 0x60606060u) << k.name;
        }
    }
}

TEST(GraphicsBitmap, BehindTheEyeDrawsNothing)
{
    Source src(2, 2);
    Canvas c(10, 10);
    TestGraphics g(&c.info);
    g.BeginDraw();
    KW_Matrix behind;
    // m[3][3] = -1 puts the drawing behind the eye, as the test name says. None of the three
    // bitmap calls may write a pixel.
    behind.m[3][3] = -1.0f;
    g.ApplyMatrix(behind);
    g.DrawBitmap(&src.c.info, 2, 2);
    g.BlendBitmap(&src.c.info, 2, 2, true);
    g.DrawBitmapScaled(&src.c.info, 2, 2, 4, 4, false);
    EXPECT_EQ(c.CountNot32(0), 0);
}

TEST(GraphicsBitmap, ScaledCopyThroughTheMatrix)
{
    Source src(4, 4);
    struct Case {
        const char* name;
        std::function<void(KW_Graphics&)> transform;
        float x, y, w, h;
        int left, top, width, height; // the blit's rectangle; width 0: nothing
    };
    // The expected rectangles follow from transforming the corners (x, y) and (x + w - 1, y + h -
    // 1) and rounding. Scaled: (1,1)..(4,4) becomes 2..8, width 7. Translated: 0.2 + 10.4 rounds
    // to 11. Rotated: 9.4 rounds to 9 and 7.6 to 8, giving 4 x 6. Mirrored: 20 down to 13 is
    // reversed, so nothing is drawn.
    const Case cases[] = {
        {"identity", [](KW_Graphics&) {}, 3, 4, 5, 6, 3, 4, 5, 6},
        {"scaled", [](KW_Graphics& g) { g.Scale(2, 2); }, 1, 1, 4, 4, 2, 2, 7, 7},
        {"translated", [](KW_Graphics& g) { g.Translate(10.4f, 0); }, 0.2f, 0, 8, 8, 11, 0, 8, 8},
        {"mirrored", [](KW_Graphics& g) { g.Scale(-1, 1); }, -20, 0, 8, 8, 0, 0, 0, 0},
        {"rotated", [](KW_Graphics& g) { g.Rotate(0.001f); }, 6, 3, 4.4f, 5.6f, 6, 3, 4, 6},
    };
    for (const Case& k : cases) {
        Canvas got(40, 30), want(40, 30);
        TestGraphics g(&got.info);
        g.BeginDraw();
        k.transform(g);
        g.DrawBitmapScaled(&src.c.info, k.x, k.y, k.w, k.h, false);
        // A width of 0 means want stays empty, so got must stay empty too.
        if (k.width > 0)
            BitmapBlitScaled(&src.c.info, &want.info, k.left, k.top, k.width, k.height, false);
        EXPECT_TRUE(got.SamePixels(want)) << k.name;
        EXPECT_TRUE(got.GuardsIntact()) << k.name;
    }
}

// --- Golden image -----------------------------------------------------------------------------

TEST(GraphicsTextGolden, BuiltInAndFreeTypeText)
{
    // A white 32-bit canvas, compared with the stored graphics_text.png at the end.
    Canvas c(240, 120, 32, 0xff);
    TestGraphics g(&c.info);
    g.BeginDraw();
    const KW_Rect box(10, 10, 229, 109);
    g.SetColor(0, 0, 0, 255);
    std::unique_ptr<KW_Font> small(KW_Font::BuiltInFont(0));
    std::unique_ptr<KW_Font> large(KW_Font::BuiltInFont(4));
    g.SetFont(small.get());
    g.DrawText("left top", box, TEXT_LEFT, TEXT_TOP);
    g.DrawText("right bottom", box, TEXT_RIGHT, TEXT_BOTTOM);
    g.SetColor(200, 20, 20, 255);
    g.SetFont(large.get());
    g.DrawText("Centred", box, TEXT_CENTER, TEXT_CENTER);
    // Alpha 160 makes this text blend over the white canvas rather than store.
    g.SetColor(20, 20, 200, 160);
    g.MoveTo(120.0f, 30.0f);
    g.DrawText("translucent", TEXT_CENTER, TEXT_TOP);

    // A FreeType face when the library and DejaVu are available.
    if (KW_InitFreeType() == 0) {
        std::unique_ptr<KW_Font> face(
            KW_Font::OpenFontFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
        if (face) {
            face->SetPixelSize(18);
            g.SetFont(face.get());
            g.SetColor(0, 120, 0, 255);
            g.MoveTo(120.0f, 80.0f);
            g.DrawText("DejaVu 18", TEXT_CENTER, TEXT_BOTTOM);
            // The font is cleared before face goes out of scope and deletes it.
            g.SetFont(nullptr);
        }
    }
    // An empty string means the canvas matched the golden image. Otherwise the returned text is
    // reported as the failure.
    EXPECT_EQ(gfxtest::CompareGolden("graphics_text.png", c, 2, 4), "");
}

} // namespace
