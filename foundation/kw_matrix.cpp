/*
 * Builds and applies 4 x 4 transforms: each builder fills a fresh identity matrix with its own
 * entries and hands it to Multiply, which puts it in front of the current matrix. LookAt and
 * RotateBetween chain several Rotate and Translate calls on a helper matrix before multiplying it
 * in. Invert rests on Determinant and Adjoint, both built from the 3 x 3 cofactors of Minor3. The
 * Transform functions push a point row through the matrix and differ only in whether and how they
 * divide by w.
 */
#include "foundation/kw_matrix.h"

#include <algorithm>
#include <cmath>
#include <cstring>

void KW_Matrix::Identity()
{
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++)
            m[i][j] = (i == j) ? 1.0f : 0.0f;
}

void KW_Matrix::Set(const KW_Matrix& other)
{
    std::memcpy(m, other.m, sizeof(m));
}

void KW_Matrix::Multiply(const KW_Matrix& a)
{
    // Copies of both operands, so that multiplying by itself is safe too.
    float left[4][4], old[4][4];
    std::memcpy(left, a.m, sizeof(left));
    std::memcpy(old, m, sizeof(old));
    // Entry (i, j) is row i of a times column j of the old matrix; e.g. Translate(5, 0, 0) on the
    // identity gives m[3][0] = left[3][0] * old[0][0] = 5.
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++)
            m[i][j] = left[i][0] * old[0][j] + left[i][1] * old[1][j] + left[i][2] * old[2][j] +
                      left[i][3] * old[3][j];
}

void KW_Matrix::Translate(float x, float y, float z)
{
    KW_Matrix t;
    // Translation lives in the last row because a point is a row whose fourth component is 1.
    t.m[3][0] = x;
    t.m[3][1] = y;
    t.m[3][2] = z;
    Multiply(t);
}

void KW_Matrix::Scale(float x, float y, float z)
{
    KW_Matrix s;
    s.m[0][0] = x;
    s.m[1][1] = y;
    s.m[2][2] = z;
    Multiply(s);
}

void KW_Matrix::Rotate(int axis, float angle)
{
    // A point row times r: for X_AXIS, (0, 1, 0) becomes (0, c, s), so at angle pi/2 the y axis
    // turns onto z.
    const float c = std::cos(angle), s = std::sin(angle);
    KW_Matrix r;
    switch (axis) {
    case X_AXIS:
        r.m[1][1] = c;
        r.m[1][2] = s;
        r.m[2][1] = -s;
        r.m[2][2] = c;
        break;
    case Y_AXIS:
        r.m[0][0] = c;
        r.m[0][2] = -s;
        r.m[2][0] = s;
        r.m[2][2] = c;
        break;
    case Z_AXIS:
        r.m[0][0] = c;
        r.m[0][1] = s;
        r.m[1][0] = -s;
        r.m[1][1] = c;
        break;
    default:
        break;
    }
    Multiply(r);
}

void KW_Matrix::Shear(int axis, float a, float b)
{
    KW_Matrix s;
    // With X_AXIS, x feeds a * x into y and b * x into z; the other axes follow the same pattern.
    switch (axis) {
    case X_AXIS:
        s.m[0][1] = a;
        s.m[0][2] = b;
        break;
    case Y_AXIS:
        s.m[1][0] = a;
        s.m[1][2] = b;
        break;
    case Z_AXIS:
        s.m[2][0] = a;
        s.m[2][1] = b;
        break;
    default:
        break;
    }
    Multiply(s);
}

void KW_Matrix::Perspective(float fov, float nearPlane, float farPlane, float aspect)
{
    KW_Matrix p;
    const float t = std::tan(fov / 2.0f);
    // Clearing the identity leaves m[3][3] at 0, and m[2][3] = -1 makes w = -z for every point.
    std::memset(p.m, 0, sizeof(p.m));
    p.m[0][0] = 1.0f / (aspect * t);
    p.m[1][1] = 1.0f / t;
    p.m[2][2] = (nearPlane + farPlane) / (farPlane - nearPlane);
    p.m[2][3] = -1.0f;
    p.m[3][2] = 2.0f * nearPlane * farPlane / (farPlane - nearPlane);
    p.m[3][3] = 0.0f;
    Multiply(p);
}

void KW_Matrix::LookAt(const KW_Vector3& eye, const KW_Vector3& target)
{
    const KW_Vector3 d = target - eye;
    // Yaw is measured from the -z axis: a target straight ahead along -z gives yaw 0, and pitch
    // comes from the height over the horizontal distance.
    const float yaw = std::atan2(d.x, -d.z);
    const float pitch = std::atan2(d.y, std::sqrt(d.x * d.x + d.z * d.z));
    KW_Matrix a;
    // The translation, built last, acts on a point first, so the eye is moved to the origin before
    // the turns.
    a.Rotate(X_AXIS, -pitch);
    a.Rotate(Y_AXIS, yaw);
    a.Translate(-eye.x, -eye.y, -eye.z);
    Multiply(a);
}

