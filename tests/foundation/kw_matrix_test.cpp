/*
 * Tests for KW_Matrix: a new matrix is the identity, and each builder (Translate, Scale, Rotate,
 * Shear, LookAt, RotateBetween) multiplies onto the front, so the step built last acts first on a
 * point. Further tests cover inversion, determinant, transpose and adjoint, and the homogeneous
 * divide done by the Transform and TransformHomo overloads. The helpers compare entry by entry
 * within an absolute tolerance, and Apply transforms a copy so one input can feed several checks.
 */
#include "foundation/kw_matrix.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Single precision, so cos(kPi / 2) is not exactly zero; rotation checks therefore use a
// tolerance, never 0.
const float kPi = 3.14159265358979f;

void ExpectVec(const KW_Vector3& v, float x, float y, float z, float tol = 1e-5f)
{
    EXPECT_NEAR(v.x, x, tol);
    EXPECT_NEAR(v.y, y, tol);
    EXPECT_NEAR(v.z, z, tol);
}

// Compares all 16 entries; callers pass 0 where the result must be exact, such as an untouched or
// exactly built matrix.
void ExpectMatrix(const KW_Matrix& a, const KW_Matrix& b, float tol = 1e-5f)
{
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++)
            EXPECT_NEAR(a.m[i][j], b.m[i][j], tol) << "entry " << i << "," << j;
}

// Only the diagonal is set; the zeros elsewhere come from the default matrix, which the first test
// proves is the identity.
KW_Matrix Diag(float a, float b, float c, float d)
{
    KW_Matrix m;
    m.m[0][0] = a;
    m.m[1][1] = b;
    m.m[2][2] = c;
    m.m[3][3] = d;
    return m;
}

// v is taken by value and Transform changes it in place, so the caller's vector stays as it was.
KW_Vector3 Apply(const KW_Matrix& m, KW_Vector3 v)
{
    m.Transform(v);
    return v;
}

} // namespace

TEST(KW_MatrixTest, NewMatrixIsIdentity)
{
    KW_Matrix m;
    ExpectMatrix(m, Diag(1, 1, 1, 1), 0);
}

TEST(KW_MatrixTest, BuildersMultiplyOntoTheFront)
{
    KW_Matrix t;
    t.Translate(5, 0, 0);
    ExpectVec(Apply(t, KW_Vector3(1, 2, 3)), 6, 2, 3);

    // The scale, built last, acts first.
    KW_Matrix ts;
    ts.Translate(5, 0, 0);
    ts.Scale(2, 2, 2);
    // Scale acts first: (1,0,0) becomes (2,0,0), then the translation gives (7,0,0).
    ExpectVec(Apply(ts, KW_Vector3(1, 0, 0)), 7, 0, 0);

    KW_Matrix st;
    st.Scale(2, 2, 2);
    st.Translate(5, 0, 0);
    // Here the translation acts first: (6,0,0), then scaling gives (12,0,0).
    ExpectVec(Apply(st, KW_Vector3(1, 0, 0)), 12, 0, 0);

    // Multiply: the argument acts before the old matrix.
    KW_Matrix a;
    a.Translate(0, 1, 0);
    KW_Matrix rot;
    rot.Rotate(Z_AXIS, kPi / 2);
    a.Multiply(rot);
    ExpectVec(Apply(a, KW_Vector3(1, 0, 0)), 0, 2, 0); // rotate to (0,1,0), then move up
    KW_Matrix b;
    b.Translate(0, 1, 0);
    // The operator form must match Multiply bit for bit, hence tolerance 0.
    b *= rot;
    ExpectMatrix(a, b, 0);
}

TEST(KW_MatrixTest, MultiplyByItself)
{
    KW_Matrix m;
    m.Translate(1, 2, 3);
    m.Rotate(Z_AXIS, 0.3f);
    KW_Matrix copy = m;
    KW_Matrix expected = m;
    expected.Multiply(copy);
    // Multiplying by itself aliases argument and result; the expected value comes from a separate
    // copy, so this passes only if every input entry is read before it is overwritten.
    m.Multiply(m);
    ExpectMatrix(m, expected);
}

