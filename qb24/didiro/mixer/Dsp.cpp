#include "didiro/mixer/Dsp.h"

#include "didiro/yqStreamInfo.h"

#include <cmath>
#include <cstring>

namespace zul {

Dsp::Dsp() = default;

Dsp::~Dsp() = default;

void Dsp::idle() {}

void Dsp::syncChanged(int, double) {}

void Dsp::reserve(int) {}

void Dsp::setStreamInfo(yqStreamInfo* info)
{
    m_silenceCountdown = 0;
    if (!info)
        return;
    m_streamInfo = info;
    const float rate = info->getSampleRate();
    const int32_t block = info->getBlockSize();
    if (block > 0)
        m_blockSize = block;
    // A description without a usable rate keeps the rate-derived values of the last one, so that
    // no stage divides by zero or runs on NaN coefficients.
    if (!(rate > 0.0f) || !std::isfinite(rate))
        return;
    m_sampleRate = rate;
    m_samplePeriod = 1.0f / rate;
    m_rampStep = 32.0f / rate;
    if (block > 0 && float(block) * 32.0f / rate > 1.0f)
        m_rampStep = 1.0f / float(block);
    m_windowSamples = int32_t(rate * 0.2f);
}

void Dsp::passThrough(float** input, float** output, int frameCount, int startFrame)
{
    if (!input || !output || frameCount <= 0)
        return;
    for (int c = 0; c < 2; ++c) {
        const float* src = input[c] + startFrame;
        float* dst = output[c] + startFrame;
        if (src != dst)
            std::memmove(dst, src, size_t(frameCount) * sizeof(float));
    }
}

} // namespace zul
