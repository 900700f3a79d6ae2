// RubberBandStretcherKit: the StretcherKit over Rubber Band in real-time mode (single thread,
// pitch changes allowed at any time). Priming pads the start with the engine's preferred silence
// and drops its start delay, so that output frame 0 belongs to input frame 0; each block asks for
// enough input to hand out at least blockOutputFrames, fed in slices of at most ProcessSliceFrames
// (one process call each, which the reader spreads over the frames of a block). The consumed
// input it reports is the input whose output has been handed out. Audio thread after creation.
#pragma once

#include "didiro/stream/StretcherKit.h"

#include <memory>
#include <vector>

namespace RubberBand {
class RubberBandStretcher;
}

class RubberBandStretcherKit final : public StretcherKit
{
public:
    // Input frames per request at most, priming input, and the output a block aims at. The
    // output aimed at is one audio block's worth: the engine then does about one block of work
    // per audio block, as it would when driven block by block. Aiming at several blocks' worth
    // gathered the work of several blocks into a few (with four key-locked decks, 2 % of the
    // blocks took longer than the period).
    static constexpr int MaxInputFrames = 4096;
    static constexpr int PrimingFrames = 2048;
    static constexpr int BlockOutputFrames = 256;
    // Input frames per process call: a block's work is cut into several calls, so that no single
    // audio block carries all of it.
    static constexpr int ProcessSliceFrames = 256;

    // The engine's options (Rubber Band's option bits).
    static int engineOptions();

    // Throws what the engine's construction throws (std::bad_alloc).
    RubberBandStretcherKit(int channels, double sampleRate);
    ~RubberBandStretcherKit() override;

    void reset() override;
    int maxInputFrames() const override { return MaxInputFrames; }
    int primingInputFrames() const override { return PrimingFrames; }
    int processWithOutput(const float* const* input, int frames, float* const* output,
                          int outputCapacity) override;
    int inputFramesNeeded() const override;
    int feedInput(const float* const* input, int frames) override;
    int processCallCount() const override
    {
        return (m_staged - m_processed + ProcessSliceFrames - 1) / ProcessSliceFrames;
    }
    int processCall() override;
    int takeOutput(float* const* output, int outputCapacity) override;
    void setStretchAndPitch(float stretch, float& pitch, int flag) override;
    int64_t inputFramesConsumed() const override { return int64_t(m_consumed); }

    // The factors the engine runs with.
    double timeRatio() const;
    double pitchScale() const;

private:
    int retrieveInto(float* const* output, int outputCapacity);

    std::unique_ptr<RubberBand::RubberBandStretcher> m_engine;
    int m_channels;
    // The block fed and not processed yet.
    std::vector<std::vector<float>> m_staging;
    std::vector<float*> m_stagingChannels;
    // The channel pointers of the slice being processed.
    std::vector<float*> m_sliceChannels;
    int m_staged = 0;
    // Frames of the staged block already processed.
    int m_processed = 0;
    // Silence for the start pad and room for the output dropped as start delay.
    std::vector<std::vector<float>> m_scratch;
    std::vector<float*> m_scratchChannels;
    int64_t m_toDrop = 0;
    double m_consumed = 0.0;
    double m_ratio = 1.0;
};
