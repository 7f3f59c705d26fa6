// Easing, key interpolation, and deterministic value noise and turbulence.
#ifndef KW_INTERP_H
#define KW_INTERP_H

#include "foundation/kw_geometry.h"

// a + (3t^2 - 2t^3)(b - a); t is not clamped.
float SmoothStepLerp(float t, float a, float b);
bool NearlyEqual(float a, float b, float tolerance);

// The value at time t between key1 and key2 (x = time, y = value), shaped by
// the keys before and after them; never overshoots the two keys.
float BezierInterp(float t, const KW_Vector2& prev, const KW_Vector2& key1, const KW_Vector2& key2,
                   const KW_Vector2& next);

// Value noise in -amplitude..amplitude at pos * frequency; the same on every
// run. The lattice repeats every 32 cells.
float Noise3D(KW_Vector3 pos, float amplitude, float frequency);
// Sum of |noise| over octaves, amplitude and frequency halved each octave.
float Turbulence3D(const KW_Vector3& pos, float amplitude, float frequency);

KW_Vector3 NoiseVector3D(KW_Vector3 pos, float amplitude, float frequency);
KW_Vector2 NoiseVector2D(const KW_Vector2& pos, float amplitude, float frequency, int seed);
KW_Vector3 TurbulenceVector3D(KW_Vector3 pos, float amplitude, float frequency);
KW_Vector2 TurbulenceVector2D(const KW_Vector2& pos, float amplitude, float frequency, int seed);

#endif // KW_INTERP_H
