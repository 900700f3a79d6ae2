// zul::nan_cast: the error of a numeric conversion whose source is not a number (or not finite),
// in the family of Boost's numeric conversion errors so that one handler catches it together with
// their overflow errors. Also the checked conversion of a double to a 64-bit integer that the beat
// grid's editing operations use. Any thread.
#pragma once

#include <boost/numeric/conversion/converter_policies.hpp>

#include <cstdint>

namespace zul {

class nan_cast : public boost::numeric::bad_numeric_cast
{
public:
    const char* what() const noexcept override { return "bad numeric conversion: cast from NaN"; }
};

// value truncated toward zero into a signed 64-bit integer. Throws nan_cast for NaN and the
// infinities, boost::numeric::negative_overflow at or below -2^63 and
// boost::numeric::positive_overflow at or above 2^63.
int64_t checkedTruncateToInt64(double value);

} // namespace zul
