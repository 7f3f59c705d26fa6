/*
 * Checks the expectations on the integer point and rectangle types and the float vector and box
 * types. Rectangles keep inclusive sides, so a rectangle from 0 to 9 is ten wide, and several
 * tables check how reversed sides are handled: Union takes them as given, while Intersects and
 * Clip normalise them first. The ClipLine tables trace where clipped ends round in the integer
 * version and keep fractions in the float one. Vector tests show zero vectors normalising to a
 * fixed axis and angles in radians turning counter-clockwise.
 */
#include "foundation/kw_geometry.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

const float kPi = 3.14159265358979f;

void ExpectRect(const KW_Rect& r, int l, int t, int rt, int b)
{
    EXPECT_EQ(r.left, l);
    EXPECT_EQ(r.top, t);
    EXPECT_EQ(r.right, rt);
    EXPECT_EQ(r.bottom, b);
}

// A tolerance of 0 asks for an exact match; callers pass it where the expected values have no
// rounding.
void ExpectVec(const KW_Vector3& v, float x, float y, float z, float tol = 1e-5f)
{
    EXPECT_NEAR(v.x, x, tol);
    EXPECT_NEAR(v.y, y, tol);
    EXPECT_NEAR(v.z, z, tol);
}

} // namespace

TEST(KW_PointTest, Arithmetic)
{
    KW_Point p(3, 4);
    KW_Point q(1, -2);
    EXPECT_EQ(p + q, KW_Point(4, 2));
    EXPECT_EQ(p - q, KW_Point(2, 6));
    EXPECT_NE(p, q);
    // Because += returns the point itself, the chained -= applies to r: (3,4) + (1,-2) = (4,2),
    // minus (10,10) gives (-6,-8).
    KW_Point r = p;
    (r += q) -= KW_Point(10, 10);
    EXPECT_EQ(r, KW_Point(-6, -8));
    r.Offset(6, 8);
    EXPECT_EQ(r, KW_Point());
}

TEST(KW_RectTest, SidesAreInclusive)
{
    KW_Rect r(0, 0, 9, 9);
    EXPECT_EQ(r.Width(), 10);
    EXPECT_EQ(r.Height(), 10);
    EXPECT_TRUE(r.Contains(KW_Point(9, 9)));
    EXPECT_TRUE(r.Contains(KW_Point(0, 0)));
    EXPECT_FALSE(r.Contains(KW_Point(10, 9)));
    EXPECT_FALSE(r.Contains(KW_Point(-1, 0)));
    EXPECT_EQ(r.Size(), KW_Point(10, 10));
    EXPECT_EQ(r.BottomRight(), KW_Point(9, 9));
    EXPECT_EQ(r.TopRight(), KW_Point(9, 0));
    EXPECT_EQ(r.BottomLeft(), KW_Point(0, 9));

    // A default rectangle is one pixel wide and high, since its right side equals its left.
    KW_Rect empty;
    EXPECT_EQ(empty.Width(), 1);
    EXPECT_EQ(empty.Height(), 1);
}

TEST(KW_RectTest, InsetOffsetMoveTo)
{
    KW_Rect r(0, 0, 9, 9);
    ExpectRect(KW_Rect(r).Inset(2, 2), 2, 2, 7, 7);
    // A negative inset grows the rectangle by that much on every side.
    ExpectRect(KW_Rect(r).Inset(-1, -1), -1, -1, 10, 10);
    ExpectRect(KW_Rect(r).Offset(5, -3), 5, -3, 14, 6);
    KW_Rect m(10, 20, 14, 29);
    // MoveTo keeps the size: 5 wide and 10 high from (-3,4) ends at right 1 and bottom 13.
    m.MoveTo(-3, 4);
    ExpectRect(m, -3, 4, 1, 13);
}

TEST(KW_RectTest, UnionAndInclude)
{
    KW_Rect r(0, 0, 9, 9);
    r.Union(KW_Rect(5, -5, 20, 3));
    ExpectRect(r, 0, -5, 20, 9);
    // Neither operand is normalised first.
    KW_Rect u(0, 0, 9, 9);
    // Union is a plain min and max of the stored sides: min(0,20) = 0 and max(9,5) = 9 leave u as
    // it was.
    u.Union(KW_Rect(20, 20, 5, 5));
    ExpectRect(u, 0, 0, 9, 9);
    KW_Rect i(0, 0, 9, 9);
    i.Include(KW_Point(-2, 12));
    ExpectRect(i, -2, 0, 9, 12);
}