TEST(KW_MatrixTest, RotationTurnsLikeVectorRotate)
{
    ExpectVec(Apply(
                  [] {
                      KW_Matrix r;
                      // Axis 2 is Z: a quarter turn takes the x axis to the y axis.
                      r.Rotate(2, kPi / 2);
                      return r;
                  }(),
                  KW_Vector3(1, 0, 0)),
              0, 1, 0);
    const KW_Vector3 p(0.3f, -1.2f, 2.5f);
    // Every axis and both signs of angle must agree with KW_Vector3::Rotate, so matrix and vector
    // rotations share one sign convention.
    for (int axis = 0; axis < 3; axis++) {
        for (float angle : {0.7f, -2.1f, kPi / 2}) {
            KW_Matrix r;
            r.Rotate(axis, angle);
            KW_Vector3 expected = p;
            expected.Rotate(axis, angle);
            KW_Vector3 got = Apply(r, p);
            ExpectVec(got, expected.x, expected.y, expected.z);
        }
    }
}

TEST(KW_MatrixTest, UnknownAxisChangesNothing)
{
    KW_Matrix m;
    m.Translate(1, 2, 3);
    KW_Matrix before = m;
    // Axis 5 for Shear and 3 and -1 for Rotate are outside 0..2; the exact comparison below shows
    // that no entry changes.
    m.Shear(5, 1, 1);
    m.Rotate(3, 1);
    m.Rotate(-1, 1);
    ExpectMatrix(m, before, 0);
}

TEST(KW_MatrixTest, ShearEntries)
{
    struct Case {
        int axis;
        int r, c1, c2;
    } cases[] = {{0, 0, 1, 2}, {1, 1, 0, 2}, {2, 2, 0, 1}};
    for (const Case& c : cases) {
        KW_Matrix m;
        m.Shear(c.axis, 0.25f, -0.5f);
        KW_Matrix expected;
        expected.m[c.r][c.c1] = 0.25f;
        expected.m[c.r][c.c2] = -0.5f;
        ExpectMatrix(m, expected, 0);
    }
}

TEST(KW_MatrixTest, InvertAndSingular)
{
    KW_Matrix s = Diag(2, 4, 8, 1);
    s.Invert();
    ExpectMatrix(s, Diag(0.5f, 0.25f, 0.125f, 1));

    KW_Matrix z = Diag(0, 1, 1, 1);
    EXPECT_FLOAT_EQ(z.Determinant(), 0);
    z.Invert();
    // The determinant is 0, and the result after Invert is pinned exactly to Diag(1, 0, 0, 0).
    ExpectMatrix(z, Diag(1, 0, 0, 0), 0);

    // A general transform times its inverse is the identity.
    KW_Matrix m;
    m.Translate(3, -2, 7);
    m.Rotate(X_AXIS, 0.4f);
    m.Rotate(Y_AXIS, -1.1f);
    m.Scale(2, 0.5f, 3);
    m.Shear(Z_AXIS, 0.2f, 0.1f);
    KW_Matrix inv = m;
    inv.Invert();
    KW_Matrix prod = m;
    prod.Multiply(inv);
    // Rotations, scaling and shear add float error, so the identity is checked only to 1e-4.
    ExpectMatrix(prod, KW_Matrix(), 1e-4f);
    ExpectVec(Apply(inv, Apply(m, KW_Vector3(1, 2, 3))), 1, 2, 3, 1e-4f);
}

TEST(KW_MatrixTest, DeterminantTransposeAdjoint)
{
    KW_Matrix m;
    const float v[4][4] = {{2, 0, 1, 3}, {1, 1, 0, 2}, {0, 3, 1, 1}, {1, 0, 2, 1}};
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++)
            m.m[i][j] = v[i][j];
    EXPECT_FLOAT_EQ(m.Determinant(), -1); // worked out independently

    KW_Matrix t = m;
    t.Transpose();
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++)
            EXPECT_EQ(t.m[i][j], v[j][i]);
    // Transposing keeps the determinant.
    EXPECT_FLOAT_EQ(t.Determinant(), -1);

    // adj(M) . M = det(M) . I
    KW_Matrix adj = m;
    adj.Adjoint();
    KW_Matrix prod = m; // prod := adj . m
    // adj(M) commutes with M, so this multiplication order also gives det(M)·I = Diag(-1, -1, -1,
    // -1).
    prod.Multiply(adj);
    ExpectMatrix(prod, Diag(-1, -1, -1, -1), 1e-4f);
}

