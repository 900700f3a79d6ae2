// Fader curves and trim table against their reference points, curve selection, the gain
// smoother, and the fader stages (channel volume, trim, crossfader) on blocks.
#include "didiro/mixer/ChannelCrossfader.h"
#include "didiro/mixer/Fader.h"
#include "didiro/mixer/SmoothedValue.h"
#include "didiro/mixer/djfx/FaderCurveMap.h"
#include "didiro/mixer/djfx/FaderCurveTable.h"
#include "didiro/mixer/djfx/TrimTableWM55.h"
#include "didiro/mixer/tests/DspTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using didirotest::StereoBlock;
using djfx::FaderCurveMap;
using djfx::FaderCurveTable;

namespace {

constexpr int kPositions[15] = {0, 1, 3, 8, 16, 32, 48, 64, 80, 96, 112, 120, 124, 126, 127};

// Reference gains of every curve at the positions above, and the first position with gain 1.
struct CurveReference
{
    double gains[15];
    int firstFull;
};

const CurveReference kCrossfader[17] = {
    {{0, 0, 0.0001, 0.0021, 0.0109, 0.1044, 0.3600, 0.5063, 0.6355, 0.7972, 0.8945, 0.9475, 0.9751,
      0.9893, 1},
     127},
    {{0, 0, 0.000124, 0.0027, 0.0156, 0.1364, 0.4262, 0.5906, 0.7207, 0.8788, 0.9719, 1, 1, 1, 1},
     117},
    {{0, 0, 0.000143, 0.0034, 0.0208, 0.1662, 0.4709, 0.6431, 0.7627, 0.9040, 0.9855, 1, 1, 1, 1},
     115},
    {{0, 0, 0.000165, 0.0043, 0.0277, 0.2026, 0.5204, 0.7002, 0.8071, 0.9300, 0.9994, 1, 1, 1, 1},
     113},
    {{0, 0, 0.000191, 0.0053, 0.0369, 0.2469, 0.5750, 0.7624, 0.8542, 0.9567, 1, 1, 1, 1, 1}, 109},
    {{0, 0, 0.00022, 0.0066, 0.0493, 0.3009, 0.6354, 0.8301, 0.9040, 0.9842, 1, 1, 1, 1, 1}, 102},
    {{0, 0, 0.000254, 0.0082, 0.0657, 0.3668, 0.7021, 0.9038, 0.9567, 1, 1, 1, 1, 1, 1}, 93},
    {{0, 0, 0.000293, 0.0102, 0.0876, 0.4470, 0.7758, 0.9841, 1, 1, 1, 1, 1, 1, 1}, 73},
    {{0, 0, 0.000339, 0.0127, 0.1168, 0.5448, 0.8573, 1, 1, 1, 1, 1, 1, 1, 1}, 60},
    {{0, 0, 0.000928, 0.0222, 0.1541, 0.5929, 0.8815, 1, 1, 1, 1, 1, 1, 1, 1}, 58},
    {{0, 0, 0.0025, 0.0386, 0.2033, 0.6452, 0.9064, 1, 1, 1, 1, 1, 1, 1, 1}, 58},
    {{0, 0, 0.0070, 0.0671, 0.2682, 0.7021, 0.9321, 1, 1, 1, 1, 1, 1, 1, 1}, 56},
    {{0, 0, 0.0191, 0.1168, 0.3538, 0.7641, 0.9584, 1, 1, 1, 1, 1, 1, 1, 1}, 54},
    {{0, 0, 0.0522, 0.2033, 0.4667, 0.8315, 0.9855, 1, 1, 1, 1, 1, 1, 1, 1}, 51},
    {{0, 0, 0.1429, 0.3538, 0.6157, 0.9048, 1, 1, 1, 1, 1, 1, 1, 1, 1}, 46},
    {{0, 0, 0.3913, 0.6157, 0.8122, 0.9846, 1, 1, 1, 1, 1, 1, 1, 1, 1}, 37},
    {{0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, 3},
};

const CurveReference kChannelFader[17] = {
    {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1}, 125},
    {{0, 1.44e-06, 1.48e-06, 1.6e-06, 1.8e-06, 2.29e-06, 2.91e-06, 3.7e-06, 4.7e-06, 7.77e-06,
      2.01e-05, 7.4e-05, 0.000559, 0.0500, 1},
     127},
    {{0, 1.48e-06, 1.58e-06, 1.83e-06, 2.33e-06, 3.76e-06, 6.07e-06, 9.8e-06, 1.58e-05, 4.32e-05,
      0.00029, 0.0039, 0.0430, 0.3017, 1},
     127},
    {{0, 1.58e-06, 1.78e-06, 2.4e-06, 3.87e-06, 1.01e-05, 2.63e-05, 6.87e-05, 0.000179, 0.000621,
      0.0073, 0.0457, 0.2044, 0.6774, 1},
     127},
    {{0, 1.79e-06, 2.29e-06, 4.25e-06, 1.09e-05, 3.72e-05, 0.000127, 0.000434, 0.0015, 0.0058,
      0.0423, 0.1541, 0.3929, 0.7854, 1},
     127},
    {{0, 2.03e-06, 2.96e-06, 7.54e-06, 3.07e-05, 0.000137, 0.000614, 0.0027, 0.0123, 0.0549, 0.2456,
      0.5193, 0.7551, 0.9106, 1},
     127},
    {{0, 2.15e-06, 3.31e-06, 9.35e-06, 4.61e-05, 0.000284, 0.0015, 0.0062, 0.0239, 0.0912, 0.3140,
      0.5824, 0.7932, 0.9257, 1},
     127},
    {{0, 2.27e-06, 3.7e-06, 1.16e-05, 6.93e-05, 0.000586, 0.0037, 0.0140, 0.0464, 0.1516, 0.4014,
      0.6531, 0.8331, 0.9410, 1},
     127},
    {{0, 2.74e-06, 5.38e-06, 2.57e-05, 0.00022, 0.0026, 0.0140, 0.0441, 0.1121, 0.2813, 0.5506,
      0.7569, 0.8875, 0.9610, 1},
     127},
    {{0, 3.31e-06, 7.82e-06, 5.69e-05, 0.0007, 0.0116, 0.0534, 0.1387, 0.2709, 0.5217, 0.7551,
      0.8772, 0.9454, 0.9815, 1},
     127},
    {{0, 4.12e-06, 1.18e-05, 0.000106, 0.0014, 0.0218, 0.0831, 0.1907, 0.3368, 0.5817, 0.7960,
      0.8990, 0.9554, 0.9849, 1},
     127},
    {{0, 5.13e-06, 1.78e-05, 0.000196, 0.0029, 0.0411, 0.1294, 0.2622, 0.4187, 0.6486, 0.8390,
      0.9214, 0.9655, 0.9884, 1},
     127},
    {{0, 6.39e-06, 2.69e-05, 0.000363, 0.0060, 0.0773, 0.2015, 0.3604, 0.5205, 0.7231, 0.8844,
      0.9443, 0.9757, 0.9918, 1},
     127},
    {{0, 7.95e-06, 4.06e-05, 0.000674, 0.0123, 0.1454, 0.3138, 0.4955, 0.6471, 0.8063, 0.9322,
      0.9678, 0.9861, 0.9953, 1},
     127},
    {{0, 7.74e-05, 0.000754, 0.0105, 0.0814, 0.3578, 0.5581, 0.7039, 0.8044, 0.8979, 0.9655, 0.9838,
      0.9930, 0.9977, 1},
     127},
    {{0, 0.000228, 0.0083, 0.1374, 0.5173, 0.8772, 0.9888, 1, 1, 1, 1, 1, 1, 1, 1}, 50},
    {{0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, 3},
};

// The reference points are given with two to four significant digits: a point matches within
// half a unit of its second significant digit (tighter digits are checked separately).
double toleranceFor(double expected)
{
    if (expected <= 0.0)
        return 1e-9;
    return 0.5 * std::pow(10.0, std::floor(std::log10(expected)) - 1.0) + 1e-9;
}

void expectCurvesMatch(const FaderCurveTable& table, const CurveReference (&reference)[17])
{
    for (int row = 0; row < 17; ++row) {
        SCOPED_TRACE(testing::Message() << "curve " << row);
        for (int k = 0; k < 15; ++k) {
            const double expected = reference[row].gains[k];
            EXPECT_NEAR(table.gain(row, kPositions[k]), expected, toleranceFor(expected))
                << "position " << kPositions[k];
        }
        for (int p = 0; p < 127; ++p)
            ASSERT_LE(table.gain(row, p), table.gain(row, p + 1)) << "position " << p;
        const int full = reference[row].firstFull;
        EXPECT_EQ(table.gain(row, full), 1.0f);
        EXPECT_LT(table.gain(row, full - 1), 1.0f);
        EXPECT_EQ(table.gain(row, 0), 0.0f);
    }
}

TEST(FaderCurveTables, CrossfaderCurvesFollowTheirReferencePoints)
{
    expectCurvesMatch(FaderCurveTable::crossfader(), kCrossfader);
    const FaderCurveTable& table = FaderCurveTable::crossfader();
    for (int row = 0; row < 17; ++row)
        EXPECT_EQ(table.gain(row, 2), 0.0f);
    // The centre of the gentle curves, to five digits.
    const double centre[8] = {0.50626, 0.59065, 0.64310, 0.70022,
                              0.76241, 0.83012, 0.90384, 0.98412};
    for (int row = 0; row < 8; ++row)
        EXPECT_NEAR(table.gain(row, 64), centre[row], 1e-5);
}

TEST(FaderCurveTables, ChannelFaderCurvesFollowTheirReferencePoints)
{
    expectCurvesMatch(FaderCurveMap::channelFader(), kChannelFader);
    const FaderCurveMap& map = FaderCurveMap::channelFader();
    // Telling points given with four digits.
    struct Point
    {
        int row;
        int position;
        double gain;
    };
    const Point points[] = {{4, 4, 2.592e-06}, {8, 4, 7.397e-06}, {12, 4, 4.612e-05},
                            {8, 64, 0.04406},  {12, 64, 0.3604},  {4, 64, 0.0004342},
                            {16, 2, 0.0},      {0, 124, 0.0},     {0, 125, 1.0}};
    for (const Point& p : points)
        EXPECT_NEAR(map.gain(p.row, p.position), p.gain, 1e-4 * p.gain + 1e-9)
            << p.row << "/" << p.position;
}

TEST(FaderCurveTables, CurveSettingsPickCurves)
{
    struct Case
    {
        int setting;
        int mapRow;
        int tableRow;
    };
    const Case cases[] = {
        {0, 0, 0},    {3, 0, 0},     {4, 0, 1},     {5, 0, 1},     {6, 1, 1},   {11, 1, 1},
        {59, 9, 7},   {60, 10, 8},   {64, 10, 8},   {65, 10, 8},   {66, 11, 8}, {75, 11, 9},
        {76, 12, 10}, {115, 15, 14}, {116, 16, 15}, {127, 16, 16}, {-5, 0, 0},  {300, 16, 16},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FaderCurveMap::channelFader().rowFor(c.setting), c.mapRow) << c.setting;
        EXPECT_EQ(FaderCurveTable::crossfader().rowFor(c.setting), c.tableRow) << c.setting;
    }
}

TEST(FaderCurveTables, TrimTableInDecibelsWithItsAttenuation)
{
    const TrimTableWM55& trim = TrimTableWM55::instance();
    struct Case
    {
        int position;
        double db;
    };
    const Case cases[] = {{1, -77},     {27, -20.5}, {63, -0.1667}, {64, 0.0625},
                          {100, 7.125}, {126, 18.5}, {127, 19.5}};
    for (const Case& c : cases) {
        const double stored = std::pow(10.0, c.db / 20.0);
        EXPECT_NEAR(trim.raw(c.position), stored, 1e-6 * stored) << c.position;
        EXPECT_NEAR(trim[c.position], stored * 0.19952624, 1e-6 * stored) << c.position;
    }
    EXPECT_EQ(trim[0], 0.0f);
    EXPECT_NEAR(20.0 * std::log10(trim[64]), -13.94, 0.01);
    EXPECT_NEAR(20.0 * std::log10(trim[127]), 5.5, 0.01);
    for (int p = 0; p < 127; ++p)
        EXPECT_LT(trim.raw(p), trim.raw(p + 1));
}

TEST(SmoothedValueTest, TargetEqualToTheCurrentValueSettlesAtOnce)
{
    SmoothedValue v(0.25f);
    v.setTarget(0.25f);
    EXPECT_TRUE(v.isSettled());
    v.advance();
    EXPECT_EQ(v.current(), 0.25f);
}

TEST(SmoothedValueTest, JumpsSettleWithinOnePercentOfTheJump)
{
    struct Case
    {
        float from;
        float to;
        int steps;
    };
    // Steps until the remaining distance is within 1 % (2 ms at 44.1 kHz per time constant).
    const Case cases[] = {{1.0f, 0.0f, 404}, {0.0f, 0.5f, 404}};
    for (const Case& c : cases) {
        SmoothedValue v(c.from);
        v.setTarget(c.to);
        EXPECT_FLOAT_EQ(v.threshold(), 0.01f * std::fabs(c.to - c.from));
        int steps = 0;
        float previous = c.from;
        while (!v.isSettled() && steps < 10000) {
            v.advance();
            ++steps;
            if (!v.isSettled()) {
                EXPECT_GT(std::fabs(c.to - v.current()), v.threshold());
                EXPECT_LT(std::fabs(c.to - v.current()), std::fabs(c.to - previous));
            }
            previous = v.current();
        }
        EXPECT_EQ(steps, c.steps);
        EXPECT_EQ(v.current(), c.to);
    }
    SmoothedValue first(0.0f);
    first.setTarget(1.0f);
    first.advance();
    EXPECT_FLOAT_EQ(first.current(), SmoothedValue::DefaultCoefficient);
}

TEST(SmoothedValueTest, TargetsThatAreNotFiniteAreIgnored)
{
    SmoothedValue v(0.5f);
    v.setTarget(std::nanf(""));
    v.setTarget(INFINITY);
    EXPECT_EQ(v.target(), 0.5f);
    EXPECT_TRUE(v.isSettled());
}

TEST(FaderStages, PositionsBecomeGainsThroughTheirCurves)
{
    struct Case
    {
        const char* what;
        int curve;
        int position;
        float expected;
    };
    const Case channelCases[] = {
        {"curve 5 is curve 0", 5, 64, 0.0f},     {"curve 6 is curve 1", 6, 64, 3.70e-6f},
        {"position 0 on the cut", 127, 0, 0.0f}, {"position 127 on the gentle curve", 0, 127, 1.0f},
        {"clamped position", 64, 500, 1.0f},
    };
    for (const Case& c : channelCases) {
        ChannelFader fader;
        fader.setCurve(c.curve);
        fader.setPosition(c.position);
        EXPECT_NEAR(fader.targetGain(), c.expected, 0.01f * c.expected + 1e-9f) << c.what;
        EXPECT_EQ(fader.gain().target(), fader.targetGain());
    }
    for (int curve : {0, 30, 64, 100, 127}) {
        ChannelFader fader;
        fader.setCurve(curve);
        fader.setPosition(0);
        EXPECT_EQ(fader.targetGain(), 0.0f);
        fader.setPosition(127);
        EXPECT_EQ(fader.targetGain(), 1.0f);
    }

    TrimFader trim;
    trim.setPosition(0);
    EXPECT_EQ(trim.targetGain(), 0.0f);
    trim.setPosition(64);
    EXPECT_NEAR(trim.targetGain(), 1.0072 * 0.19952624, 1e-4);
}

TEST(FaderStages, CrossfaderCurvesAndReverse)
{
    ChannelCrossfader xf;
    xf.setCurve(64);
    xf.setPosition(64);
    EXPECT_EQ(xf.targetGain(), 1.0f);
    xf.setCurve(0);
    EXPECT_NEAR(xf.targetGain(), 0.50626f, 1e-5f);
    xf.setCurve(127);
    xf.setPosition(2);
    EXPECT_EQ(xf.targetGain(), 0.0f);
    xf.setPosition(3);
    EXPECT_EQ(xf.targetGain(), 1.0f);

    xf.setCurve(0);
    xf.setReversed(true);
    xf.setPosition(0);
    EXPECT_EQ(xf.position(), 127);
    EXPECT_EQ(xf.lastPosition(), 127);
    EXPECT_EQ(xf.targetGain(), 1.0f);
    // Switching back turns the stored position around at once.
    xf.setReversed(false);
    EXPECT_EQ(xf.position(), 0);
    EXPECT_EQ(xf.targetGain(), 0.0f);
}

TEST(FaderStages, GainChangesGraduallyFrameByFrame)
{
    ChannelFader fader;
    fader.setCurve(127);
    fader.setPosition(127); // from the initial 0 toward 1
    std::unique_ptr<yqStreamInfo> info = didirotest::makeStream(48000.0f, 256);
    fader.setStreamInfo(info.get());
    StereoBlock block(256, 1.0f);
    fader.process(2, block.channels(), 2, block.channels(), 256, nullptr, 0);
    const float c = SmoothedValue::DefaultCoefficient;
    EXPECT_FLOAT_EQ(block.left[0], c);
    EXPECT_FLOAT_EQ(block.right[1], c + (1.0f - c) * c);
    for (int i = 1; i < 256; ++i)
        ASSERT_GT(block.left[size_t(i)], block.left[size_t(i - 1)]);
    EXPECT_LT(block.left[255], 1.0f);

    // The crossfader copies until its control chooses to apply the gain.
    ChannelCrossfader xf;
    xf.setCurve(0);
    xf.setPosition(64);
    xf.gain().jumpTo(xf.targetGain());
    StereoBlock in(16, 0.5f);
    StereoBlock out(16);
    xf.process(2, in.channels(), 2, out.channels(), 16, nullptr, 0);
    EXPECT_EQ(out.left[7], 0.5f);
    xf.setProcessing(ChannelCrossfader::Processing::ApplyGain);
    xf.process(2, in.channels(), 2, out.channels(), 16, nullptr, 0);
    EXPECT_FLOAT_EQ(out.left[7], 0.5f * xf.targetGain());
}

} // namespace
