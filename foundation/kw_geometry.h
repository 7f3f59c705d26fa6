// Plain geometric value types: integer points and rectangles for pixels,
// float vectors for document geometry, and a 3D bounding box.
#ifndef KW_GEOMETRY_H
#define KW_GEOMETRY_H

#include <cstdint>

// Axis numbers used by the rotation and shear operations. Any other number
// leaves the value unchanged.
enum {
    X_AXIS = 0,
    Y_AXIS = 1,
    Z_AXIS = 2
};

class KW_Point {
public:
    int32_t x;
    int32_t y;

    KW_Point() : x(0), y(0) {}
    KW_Point(int32_t ax, int32_t ay) : x(ax), y(ay) {}

    void Set(int32_t ax, int32_t ay)
    {
        x = ax;
        y = ay;
    }
    void Set(const KW_Point& p)
    {
        x = p.x;
        y = p.y;
    }
    void Offset(int32_t dx, int32_t dy)
    {
        x += dx;
        y += dy;
    }

    bool operator==(const KW_Point& p) const { return x == p.x && y == p.y; }
    bool operator!=(const KW_Point& p) const { return x != p.x || y != p.y; }

    KW_Point& operator+=(const KW_Point& p)
    {
        x += p.x;
        y += p.y;
        return *this;
    }
    KW_Point& operator-=(const KW_Point& p)
    {
        x -= p.x;
        y -= p.y;
        return *this;
    }
    KW_Point operator+(const KW_Point& p) const { return KW_Point(x + p.x, y + p.y); }
    KW_Point operator-(const KW_Point& p) const { return KW_Point(x - p.x, y - p.y); }
};

// All four sides are inclusive: a rectangle (0, 0, 9, 9) is 10 x 10 pixels.
class KW_Rect {
public:
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;

    KW_Rect() : left(0), top(0), right(0), bottom(0) {}
    KW_Rect(int32_t l, int32_t t, int32_t r, int32_t b) : left(l), top(t), right(r), bottom(b) {}

    void Set(int32_t l, int32_t t, int32_t r, int32_t b)
    {
        left = l;
        top = t;
        right = r;
        bottom = b;
    }
    void Normalize();

    int32_t Width() const { return right - left + 1; }
    int32_t Height() const { return bottom - top + 1; }

    KW_Point TopLeft() const { return KW_Point(left, top); }
    KW_Point TopRight() const { return KW_Point(right, top); }
    KW_Point BottomLeft() const { return KW_Point(left, bottom); }
    KW_Point BottomRight() const { return KW_Point(right, bottom); }
    KW_Point Size() const { return KW_Point(Width(), Height()); }

    bool Contains(const KW_Point& p) const
    {
        return left <= p.x && p.x <= right && top <= p.y && p.y <= bottom;
    }

    // Positive values shrink the rectangle, negative ones grow it.
    KW_Rect& Inset(int32_t dx, int32_t dy);
    KW_Rect& Offset(int32_t dx, int32_t dy);
    void MoveTo(int32_t x, int32_t y);

    void Union(const KW_Rect& r);
    void Include(const KW_Point& p);

    // Whether r, taken normalised, overlaps this rectangle (touching counts).
    bool Intersects(const KW_Rect& r) const;
    // Normalises r; when it overlaps this rectangle r becomes the intersection
    // and the result is true.
    bool Clip(KW_Rect& r) const;

    // Clip a segment to the rectangle; false when nothing of it is inside.
    bool ClipLine(KW_Point& p1, KW_Point& p2) const;
    bool ClipLine(float& x1, float& y1, float& x2, float& y2) const;
};

class KW_Vector2 {
public:
    float x;
    float y;

    KW_Vector2() : x(0.0f), y(0.0f) {}
    KW_Vector2(float ax, float ay) : x(ax), y(ay) {}

    KW_Vector2 Set(float ax, float ay)
    {
        x = ax;
        y = ay;
        return *this;
    }
    KW_Vector2 Set(const KW_Vector2& v)
    {
        x = v.x;
        y = v.y;
        return *this;
    }

    KW_Vector2 operator+=(const KW_Vector2& v)
    {
        x += v.x;
        y += v.y;
        return *this;
    }
    KW_Vector2 operator-=(const KW_Vector2& v)
    {
        x -= v.x;
        y -= v.y;
        return *this;
    }
    KW_Vector2 operator*=(float f)
    {
        x *= f;
        y *= f;
        return *this;
    }
    KW_Vector2 operator/=(float f)
    {
        x /= f;
        y /= f;
        return *this;
    }