TEST(KW_MatrixTest, TransformHomoThroughPerspective)
{
    KW_Matrix p;
    // With the arguments 1 and 10, the expected entries are (10 + 1) / (10 - 1) = 11/9 and 2·10·1
    // / (10 - 1) = 20/9; [0][0] is [1][1] divided by 2.
    p.Perspective(kPi / 2, 1, 10, 2);
    EXPECT_FLOAT_EQ(p.m[0][0], 0.5f);
    EXPECT_FLOAT_EQ(p.m[1][1], 1);
    EXPECT_FLOAT_EQ(p.m[2][2], 11.0f / 9.0f);
    EXPECT_FLOAT_EQ(p.m[2][3], -1);
    EXPECT_FLOAT_EQ(p.m[3][2], 20.0f / 9.0f);
    EXPECT_EQ(p.m[3][3], 0);

    // w' = -z, so z = 0 gives w' = 0: the point times 10.
    KW_Vector3 v(1, 2, 0);
    EXPECT_TRUE(p.TransformHomo(v));
    ExpectVec(v, 5, 20, 200.0f / 9.0f, 1e-4f);

    KW_Vector3 w(1, 2, -2);
    // Here w' = 2: x = 0.5 / 2 = 0.25, y = 2 / 2 = 1, z = (-22/9 + 20/9) / 2 = -1/9, and the call
    // answers false, unlike the w' = 0 case above.
    EXPECT_FALSE(p.TransformHomo(w));
    ExpectVec(w, 0.25f, 1, -1.0f / 9.0f);

    float h[4] = {1, 2, -2, 123};
    // The array form leaves the result undivided: (0.5, 2, -2/9) with w' = 2 in h[3].
    p.TransformHomo(h);
    EXPECT_FLOAT_EQ(h[0], 0.5f);
    EXPECT_FLOAT_EQ(h[1], 2);
    EXPECT_NEAR(h[2], -2.0f / 9.0f, 1e-6);
    EXPECT_FLOAT_EQ(h[3], 2); // the fourth input is ignored: w is taken as 1
}

TEST(KW_MatrixTest, TransformVector2DividesAndClamps)
{
    KW_Matrix m;
    // A factor of 2 at [3][3] makes w' = 2, so x and y are halved.
    m.m[3][3] = 2;
    KW_Vector2 a(4, -6);
    m.Transform(a);
    EXPECT_FLOAT_EQ(a.x, 2);
    EXPECT_FLOAT_EQ(a.y, -3);

    // w' = -2: the factor is 1e6, then the results are clamped to +-1e30.
    m.m[3][3] = -2;
    m.m[3][0] = 1e25f;
    m.m[3][1] = -3;
    KW_Vector2 b(1, 1);
    // x' = 1 + 1e25 times 1e6 is about 1e31 and is clamped to 1e30; y' = 1 - 3 = -2 gives -2e6, so
    // the factor is positive even though w' is negative.
    m.Transform(b);
    EXPECT_FLOAT_EQ(b.x, 1e30f);
    EXPECT_FLOAT_EQ(b.y, -2e6f);
    m.m[3][0] = -1e25f;
    KW_Vector2 c(0, 0);
    m.Transform(c);
    // The clamp is symmetric: -1e25 times 1e6 gives -1e30.
    EXPECT_FLOAT_EQ(c.x, -1e30f);

    // The z row plays no part: (x, y, 0, 1).
    KW_Matrix n;
    n.m[2][0] = 100;
    n.m[0][3] = 1; // w' = x + 1
    KW_Vector2 d(1, 4);
    n.Transform(d);
    // For d, w' = 1 + 1 = 2, giving (0.5, 2); the 100 at [2][0] has no effect.
    EXPECT_FLOAT_EQ(d.x, 0.5f);
    EXPECT_FLOAT_EQ(d.y, 2);
}

