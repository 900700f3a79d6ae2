// MathUtils: rounding half away from zero and conversions with range limits (a value outside the
// target's limits is reported as a failed check and clamped). Plain functions, any thread.
#pragma once

#include <cmath>
#include <cstdint>

namespace NX {

class MathUtils
{
public:
    // Half away from zero, truncated toward zero; saturates at the int range.
    static int Round(double x);
    // Range check against the int limits, then Round.
    static int RoundToInt(double x);
    static int RoundToInt(float x);
    // Range check against the target's limits (int: its range; float: +-2^23; double: +-2^52),
    // then the plain conversion.
    static double SafeCastToDouble(int x);
    static double SafeCastToDouble(double x);
    static float SafeCastToFloat(double x);
    static float SafeCastToFloat(int x);

    template <class To, class From>
    static To SafeCast(From x);

    // Half away from zero as a whole double: 2.5 gives 3, -2.5 gives -3, -0.2 gives 0.
    static double RoundHalfAway(double v)
    {
        return static_cast<double>(static_cast<int64_t>(std::signbit(v) ? v - 0.5 : v + 0.5));
    }
};

template <>
inline double MathUtils::SafeCast<double, int>(int x)
{
    return SafeCastToDouble(x);
}
template <>
inline double MathUtils::SafeCast<double, long>(long x)
{
    return SafeCastToDouble(static_cast<double>(x));
}
template <>
inline float MathUtils::SafeCast<float, double>(double x)
{
    return SafeCastToFloat(x);
}
template <>
inline float MathUtils::SafeCast<float, int>(int x)
{
    return SafeCastToFloat(x);
}

} // namespace NX
