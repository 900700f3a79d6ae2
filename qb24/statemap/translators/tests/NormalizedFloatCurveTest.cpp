#include "statemap/translators/DecibelConstants.h"
#include "statemap/translators/NormalizedFloatCurve.h"
#include "statemap/translators/ValueFormat.h"

#include <QtCore/QLocale>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using C = NormalizedFloatCurve;

struct MapCase
{
    const char* name;
    int curve;
    float minimum;
    float maximum;
    float x;
    float u;
};

// Pairs that the curves map onto each other in both directions.
const MapCase kRoundTrips[] = {
    {"linear middle", C::Linear, -12.f, 12.f, 0.5f, 0.f},
    {"linear end", C::Linear, 0.f, 100.f, 1.f, 100.f},
    {"bipolar lower", C::BipolarLinear, -10.f, 20.f, 0.25f, -5.f},
    {"bipolar upper", C::BipolarLinear, -10.f, 20.f, 0.75f, 10.f},
    {"bipolar centre", C::BipolarLinear, -10.f, 20.f, 0.5f, 0.f},
    {"decibel unity", C::Decibel, 0.f, 1.f, 1.f, 0.f},
    {"bipolar square up", C::BipolarSquare, 0.f, 2000.f, 1.f, 2000.f},
    {"bipolar square down", C::BipolarSquare, 0.f, 2000.f, 0.25f, -500.f},
    {"bipolar square centre", C::BipolarSquare, 0.f, 2000.f, 0.5f, 0.f},
    {"square", C::Square, 0.f, 100.f, 0.5f, 25.f},
    {"log top", C::Logarithmic, 20.f, 20000.f, 1.f, 20000.f},
    {"log middle", C::Logarithmic, 20.f, 20000.f, 0.5f, 632.455532f},
    {"fixed log zero", C::FixedLogarithmic, 0.f, 0.f, 0.f, 0.f},
    {"fixed log top", C::FixedLogarithmic, 0.f, 0.f, 1.f, 4.0f},
    {"dB below max top", C::DecibelBelowMaximum, 0.f, 6.f, 1.f, 6.f},
    {"dB below max half", C::DecibelBelowMaximum, 0.f, 0.f, 0.5f, -6.0206f},
    {"meter unity", C::LevelMeter, 0.f, 0.f, 1.f, 1.f},
    {"meter knee", C::LevelMeter, 0.f, 0.f, 0.25f, 0.199526235f},
    {"meter linear part", C::LevelMeter, 0.f, 0.f, 0.125f, 0.0997631f},
    {"unknown code is linear", 42, 0.f, 10.f, 0.3f, 3.f},
};

class CurveRoundTrip : public ::testing::TestWithParam<MapCase>
{
};

TEST_P(CurveRoundTrip, DisplaysAndNormalisesBack)
{
    const MapCase& c = GetParam();
    const float relTolerance = 2e-3f;
    EXPECT_NEAR(C::display(c.curve, c.minimum, c.maximum, c.x), c.u,
                std::max(1e-4f, std::fabs(c.u) * relTolerance))
        << c.name;
    EXPECT_NEAR(C::normalize(c.curve, c.minimum, c.maximum, c.u), c.x, 1e-3f) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Curves, CurveRoundTrip, ::testing::ValuesIn(kRoundTrips));

TEST(NormalizedFloatCurve, NormalisedResultsStayInsideUnitRange)
{
    struct Case
    {
        int curve;
        float m;
        float M;
        float u;
        float expected;
    };
    const Case cases[] = {
        {C::Linear, 0.f, 100.f, 150.f, 1.f},
        {C::Linear, 0.f, 100.f, -5.f, 0.f},
        {C::Linear, 5.f, 5.f, 7.f, 0.f}, // equal ends
        {C::Square, 5.f, 5.f, 7.f, 0.f},
        {C::Ratio, 3.f, 3.f, 1.f, 0.f},
        {C::Decibel, 0.f, 0.f, -6.f, 0.501187f},
        {C::Decibel, 0.f, 0.f, 12.f, 1.f},
        {C::DecibelBelowMaximum, 0.f, 0.f, 3.f, 1.f}, // above the maximum
        {C::DecibelBelowMaximum, 0.f, 0.f, -200.f, 0.f},
        {C::LevelMeter, 0.f, 0.f, 2.f, 1.f},
        {C::BipolarSquare, 0.f, 100.f, 400.f, 1.f},
        {C::BipolarSquare, 0.f, 100.f, -400.f, 0.f},
        // Degenerate ranges give a defined position instead of a division by zero.
        {C::BipolarLinear, 0.f, 10.f, -3.f, 0.5f},
        {C::BipolarLinear, -10.f, 0.f, 3.f, 0.5f},
        {C::BipolarSquare, 0.f, 0.f, 0.f, 0.5f},
        {C::Logarithmic, 0.f, 100.f, 10.f, 0.f},
        {C::Logarithmic, 20.f, 20000.f, -1.f, 0.f},
        {C::Linear, 0.f, 1.f, std::numeric_limits<float>::quiet_NaN(), 0.f},
    };
    for (const Case& c : cases) {
        const float x = C::normalize(c.curve, c.m, c.M, c.u);
        EXPECT_NEAR(x, c.expected, 1e-4f) << "curve " << c.curve << " u " << c.u;
    }
}