TEST(KW_RectTest, NormalizeSwapsReversedSides)
{
    KW_Rect r(9, 8, 1, 2);
    r.Normalize();
    ExpectRect(r, 1, 2, 9, 8);
}

TEST(KW_RectTest, Intersects)
{
    const KW_Rect base(0, 0, 9, 9);
    struct Case {
        KW_Rect other;
        bool expected;
    } cases[] = {
        {KW_Rect(9, 0, 15, 9), true},                                  // shares one column
        {KW_Rect(0, 9, 9, 15), true},                                  // shares one row
        {KW_Rect(10, 0, 15, 9), false},                                // just beside
        {KW_Rect(15, 5, 5, 1), true},                                  // reversed, taken normalised
        {KW_Rect(-5, -5, -1, -1), false}, {KW_Rect(2, 2, 3, 3), true}, // inside
        {KW_Rect(-5, -5, 20, 20), true},                               // around
    };
    for (const Case& c : cases) {
        KW_Rect other = c.other;
        EXPECT_EQ(base.Intersects(other), c.expected)
            << other.left << "," << other.top << "," << other.right << "," << other.bottom;
        // Intersects takes its argument normalised but leaves it untouched, as this check shows.
        ExpectRect(other, c.other.left, c.other.top, c.other.right, c.other.bottom);
    }
}

TEST(KW_RectTest, Clip)
{
    const KW_Rect base(0, 0, 9, 9);
    struct Case {
        KW_Rect in;
        bool expected;
        KW_Rect out;
    } cases[] = {
        {KW_Rect(5, 5, 20, 20), true, KW_Rect(5, 5, 9, 9)},
        {KW_Rect(10, 0, 12, 5), false, KW_Rect(10, 0, 12, 5)},
        {KW_Rect(20, 20, 5, 5), true, KW_Rect(5, 5, 9, 9)},    // normalised first
        {KW_Rect(12, 5, 10, 0), false, KW_Rect(10, 0, 12, 5)}, // stays normalised
        {KW_Rect(-3, 2, 4, 100), true, KW_Rect(0, 2, 4, 9)},
        {KW_Rect(9, 9, 9, 9), true, KW_Rect(9, 9, 9, 9)},
    };
    for (const Case& c : cases) {
        KW_Rect r = c.in;
        EXPECT_EQ(base.Clip(r), c.expected);
        ExpectRect(r, c.out.left, c.out.top, c.out.right, c.out.bottom);
    }
}

TEST(KW_RectTest, ClipLineInteger)
{
    struct Case {
        KW_Rect rect;
        KW_Point a, b;
        bool expected;
        KW_Point ea, eb; // checked only when expected is true
    } cases[] = {
        {KW_Rect(0, 0, 9, 9), {-10, 5}, {20, 5}, true, {0, 5}, {9, 5}},
        {KW_Rect(0, 0, 9, 9), {-10, 5}, {5, -10}, false, {}, {}},
        {KW_Rect(0, 0, 9, 9), {-5, -5}, {-1, 20}, false, {}, {}},
        {KW_Rect(0, 0, 9, 9), {2, 3}, {7, 8}, true, {2, 3}, {7, 8}},    // inside: unchanged
        {KW_Rect(0, 0, 9, 9), {5, -10}, {5, 30}, true, {5, 0}, {5, 9}}, // top and bottom
        {KW_Rect(0, 0, 9, 9), {20, 5}, {-10, 5}, true, {9, 5}, {0, 5}}, // ends keep their roles
        {KW_Rect(0, 0, 9, 9), {-1, 4}, {1, 5}, true, {0, 5}, {1, 5}},   // 4.5 rounds up
        // -4.5 rounds away from zero to -5
        {KW_Rect(-10, -10, 10, 10), {-11, -4}, {-9, -5}, true, {-10, -5}, {-9, -5}},
        {KW_Rect(0, 0, 9, 9), {-10, -10}, {19, 19}, true, {0, 0}, {9, 9}}, // diagonal
    };
    for (const Case& c : cases) {
        KW_Point a = c.a, b = c.b;
        EXPECT_EQ(c.rect.ClipLine(a, b), c.expected) << c.a.x << "," << c.a.y << " " << c.b.x << "," << c.b.y;
        // On false the ends' values are not checked, so the table leaves them empty.
        if (c.expected) {
            EXPECT_EQ(a, c.ea) << a.x << "," << a.y;
            EXPECT_EQ(b, c.eb) << b.x << "," << b.y;
        }
    }
}

