// The resampler: its buffers and modes, the input it asks for block by block, the seamless joins
// between blocks (and between blocks of any size), the interpolation kernels, the integer output
// and the rates a converted tone keeps.
#include "devices/Resampler.h"
#include "testsupport/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <vector>

namespace {

// A source that plays one channel of a fixed signal (copied to every channel) and records how
// many frames each call asked for.
struct SignalSource
{
    std::vector<float> signal;
    std::size_t position = 0;
    std::vector<unsigned int> requests;
    unsigned int channels = 1;

    zul::Resampler::Source callable()
    {
        return [this](float* const* writePositions, unsigned int frames) {
            requests.push_back(frames);
            for (unsigned int f = 0; f < frames; ++f, ++position) {
                const float sample = position < signal.size() ? signal[position] : 0.0f;
                for (unsigned int c = 0; c < channels; ++c)
                    writePositions[c][f] = c == 0 ? sample : -sample;
            }
        };
    }
};

std::vector<float> ramp(std::size_t length)
{
    std::vector<float> samples(length);
    for (std::size_t i = 0; i < length; ++i)
        samples[i] = float(i) / float(length);
    return samples;
}

std::vector<float> sine(double hz, double rate, std::size_t length)
{
    std::vector<float> samples(length);
    for (std::size_t i = 0; i < length; ++i)
        samples[i] = float(0.5 * std::sin(2.0 * M_PI * hz * double(i) / rate));
    return samples;
}

// Runs `blocks` planar blocks of one channel.
std::vector<float> runPlanar(zul::Resampler& resampler, unsigned int blocks)
{
    std::vector<float> out;
    std::vector<float> block(resampler.outputFrames());
    float* outputs[] = {block.data()};
    for (unsigned int b = 0; b < blocks; ++b) {
        resampler.process(outputs);
        out.insert(out.end(), block.begin(), block.end());
    }
    return out;
}

TEST(Resampler, SizesItsBuffersFromTheStep)
{
    SignalSource source;
    zul::Resampler up(2, 2, 450, 48000.0f, 96000.0f, source.callable(), 2);
    EXPECT_FLOAT_EQ(up.step(), 0.5f);
    EXPECT_EQ(up.bufferLength(), 231u);
    EXPECT_EQ(up.history(), 4u);
    EXPECT_FLOAT_EQ(up.fraction(), 1.0f);
    zul::Resampler same(1, 1, 256, 44100.0f, 44100.0f, source.callable(), 0);
    EXPECT_EQ(same.bufferLength(), 256u + 6u);
    EXPECT_EQ(same.history(), 2u);
    zul::Resampler nearest(3, 2, 64, 44100.0f, 48000.0f, source.callable(), 4);
    EXPECT_EQ(nearest.history(), 4u);
}

TEST(Resampler, RefusesUnknownModes)
{
    SignalSource source;
    for (unsigned int mode : {3u, 5u, 100u}) {
        try {
            zul::Resampler resampler(2, 2, 64, 48000.0f, 96000.0f, source.callable(), mode);
            FAIL() << "mode " << mode << " accepted";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "Unknown interpolation mode selected!");
        }
    }
    zul::Resampler nearest(2, 2, 64, 48000.0f, 96000.0f, source.callable(), 4);
    std::vector<int32_t> words(128);
    EXPECT_THROW(nearest.processInterleaved(words.data()), std::runtime_error);
}

TEST(ResamplerDeathTest, FewerChannelsThanTheStrideEndTheProgram)
{
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    EXPECT_DEATH(zul::Resampler(1, 2, 64, 48000.0f, 96000.0f, SignalSource().callable(), 2),
                 "Number of output channels has to be >= number of input channels!");
}

TEST(Resampler, AsksForTheInputEachBlockNeeds)
{
    SignalSource source;
    zul::Resampler resampler(1, 1, 256, 44100.0f, 48000.0f, source.callable(), 2);
    std::vector<float> block(256);
    float* outputs[] = {block.data()};
    resampler.process(outputs);
    resampler.process(outputs);
    ASSERT_EQ(source.requests.size(), 2u);
    EXPECT_EQ(source.requests[0], 236u);
    EXPECT_EQ(source.requests[1], 235u);
    EXPECT_NEAR(resampler.fraction(), 0.4f, 0.01f);

    SignalSource doubling;
    zul::Resampler up(2, 2, 450, 48000.0f, 96000.0f, doubling.callable(), 2);
    std::vector<float> left(450), right(450);
    float* stereo[] = {left.data(), right.data()};
    for (int i = 0; i < 10; ++i)
        up.process(stereo);
    // The read position starts at 1.0: the first block takes one frame more.
    std::vector<unsigned int> expected(10, 225u);
    expected[0] = 226u;
    EXPECT_EQ(doubling.requests, expected);
}

struct DelayCase
{
    unsigned int mode;
    std::size_t delay;
};

TEST(Resampler, EqualRatesGiveTheInputDelayed)
{
    // The read position starts one sample into the kept history: with two kept samples linear
    // interpolation plays the input one sample late; with four kept samples the four-point kernels
    // (which meet the sample after the read position) two, the nearest sample three.
    for (const DelayCase& c :
         {DelayCase{0, 1}, DelayCase{1, 2}, DelayCase{2, 2}, DelayCase{4, 3}}) {
        SCOPED_TRACE(c.mode);
        SignalSource source;
        source.signal = ramp(4000);
        zul::Resampler resampler(1, 1, 256, 48000.0f, 48000.0f, source.callable(), c.mode);
        const std::vector<float> out = runPlanar(resampler, 10);
        for (std::size_t i = c.delay; i < out.size(); ++i)
            ASSERT_FLOAT_EQ(out[i], source.signal[i - c.delay]) << i;
    }
}

