// StretcherKit: the time-stretching and pitch-shifting engine under ElastiqueReader, as the reader
// drives it: a block-wise processor that is primed at a (re)start, then asks for input, is fed,
// processes the block in one or more calls and hands out the output; stretch (output frames per
// input frame) and pitch may change between blocks. Operations return 0 or an error code where
// they can fail. One instance belongs to one reader; everything after creation runs on the audio
// thread and allocates nothing.
#pragma once

#include <cstdint>
#include <memory>

class StretcherKit
{
public:
    // Mode and flag values the reader passes: real-time processing with pitch changes.
    static constexpr int RealTimeMode = 1;
    static constexpr int StretchAndPitchFlag = 1;

    // Creates an instance for the channel count and sample rate; 0 on success, else an error code
    // (instance stays empty). minCombinedFactor is the smallest stretch x pitch the reader sends.
    static int createInstance(std::unique_ptr<StretcherKit>& instance, int channels,
                              float sampleRate, int mode, float minCombinedFactor);

    virtual ~StretcherKit();

    // Clears all internal state (the next block starts with priming).
    virtual void reset() = 0;
    // Upper bound of the input frames any later request asks for.
    virtual int maxInputFrames() const = 0;
    // Input frames to give at a (re)start.
    virtual int primingInputFrames() const = 0;
    // Primes with frames of input and writes the output that is ready (at most outputCapacity
    // frames), aligned so that output frame 0 belongs to input frame 0; returns the frames written.
    virtual int processWithOutput(const float* const* input, int frames, float* const* output,
                                  int outputCapacity) = 0;
    // Input frames the next block needs (0: none).
    virtual int inputFramesNeeded() const = 0;
    // Takes the block's input; 0, or an error code.
    virtual int feedInput(const float* const* input, int frames) = 0;
    // Process calls the current block needs.
    virtual int processCallCount() const = 0;
    // One process call; 0, or an error code.
    virtual int processCall() = 0;
    // Writes the block's output (at most outputCapacity frames); returns the frames written.
    virtual int takeOutput(float* const* output, int outputCapacity) = 0;
    // Stretch and pitch factors for the following blocks; the kit may round the pitch.
    virtual void setStretchAndPitch(float stretch, float& pitch, int flag) = 0;
    // Input frames consumed since the last reset: those whose output has been handed out.
    virtual int64_t inputFramesConsumed() const = 0;
};