TEST(KW_RectTest, ClipLineFloatKeepsFractions)
{
    const KW_Rect r(0, 0, 9, 9);
    float x1 = -10, y1 = 5, x2 = 20, y2 = 5;
    EXPECT_TRUE(r.ClipLine(x1, y1, x2, y2));
    EXPECT_FLOAT_EQ(x1, 0);
    EXPECT_FLOAT_EQ(y1, 5);
    EXPECT_FLOAT_EQ(x2, 9);
    EXPECT_FLOAT_EQ(y2, 5);

    x1 = -1, y1 = 4, x2 = 1, y2 = 5;
    EXPECT_TRUE(r.ClipLine(x1, y1, x2, y2));
    EXPECT_FLOAT_EQ(x1, 0);
    // The float version keeps the 4.5 that the integer version rounds to 5 for the same line.
    EXPECT_FLOAT_EQ(y1, 4.5f);

    x1 = -10, y1 = 5, x2 = 5, y2 = -10;
    EXPECT_FALSE(r.ClipLine(x1, y1, x2, y2));
}

TEST(KW_Vector2Test, NormAndOrthogonal)
{
    // A zero vector normalises to (0,1) instead of dividing by zero.
    EXPECT_EQ(KW_Vector2(0, 0).Norm().x, 0.0f);
    EXPECT_EQ(KW_Vector2(0, 0).Norm().y, 1.0f);
    KW_Vector2 v(3, 4);
    EXPECT_FLOAT_EQ(v.Mag(), 5);
    EXPECT_FLOAT_EQ(v.SquaredMag(), 25);
    v.NormMe();
    EXPECT_FLOAT_EQ(v.x, 0.6f);
    EXPECT_FLOAT_EQ(v.y, 0.8f);
    KW_Vector2 z;
    z.NormMe();
    EXPECT_EQ(z.y, 1.0f);
    // GetOrthogonal turns a quarter counter-clockwise, taking (1,0) to (0,1).
    KW_Vector2 o = KW_Vector2(1, 0).GetOrthogonal();
    EXPECT_EQ(o.x, 0.0f);
    EXPECT_EQ(o.y, 1.0f);
}

TEST(KW_Vector2Test, RotateCounterClockwise)
{
    KW_Vector2 v(1, 0);
    // kPi is a float, so the rotated values are compared within a tolerance.
    v.Rotate(kPi / 2);
    EXPECT_NEAR(v.x, 0, 1e-6);
    EXPECT_NEAR(v.y, 1, 1e-6);
    KW_Vector2 w(2, 1);
    w.Rotate(kPi);
    EXPECT_NEAR(w.x, -2, 1e-5);
    EXPECT_NEAR(w.y, -1, 1e-5);
}

TEST(KW_Vector2Test, OperatorsReturnCopies)
{
    KW_Vector2 v(1, 2);
    // Unlike KW_Point, KW_Vector2's += returns a copy: v becomes (2,3) and changing c leaves v
    // alone.
    KW_Vector2 c = (v += KW_Vector2(1, 1));
    c.x = 100; // a copy: v is untouched
    EXPECT_FLOAT_EQ(v.x, 2);
    EXPECT_FLOAT_EQ(c.y, 3);
    KW_Vector2 s = 2.0f * v;
    EXPECT_FLOAT_EQ(s.x, 4);
    EXPECT_FLOAT_EQ(s.y, 6);
    EXPECT_FLOAT_EQ((v / 2.0f).y, 1.5f);
    EXPECT_FLOAT_EQ(v.Dot(KW_Vector2(3, -1)), 3);
}