TEST(Resampler, FourPointKernelMeetsTheSamplesAtWholePositions)
{
    // At 2x the odd output frames lie halfway between input samples, the even ones on them.
    SignalSource source;
    source.signal = sine(1000.0, 48000.0, 8000);
    zul::Resampler resampler(1, 1, 450, 48000.0f, 96000.0f, source.callable(), 1);
    const std::vector<float> out = runPlanar(resampler, 16);
    for (std::size_t k = 4; k < out.size(); k += 2)
        ASSERT_NEAR(out[k], source.signal[k / 2 - 2], 1e-6f) << k;
}

TEST(Resampler, BlocksOfAnySizeJoinLikeWholeBlocks)
{
    SignalSource reference;
    reference.signal = sine(997.0, 48000.0, 20000);
    zul::Resampler whole(1, 1, 450, 48000.0f, 96000.0f, reference.callable(), 2);
    const std::vector<float> expected = runPlanar(whole, 40);

    SignalSource source;
    source.signal = reference.signal;
    zul::Resampler resampler(1, 1, 450, 48000.0f, 96000.0f, source.callable(), 2);
    // Callbacks of other sizes than the block: shorter, longer, one frame.
    std::vector<float> out;
    for (unsigned int frames : {256u, 1000u, 1u, 449u, 450u, 451u, 2048u, 100u}) {
        // The guard words catch a write past the frames asked for.
        std::vector<float> block(frames + 8, 7.0f);
        float* outputs[] = {block.data()};
        resampler.process(outputs, frames);
        for (unsigned int g = frames; g < frames + 8; ++g)
            ASSERT_EQ(block[g], 7.0f);
        out.insert(out.end(), block.begin(), block.begin() + frames);
    }
    ASSERT_LE(out.size(), expected.size());
    for (std::size_t i = 0; i < out.size(); ++i)
        ASSERT_NEAR(out[i], expected[i], 1e-5f) << i;
}

TEST(Resampler, ClampedKernelsLimitTheOutput)
{
    SignalSource source;
    // A square wave at full scale overshoots between its samples.
    source.signal.resize(4000);
    for (std::size_t i = 0; i < source.signal.size(); ++i)
        source.signal[i] = (i / 7) % 2 ? 1.0f : -1.0f;
    zul::Resampler clamped(1, 1, 450, 44100.0f, 96000.0f, source.callable(), 2);
    float peak = 0.0f;
    for (float sample : runPlanar(clamped, 8))
        peak = std::max(peak, std::fabs(sample));
    EXPECT_LE(peak, 1.0f);

    SignalSource again;
    again.signal = source.signal;
    zul::Resampler unclamped(1, 1, 450, 44100.0f, 96000.0f, again.callable(), 1);
    float overshoot = 0.0f;
    for (float sample : runPlanar(unclamped, 8))
        overshoot = std::max(overshoot, std::fabs(sample));
    EXPECT_GT(overshoot, 1.0f);
}

TEST(Resampler, InterleavedOutputIsTwentyFourBitWordsAtTheStride)
{
    SignalSource source;
    source.channels = 3;
    source.signal = std::vector<float>(1000, 1.0f);
    // Full scale on the first channel and its inverse on the others, equal rates: whole samples.
    zul::Resampler clamped(3, 2, 64, 48000.0f, 48000.0f, source.callable(), 2);
    std::vector<int32_t> words(64 * 2 + 4, 42);
    clamped.processInterleaved(words.data());
    clamped.processInterleaved(words.data());
    EXPECT_EQ(words[10 * 2 + 0], 8388607);
    EXPECT_EQ(words[10 * 2 + 1], -8388607);
    // A frame holds two words: the third channel has no place, nothing is written after the block.
    for (int i = 64 * 2; i < 64 * 2 + 4; ++i)
        EXPECT_EQ(words[i], 42);

    SignalSource half;
    half.signal = std::vector<float>(1000, 0.25f);
    zul::Resampler unclamped(1, 1, 64, 48000.0f, 48000.0f, half.callable(), 1);
    std::vector<int32_t> mono(64);
    unclamped.processInterleaved(mono.data());
    EXPECT_EQ(mono[10], int32_t(0.25f * 0.5f * 16777215.0f));
}

TEST(Resampler, AToneKeepsItsFrequencyAcrossRates)
{
    struct RateCase
    {
        float from;
        float to;
        unsigned int frames;
    };
    for (const RateCase& c : {RateCase{48000.0f, 96000.0f, 450}, RateCase{44100.0f, 48000.0f, 256},
                              RateCase{44100.0f, 96000.0f, 512}}) {
        SCOPED_TRACE(c.to);
        SignalSource source;
        source.signal = sine(1000.0, double(c.from), std::size_t(c.from));
        zul::Resampler resampler(1, 1, c.frames, c.from, c.to, source.callable(), 2);
        const std::vector<float> out =
            runPlanar(resampler, unsigned(0.8 * double(c.to) / double(c.frames)));
        EXPECT_NEAR(qbtest::dominantFrequency(out, double(c.to), 200.0, 5000.0), 1000.0, 2.0);
        EXPECT_NEAR(qbtest::rms(std::vector<float>(out.begin() + 1000, out.end())),
                    0.5 / std::sqrt(2.0), 0.01);
    }
}

} // namespace
