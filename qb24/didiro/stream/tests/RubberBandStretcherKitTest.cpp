// The Rubber Band kit processes a fed block in slices, one per process call: the calls a block
// needs follow its size, no input is asked for while a block is staged, and block after block the
// output keeps pace with the input at the stretch (nothing is lost or processed twice).
#include "didiro/stream/RubberBandStretcherKit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr int kRate = 48000;

std::vector<std::vector<float>> tone(int frames, int64_t offset)
{
    std::vector<std::vector<float>> channels(2, std::vector<float>(size_t(frames)));
    for (int i = 0; i < frames; ++i) {
        const double t = double(offset + i) / kRate;
        channels[0][size_t(i)] = float(0.4 * std::sin(2 * M_PI * 220.0 * t));
        channels[1][size_t(i)] = float(0.4 * std::sin(2 * M_PI * 330.0 * t));
    }
    return channels;
}

std::vector<const float*> pointers(const std::vector<std::vector<float>>& channels)
{
    return {channels[0].data(), channels[1].data()};
}

} // namespace

TEST(RubberBandStretcherKit, BlocksAreProcessedInSlicesAndKeepPace)
{
    const float stretch = 0.8f; // speed 1.25
    RubberBandStretcherKit kit(2, kRate);
    float pitch = 1.0f;
    kit.setStretchAndPitch(stretch, pitch, StretcherKit::StretchAndPitchFlag);

    std::vector<std::vector<float>> out(2, std::vector<float>(8192));
    std::vector<float*> outPointers = {out[0].data(), out[1].data()};
    const auto priming = tone(RubberBandStretcherKit::PrimingFrames, 0);
    int64_t produced = kit.processWithOutput(
        pointers(priming).data(), RubberBandStretcherKit::PrimingFrames, outPointers.data(), 8192);
    int64_t fed = RubberBandStretcherKit::PrimingFrames;

    // Each block takes the output one block aims at: the kit must keep that much coming.
    for (int block = 0; block < 800; ++block) {
        SCOPED_TRACE(block);
        const int needed = kit.inputFramesNeeded();
        ASSERT_LE(needed, RubberBandStretcherKit::MaxInputFrames);
        if (needed > 0) {
            const auto input = tone(needed, fed);
            fed += needed;
            ASSERT_EQ(kit.feedInput(pointers(input).data(), needed), 0);
            const int calls = kit.processCallCount();
            ASSERT_EQ(calls, (needed + RubberBandStretcherKit::ProcessSliceFrames - 1) /
                                 RubberBandStretcherKit::ProcessSliceFrames);
            EXPECT_EQ(kit.inputFramesNeeded(), 0) << "no new input while a block is staged";
            for (int c = 0; c < calls; ++c) {
                ASSERT_EQ(kit.processCallCount(), calls - c);
                ASSERT_EQ(kit.processCall(), 0);
            }
            ASSERT_EQ(kit.processCallCount(), 0);
            ASSERT_EQ(kit.processCall(), 0); // a call too many does nothing
        }
        produced += kit.takeOutput(outPointers.data(), RubberBandStretcherKit::BlockOutputFrames);
    }
    // Output keeps pace with the input at the stretch, up to what the engine holds back.
    EXPECT_GT(produced, 100000);
    EXPECT_NEAR(double(produced), double(fed) * stretch, 8192.0);
    EXPECT_NEAR(double(kit.inputFramesConsumed()), double(produced) / stretch, 8192.0);
}