TEST(NormalizedFloatCurve, LevelMeterBranchesMeetAtTheKnee)
{
    const float knee = DecibelConstants::faderCurveKnee();
    EXPECT_NEAR(knee, 0.199526235f, 1e-7f);
    EXPECT_NEAR(DecibelConstants::faderCurveKneeTimes4(), 0.798104942f, 1e-7f);
    EXPECT_FLOAT_EQ(DecibelConstants::meterFloor(), 0.01f);
    // Just above (log branch) and at the knee (linear branch) the position is 0.25.
    EXPECT_NEAR(C::normalize(C::LevelMeter, 0, 0, knee), 0.25f, 1e-6f);
    EXPECT_NEAR(C::normalize(C::LevelMeter, 0, 0, std::nextafter(knee, 1.f)), 0.25f, 1e-6f);
    EXPECT_NEAR(C::display(C::LevelMeter, 0, 0, std::nextafter(0.25f, 1.f)), knee, 1e-6f);
}

TEST(NormalizedFloatCurve, GridRounding)
{
    struct Case
    {
        float u;
        float grid;
        float expected;
    };
    const Case cases[] = {
        {3.3f, 0.5f, 3.5f},
        {3.2f, 0.5f, 3.0f},
        {-3.3f, 0.5f, -3.5f},
        {43.4f, 10.f, 40.f},
        {45.f, 10.f, 50.f},
        {3.3f, 0.f, 3.3f},
        {3.3f, -1.f, 3.3f},
        // Far beyond a 32-bit step count: no undefined conversion, still a multiple of the grid.
        {1e30f, 1e-6f, 1e30f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(C::roundToGrid(c.u, c.grid), c.expected, std::fabs(c.expected) * 1e-6f + 1e-6f)
            << c.u << " grid " << c.grid;
}

struct TextCase
{
    const char* name;
    int curve;
    float minimum;
    float maximum;
    const char* format;
    float x;
    float u; // displayed value, as the translator computes it (grid applied)
    const char* text;
};

const TextCase kTexts[] = {
    {"linear no negative zero", C::Linear, -12.f, 12.f, "%.2f", 0.4998f, -0.004f, "0.00"},
    {"linear small range", C::Linear, -1.f, 1.f, "%.4f", 0.4998f, -0.004f, "-0.0040"},
    {"linear small range zero", C::Linear, -1.f, 1.f, "%.4f", 0.4998f, -0.0009f, "0.0000"},
    {"linear positive range keeps sign", C::Linear, 0.f, 10.f, "%.3f", 0.f, -0.004f, "-0.004"},
    {"linear grid value", C::Linear, -12.f, 12.f, "%.1f", 15.5f / 24.f, 3.5f, "3.5"},
    {"percent", C::Linear, 0.f, 100.f, "%.0f %%", 0.5f, 50.f, "50 %"},
    {"empty format", C::Linear, 0.f, 100.f, "", 0.5f, 50.f, ""},
    {"ratio 0", C::Ratio, 0.f, 1.f, "", 0.f, 0.f, "50:100"},
    {"ratio quarter", C::Ratio, 0.f, 1.f, "", 0.25f, 0.25f, "75:100"},
    {"ratio half", C::Ratio, 0.f, 1.f, "", 0.5f, 0.5f, "100:100"},
    {"ratio three quarters", C::Ratio, 0.f, 1.f, "", 0.75f, 0.75f, "100:75"},
    {"ratio 1", C::Ratio, 0.f, 1.f, "", 1.f, 1.f, "100:50"},
    {"ratio zero rounding", C::Ratio, -1.f, 1.f, "", 0.0005f, 0.f, "50:100"},
    {"time seconds", C::BipolarSquare, 0.f, 2000.f, "", 1.f, 2000.f, "2.00 s"},
    {"time zero", C::BipolarSquare, 0.f, 2000.f, "", 0.5f, 0.f, "0 ms"},
    {"time ms", C::BipolarSquare, 0.f, 2000.f, "", 0.75f, 500.f, "500 ms"},
    {"log scaled to kilo", C::Logarithmic, 20.f, 20000.f, "", 1.f, 20000.f, "20.0"},
    {"log plain", C::Logarithmic, 20.f, 20000.f, "", 0.f, 20.f, "20.0"},
    {"log hundreds", C::Logarithmic, 20.f, 20000.f, "", 0.5f, 632.455f, "632"},
    {"log small scaled up", C::Logarithmic, 0.001f, 1.f, "", 0.f, 0.005f, "5.00"},
    {"log with format", C::Logarithmic, 20.f, 20000.f, "%.0f Hz", 1.f, 20000.f, "20000 Hz"},
    // Zero, negative or infinite displayed values print without endless scaling.
    {"log zero", C::Logarithmic, 20.f, 20000.f, "", 0.f, 0.f, "0.00"},
    {"log negative", C::Logarithmic, 20.f, 20000.f, "", 0.f, -5.f, "-5.00"},
    {"log infinite", C::Logarithmic, 20.f, 20000.f, "", 1.f, std::numeric_limits<float>::infinity(),
     "inf"},
    {"fixed log dB", C::FixedLogarithmic, -60.f, 0.f, "%.1f dB", 0.f, 0.f, "-60.0 dB"},
    {"fixed log unity", C::FixedLogarithmic, -60.f, 0.f, "%.1f dB", 0.5f, 1.f, "0.0 dB"},
    {"meter dB", C::LevelMeter, -70.f, 0.f, "%.1f", 0.25f, 0.199526235f, "-14.0"},
    {"meter unity", C::LevelMeter, -70.f, 0.f, "%.1f", 1.f, 1.f, "0.0"},
    {"dB below max -inf", C::DecibelBelowMaximum, 0.f, 0.f, "%.1f", 0.00005f, -86.f, "-inf"},
    {"dB below max value", C::DecibelBelowMaximum, 0.f, 0.f, "%.1f", 0.5f, -6.0206f, "-6.0"},
    {"dB below max near zero", C::DecibelBelowMaximum, 0.f, 0.f, "%.2f", 0.9995f, -0.004f, "0.00"},
    {"decibel near zero", C::Decibel, 0.f, 0.f, "%.2f", 0.9995f, -0.004f, "0.00"},
    {"integer conversion", C::Linear, 0.f, 10.f, "%d", 0.25f, 2.5f, "3"},
    {"unusable format", C::Linear, 0.f, 10.f, "%s", 0.25f, 2.5f, ""},
    {"two conversions", C::Linear, 0.f, 10.f, "%f %f", 0.25f, 2.5f, ""},
};

class ValueTextTest : public ::testing::TestWithParam<TextCase>
{
};

TEST_P(ValueTextTest, PrintsInCLocale)
{
    const TextCase& c = GetParam();
    EXPECT_EQ(C::valueText(c.curve, c.minimum, c.maximum, c.format, c.x, c.u).toStdString(),
              std::string(c.text))
        << c.name;
}

INSTANTIATE_TEST_SUITE_P(Texts, ValueTextTest, ::testing::ValuesIn(kTexts));

TEST(NormalizedFloatCurve, TextUsesTheDefaultLocaleDecimalPoint)
{
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QString text = C::valueText(C::Linear, -12.f, 12.f, "%.1f", 0.6458333f, 3.5f);
    const QString time = C::valueText(C::BipolarSquare, 0.f, 2000.f, "", 1.f, 2000.f);
    QLocale::setDefault(saved);
    EXPECT_EQ(text, QStringLiteral("3,5"));
    EXPECT_EQ(time, QStringLiteral("2,00 s"));
}

TEST(ValueFormat, AcceptsOnlyOneNumericConversion)
{
    struct Case
    {
        const char* format;
        bool usable;
    };
    const Case cases[] = {
        {"", true},
        {"%.0f", true},
        {"%.2f %%", true},
        {"%+5.1f dB", true},
        {"%d", true},
        {"%lf", true},
        {"%g", true},
        {"%-08.3e", true},
        {"plain text", true},
        {"100%%", true},
        {"%s", false},
        {"%n", false},
        {"%p", false},
        {"%x", false},
        {"%c", false},
        {"%.1f %.1f", false},
        {"%*d", false},
        {"%.*f", false},
        {"%Lf", false},
        {"%ld", false},
        {"%lld", false},
        {"%hf", false},
        {"%100f", false},
        {"%.100f", false},
        {"%", false},
        {"abc %", false},
        {"%1$f", false},
        {"0123456789012345678901234567890", true},   // 31 bytes
        {"0123456789012345678901234567890%", false}, // 32 bytes
    };
    for (const Case& c : cases)
        EXPECT_EQ(ValueFormat::isUsable(QByteArray(c.format)), c.usable) << c.format;
    EXPECT_FALSE(ValueFormat::isUsable(QByteArray("%f\0%s", 5)));
}

} // namespace
