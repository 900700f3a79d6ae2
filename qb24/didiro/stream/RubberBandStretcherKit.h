// RubberBandStretcherKit: the StretcherKit over Rubber Band in real-time mode (single thread,
// pitch changes allowed at any time). Priming pads the start with the engine's preferred silence
// and drops its start delay, so that output frame 0 belongs to input frame 0; each block asks for
// enough input to hand out at least blockOutputFrames, fed in one process call. The consumed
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
    // Input frames per request at most, priming input, and the output a block aims at.
    static constexpr int MaxInputFrames = 4096;
    static constexpr int PrimingFrames = 2048;
    static constexpr int BlockOutputFrames = 1024;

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
    int processCallCount() const override { return m_staged > 0 ? 1 : 0; }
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
    int m_staged = 0;
    // Silence for the start pad and room for the output dropped as start delay.
    std::vector<std::vector<float>> m_scratch;
    std::vector<float*> m_scratchChannels;
    int64_t m_toDrop = 0;
    double m_consumed = 0.0;
    double m_ratio = 1.0;
};
