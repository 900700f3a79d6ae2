// The normalised exponential curves: worked values, the ends of the curve, the clamped control
// and the lookup table's indexing.
#include "didiro/deckparts/zulInOutCurves.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace zulInOutCurves;

namespace {

struct CurveCase
{
    float scale, curvature, minimum, maximum, control;
    float exponent; // expected exponent
    float x, value; // a worked point
};

// exponent = min + (e^(c k) - 1) / (e^k - 1) (max - min); value = s (e^(e x) - 1) / (e^e - 1).
class CurveValues : public ::testing::TestWithParam<CurveCase>
{
};

} // namespace

TEST_P(CurveValues, ExponentAndValueFollowTheFormulas)
{
    const CurveCase c = GetParam();
    NormExponential curve(c.scale, c.curvature, c.minimum, c.maximum, c.control);
    EXPECT_NEAR(curve.exponent(), c.exponent, 1e-4f);
    EXPECT_NEAR(curve.value(c.x), c.value, 1e-5f * std::fabs(c.scale) + 1e-5f);
    EXPECT_NEAR(curve.value(0.0f), 0.0f, 1e-6f);
    EXPECT_NEAR(curve.value(1.0f), c.scale, 1e-5f * std::fabs(c.scale) + 1e-6f);
}

INSTANTIATE_TEST_SUITE_P(Table, CurveValues,
                         ::testing::Values(
                             // control 0.5, curvature 2: 1 + (e - 1) / (e^2 - 1) x 4 = 2.075766
                             CurveCase{1.0f, 2.0f, 1.0f, 5.0f, 0.5f, 2.075766f, 0.5f, 0.261559f},
                             CurveCase{1.0f, 2.0f, 1.0f, 5.0f, 0.0f, 1.0f, 0.5f, 0.377541f},
                             CurveCase{1.0f, 2.0f, 1.0f, 5.0f, 1.0f, 5.0f, 0.5f, 0.075858f},
                             // a control beyond the ends configures the nearest end
                             CurveCase{1.0f, 2.0f, 1.0f, 5.0f, -3.0f, 1.0f, 0.5f, 0.377541f},
                             CurveCase{1.0f, 2.0f, 1.0f, 5.0f, 7.0f, 5.0f, 0.5f, 0.075858f},
                             // a negative exponent bends the other way; a scale other than 1
                             CurveCase{255.0f, 1.0f, -3.0f, -3.0f, 0.5f, -3.0f, 0.5f, 208.4815f},
                             // curvature 0: the exponent moves linearly with the control
                             CurveCase{1.0f, 0.0f, 2.0f, 4.0f, 0.25f, 2.5f, 0.5f, 0.222700f}));

TEST(InOutCurves, ZeroExponentIsTheStraightLine)
{
    NormExponential curve(2.0f, 1.0f, 0.0f, 0.0f, 0.3f);
    EXPECT_EQ(curve.exponent(), 0.0f);
    EXPECT_TRUE(std::isfinite(curve.value(0.5f)));
    EXPECT_FLOAT_EQ(curve.value(0.5f), 1.0f);
    NormExponentialLookUp<100> lookup(2.0f, 1.0f, 0.0f, 0.0f, 0.3f);
    EXPECT_FLOAT_EQ(lookup.value(1.0f), 2.0f);
}

TEST(InOutCurves, LookUpIndexesItsTableByTruncation)
{
    NormExponentialLookUp<100> lookup(1.0f, 2.0f, 1.0f, 5.0f, 0.5f);
    NormExponential direct(1.0f, 2.0f, 1.0f, 5.0f, 0.5f);
    EXPECT_EQ(lookup.tableEntry(0), 0.0f);
    for (float x : {-5.0f, -0.1f, 0.0f, 0.005f, 1.0f / 99.0f - 1e-4f,
                    std::numeric_limits<float>::quiet_NaN()})
        EXPECT_EQ(lookup.value(x), lookup.tableEntry(0)) << x;
    for (float x : {1.0f, 1.5f, 100.0f})
        EXPECT_EQ(lookup.value(x), lookup.tableEntry(99)) << x;
    EXPECT_NEAR(lookup.tableEntry(99), 1.0f, 1e-5f);
    // Between the points the table answers the point at or below.
    EXPECT_EQ(lookup.value(0.5f), lookup.tableEntry(49));
    EXPECT_NEAR(lookup.tableEntry(49), direct.value(49.0f / 99.0f), 1e-6f);
    // Re-configuring refills the table.
    lookup.configure(1.0f);
    EXPECT_NEAR(lookup.tableEntry(49),
                NormExponential(1.0f, 2.0f, 1.0f, 5.0f, 1.0f).value(49.0f / 99.0f), 1e-6f);
}