TEST(KW_Vector3Test, NormCrossDot)
{
    // A zero 3D vector normalises to (0,0,1), exactly.
    KW_Vector3 n = KW_Vector3(0, 0, 0).Norm();
    ExpectVec(n, 0, 0, 1, 0);
    ExpectVec(KW_Vector3(0, 3, 4).Norm(), 0, 0.6f, 0.8f);
    ExpectVec(KW_Vector3(1, 0, 0).Cross(KW_Vector3(0, 1, 0)), 0, 0, 1, 0);
    // (1,2,3) × (4,5,6) = (2·6−3·5, 3·4−1·6, 1·5−2·4) = (-3, 6, -3).
    ExpectVec(KW_Vector3(1, 2, 3).Cross(KW_Vector3(4, 5, 6)), -3, 6, -3, 0);
    EXPECT_FLOAT_EQ(KW_Vector3(1, 2, 3).Dot(KW_Vector3(4, 5, 6)), 32);
    ExpectVec(0.5f * KW_Vector3(2, 4, 6) - KW_Vector3(1, 1, 1), 0, 1, 2, 0);
}

TEST(KW_Vector3Test, RotateAboutEachAxis)
{
    struct Case {
        int axis;
        KW_Vector3 in;
        KW_Vector3 out;
    } cases[] = {
        {0, {0, 1, 0}, {0, 0, 1}}, // about x: y turns into z
        {1, {0, 0, 1}, {1, 0, 0}}, // about y: z turns into x
        {2, {1, 0, 0}, {0, 1, 0}}, // about z: x turns into y
        {3, {1, 2, 3}, {1, 2, 3}}, // unknown axis: unchanged
        {-1, {1, 2, 3}, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        KW_Vector3 v = c.in;
        v.Rotate(c.axis, kPi / 2);
        ExpectVec(v, c.out.x, c.out.y, c.out.z);
    }
}

TEST(KW_Vector3Test, GetOrthogonals)
{
    KW_Vector3 a, b;
    KW_Vector3(0, 0, 1).GetOrthogonals(a, b);
    ExpectVec(a, -0.707107f, -0.707107f, 0);
    ExpectVec(b, -0.707107f, 0.707107f, 0);

    // For a zero vector the pair falls back to the x and y axes.
    KW_Vector3(0, 0, 0).GetOrthogonals(a, b);
    ExpectVec(a, 1, 0, 0, 0);
    ExpectVec(b, 0, 1, 0, 0);

    // Any other vector, ties included: two unit vectors perpendicular to it and
    // to each other.
    const KW_Vector3 vs[] = {{1, 0, 0}, {0, -2, 0}, {1, 1, 0}, {1, 1, 1}, {-3, 2, 0.5f}, {0.1f, -7, 2}};
    // Only the properties are checked here, not particular vectors, since any perpendicular pair
    // is valid.
    for (const KW_Vector3& v : vs) {
        v.GetOrthogonals(a, b);
        EXPECT_NEAR(a.Mag(), 1, 1e-5);
        EXPECT_NEAR(b.Mag(), 1, 1e-5);
        EXPECT_NEAR(a.Dot(v), 0, 1e-5);
        EXPECT_NEAR(b.Dot(v), 0, 1e-5);
        EXPECT_NEAR(a.Dot(b), 0, 1e-5);
    }
}

TEST(KW_BBoxTest, IncludeClearsEmpty)
{
    KW_BBox box;
    EXPECT_TRUE(box.IsEmpty());
    // An empty box holds sentinels: a minimum of 1e6 and a maximum of -1e6, so the first Include
    // sets both ends.
    ExpectVec(box.fMin, 1e6f, 1e6f, 1e6f, 0);
    ExpectVec(box.fMax, -1e6f, -1e6f, -1e6f, 0);
    box.Include(KW_Vector3(1, 2, 3));
    EXPECT_FALSE(box.IsEmpty());
    ExpectVec(box.fMin, 1, 2, 3, 0);
    ExpectVec(box.fMax, 1, 2, 3, 0);
    box.Include(KW_Vector3(-1, 5, 0));
    ExpectVec(box.fMin, -1, 2, 0, 0);
    ExpectVec(box.fMax, 1, 5, 3, 0);

    box.Reset();
    EXPECT_TRUE(box.IsEmpty());
    box.Include(KW_Vector2(4, -4)); // z untouched
    EXPECT_FALSE(box.IsEmpty());
    // Including a 2D point leaves z at its sentinels, yet the box already reports itself not
    // empty.
    ExpectVec(box.fMin, 4, -4, 1e6f, 0);
    ExpectVec(box.fMax, 4, -4, -1e6f, 0);
}
