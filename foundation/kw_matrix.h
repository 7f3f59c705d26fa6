// 4 x 4 float matrix in the row-vector convention: a point is the row
// (x, y, z, 1) multiplied on the left, the translation sits in the last row,
// and every builder multiplies its matrix onto the front of this one, so the
// transform built last is applied to a point first.
#ifndef KW_MATRIX_H
#define KW_MATRIX_H

#include "foundation/kw_geometry.h"

class KW_Matrix {
public:
    float m[4][4]; // m[row][col]

    KW_Matrix() { Identity(); }

    void Identity();
    void Set(const KW_Matrix& other);

    // this := a * this (a acts on a point before the old matrix).
    void Multiply(const KW_Matrix& a);
    KW_Matrix& operator*=(const KW_Matrix& a)
    {
        Multiply(a);
        return *this;
    }

    void Translate(float x, float y, float z);
    void Scale(float x, float y, float z);
    // Axis 0 = x, 1 = y, 2 = z; any other axis multiplies by the identity.
    void Rotate(int axis, float angle);
    void Shear(int axis, float a, float b);
    void Perspective(float fov, float nearPlane, float farPlane, float aspect);
    void LookAt(const KW_Vector3& eye, const KW_Vector3& target);
    // The rotation turning the unit vector from into the unit vector to.
    void RotateBetween(const KW_Vector3& from, const KW_Vector3& to);

    void Transpose();
    float Determinant() const;
    // Replaces the matrix by its adjugate.
    void Adjoint();
    // A near-singular matrix (|det| < 1e-6) is left as its adjugate.
    void Invert();

    // (x, y, z, 1) * M, first three components, no division.
    void Transform(KW_Vector3& v) const;
    // Projects (x, y, 0, 1) with division by w; see the implementation.
    void Transform(KW_Vector2& v) const;
    // Four floats in place: (x, y, z, 1) * M, no division.
    void TransformHomo(float* p) const;
    // Divides by w; when |w| < 1e-6 multiplies by 10 instead and returns true.
    bool TransformHomo(KW_Vector3& v) const;
};

#endif // KW_MATRIX_H