void KW_Matrix::RotateBetween(const KW_Vector3& from, const KW_Vector3& to)
{
    const KW_Vector3 axis = from.Cross(to);
    // Parallel, opposite or zero vectors give a near-zero cross product, and the matrix is then
    // left unchanged.
    if (axis.Mag() < 1e-6f)
        return;
    // Rounding can carry the dot product of two unit vectors just past 1;
    // acos would then give NaN and poison the whole matrix.
    const float dot = std::max(-1.0f, std::min(1.0f, from.Dot(to)));
    const float angle = std::acos(dot);
    // The chain turns the rotation axis onto z, rotates by the angle about z, then turns back; the
    // outer pairs undo each other.
    const float yaw = std::atan2(axis.x, axis.z);
    const float pitch = std::atan2(axis.y, std::sqrt(axis.x * axis.x + axis.z * axis.z));
    KW_Matrix a;
    a.Rotate(Y_AXIS, yaw);
    a.Rotate(X_AXIS, -pitch);
    a.Rotate(Z_AXIS, angle);
    a.Rotate(X_AXIS, pitch);
    a.Rotate(Y_AXIS, -yaw);
    Multiply(a);
}

void KW_Matrix::Transpose()
{
    for (int i = 0; i < 4; i++)
        for (int j = i + 1; j < 4; j++)
            std::swap(m[i][j], m[j][i]);
}

namespace {

// Determinant of the 3 x 3 minor of a that leaves out row r and column c.
float Minor3(const float a[4][4], int r, int c)
{
    int rows[3], cols[3];
    // The index lists skip row r and column c; e.g. r = 1 gives rows {0, 2, 3}.
    for (int i = 0, n = 0; i < 4; i++)
        if (i != r)
            rows[n++] = i;
    for (int j = 0, n = 0; j < 4; j++)
        if (j != c)
            cols[n++] = j;
    auto e = [&](int i, int j) { return a[rows[i]][cols[j]]; };
    return e(0, 0) * (e(1, 1) * e(2, 2) - e(1, 2) * e(2, 1)) -
           e(0, 1) * (e(1, 0) * e(2, 2) - e(1, 2) * e(2, 0)) +
           e(0, 2) * (e(1, 0) * e(2, 1) - e(1, 1) * e(2, 0));
}

} // namespace

float KW_Matrix::Determinant() const
{
    // Cofactor expansion along the first row.
    return m[0][0] * Minor3(m, 0, 0) - m[0][1] * Minor3(m, 0, 1) + m[0][2] * Minor3(m, 0, 2) -
           m[0][3] * Minor3(m, 0, 3);
}

void KW_Matrix::Adjoint()
{
    float old[4][4];
    std::memcpy(old, m, sizeof(old));
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++) {
            // Sign (-1)^(i+j): the cofactor at (0, 1) is negated, the one at (1, 1) is not.
            const float cof = Minor3(old, i, j) * (((i + j) & 1) ? -1.0f : 1.0f);
            m[j][i] = cof; // transposed
        }
}

void KW_Matrix::Invert()
{
    // Taken before Adjoint, which overwrites m.
    const float det = Determinant();
    Adjoint();
    if (std::fabs(det) < 1e-6f)
        return;
    const float inv = 1.0f / det;
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++)
            m[i][j] *= inv;
}

void KW_Matrix::Transform(KW_Vector3& v) const
{
    const float x = v.x, y = v.y, z = v.z;
    // The fourth column is ignored, so a projective matrix gives an unprojected result here.
    v.x = x * m[0][0] + y * m[1][0] + z * m[2][0] + m[3][0];
    v.y = x * m[0][1] + y * m[1][1] + z * m[2][1] + m[3][1];
    v.z = x * m[0][2] + y * m[1][2] + z * m[2][2] + m[3][2];
}

void KW_Matrix::Transform(KW_Vector2& v) const
{
    const float x = v.x, y = v.y;
    const float w = x * m[0][3] + y * m[1][3] + m[3][3];
    // Any w below 1e-6, negative ones included, uses the factor 1e6; the clamp keeps both results
    // within plus or minus 1e30.
    const float factor = (w < 1e-6f) ? 1e6f : 1.0f / w;
    const float nx = (x * m[0][0] + y * m[1][0] + m[3][0]) * factor;
    const float ny = (x * m[0][1] + y * m[1][1] + m[3][1]) * factor;
    v.x = std::max(-1e30f, std::min(1e30f, nx));
    v.y = std::max(-1e30f, std::min(1e30f, ny));
}

void KW_Matrix::TransformHomo(float* p) const
{
    const float x = p[0], y = p[1], z = p[2];
    p[0] = x * m[0][0] + y * m[1][0] + z * m[2][0] + m[3][0];
    p[1] = x * m[0][1] + y * m[1][1] + z * m[2][1] + m[3][1];
    p[2] = x * m[0][2] + y * m[1][2] + z * m[2][2] + m[3][2];
    p[3] = x * m[0][3] + y * m[1][3] + z * m[2][3] + m[3][3];
}

bool KW_Matrix::TransformHomo(KW_Vector3& v) const
{
    // A fourth component of 1 makes the last row act as a translation.
    float p[4] = {v.x, v.y, v.z, 1.0f};
    TransformHomo(p);
    if (std::fabs(p[3]) < 1e-6f) {
        v.Set(10.0f * p[0], 10.0f * p[1], 10.0f * p[2]);
        return true;
    }
    v.Set(p[0] / p[3], p[1] / p[3], p[2] / p[3]);
    return false;
}
