#include "didiro/trackdata/nan_cast.h"

#include <cmath>
#include <limits>

namespace zul {

int64_t checkedTruncateToInt64(double value)
{
    if (!std::isfinite(value))
        throw nan_cast();
    constexpr double twoPow63 = 9223372036854775808.0;
    if (value <= -twoPow63)
        throw boost::numeric::negative_overflow();
    if (value >= twoPow63)
        throw boost::numeric::positive_overflow();
    return static_cast<int64_t>(std::trunc(value));
}

} // namespace zul
