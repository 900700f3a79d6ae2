#include "Utilities/Computation/MathUtils.h"

#include "Include/Assert.h"

#include <cmath>

namespace NX {

static const char* const kMathUnit = "_Build/../Utilities/Computation/MathUtils";

int MathUtils::Round(double x)
{
    const double r = std::trunc(x < 0 ? x - 0.5 : x + 0.5);
    if (r >= 2147483647.0)
        return 2147483647;
    if (r <= -2147483648.0)
        return -2147483647 - 1;
    return static_cast<int>(r);
}

int MathUtils::RoundToInt(double x)
{
    if (!(x >= -2147483648.0)) {
        ReportAssertion(kMathUnit, 171);
        return -2147483647 - 1;
    }
    // The largest value that still rounds into the int range.
    if (x >= 2147483647.5) {
        ReportAssertion(kMathUnit, 175);
        return 2147483647;
    }
    return Round(x);
}

int MathUtils::RoundToInt(float x)
{
    if (!(x >= -2147483648.0f)) {
        ReportAssertion(kMathUnit, 171);
        return -2147483647 - 1;
    }
    if (x > 2147483648.0f) {
        ReportAssertion(kMathUnit, 175);
        return 2147483647;
    }
    return Round(static_cast<double>(x));
}

double MathUtils::SafeCastToDouble(double x)
{
    const double limit = 4503599627370496.0;
    if (!(x >= -limit)) {
        ReportAssertion(kMathUnit, 171);
        return -limit;
    }
    if (x > limit) {
        ReportAssertion(kMathUnit, 175);
        return limit;
    }
    return x;
}

double MathUtils::SafeCastToDouble(int x)
{
    return SafeCastToDouble(static_cast<double>(x));
}

float MathUtils::SafeCastToFloat(double x)
{
    const double limit = 8388608.0;
    if (!(x >= -limit)) {
        ReportAssertion(kMathUnit, 171);
        return static_cast<float>(-limit);
    }
    if (x > limit) {
        ReportAssertion(kMathUnit, 175);
        return static_cast<float>(limit);
    }
    return static_cast<float>(x);
}

float MathUtils::SafeCastToFloat(int x)
{
    return SafeCastToFloat(static_cast<double>(x));
}

} // namespace NX
