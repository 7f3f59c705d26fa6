// Shared helpers of the bone and skeleton tests: building posed bones, points
// through matrices, and skeleton blocks in and out of memory.
#ifndef TAVU_TESTS_LIB_TAVU_T_SKELETON_TEST_SUPPORT_H
#define TAVU_TESTS_LIB_TAVU_T_SKELETON_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <string>

#include "foundation/kw_matrix.h"
#include "foundation/kw_memstream.h"
#include "lib_tavu/t_skeleton.h"

const float kTestPi = 3.14159265358979f;

// Appends a bone whose rest pose (frame 0) and current values are the given
// translation and angle, scale 1.
inline T_Bone* AddRestBone(T_Skeleton& sk, int parent, KW_Vector2 pos, float angle, float length)
{
    T_Bone* b = sk.AddBone(0);
    b->fParent = parent;
    b->fLength = length;
    b->fAnimPos.SetValue(0, pos);
    b->fAnimAngle.SetValue(0, angle);
    b->fAnimScale.SetValue(0, 1.0f);
    b->fPos = pos;
    b->fAngle = angle;
    b->fScale = 1.0f;
    return b;
}

inline KW_Vector2 Mapped(const KW_Matrix& m, float x, float y)
{
    KW_Vector2 v(x, y);
    m.Transform(v);
    return v;
}

#define EXPECT_VEC_NEAR(v, ex, ey, tol)                                                                      \
    do {                                                                                                     \
        KW_Vector2 v_ = (v);                                                                                 \
        EXPECT_NEAR(v_.x, (ex), (tol));                                                                      \
        EXPECT_NEAR(v_.y, (ey), (tol));                                                                      \
    } while (0)

inline void ExpectMatrixNear(const KW_Matrix& a, const KW_Matrix& b, float tol)
{
    for (int r = 0; r < 4; r++) {
        for (int c = 0; c < 4; c++)
            EXPECT_NEAR(a.m[r][c], b.m[r][c], tol) << "row " << r << " col " << c;
    }
}

inline std::string WriteSkeleton(T_Skeleton& sk)
{
    KW_MemStream stream;
    stream.OpenWrite(0);
    sk.Write(&stream);
    return std::string(stream.Data(), stream.Size());
}

// Reads a skeleton block from text at the format version; error receives
// the stream's error text.
inline bool ReadSkeleton(T_Skeleton& sk, const std::string& text, std::string* error = nullptr,
                         int version = 14)
{
    KW_MemStream stream;
    stream.OpenRead(text.data(), static_cast<int32_t>(text.size()));
    stream.SetVersion(version);
    bool ok = sk.Read(&stream);
    if (error)
        *error = stream.Error().Text();
    return ok;
}

#endif
