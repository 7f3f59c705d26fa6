// Rounding and float -> int conversions shared by every subsystem.
//
// Rounding is half away from zero: trunc(v + 0.5) for v > 0, otherwise
// -trunc(0.5 - v), computed in the precision of the argument (a float is
// rounded in float arithmetic, so 0.49999997f becomes 1 as it always has).
//
// The conversions to int saturate instead of overflowing: NaN becomes 0, a
// value at or beyond the int range becomes INT_MIN or INT_MAX. For finite
// values inside the range they equal the plain C conversion.
#ifndef TAVU_FOUNDATION_KW_NUMERIC_H
#define TAVU_FOUNDATION_KW_NUMERIC_H

#include <climits>
#include <cmath>
#include <type_traits>

// v rounded half away from zero, kept as a floating-point value (NaN and
// infinities pass through).
template <class F> inline F KW_RoundHalfAwayValue(F v)
{
    static_assert(std::is_floating_point<F>::value, "a floating-point value");
    return v > F(0) ? std::trunc(v + F(0.5)) : -std::trunc(F(0.5) - v);
}

// v truncated toward zero, saturated to the int range; NaN gives 0.
template <class F> inline int KW_SaturateToInt(F v)
{
    static_assert(std::is_floating_point<F>::value, "a floating-point value");
    // -2^31 and 2^31 are exact in float and double.
    const F low = F(INT_MIN);
    const F high = -F(INT_MIN);
    if (!(v == v))
        return 0;
    if (v >= high)
        return INT_MAX;
    if (v <= low)
        return INT_MIN;
    return static_cast<int>(v);
}

// v rounded half away from zero to an int, saturated; NaN gives 0.
template <class F> inline int KW_RoundHalfAway(F v)
{
    return KW_SaturateToInt(KW_RoundHalfAwayValue(v));
}

// An index read from a file moved by a reader's offset (the records that
// came before its block); one whose move would leave the int range becomes
// -1, which names nothing. The sum is taken in 64 bits: it never overflows.
inline int KW_OffsetIndex(int index, int offset)
{
    const long long moved = (long long)index + offset;
    return moved < INT_MIN || moved > INT_MAX ? -1 : (int)moved;
}

#endif // TAVU_FOUNDATION_KW_NUMERIC_H
