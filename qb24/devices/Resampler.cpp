#include "devices/Resampler.h"

#include <QtGlobal>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace zul {

namespace {

// The crossfade of the parabola through y0, y1, y2 and the one through y1, y2, y3 at d (0..1)
// between y1 and y2. Written out, the blend is the cubic y1 + c1 d + c2 d² + c3 d³ with the
// coefficients below (the same curve as the two parabolas weighted by d and 1 - d, in fewer
// operations).
inline float fourPoint(const float* y, float d)
{
    const float c1 = 0.5f * (y[2] - y[0]);
    const float c2 = y[0] - 2.5f * y[1] + 2.0f * y[2] - 0.5f * y[3];
    const float c3 = 0.5f * (y[3] - y[0]) + 1.5f * (y[1] - y[2]);
    return ((c3 * d + c2) * d + c1) * d + y[1];
}

inline int32_t toInteger24(float sample, bool clamped)
{
    if (clamped) {
        if (sample <= -1.0f)
            return -8388607;
        if (sample >= 1.0f)
            return 8388607;
    }
    return int32_t(sample * 0.5f * 16777215.0f);
}

} // namespace

Resampler::Resampler(unsigned int channels, unsigned int stride, unsigned int outputFrames,
                     float inputRate, float outputRate, Source source, unsigned int mode)
    : m_source(std::move(source)), m_inputRate(inputRate), m_outputRate(outputRate),
      m_step(inputRate / outputRate), m_outputFrames(outputFrames), m_channels(channels),
      m_stride(stride), m_mode(mode)
{
    if (channels < stride)
        qFatal("Number of output channels has to be >= number of input channels!");
    switch (mode) {
    case 0:
        m_planarKernel = &Resampler::planarLinear;
        m_interleavedKernel = &Resampler::interleavedFourPoint<false>;
        m_history = 2;
        break;
    case 1:
        m_planarKernel = &Resampler::planarFourPoint<false>;
        m_interleavedKernel = &Resampler::interleavedFourPoint<false>;
        m_history = 4;
        break;
    case 2:
        m_planarKernel = &Resampler::planarFourPoint<true>;
        m_interleavedKernel = &Resampler::interleavedFourPoint<true>;
        m_history = 4;
        break;
    case 4:
        m_planarKernel = &Resampler::planarNearest;
        m_interleavedKernel = &Resampler::interleavedNotImplemented;
        m_history = 4;
        break;
    default: throw std::runtime_error("Unknown interpolation mode selected!");
    }
    m_bufferLength = unsigned(std::ceil(double(outputFrames) * double(m_step))) + 6;
    m_readIndex.assign(outputFrames, 0);
    m_readFraction.assign(outputFrames, 0.0f);
    m_coefficients.assign(std::size_t(m_bufferLength) * 3, 0.0f);
    m_writePositions.reset(new float*[channels]);
    m_blockOutputs.reset(new float*[channels]);
    m_channelBuffers.reserve(channels);
    for (unsigned int c = 0; c < channels; ++c) {
        m_channelBuffers.emplace_back(m_bufferLength, 0.0f);
        m_writePositions[c] = m_channelBuffers[c].data() + m_history;
        m_blockOutputs[c] = nullptr;
    }
}

Resampler::~Resampler() = default;

float Resampler::pull(unsigned int frames)
{
    const float start = m_fraction;
    float m = start + float(frames) * m_step;
    m -= std::floor(m);
    m_fraction = m >= 1.0f ? m - 1.0f : m;
    const unsigned int wanted = unsigned(float(frames) * m_step) + (start > m ? 1u : 0u);
    for (std::vector<float>& buffer : m_channelBuffers) {
        // Keep the last samples of the previous block in front.
        for (unsigned int j = 0; j < m_history; ++j)
            buffer[j] = buffer[j + m_consumed];
    }
    m_source(m_writePositions.get(), wanted);
    m_consumed = wanted;
    return start;
}

void Resampler::process(float* const* outputs)
{
    if (m_outputFrames == 0)
        return;
    const float start = pull(m_outputFrames);
    (this->*m_planarKernel)(outputs, m_outputFrames, start);
}

void Resampler::process(float* const* outputs, unsigned int frames)
{
    if (m_outputFrames == 0)
        return;
    if (frames == m_outputFrames) {
        process(outputs);
        return;
    }
    for (unsigned int done = 0; done < frames;) {
        const unsigned int block = std::min(frames - done, m_outputFrames);
        for (unsigned int c = 0; c < m_channels; ++c)
            m_blockOutputs[c] = outputs[c] + done;
        const float start = pull(block);
        (this->*m_planarKernel)(m_blockOutputs.get(), block, start);
        done += block;
    }
}

