// The graphics object: target and clip, drawing state, view set-up, the
// transform stack and coordinate conversions.
#include <gtest/gtest.h>

#include <cmath>

#include "graphics/kw_graphics.h"
#include "graphics_test_support.h"

using gfxtest::Canvas;
using gfxtest::TestGraphics;

namespace {

// A matrix whose w' is -1 for every point: everything lies behind the eye.
KW_Matrix BehindEye()
{
    KW_Matrix m;
    m.m[3][3] = -1.0f;
    return m;
}

// A freshly built object uses the whole 20 by 10 target and starts drawing in opaque black with
// one-pixel pens and solid fill.
TEST(GraphicsCore, FreshObjectHasDocumentedDefaults)
{
    Canvas c(20, 10);
    TestGraphics g(&c.info);
    EXPECT_EQ(g.Width(), 20);
    EXPECT_EQ(g.Height(), 10);
    const rgb_color col = g.Color();
    EXPECT_EQ(col.r, 0);
    EXPECT_EQ(col.a, 255);
    // With red, green and blue all 0, the packed 32-bit form 0xff000000 shows alpha 255 held in
    // the top byte; the 555 and 565 forms of black are 0.
    EXPECT_EQ(g.fColor32, 0xff000000u);
    EXPECT_EQ(g.fColor555, 0);
    EXPECT_EQ(g.fColor565, 0);
    EXPECT_EQ(g.fColorIndex, KW_ColorMap::Default().NearestIndex(0, 0, 0));
    EXPECT_EQ(g.PenWidth(), 1);
    EXPECT_EQ(g.FillMode(), FILL_COLOR);
    EXPECT_FLOAT_EQ(g.CurveStep(), 5.0f);
    EXPECT_EQ(g.CurveSegments(), 128);
    EXPECT_FALSE(g.fJitter);
    EXPECT_EQ(g.fJitterAmplitude, 8);
    EXPECT_EQ(g.fJitterScale, 32);
    EXPECT_EQ(g.fJitterSeed, 0);
    EXPECT_FALSE(g.Antialiasing());
    EXPECT_FALSE(g.Smoothing());
    EXPECT_EQ(g.ViewMode(), 1);
    EXPECT_EQ(g.fClipRect.left, 0);
    EXPECT_EQ(g.fClipRect.top, 0);
    // The clip rectangle is inclusive, so a 20 by 10 target gives right 19 and bottom 9, not 20
    // and 10.
    EXPECT_EQ(g.fClipRect.right, 19);
    EXPECT_EQ(g.fClipRect.bottom, 9);
    EXPECT_EQ(g.fClipBitmap.bits, c.info.bits);
    EXPECT_EQ(g.PixelAddress(3, 2), c.At(3, 2));
}

TEST(GraphicsCore, MissingTargetIsReported)
{
    // Built with no target: every query that needs one fails, but drawing calls must still be
    // harmless.
    TestGraphics g;
    KW_BitmapInfo out;
    KW_Rect r(0, 0, 5, 5);
    // Queries that need a target give -4; SetBuffer gives -3 for a null info and for an info whose
    // bits are missing.
    EXPECT_EQ(g.GetBitmapInfo(&out), -4);
    EXPECT_EQ(g.GetSubBitmap(&out, r), -4);
    EXPECT_EQ(g.SetBuffer(nullptr), -3);
    KW_BitmapInfo noBits;
    noBits.width = 4;
    noBits.height = 4;
    EXPECT_EQ(g.SetBuffer(&noBits), -3);
    // A refused SetBuffer leaves the object without a target.
    EXPECT_EQ(g.BitmapInfo()->bits, nullptr);
    EXPECT_EQ(g.SetClipRect(KW_Rect(0, 0, 3, 3)), -4);

    // Drawing without a target does nothing and does not crash.
    g.BeginShape();
    gfxtest::AddRectOutline(g, 0, 0, 3, 3);
    g.EndShape();
    g.Clear(1, 2, 3, 4);
}

TEST(GraphicsCore, SubBitmapClipsAndRefusesMisses)
{
    Canvas c(20, 10);
    TestGraphics g(&c.info);
    KW_BitmapInfo out;
    KW_Rect r(15, 8, 30, 2); // not normalised, reaches past the target
    // GetSubBitmap rewrites r in place: top and bottom are swapped to 2 and 8 and right is cut to
    // 19, so the view is 5 by 7 pixels from (15, 2) and keeps the target's row stride.
    ASSERT_EQ(g.GetSubBitmap(&out, r), 0);
    EXPECT_EQ(r.left, 15);
    EXPECT_EQ(r.top, 2);
    EXPECT_EQ(r.right, 19);
    EXPECT_EQ(r.bottom, 8);
    EXPECT_EQ(out.bits, c.At(15, 2));
    EXPECT_EQ(out.width, 5);
    EXPECT_EQ(out.height, 7);
    EXPECT_EQ(out.bytesPerRow, c.info.bytesPerRow);

    // Wholly to the right of the 20-pixel-wide target, so nothing is left after clipping and -3
    // comes back.
    KW_Rect miss(25, 0, 30, 5);
    EXPECT_EQ(g.GetSubBitmap(&out, miss), -3);
}

TEST(GraphicsCore, ColourFormsFollowEveryColourChange)
{
    struct Case {
        int r, g, b, a;
    };
    // The last case has components above 255; only their low byte counts, so (0x1ff, 0x100, 0x17f,
    // 0x3ff) acts as (255, 0, 127, 255).
    const Case cases[] = {
        {255, 255, 255, 255}, {200, 100, 50, 128}, {8, 4, 8, 0}, {0x1ff, 0x100, 0x17f, 0x3ff}};
    TestGraphics g;
    for (const Case& k : cases) {
        g.SetColor(k.r, k.g, k.b, k.a);
        const int r = k.r & 255, gg = k.g & 255, b = k.b & 255, a = k.a & 255;
        SCOPED_TRACE(r * 1000000 + gg * 1000 + b);
        // Worked for (200, 100, 50): 555 is (25 << 10) | (12 << 5) | 6 = 25990, and 565 is (25 <<
        // 11) | (25 << 5) | 6 = 52006.
        EXPECT_EQ(g.fColor555, ((r >> 3) << 10) | ((gg >> 3) << 5) | (b >> 3));
        EXPECT_EQ(g.fColor565, ((r >> 3) << 11) | ((gg >> 2) << 5) | (b >> 3));
        EXPECT_EQ(g.fColor32, gfxtest::Pack(r, gg, b, a));
        EXPECT_EQ(g.fColorIndex, KW_ColorMap::Default().NearestIndex(r, gg, b));
        EXPECT_EQ(g.Color().a, a);
    }
}

TEST(GraphicsCore, StateSettersApplyTheirRules)
{
    TestGraphics g;
    // Fewer than 2 curve segments are raised to 2.
    g.SetCurveSegments(1);
    EXPECT_EQ(g.CurveSegments(), 2);
    g.SetCurveSegments(40);
    EXPECT_EQ(g.CurveSegments(), 40);
    // The first argument becomes the amplitude; a scale of 0, or of -5 below, is held at 1.
    g.SetJitter(8, 0, 1);
    EXPECT_TRUE(g.fJitter);
    EXPECT_EQ(g.fJitterScale, 1);
    g.SetJitter(3, -5, 2);
    EXPECT_EQ(g.fJitterScale, 1);
    // ClearJitter only switches jitter off; the amplitude set before is kept.
    g.ClearJitter();
    EXPECT_FALSE(g.fJitter);
    EXPECT_EQ(g.fJitterAmplitude, 3);

    // After ResetBounds the first two outputs are 1e6 and the last two -1e6, an inverted box.
    g.ResetBounds();
    float a, b, cc, d;
    g.GetBounds(a, b, cc, d);
    EXPECT_EQ(a, 1e6f);
    EXPECT_EQ(b, 1e6f);
    EXPECT_EQ(cc, -1e6f);
    EXPECT_EQ(d, -1e6f);
}

TEST(GraphicsCore, FillModeDropsMaskBitsWithoutPlanes)
{
    Canvas c(8, 8);
    struct Case {
        int bits;
        bool plane;
        int expected;
    };
    // Without a mask plane only the low two bits of the mode survive, so 31 becomes 3 and 8 loses
    // every bit; a result of 0, like an input of 0, becomes 1. With a plane, 9 and 16 pass
    // unchanged.
    const Case cases[] = {
        {0, false, 1}, {8, false, 1}, {9, false, 1},  {9, true, 9},   {3, false, 3},
        {2, false, 2}, {0, true, 1},  {16, true, 16}, {31, false, 3},
    };
    for (const Case& k : cases) {
        TestGraphics g(&c.info);
        if (k.plane)
            g.PushMask(true);
        g.SetFillMode(k.bits);
        EXPECT_EQ(g.FillMode(), k.expected) << "bits " << k.bits << " plane " << k.plane;
    }
}

TEST(GraphicsCore, StackHasThirtyTwoLevels)
{
    TestGraphics g;
    // 31 pushes from level 0 reach index 31, the last of the 32 levels.
    for (int i = 0; i < 31; i++)
        g.Push();
    EXPECT_EQ(g.fStackIndex, 31);
    g.Translate(5, 0);
    g.Push(); // ignored at the last level
    EXPECT_EQ(g.fStackIndex, 31);
    EXPECT_FLOAT_EQ(g.CurrentTransform().m[3][0], 5.0f);
    // Pop returns the new index and brings back the matrix saved before the translation.
    EXPECT_EQ(g.Pop(), 30);
    EXPECT_FLOAT_EQ(g.CurrentTransform().m[3][0], 0.0f);

    TestGraphics h;
    h.Translate(7, 3);
    // Popping at level 0 returns 0 and leaves the current matrix as it is.
    EXPECT_EQ(h.Pop(), 0);
    EXPECT_FLOAT_EQ(h.CurrentTransform().m[3][0], 7.0f);
    EXPECT_FLOAT_EQ(h.CurrentTransform().m[3][1], 3.0f);
}

TEST(GraphicsCore, PushCopiesAndPopRestores)
{
    Canvas c(100, 100);
    TestGraphics g(&c.info);
    g.BeginDraw();
    g.Translate(10, 20);
    g.Push();
    g.Scale(2, 2);
    KW_Point p;
    ASSERT_TRUE(g.WorldToScreen(KW_Vector2(1, 1), p));
    // The scale acts inside the translated frame: (1, 1) becomes (2, 2), then (12, 22).
    EXPECT_EQ(p, KW_Point(12, 22)); // scaled in the translated frame
    g.Pop();
    ASSERT_TRUE(g.WorldToScreen(KW_Vector2(1, 1), p));
    EXPECT_EQ(p, KW_Point(11, 21));
}

TEST(GraphicsCore, TransformsComposeInTheCurrentFrame)
{
    Canvas c(100, 100);
    TestGraphics g(&c.info);
    g.BeginDraw();
    g.Translate(10, 0);
    // A quarter turn clears fAxisAligned; it takes (5, 0) to (0, 5), which the translation moves
    // to (10, 5).
    g.Rotate((float)M_PI / 2.0f);
    EXPECT_FALSE(g.fAxisAligned);
    KW_Point p;
    ASSERT_TRUE(g.WorldToScreen(KW_Vector2(5, 0), p));
    // A quarter turn of (5, 0) in the translated frame.
    EXPECT_EQ(p, KW_Point(10, 5));

    // EndDraw drops back to stack level 0 and marks the transform axis-aligned again.
    g.EndDraw();
    EXPECT_TRUE(g.fAxisAligned);
    EXPECT_EQ(g.fStackIndex, 0);

    g.BeginDraw();
    KW_Matrix m;
    m.Translate(3, 4, 0);
    // Applying any matrix, even a pure translation, clears fAxisAligned; (1, 1) plus (3, 4) gives
    // (4, 5).
    g.ApplyMatrix(m);
    EXPECT_FALSE(g.fAxisAligned);
    ASSERT_TRUE(g.WorldToScreen(KW_Vector2(1, 1), p));
    EXPECT_EQ(p, KW_Point(4, 5));
}

TEST(GraphicsCore, ViewSetUp)
{
    struct Case {
        int mode;
        float zoom, panX, panY, rotation;
        KW_Vector2 world;
        KW_Point pixel;
        bool axisAligned;
    };
    // On a 200 by 100 target mode 1 maps world to pixels one to one, while mode 2 puts the origin
    // at the centre (100, 50), makes one unit 50 pixels (half the height) and points y up: (1, 1)
    // lands on (150, 0). Zoom 0.5 halves that, so (1, 0) lands on (125, 50); mode 1 with pan (5,
    // 1) and zoom 2 takes (0, 0) to (10, 2); a half-turn view rotation negates (10, 5).
    const Case cases[] = {
        {1, 1, 0, 0, 0, {3, 4}, {3, 4}, true},       {2, 1, 0, 0, 0, {0, 0}, {100, 50}, true},
        {2, 1, 0, 0, 0, {1, 1}, {150, 0}, true},     {2, 1, 0, 0, 0, {-1, -1}, {50, 100}, true},
        {1, 2, 5, 1, 0, {0, 0}, {10, 2}, true}, // pan first, then zoom
        {2, 0.5f, 0, 0, 0, {1, 0}, {125, 50}, true}, {1, 1, 0, 0, (float)M_PI, {10, 5}, {-10, -5}, false},
    };
    for (const Case& k : cases) {
        Canvas c(200, 100);
        TestGraphics g(&c.info);
        g.SetViewMode(k.mode);
        g.SetZoom(k.zoom);
        g.SetPan(k.panX, k.panY);
        g.SetViewRotation(k.rotation);
        g.BeginDraw();
        KW_Point p;
        EXPECT_TRUE(g.WorldToScreen(k.world, p));
        EXPECT_EQ(p, k.pixel) << "mode " << k.mode << " world " << k.world.x << "," << k.world.y;
        EXPECT_EQ(g.fAxisAligned, k.axisAligned);
    }
}

TEST(GraphicsCore, BeginDrawRebuildsMatrixZeroAndForgetsPlanes)
{
    Canvas c(10, 10);
    TestGraphics g(&c.info);
    // The translation and push happen before BeginDraw, which must throw both away.
    g.Translate(4, 4);
    g.Push();
    g.PushMask(true);
    g.PushMask(false);
    g.BeginDraw();
    EXPECT_EQ(g.fStackIndex, 0);
    EXPECT_EQ(g.fMaskPlanes, 0);
    // BeginDraw forgets the planes but keeps the mask buffer.
    EXPECT_NE(g.fMask, nullptr); // the buffer stays
    KW_Point p;
    g.WorldToScreen(KW_Vector2(1, 1), p);
    EXPECT_EQ(p, KW_Point(1, 1));
}

TEST(GraphicsCore, ConversionsBehindTheEyeGiveFallbacks)
{
    Canvas c(200, 100);
    TestGraphics g(&c.info);
    g.BeginDraw();
    // With w' negative, every conversion returns false and writes a fixed fallback: (-10, -10) for
    // pixel outputs and (-2, 1.1) for the vector form.
    g.ApplyMatrix(BehindEye());
    KW_Point p(1, 1);
    EXPECT_FALSE(g.WorldToScreen(KW_Vector2(3, 3), p));
    EXPECT_EQ(p, KW_Point(-10, -10));
    KW_Vector2 v;
    EXPECT_FALSE(g.WorldToScreen(KW_Vector2(3, 3), v));
    EXPECT_FLOAT_EQ(v.x, -2.0f);
    EXPECT_FLOAT_EQ(v.y, 1.1f);
    KW_Point q(1, 1);
    EXPECT_FALSE(g.WorldToPixel(KW_Vector2(3, 3), q, 0, 0, 1));
    EXPECT_EQ(q, KW_Point(-10, -10));
}

TEST(GraphicsCore, ConversionsInFront)
{
    Canvas c(200, 100);
    TestGraphics g(&c.info);
    g.BeginDraw();
    g.Translate(20, 10);
    g.Scale(2, 2);

    KW_Vector2 v;
    // The vector form is normalised: the target centre is (0, 0) and one unit is half the height,
    // y up. So (65, -5) goes through the matrix to pixel (150, 0), which becomes (1, 1).
    ASSERT_TRUE(g.WorldToScreen(KW_Vector2(40, 20), v)); // pixel (100, 50): the centre
    EXPECT_NEAR(v.x, 0.0f, 1e-6);
    EXPECT_NEAR(v.y, 0.0f, 1e-6);
    ASSERT_TRUE(g.WorldToScreen(KW_Vector2(65, -5), v)); // pixel (150, 0)
    EXPECT_NEAR(v.x, 1.0f, 1e-6);
    EXPECT_NEAR(v.y, 1.0f, 1e-6);

    KW_Point px;
    ASSERT_TRUE(g.WorldToPixel(KW_Vector2(1.25f, 0), px, 0.5f, 1.0f, 0.5f));
    EXPECT_EQ(px, KW_Point(12, 6)); // ((22.5 + 0.5) / 2, (10 + 1) / 2) rounded half away

    KW_Vector2 w;
    // ScreenToWorld undoes the matrix: ((30 - 20) / 2, (16 - 10) / 2) = (5, 3); the
    // three-component form gives z 0.
    g.ScreenToWorld(KW_Point(30, 16), w);
    EXPECT_NEAR(w.x, 5.0f, 1e-5);
    EXPECT_NEAR(w.y, 3.0f, 1e-5);
    KW_Vector3 w3;
    g.ScreenToWorld(KW_Point(30, 16), w3);
    EXPECT_NEAR(w3.x, 5.0f, 1e-5);
    EXPECT_NEAR(w3.y, 3.0f, 1e-5);
    EXPECT_NEAR(w3.z, 0.0f, 1e-5);
}

TEST(GraphicsCore, RoundingIsHalfAwayFromZero)
{
    const struct {
        float v;
        int r;
    } cases[] = {{0.5f, 1}, {-0.5f, -1}, {1.49f, 1}, {-1.5f, -2}, {2.5f, 3}, {0.0f, 0}, {-0.49f, 0}};
    for (const auto& k : cases)
        EXPECT_EQ(KW_Graphics::RoundF(k.v), k.r) << k.v;
}

TEST(GraphicsCore, CurrentScaleMeasuresInPercentOfHeight)
{
    Canvas c(400, 200);
    TestGraphics g(&c.info);
    g.SetZoom(4.0f);
    g.BeginDraw();
    // 0.02 units at zoom 4 = 0.08 pixels = 0.04 percent of 200 rows.
    EXPECT_NEAR(g.CurrentScale(false), 0.04f, 1e-5);
    // With true the zoom is left out: 0.02 pixels is 0.01 percent of 200 rows.
    EXPECT_NEAR(g.CurrentScale(true), 0.01f, 1e-5);
    // The matrix is affine here, so another world point measures the same.
    EXPECT_NEAR(g.CurrentScale(false, KW_Vector2(50, 50)), 0.04f, 1e-5);

    // Behind the eye the value is capped at 10.
    g.ApplyMatrix(BehindEye());
    g.Scale(1e6f, 1e6f);
    EXPECT_NEAR(g.CurrentScale(false), 10.0f, 1e-4);
}

TEST(GraphicsCore, ClipRectGoesThroughTheMatrixAndIsClamped)
{
    Canvas c(50, 40);
    TestGraphics g(&c.info);
    KW_BitmapInfo out;

    // A rectangle larger than the 50 by 40 target is clamped to 0..49 by 0..39.
    EXPECT_EQ(g.SetClipRect(KW_Rect(-10, -10, 100, 100)), 0);
    EXPECT_EQ(g.fClipRect.left, 0);
    EXPECT_EQ(g.fClipRect.top, 0);
    EXPECT_EQ(g.fClipRect.right, 49);
    EXPECT_EQ(g.fClipRect.bottom, 39);

    g.BeginDraw();
    g.Translate(25, 20);
    g.Rotate((float)M_PI / 2.0f);
    // (-5, -2) -> (27, 15) and (10, 4) -> (21, 30): normalised.
    EXPECT_EQ(g.SetClipRect(KW_Rect(-5, -2, 10, 4)), 0);
    EXPECT_EQ(g.fClipRect.left, 21);
    EXPECT_EQ(g.fClipRect.top, 15);
    EXPECT_EQ(g.fClipRect.right, 27);
    EXPECT_EQ(g.fClipRect.bottom, 30);
    EXPECT_EQ(g.fClipBitmap.bits, c.At(21, 15));
    // The view starts at the clip's top-left corner and is 27 - 21 + 1 = 7 wide and 30 - 15 + 1 =
    // 16 high.
    EXPECT_EQ(g.fClipBitmap.width, 7);
    EXPECT_EQ(g.fClipBitmap.height, 16);

    // ResetClip returns to the whole target.
    g.ResetClip();
    EXPECT_EQ(g.fClipRect.right, 49);
    EXPECT_EQ(g.fClipBitmap.bits, c.info.bits);
    (void)out;
}

TEST(GraphicsCore, NewTargetResetsClipAndFreesMask)
{
    Canvas a(30, 30), b(12, 8);
    TestGraphics g(&a.info);
    g.SetClipRect(KW_Rect(5, 5, 10, 10));
    g.PushMask(true);
    g.PushMask(true);
    ASSERT_NE(g.fMask, nullptr);
    // A new target frees the mask buffer and resets the clip to the new 12 by 8 size, right 11 and
    // bottom 7.
    EXPECT_EQ(g.SetBuffer(&b.info), 0);
    EXPECT_EQ(g.fMask, nullptr);
    EXPECT_EQ(g.fMaskPlanes, 2); // kept until the next BeginDraw
    EXPECT_EQ(g.fClipRect.right, 11);
    EXPECT_EQ(g.fClipRect.bottom, 7);
    EXPECT_EQ(g.fClipBitmap.bits, b.info.bits);
    g.BeginDraw();
    EXPECT_EQ(g.fMaskPlanes, 0);
}

TEST(GraphicsCore, ResetStateRestoresDefaultsAndDropsAntialiasing)
{
    Canvas c(10, 10);
    TestGraphics g(&c.info);
    g.SetColor(1, 2, 3, 4);
    g.SetPenWidth(5);
    g.SetSmoothing(true);
    g.SetCurveStep(1.0f);
    g.SetCurveSegments(9);
    g.SetJitter(1, 2, 3);
    g.SetAntialiasing(true);
    // Turning antialiasing on creates fRasterizer; ResetState must release it and set it back to
    // null.
    ASSERT_NE(g.fRasterizer, nullptr);
    g.SetClipRect(KW_Rect(1, 1, 2, 2));
    g.ResetState();
    EXPECT_EQ(g.fColor32, 0xff000000u);
    EXPECT_EQ(g.PenWidth(), 1);
    EXPECT_FALSE(g.Smoothing());
    EXPECT_FLOAT_EQ(g.CurveStep(), 5.0f);
    EXPECT_EQ(g.CurveSegments(), 128);
    EXPECT_FALSE(g.fJitter);
    EXPECT_EQ(g.fJitterAmplitude, 8);
    EXPECT_FALSE(g.Antialiasing());
    EXPECT_EQ(g.fRasterizer, nullptr);
    // ResetState also resets the clip to the whole 10 by 10 target.
    EXPECT_EQ(g.fClipRect.right, 9);
}

} // namespace