TEST(KW_MatrixTest, LookAtPutsTheTargetStraightAhead)
{
    struct Case {
        KW_Vector3 eye, target;
    } cases[] = {
        {{0, 0, 5}, {0, 0, 0}},  {{0, 0, 0}, {1, 0, 0}},  {{1, 2, 3}, {4, -2, 3}},
        {{0, 0, 0}, {0, 3, -4}}, {{-2, 1, 0}, {3, 4, 5}},
    };
    for (const Case& c : cases) {
        KW_Matrix m;
        m.LookAt(c.eye, c.target);
        const float dist = (c.target - c.eye).Mag();
        // The camera maps the target onto the negative z axis at its distance and maps the eye to
        // the origin.
        ExpectVec(Apply(m, c.target), 0, 0, -dist, 1e-4f);
        ExpectVec(Apply(m, c.eye), 0, 0, 0, 1e-4f);
    }
    // Onto the front: an older transform applies after the camera.
    KW_Matrix m;
    m.Translate(0, 0, 100);
    m.LookAt(KW_Vector3(0, 0, 0), KW_Vector3(1, 0, 0));
    // The camera first takes (1,0,0) to (0,0,-1), and the older translation then adds 100 in z,
    // giving 99.
    ExpectVec(Apply(m, KW_Vector3(1, 0, 0)), 0, 0, 99, 1e-4f);
}

TEST(KW_MatrixTest, RotateBetweenTurnsFromIntoTo)
{
    struct Case {
        KW_Vector3 from, to;
    } cases[] = {
        {{1, 0, 0}, {0, 1, 0}},
        {{0, 0, 1}, {1, 0, 0}},
        {{0, 1, 0}, {0, 0.6f, 0.8f}},
        {KW_Vector3(1, 2, 3).Norm(), KW_Vector3(-2, 0.5f, 1).Norm()},
    };
    for (const Case& c : cases) {
        KW_Matrix m;
        m.RotateBetween(c.from, c.to);
        ExpectVec(Apply(m, c.from), c.to.x, c.to.y, c.to.z, 1e-5f);
        // A rotation: the axis stays put and lengths are kept.
        const KW_Vector3 axis = c.from.Cross(c.to).Norm();
        // The axis of rotation, from x to, is perpendicular to both vectors and must stay fixed.
        ExpectVec(Apply(m, axis), axis.x, axis.y, axis.z, 1e-5f);
    }

    // Parallel and opposite vectors leave the matrix alone.
    KW_Matrix m;
    m.Translate(1, 2, 3);
    KW_Matrix before = m;
    m.RotateBetween(KW_Vector3(0, 1, 0), KW_Vector3(0, 1, 0));
    m.RotateBetween(KW_Vector3(0, 1, 0), KW_Vector3(0, -1, 0));
    // Parallel and opposite vectors have a zero cross product; the exact comparison shows that
    // nothing was multiplied in.
    ExpectMatrix(m, before, 0);
}

TEST(KW_MatrixTest, RotateBetweenNearlyEqualVectorsStaysFinite)
{
    // Two unit vectors whose single-precision dot product comes out just above 1.
    const KW_Vector3 from(0.957824588f, 0.00182178454f, 0.287347883f);
    const KW_Vector3 to(0.957824588f, 0.00182370015f, 0.287347883f);
    ASSERT_GT(from.Dot(to), 1.0f);
    // These ASSERTs stop the test if float rounding ever fails to give a dot product above 1
    // together with a cross product of at least 1e-6.
    ASSERT_GE(from.Cross(to).Mag(), 1e-6f);
    KW_Matrix m;
    m.RotateBetween(from, to);
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++)
            EXPECT_TRUE(std::isfinite(m.m[i][j]));
    // The two vectors differ by about 2e-6, so the rotation must be within 1e-3 of the identity.
    ExpectMatrix(m, KW_Matrix(), 1e-3f);
}
