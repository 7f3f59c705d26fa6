/*
 * Implements easing, keyframe interpolation and value noise over a 32 x 32 x 32 lattice of
 * pseudo-random values. The lattice is filled once, on the first Noise3D call, under
 * std::call_once; every later call only reads it. Noise3D blends the eight lattice values around a
 * scaled position trilinearly, and Turbulence sums |Noise3D| over octaves. The vector forms sample
 * the same noise at fixed offsets, so their components differ. The 2D forms turn a seed into a z
 * depth, so different seeds read different slices of the lattice.
 */
#include "foundation/kw_interp.h"

#include <cmath>
#include <cstdlib>
#include <mutex>

float SmoothStepLerp(float t, float a, float b)
{
    return a + (3.0f * t * t - 2.0f * t * t * t) * (b - a);
}

bool NearlyEqual(float a, float b, float tolerance)
{
    // The test is strict: a difference exactly equal to tolerance does not count as nearly equal.
    return std::fabs(a - b) < tolerance;
}

float BezierInterp(float t, const KW_Vector2& prev, const KW_Vector2& key1, const KW_Vector2& key2,
                   const KW_Vector2& next)
{
    const float third = 1.0f / 3.0f;
    const float a = key1.y, b = key2.y;
    float c1, c2;
    // Keys closer than 1e-6 give a straight segment with its controls at the thirds.
    if (std::fabs(b - a) < 1e-6f) {
        c1 = a + (b - a) * third;
        c2 = b - (b - a) * third;
    } else {
        // A previous key level with key1 puts c1 at a, within the tolerance. Otherwise the slope
        // from prev to key2 sets c1: for prev (0, 0), key1 (1, 1), key2 (2, 3), s1 = 1.5 and c1 =
        // 1 + 1.5 * 1 * 0.333333 ≈ 1.5.
        if (std::fabs(a - prev.y) < 1e-6f) {
            c1 = a + (a - prev.y) * third;
        } else {
            const float s1 = (b - prev.y) / (key2.x - prev.x);
            c1 = a + s1 * (key2.x - key1.x) * 0.333333f;
        }
        // Mirrors c1, using the slope from key1 to next.
        if (std::fabs(next.y - b) < 1e-6f) {
            c2 = b - (next.y - b) * third;
        } else {
            const float s2 = (next.y - a) / (next.x - key1.x);
            c2 = b - s2 * (key2.x - key1.x) * 0.333333f;
        }
    }
    // Keep both control values between the two keys: no overshoot.
    const float lo = std::fmin(a, b), hi = std::fmax(a, b);
    // The clamp keeps the curve inside the two keys, because for u in 0..1 the cubic is a weighted
    // mix of a, c1, c2 and b.
    c1 = std::fmin(hi, std::fmax(lo, c1));
    c2 = std::fmin(hi, std::fmax(lo, c2));

    // u is the fraction of the way from key1 to key2; t outside key1.x..key2.x gives u outside
    // 0..1.
    const float u = (t - key1.x) / (key2.x - key1.x);
    const float v = 1.0f - u;
    return a * v * v * v + c1 * 3.0f * u * v * v + c2 * 3.0f * u * u * v + b * u * u * u;
}

namespace {

const int kLatticeSize = 32;
float gLattice[kLatticeSize * kLatticeSize * kLatticeSize];
std::once_flag gLatticeOnce;

// Filled from the platform generator seeded with 666, so every run of the
// program sees the same noise. The generator is deliberately left as it is.
void BuildLattice()
{
    // The fixed seed gives the same lattice on each run, and the call also resets the shared rand
    // sequence for the rest of the program.
    srand(666);
    for (int n = 0; n < kLatticeSize * kLatticeSize * kLatticeSize; n++)
        gLattice[n] = float(double(rand()) * (1.0 / 2147483648.0) * 2.0 - 1.0);
}

// Cell index and fraction of one coordinate, and the two lattice slices.
void Cell(float p, int& i0, int& i1, float& f)
{
    // Non-finite coordinates fall back to cell 0 instead of reaching the integer conversion.
    if (!std::isfinite(p))
        p = 0.0f;
    // trunc, then minus one for negatives, gives the cell below. For p = -2.5: n = -3, f = 0.5,
    // fmod gives -3, wrapped to i0 = 29 and i1 = 30. For p = -2.0: n = -3 and f = 1, which yields
    // the value of cell 30.
    double n = std::trunc(double(p));
    if (p < 0.0f)
        n -= 1.0;
    f = float(double(p) - n);
    double m = std::fmod(n, double(kLatticeSize));
    if (m < 0.0)
        m += kLatticeSize;
    i0 = int(m);
    // i1 wraps, so cell 31 blends with cell 0; this makes the noise repeat every 32 units of
    // scaled position.
    i1 = (i0 + 1) % kLatticeSize;
}

inline float Lerp(float a, float b, float f)
{
    return a + (b - a) * f;
}

float Turbulence(const KW_Vector3& pos, float amplitude, float frequency)
{
    // An infinite frequency would never halve down to the limit.
    if (amplitude < 1e-6f || !(frequency > 0.001f) || std::isinf(frequency))
        return 0.0f;
    float sum = 0.0f;
    // With frequency 1 the octaves run 1, 0.5, ... down to 1/512, ten in all, each at half the
    // previous amplitude.
    while (frequency > 0.001f) {
        sum += std::fabs(Noise3D(pos, amplitude, frequency));
        amplitude *= 0.5f;
        frequency *= 0.5f;
    }
    return sum;
}

// The z offset that moves the 2D forms to the seed's slice of the lattice.
float SeedDepth(int seed, float frequency)
{
    // Noise3D multiplies z by frequency, so the depth in lattice cells is seed * 1.3, for example
    // 2.6 for seed 2; frequency 0 gives depth 0 for every seed.
    return frequency != 0.0f ? float(seed) * 1.3f / frequency : 0.0f;
}

} // namespace

