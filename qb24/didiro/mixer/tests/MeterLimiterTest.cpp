// The level meter's peak followers and the look-ahead limiter's envelope, gain, delay,
// parameter ramps and silence handling, against values computed from their formulas.
#include "didiro/mixer/ChannelLimiter.h"
#include "didiro/mixer/ChannelMeter.h"
#include "didiro/mixer/tests/DspTestSupport.h"
#include "statemap/base/refptr.h"

#include <gtest/gtest.h>

#include <cmath>

using didirotest::StereoBlock;
using zul::refptr;

namespace {

TEST(ChannelMeterTest, PeakFallsByEEvery150Milliseconds)
{
    std::unique_ptr<yqStreamInfo> info = didirotest::makeStream(48000.0f, 240);
    refptr<ChannelMeter> meter(new ChannelMeter());
    meter->setStreamInfo(info.get());
    StereoBlock block(240);
    block.left[0] = 1.0f;
    block.right[0] = -0.5f;
    meter->process(2, block.channels(), 2, block.channels(), 240, nullptr, 0);
    const float release = ChannelMeter::releaseFor(48000.0f);
    EXPECT_NEAR(meter->leftLevel(), std::pow(release, 239.0f), 1e-6f);
    EXPECT_NEAR(meter->rightLevel(), 0.5f * std::pow(release, 239.0f), 1e-6f);

    // 150 ms later (7200 samples) the level has fallen by a factor e.
    const float before = meter->leftLevel();
    block.fill(0.0f);
    for (int b = 0; b < 30; ++b)
        meter->process(2, block.channels(), 2, block.channels(), 240, nullptr, 0);
    EXPECT_NEAR(meter->leftLevel() / before, std::exp(-1.0f), 1e-4f);
    EXPECT_NEAR(meter->rightLevel() / meter->leftLevel(), 0.5f, 1e-5f);

    meter->process(2, block.channels(), 2, block.channels(), 0, nullptr, 0);
    EXPECT_EQ(meter->leftLevel(), 0.0f);
    EXPECT_EQ(meter->rightLevel(), 0.0f);
}

TEST(ChannelMeterTest, ReadsFromTheStartFrameAndPassesTheSignal)
{
    refptr<ChannelMeter> meter(new ChannelMeter());
    StereoBlock in(64, 0.0f);
    in.left[10] = 0.9f; // before the start frame: not seen
    in.left[40] = 0.3f;
    StereoBlock out(64, 7.0f);
    meter->process(2, in.channels(), 2, out.channels(), 32, nullptr, 32);
    EXPECT_NEAR(meter->leftLevel(), 0.3f * std::pow(ChannelMeter::releaseFor(44100.0f), 23.0f),
                1e-6f);
    EXPECT_EQ(out.left[40], 0.3f); // delivered into another destination
    EXPECT_EQ(out.left[10], 7.0f); // outside the block: untouched
}

// Gains of the limiter (defaults, 48 kHz) after a single sample of 2.0 at sample 10 followed by
// silence, computed from the detector, knee and smoothing formulas.
TEST(ChannelLimiterTest, SinglePeakIsHeldAtTheCeiling)
{
    std::unique_ptr<yqStreamInfo> info = didirotest::makeStream(48000.0f, 256);
    refptr<ChannelLimiter> limiter(new ChannelLimiter());
    limiter->setStreamInfo(info.get());
    EXPECT_EQ(limiter->delayLength(), 67);
    EXPECT_EQ(limiter->holdSamples(), 1440);

    struct Point
    {
        int sample;
        double gain;
    };
    const Point golden[] = {{10, 0.9505376},   {11, 0.9059682},   {20, 0.6589796},
                            {76, 0.5004658},   {1449, 0.5000002}, {1450, 0.5000005},
                            {1460, 0.5000162}, {1600, 0.50277},   {2000, 0.5371202},
                            {3000, 0.744634},  {4000, 0.8724827}, {5000, 0.9363241},
                            {6143, 0.9712093}};
    size_t next = 0;
    float peak = 0.0f;
    int peakAt = -1;
    StereoBlock sample(1);
    for (int i = 0; i < 6144; ++i) {
        sample.left[0] = sample.right[0] = (i == 10 ? 2.0f : 0.0f);
        limiter->process(2, sample.channels(), 2, sample.channels(), 1, nullptr, 0);
        if (std::fabs(sample.left[0]) > peak) {
            peak = std::fabs(sample.left[0]);
            peakAt = i;
        }
        if (next < std::size(golden) && golden[next].sample == i) {
            EXPECT_NEAR(limiter->gain(), golden[next].gain, 2e-5) << "sample " << i;
            ++next;
        }
    }
    EXPECT_EQ(next, std::size(golden));
    EXPECT_EQ(peakAt, 76); // 66 samples of look-ahead
    EXPECT_NEAR(peak, 1.000932f, 1e-4f);
}

TEST(ChannelLimiterTest, QuietSignalsPassDelayedAndUnchanged)
{
    std::unique_ptr<yqStreamInfo> info = didirotest::makeStream(48000.0f, 256);
    refptr<ChannelLimiter> limiter(new ChannelLimiter());
    limiter->setStreamInfo(info.get());
    const int n = 256 * 8;
    StereoBlock in(n);
    didirotest::fillSine(in.left.data(), n, 0.98, 1000.0, 48000.0); // below -0.1 dB
    didirotest::fillSine(in.right.data(), n, 0.5, 700.0, 48000.0);
    StereoBlock out(n);
    for (int b = 0; b < 8; ++b) {
        float* i2[2] = {in.left.data() + b * 256, in.right.data() + b * 256};
        float* o2[2] = {out.left.data() + b * 256, out.right.data() + b * 256};
        limiter->process(2, i2, 2, o2, 256, nullptr, 0);
    }
    for (int i = 66; i < n; ++i) {
        ASSERT_NEAR(out.left[size_t(i)], in.left[size_t(i - 66)], 1e-6f) << i;
        ASSERT_NEAR(out.right[size_t(i)], in.right[size_t(i - 66)], 1e-6f) << i;
    }
    EXPECT_NEAR(limiter->gain(), 1.0f, 1e-6f);
}

TEST(ChannelLimiterTest, ThresholdRampsAndSwitchingOffGlidesBackToUnity)
{
    std::unique_ptr<yqStreamInfo> info = didirotest::makeStream(48000.0f, 256);
    refptr<ChannelLimiter> limiter(new ChannelLimiter());
    limiter->setStreamInfo(info.get());
    limiter->setThresholdDb(-6.0f);
    StereoBlock block(256);
    long long offset = 0;
    auto run = [&](int blocks) {
        for (int b = 0; b < blocks; ++b) {
            didirotest::fillSine(block.left.data(), 256, 1.0, 375.0, 48000.0, offset);
            didirotest::fillSine(block.right.data(), 256, 1.0, 375.0, 48000.0, offset);
            offset += 256;
            limiter->process(2, block.channels(), 2, block.channels(), 256, nullptr, 0);
        }
    };
    run(1);
    EXPECT_TRUE(limiter->isRamping());
    EXPECT_LT(limiter->thresholdDb(), 0.0f);
    EXPECT_GT(limiter->thresholdDb(), -6.0f);
    run(400);
    EXPECT_FALSE(limiter->isRamping());
    EXPECT_EQ(limiter->thresholdDb(), -6.0f);
    // A full-scale sine now peaks at the threshold.
    float peak = 0.0f;
    for (float v : block.left)
        peak = std::max(peak, std::fabs(v));
    EXPECT_NEAR(peak, std::pow(10.0f, -6.0f / 20.0f), 0.01f);

    limiter->setActive(false);
    float previous = limiter->gain();
    int blocks = 0;
    while (limiter->isRamping() && blocks < 10000) {
        run(1);
        ASSERT_GE(limiter->gain(), previous);
        previous = limiter->gain();
        ++blocks;
    }
    EXPECT_GT(blocks, 1);
    EXPECT_EQ(limiter->gain(), 1.0f);
    // The delay stays.
    StereoBlock impulse(256);
    impulse.left[0] = 0.25f;
    limiter->process(2, impulse.channels(), 2, impulse.channels(), 256, nullptr, 0);
    EXPECT_EQ(impulse.left[66], 0.25f);
}

TEST(ChannelLimiterTest, SwitchingBackOnRestartsTheDetector)
{
    std::unique_ptr<yqStreamInfo> info = didirotest::makeStream(48000.0f, 256);
    refptr<ChannelLimiter> limiter(new ChannelLimiter());
    limiter->setStreamInfo(info.get());
    StereoBlock loud(256, 2.0f);
    limiter->process(2, loud.channels(), 2, loud.channels(), 256, nullptr, 0);
    EXPECT_EQ(limiter->envelope(), 2.0f);
    limiter->setActive(false);
    limiter->setActive(false); // staying off requests nothing
    StereoBlock quiet(256, 0.0f);
    limiter->process(2, quiet.channels(), 2, quiet.channels(), 256, nullptr, 0);
    EXPECT_EQ(limiter->envelope(), 2.0f); // the detector rests while limiting is off
    limiter->setActive(true);
    quiet.fill(0.0f); // processed in place: it holds the delayed peak now
    limiter->process(2, quiet.channels(), 2, quiet.channels(), 256, nullptr, 0);
    EXPECT_EQ(limiter->envelope(), 0.0f); // held for 30 ms otherwise
}

TEST(ChannelLimiterTest, StopsAfterSilenceAndResumes)
{
    std::unique_ptr<yqStreamInfo> info = didirotest::makeStream(48000.0f, 480);
    refptr<ChannelLimiter> limiter(new ChannelLimiter());
    limiter->setStreamInfo(info.get());
    ASSERT_EQ(limiter->windowSamples(), 9600);
    StereoBlock block(480);
    struct Step
    {
        int context;
        int blocks;
        int contextAfter;
        bool delayed;
    };
    const Step steps[] = {
        {0, 1, 0, true},                                          // sounding: processed, delayed
        {zul::Dsp::InputSilent, 20, zul::Dsp::InputSilent, true}, // 0.2 s of silence still run
        {zul::Dsp::InputSilent, 1, zul::Dsp::InputSilent | zul::Dsp::SkippedForSilence, false},
        {0, 1, 0, true}, // sound again: resumes
    };
    for (const Step& step : steps) {
        for (int b = 0; b < step.blocks; ++b) {
            block.fill(0.0f);
            block.left[0] = 0.125f;
            int context = step.context;
            limiter->process(2, block.channels(), 2, block.channels(), 480, &context, 0);
            EXPECT_EQ(context, step.contextAfter);
            EXPECT_EQ(block.left[0] == 0.125f, !step.delayed);
            EXPECT_EQ(block.left[66] == 0.125f, step.delayed);
        }
    }
}

TEST(ChannelLimiterTest, ConversionTablesAndBadStreams)
{
    struct Case
    {
        float db;
        float gain;
    };
    const Case gains[] = {{0.0f, 1.0f},
                          {-6.0f, 0.5011872f},
                          {-14.0f, 0.1995262f},
                          {6.0f, 1.9952623f},
                          {-40.0f, 0.01f}};
    for (const Case& c : gains)
        EXPECT_NEAR(ChannelLimiter::gainOfDb(c.db), c.gain, 2e-4f * c.gain) << c.db;
    EXPECT_GE(ChannelLimiter::gainOfDb(-400.0f), 0.0f);
    EXPECT_NEAR(ChannelLimiter::dbOfLevel(1.0f), 0.0f, 1e-3f);
    EXPECT_NEAR(ChannelLimiter::dbOfLevel(0.5f), -6.0206f, 1e-3f);
    EXPECT_NEAR(ChannelLimiter::dbOfLevel(0.0f), 20.0f * std::log10(ChannelLimiter::LevelTableLow),
                1e-3f);

    // A stream without a usable rate keeps the last coefficients: no division by zero.
    refptr<ChannelLimiter> limiter(new ChannelLimiter());
    std::unique_ptr<yqStreamInfo> broken = didirotest::makeStream(0.0f, 0);
    limiter->setStreamInfo(broken.get());
    EXPECT_GE(limiter->delayLength(), 1);
    StereoBlock block(64, 0.5f);
    limiter->process(2, block.channels(), 2, block.channels(), 64, nullptr, 0);
    for (float v : block.left)
        EXPECT_TRUE(std::isfinite(v));
}

} // namespace