void Resampler::processInterleaved(int32_t* output)
{
    if (m_mode == 4)
        (this->*m_interleavedKernel)(output, m_outputFrames, m_fraction);
    const float start = pull(m_outputFrames);
    (this->*m_interleavedKernel)(output, m_outputFrames, start);
}

void Resampler::planarNearest(float* const* outputs, unsigned int frames, float start)
{
    const float step = m_step;
    for (unsigned int c = 0; c < m_channels; ++c) {
        const float* buffer = m_channelBuffers[c].data();
        float* out = outputs[c];
        for (unsigned int k = 0; k < frames; ++k)
            out[k] = buffer[unsigned(start + float(k) * step)];
    }
}

void Resampler::planarLinear(float* const* outputs, unsigned int frames, float start)
{
    const float step = m_step;
    for (unsigned int c = 0; c < m_channels; ++c) {
        const float* buffer = m_channelBuffers[c].data();
        float* out = outputs[c];
        for (unsigned int k = 0; k < frames; ++k) {
            const float v = start + float(k) * step;
            const unsigned int i = unsigned(v);
            const float d = v - float(i);
            out[k] = (1.0f - d) * buffer[i] + d * buffer[i + 1];
        }
    }
}

template <bool Clamped>
void Resampler::planarFourPoint(float* const* outputs, unsigned int frames, float start)
{
    // The read positions are the same for every channel: split them once into sample index and
    // fraction.
    const float step = m_step;
    unsigned int* index = m_readIndex.data();
    float* fraction = m_readFraction.data();
    for (unsigned int k = 0; k < frames; ++k) {
        const float v = start + float(k) * step;
        const int i = int(v);
        index[k] = unsigned(i);
        fraction[k] = v - float(i);
    }
    // Close to 1:1 every input sample serves about one output frame: the cubic is evaluated
    // where it is read.
    if (step > 0.75f) {
        for (unsigned int c = 0; c < m_channels; ++c) {
            const float* y = m_channelBuffers[c].data();
            float* out = outputs[c];
            for (unsigned int k = 0; k < frames; ++k) {
                const float sample = fourPoint(y + index[k], fraction[k]);
                out[k] = Clamped ? std::clamp(sample, -1.0f, 1.0f) : sample;
            }
        }
        return;
    }
    // Upsampling reads every input sample several times: per channel, the cubic's coefficients
    // for every kept and new input sample (a plain stencil), then one polynomial per output frame.
    const unsigned int last = index[frames - 1] + 1;
    float* c1 = m_coefficients.data();
    float* c2 = c1 + m_bufferLength;
    float* c3 = c2 + m_bufferLength;
    for (unsigned int c = 0; c < m_channels; ++c) {
        const float* y = m_channelBuffers[c].data();
        for (unsigned int j = 0; j < last; ++j) {
            c1[j] = 0.5f * (y[j + 2] - y[j]);
            c2[j] = y[j] - 2.5f * y[j + 1] + 2.0f * y[j + 2] - 0.5f * y[j + 3];
            c3[j] = 0.5f * (y[j + 3] - y[j]) + 1.5f * (y[j + 1] - y[j + 2]);
        }
        float* out = outputs[c];
        for (unsigned int k = 0; k < frames; ++k) {
            const unsigned int i = index[k];
            const float d = fraction[k];
            const float sample = ((c3[i] * d + c2[i]) * d + c1[i]) * d + y[i + 1];
            out[k] = Clamped ? std::clamp(sample, -1.0f, 1.0f) : sample;
        }
    }
}

template <bool Clamped>
void Resampler::interleavedFourPoint(int32_t* output, unsigned int frames, float start)
{
    // A frame holds `stride` words: channels beyond it have no place there.
    const unsigned int written = std::min(m_channels, m_stride);
    const unsigned int stride = m_stride;
    const float step = m_step;
    for (unsigned int c = 0; c < written; ++c) {
        const float* buffer = m_channelBuffers[c].data();
        for (unsigned int k = 0; k < frames; ++k) {
            const float v = start + float(k) * step;
            const unsigned int i = unsigned(v);
            output[std::size_t(k) * stride + c] =
                toInteger24(fourPoint(buffer + i, v - float(i)), Clamped);
        }
    }
}

void Resampler::interleavedNotImplemented(int32_t*, unsigned int, float)
{
    throw std::runtime_error("not implemented!");
}

} // namespace zul