    KW_Vector2 operator+(const KW_Vector2& v) const { return KW_Vector2(x + v.x, y + v.y); }
    KW_Vector2 operator-(const KW_Vector2& v) const { return KW_Vector2(x - v.x, y - v.y); }
    KW_Vector2 operator*(float f) const { return KW_Vector2(x * f, y * f); }
    KW_Vector2 operator/(float f) const { return KW_Vector2(x / f, y / f); }

    float Dot(const KW_Vector2& v) const { return x * v.x + y * v.y; }
    float Mag() const;
    float SquaredMag() const { return x * x + y * y; }

    // Unit vector; a vector of zero length gives (0, 1).
    KW_Vector2 Norm() const;
    void NormMe();

    // The vector turned a quarter turn counter-clockwise.
    KW_Vector2 GetOrthogonal() const { return KW_Vector2(-y, x); }
    // Counter-clockwise, in place.
    void Rotate(float angle);
};

inline KW_Vector2 operator*(float f, const KW_Vector2& v)
{
    return KW_Vector2(f * v.x, f * v.y);
}

class KW_Vector3 {
public:
    float x;
    float y;
    float z;

    KW_Vector3() : x(0.0f), y(0.0f), z(0.0f) {}
    KW_Vector3(float ax, float ay, float az) : x(ax), y(ay), z(az) {}

    KW_Vector3 Set(float ax, float ay, float az)
    {
        x = ax;
        y = ay;
        z = az;
        return *this;
    }
    KW_Vector3 Set(const KW_Vector3& v)
    {
        x = v.x;
        y = v.y;
        z = v.z;
        return *this;
    }

    KW_Vector3 operator+=(const KW_Vector3& v)
    {
        x += v.x;
        y += v.y;
        z += v.z;
        return *this;
    }
    KW_Vector3 operator-=(const KW_Vector3& v)
    {
        x -= v.x;
        y -= v.y;
        z -= v.z;
        return *this;
    }
    KW_Vector3 operator*=(float f)
    {
        x *= f;
        y *= f;
        z *= f;
        return *this;
    }
    KW_Vector3 operator/=(float f)
    {
        x /= f;
        y /= f;
        z /= f;
        return *this;
    }

    KW_Vector3 operator+(const KW_Vector3& v) const { return KW_Vector3(x + v.x, y + v.y, z + v.z); }
    KW_Vector3 operator-(const KW_Vector3& v) const { return KW_Vector3(x - v.x, y - v.y, z - v.z); }
    KW_Vector3 operator*(float f) const { return KW_Vector3(x * f, y * f, z * f); }
    KW_Vector3 operator/(float f) const { return KW_Vector3(x / f, y / f, z / f); }

    float Dot(const KW_Vector3& v) const { return x * v.x + y * v.y + z * v.z; }
    float Mag() const;
    float SquaredMag() const { return x * x + y * y + z * z; }

    // Unit vector; a vector of zero length gives (0, 0, 1).
    KW_Vector3 Norm() const;
    void NormMe();

    // this x v
    KW_Vector3 Cross(const KW_Vector3& v) const
    {
        return KW_Vector3(y * v.z - z * v.y, z * v.x - x * v.z, x * v.y - y * v.x);
    }
    // Two unit vectors perpendicular to this one and to each other.
    void GetOrthogonals(KW_Vector3& a, KW_Vector3& b) const;
    // In place about the given axis (0 = x, 1 = y, 2 = z), counter-clockwise
    // looking down the axis; another axis number changes nothing.
    void Rotate(int axis, float angle);
};

inline KW_Vector3 operator*(float f, const KW_Vector3& v)
{
    return KW_Vector3(f * v.x, f * v.y, f * v.z);
}

// 3D bounding box; empty until a point has been included.
class KW_BBox {
public:
    KW_Vector3 fMin;
    KW_Vector3 fMax;
    bool fEmpty;

    KW_BBox() { Reset(); }
    void Reset()
    {
        fMin.Set(1e6f, 1e6f, 1e6f);
        fMax.Set(-1e6f, -1e6f, -1e6f);
        fEmpty = true;
    }
    bool IsEmpty() const { return fEmpty; }
    void Include(const KW_Vector3& v);
    // x and y only; z is left as it is.
    void Include(const KW_Vector2& v);
};

#endif // KW_GEOMETRY_H
