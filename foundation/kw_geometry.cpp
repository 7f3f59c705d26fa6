/*
 * Implements the pixel rectangle, the 2D and 3D float vectors and the bounding box declared
 * alongside, plus a segment clipper shared by both ClipLine overloads. ClipSegment runs ClipSide
 * once per side, in the order left, right, top, bottom. Each pass moves at most one endpoint onto
 * that side, and afterwards the segment is rejected when both ends still lie beyond one side. The
 * KW_Point overload rounds interpolated coordinates half away from zero, while the float overload
 * keeps them unrounded. Rectangle sides are inclusive, and only Normalize, Intersects and Clip
 * reorder them.
 */
#include "foundation/kw_geometry.h"

#include <algorithm>
#include <cmath>

#include "foundation/kw_numeric.h"

namespace {

// One side of the clip: when exactly one end lies outside (outside(a) true),
// that end moves onto the side at position `bound` along the clipped axis and
// its other coordinate is interpolated. u is the clipped coordinate, v the
// other one.
template <typename T, typename Outside>
void ClipSide(T& u1, T& v1, T& u2, T& v2, double bound, bool roundResult, Outside outside)
{
    const bool out1 = outside(u1);
    const bool out2 = outside(u2);
    // outside depends on u alone, so out1 != out2 implies u1 != u2 and the division below never
    // has a zero denominator.
    if (out1 == out2)
        return;
    T& uo = out1 ? u1 : u2;
    T& vo = out1 ? v1 : v2;
    const T ui = out1 ? u2 : u1;
    const T vi = out1 ? v2 : v1;
    // Interpolates from the outside end toward the inside one: for (-10, 0)-(10, 10) against left
    // bound 0, v = 0 + (10 - 0) / (10 + 10) * (0 + 10) = 5, so the outside end becomes (0, 5).
    double v = double(vo) + (double(vi) - double(vo)) / (double(ui) - double(uo)) * (bound - double(uo));
    // Only the KW_Point overload asks for rounding, so integer coordinates land on the nearest
    // pixel instead of being truncated by the conversion below.
    if (roundResult)
        v = KW_RoundHalfAwayValue(v);
    vo = T(v);
    uo = T(bound);
}

template <typename T> bool ClipSegment(const KW_Rect& r, T& x1, T& y1, T& x2, T& y2, bool roundResult)
{
    // Bounds are held in double so int32_t and float coordinates share one comparison and
    // interpolation path.
    const double l = r.left, rt = r.right, t = r.top, b = r.bottom;
    // Each side is its own pass over the same endpoint references, so a point moved by an x pass
    // can be moved again by a later y pass.
    ClipSide(x1, y1, x2, y2, l, roundResult, [l](T x) { return double(x) < l; });
    ClipSide(x1, y1, x2, y2, rt, roundResult, [rt](T x) { return double(x) > rt; });
    ClipSide(y1, x1, y2, x2, t, roundResult, [t](T y) { return double(y) < t; });
    ClipSide(y1, x1, y2, x2, b, roundResult, [b](T y) { return double(y) > b; });
    // ClipSide leaves a pair untouched when both ends are outside, so a segment wholly beyond one
    // side fails here; each test needs only one endpoint on the inner side.
    const bool leftOk = double(x1) >= l || double(x2) >= l;
    const bool rightOk = double(x1) <= rt || double(x2) <= rt;
    const bool topOk = double(y1) >= t || double(y2) >= t;
    const bool bottomOk = double(y1) <= b || double(y2) <= b;
    return leftOk && rightOk && topOk && bottomOk;
}

} // namespace

// ---- KW_Rect ----

void KW_Rect::Normalize()
{
    if (right < left)
        std::swap(left, right);
    if (bottom < top)
        std::swap(top, bottom);
}

// (0, 0, 9, 9).Inset(2, 1) gives (2, 1, 7, 8), which is 6 x 8 pixels; an inset larger than half
// the size leaves right < left, and nothing here reorders it.
KW_Rect& KW_Rect::Inset(int32_t dx, int32_t dy)
{
    left += dx;
    top += dy;
    right -= dx;
    bottom -= dy;
    return *this;
}

KW_Rect& KW_Rect::Offset(int32_t dx, int32_t dy)
{
    left += dx;
    right += dx;
    top += dy;
    bottom += dy;
    return *this;
}

void KW_Rect::MoveTo(int32_t x, int32_t y)
{
    // right and bottom are shifted by the same delta before left and top are overwritten, which
    // keeps Width and Height: (2, 3, 5, 7) moved to (10, 10) becomes (10, 10, 13, 14).
    right += x - left;
    bottom += y - top;
    left = x;
    top = y;
}

void KW_Rect::Union(const KW_Rect& r)
{
    // There is no emptiness test, so a default (0, 0, 0, 0) rectangle always pulls the union to
    // include the origin.
    left = std::min(left, r.left);
    top = std::min(top, r.top);
    right = std::max(right, r.right);
    bottom = std::max(bottom, r.bottom);
}

void KW_Rect::Include(const KW_Point& p)
{
    left = std::min(left, p.x);
    top = std::min(top, p.y);
    right = std::max(right, p.x);
    bottom = std::max(bottom, p.y);
}

