// Points in homogeneous coordinates (x, y, z, w) after the graphics object's
// matrix, shared by the drawing code that walks lines and curves partly
// behind the eye. A point lies in front of the near plane when w - z >= 0.
#ifndef TAVU_GRAPHICS_KW_HOMOGENEOUS_H
#define TAVU_GRAPHICS_KW_HOMOGENEOUS_H

#include "foundation/kw_geometry.h"

// The point divided by its w.
inline KW_Vector2 KW_HomoProject(const float h[4])
{
    return KW_Vector2(h[0] / h[3], h[1] / h[3]);
}

// The cubic curve with the homogeneous control points h at t.
inline void KW_HomoBezier(const float h[4][4], float t, float out[4])
{
    const float u = 1.0f - t;
    const float b0 = u * u * u, b1 = 3.0f * u * u * t, b2 = 3.0f * u * t * t, b3 = t * t * t;
    for (int k = 0; k < 4; k++)
        out[k] = b0 * h[0][k] + b1 * h[1][k] + b2 * h[2][k] + b3 * h[3][k];
}

// What lies in front of the near plane of the segment from a to b.
enum KW_NearPart {
    kNearHidden,    // both ends behind
    kNearWhole,     // both ends in front
    kNearFromStart, // a in front: from a to the crossing
    kNearToEnd,     // b in front: from the crossing to b
};

// Clips the segment from a to b at the near plane; for kNearFromStart and
// kNearToEnd the point where it crosses the plane goes to crossing.
inline KW_NearPart KW_ClipAtNearPlane(const float a[4], const float b[4], float crossing[4])
{
    const float da = a[3] - a[2];
    const float db = b[3] - b[2];
    if (da >= 0.0f && db >= 0.0f)
        return kNearWhole;
    if ((da >= 0.0f) == (db >= 0.0f))
        return kNearHidden;
    const float t = da / (da - db);
    for (int k = 0; k < 4; k++)
        crossing[k] = a[k] + (b[k] - a[k]) * t;
    return da >= 0.0f ? kNearFromStart : kNearToEnd;
}

#endif // TAVU_GRAPHICS_KW_HOMOGENEOUS_H