float Noise3D(KW_Vector3 pos, float amplitude, float frequency)
{
    if (amplitude < 1e-6f)
        return 0.0f;
    std::call_once(gLatticeOnce, BuildLattice);

    const float px = pos.x * frequency + 0.001209f;
    const float py = pos.y * frequency + 0.001306f;
    const float pz = pos.z * frequency + 0.001413f;
    int x0, x1, y0, y1, z0, z1;
    float fx, fy, fz;
    Cell(px, x0, x1, fx);
    Cell(py, y0, y1, fy);
    Cell(pz, z0, z1, fz);

    // The index is i * 32 * 32 + j * 32 + k, one lattice size per axis; Cell keeps every index in
    // 0..31.
    auto at = [](int i, int j, int k) { return gLattice[i * 1024 + j * 32 + k]; };
    // Along x at the four (y, z) corners, then along y, then along z.
    const float v00 = Lerp(at(x0, y0, z0), at(x1, y0, z0), fx);
    const float v10 = Lerp(at(x0, y1, z0), at(x1, y1, z0), fx);
    const float v01 = Lerp(at(x0, y0, z1), at(x1, y0, z1), fx);
    const float v11 = Lerp(at(x0, y1, z1), at(x1, y1, z1), fx);
    const float w0 = Lerp(v00, v10, fy);
    const float w1 = Lerp(v01, v11, fy);
    return Lerp(w0, w1, fz) * amplitude;
}

float Turbulence3D(const KW_Vector3& pos, float amplitude, float frequency)
{
    return Turbulence(pos, amplitude, frequency);
}

KW_Vector3 NoiseVector3D(KW_Vector3 pos, float amplitude, float frequency)
{
    return KW_Vector3(Noise3D(pos, amplitude, frequency),
                      Noise3D(pos + KW_Vector3(16.0f, 0.0f, 0.0f), amplitude, frequency),
                      Noise3D(pos + KW_Vector3(16.0f, 0.0f, 16.0f), amplitude, frequency));
}

KW_Vector2 NoiseVector2D(const KW_Vector2& pos, float amplitude, float frequency, int seed)
{
    const KW_Vector3 p(pos.x, pos.y, SeedDepth(seed, frequency));
    return KW_Vector2(Noise3D(p, amplitude, frequency),
                      Noise3D(p + KW_Vector3(16.0f, 0.0f, 0.0f), amplitude, frequency));
}

KW_Vector3 TurbulenceVector3D(KW_Vector3 pos, float amplitude, float frequency)
{
    return KW_Vector3(Turbulence(pos, amplitude, frequency),
                      Turbulence(pos + KW_Vector3(16.0f, 0.0f, 0.0f), amplitude, frequency),
                      Turbulence(pos + KW_Vector3(16.0f, 0.0f, 16.0f), amplitude, frequency));
}

KW_Vector2 TurbulenceVector2D(const KW_Vector2& pos, float amplitude, float frequency, int seed)
{
    const KW_Vector3 p(pos.x, pos.y, SeedDepth(seed, frequency));
    // Turbulence is a sum of absolute values and is never negative; subtracting half the amplitude
    // spreads each component to both sides of zero.
    const float half = amplitude / 2.0f;
    return KW_Vector2(Turbulence(p, amplitude, frequency) - half,
                      Turbulence(p + KW_Vector3(16.0f, 0.0f, 0.0f), amplitude, frequency) - half);
}
