// zul::Resampler: converts multichannel audio from one sample rate to another by interpolation,
// pulling its input from a source callable. Each call produces a block of output frames: planar
// floats (one array per channel) or interleaved 24-bit integers in 32-bit words. The fractional
// read position and the last `history` input samples of every channel are carried from call to
// call, so consecutive blocks join without a seam. Modes: 0 linear (interleaved: four-point),
// 1 four-point, 2 four-point clamped to -1..1, 4 nearest earlier sample (no interleaved output).
// Built on the thread that configures the audio device, then used by one thread at a time (the
// audio thread): processing allocates nothing, takes no lock and never writes or reads beyond its
// buffers, whatever frame count it is asked for.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace zul {

class Resampler
{
public:
    // Fills `frames` input frames of every channel at the given write positions.
    using Source = std::function<void(float* const* writePositions, unsigned int frames)>;

    // `channels` (>= `stride`, else the program ends) buffers of ceil(outputFrames × step) + 6
    // samples, step = inputRate / outputRate. A mode not listed above throws
    // std::runtime_error("Unknown interpolation mode selected!").
    Resampler(unsigned int channels, unsigned int stride, unsigned int outputFrames,
              float inputRate, float outputRate, Source source, unsigned int mode);
    virtual ~Resampler();
    Resampler(const Resampler&) = delete;
    Resampler& operator=(const Resampler&) = delete;

    // One block of outputFrames() frames into `outputs` (one array per channel).
    void process(float* const* outputs);
    // `frames` output frames into `outputs`, in blocks of at most outputFrames() frames: a caller
    // whose block size changed still gets exactly what it asked for.
    void process(float* const* outputs, unsigned int frames);
    // One block of outputFrames() frames as interleaved 24-bit samples: frame k of channel c at
    // word k × stride + c (the first `stride` channels). Mode 4 throws
    // std::runtime_error("not implemented!").
    void processInterleaved(int32_t* output);

    float inputRate() const { return m_inputRate; }
    float outputRate() const { return m_outputRate; }
    float step() const { return m_step; }
    float fraction() const { return m_fraction; }
    unsigned int outputFrames() const { return m_outputFrames; }
    // Input frames taken by the previous block.
    unsigned int consumed() const { return m_consumed; }
    unsigned int channels() const { return m_channels; }
    unsigned int stride() const { return m_stride; }
    unsigned int history() const { return m_history; }
    unsigned int mode() const { return m_mode; }
    // Samples per channel buffer.
    unsigned int bufferLength() const { return m_bufferLength; }

private:
    using PlanarKernel = void (Resampler::*)(float* const*, unsigned int, float);
    using InterleavedKernel = void (Resampler::*)(int32_t*, unsigned int, float);

    // Advances the read position by `frames` output frames, pulls the input they need and
    // answers the read position of the first of them.
    float pull(unsigned int frames);

    void planarNearest(float* const* outputs, unsigned int frames, float start);
    void planarLinear(float* const* outputs, unsigned int frames, float start);
    template <bool Clamped>
    void planarFourPoint(float* const* outputs, unsigned int frames, float start);
    template <bool Clamped>
    void interleavedFourPoint(int32_t* output, unsigned int frames, float start);
    void interleavedNotImplemented(int32_t* output, unsigned int frames, float start);

    Source m_source;
    PlanarKernel m_planarKernel = nullptr;
    InterleavedKernel m_interleavedKernel = nullptr;
    float m_inputRate;
    float m_outputRate;
    float m_step;
    float m_fraction = 1.0f;
    std::vector<std::vector<float>> m_channelBuffers;
    std::unique_ptr<float*[]> m_writePositions;
    // Output pointers advanced past the blocks already written (process with a frame count).
    std::unique_ptr<float*[]> m_blockOutputs;
    // Scratch of the four-point kernels, sized at construction: each output frame's sample index
    // and fraction, and three cubic coefficients per buffered input sample.
    std::vector<unsigned int> m_readIndex;
    std::vector<float> m_readFraction;
    std::vector<float> m_coefficients;
    unsigned int m_outputFrames;
    unsigned int m_consumed = 0;
    unsigned int m_channels;
    unsigned int m_stride;
    unsigned int m_history = 4;
    unsigned int m_mode;
    unsigned int m_bufferLength = 0;
};

} // namespace zul