bool KW_Rect::Intersects(const KW_Rect& other) const
{
    // Only the other rectangle is normalised; this one is used as it is, so it must already have
    // left <= right and top <= bottom.
    KW_Rect r = other;
    r.Normalize();
    return r.left <= right && r.right >= left && r.top <= bottom && r.bottom >= top;
}

bool KW_Rect::Clip(KW_Rect& r) const
{
    // r stays normalised even when false is returned.
    r.Normalize();
    if (!Intersects(r))
        return false;
    r.left = std::max(r.left, left);
    r.top = std::max(r.top, top);
    r.right = std::min(r.right, right);
    r.bottom = std::min(r.bottom, bottom);
    return true;
}

bool KW_Rect::ClipLine(KW_Point& p1, KW_Point& p2) const
{
    return ClipSegment(*this, p1.x, p1.y, p2.x, p2.y, true);
}

bool KW_Rect::ClipLine(float& x1, float& y1, float& x2, float& y2) const
{
    return ClipSegment(*this, x1, y1, x2, y2, false);
}

// ---- KW_Vector2 ----

float KW_Vector2::Mag() const
{
    return std::sqrt(x * x + y * y);
}

KW_Vector2 KW_Vector2::Norm() const
{
    const float m = Mag();
    if (m == 0.0f)
        return KW_Vector2(0.0f, 1.0f);
    return KW_Vector2(x / m, y / m);
}

void KW_Vector2::NormMe()
{
    *this = Norm();
}

void KW_Vector2::Rotate(float angle)
{
    const float c = std::cos(angle), s = std::sin(angle);
    const float nx = x * c - y * s;
    const float ny = x * s + y * c;
    x = nx;
    y = ny;
}

// ---- KW_Vector3 ----

float KW_Vector3::Mag() const
{
    return std::sqrt(x * x + y * y + z * z);
}

KW_Vector3 KW_Vector3::Norm() const
{
    const float m = Mag();
    if (m == 0.0f)
        return KW_Vector3(0.0f, 0.0f, 1.0f);
    return KW_Vector3(x / m, y / m, z / m);
}

void KW_Vector3::NormMe()
{
    *this = Norm();
}

void KW_Vector3::GetOrthogonals(KW_Vector3& a, KW_Vector3& b) const
{
    // Dividing by the component of largest magnitude keeps the divisor nonzero for any nonzero
    // vector, and each choice makes a · this zero; in the x case this is (y + z) - y - z = 0. For
    // (0, 0, 2), a is (-1, -1, 0) normalised.
    if (x == 0.0f && y == 0.0f && z == 0.0f) {
        a.Set(1.0f, 0.0f, 0.0f);
        b.Set(0.0f, 1.0f, 0.0f);
        return;
    }
    const float ax = std::fabs(x), ay = std::fabs(y), az = std::fabs(z);
    if (ax >= ay && ax >= az)
        a.Set((y + z) / x, -1.0f, -1.0f);
    else if (ay >= az)
        a.Set(-1.0f, (x + z) / y, -1.0f);
    else
        a.Set(-1.0f, -1.0f, (x + y) / z);
    a.NormMe();
    // A cross product is perpendicular to both of its factors, so a, b and this are mutually
    // orthogonal.
    b = a.Cross(*this).Norm();
}

void KW_Vector3::Rotate(int axis, float angle)
{
    const float c = std::cos(angle), s = std::sin(angle);
    float nx = x, ny = y, nz = z;
    // Each case turns the two coordinates other than the axis; for example, Z_AXIS by a quarter
    // turn sends (1, 0, 0) to (0, 1, 0).
    switch (axis) {
    case X_AXIS:
        ny = y * c - z * s;
        nz = z * c + y * s;
        break;
    case Y_AXIS:
        nx = x * c + z * s;
        nz = z * c - x * s;
        break;
    case Z_AXIS:
        nx = x * c - y * s;
        ny = y * c + x * s;
        break;
    default:
        return;
    }
    x = nx;
    y = ny;
    z = nz;
}

// ---- KW_BBox ----

void KW_BBox::Include(const KW_Vector3& v)
{
    // With Reset's ±1e6 sentinels, a first point outside that range widens only one bound; fEmpty,
    // not the sentinels, records whether anything was included.
    fMin.x = std::min(fMin.x, v.x);
    fMin.y = std::min(fMin.y, v.y);
    fMin.z = std::min(fMin.z, v.z);
    fMax.x = std::max(fMax.x, v.x);
    fMax.y = std::max(fMax.y, v.y);
    fMax.z = std::max(fMax.z, v.z);
    fEmpty = false;
}

void KW_BBox::Include(const KW_Vector2& v)
{
    // fMin.z and fMax.z are never touched, so a box fed only 2D points keeps its sentinel z
    // values.
    fMin.x = std::min(fMin.x, v.x);
    fMin.y = std::min(fMin.y, v.y);
    fMax.x = std::max(fMax.x, v.x);
    fMax.y = std::max(fMax.y, v.y);
    fEmpty = false;
}
