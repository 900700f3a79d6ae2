#include "didiro/mixer/AudioDelegate.h"

#include "didiro/mixer/AudioBuffer.h"

#include <algorithm>
#include <cmath>

namespace zul {

AudioDelegate::AudioDelegate(const refptr<AudioBuffer>& buffer)
    : m_buffer(buffer), m_channelCount(buffer ? buffer->channelCount() : 0),
      m_targetGains(new Relaxed<float>[size_t(std::max(m_channelCount, 1))]),
      m_currentGains(new Relaxed<float>[size_t(std::max(m_channelCount, 1))])
{
    for (int c = 0; c < m_channelCount; ++c) {
        m_targetGains[size_t(c)].store(1.0f);
        m_currentGains[size_t(c)].store(1.0f);
    }
}

AudioDelegate::~AudioDelegate() = default;

float AudioDelegate::targetGain(int channel) const
{
    return channel >= 0 && channel < m_channelCount ? m_targetGains[size_t(channel)].load() : 0.0f;
}

void AudioDelegate::setTargetGain(int channel, float gain)
{
    if (channel >= 0 && channel < m_channelCount && std::isfinite(gain))
        m_targetGains[size_t(channel)].store(gain);
}

float AudioDelegate::currentGain(int channel) const
{
    return channel >= 0 && channel < m_channelCount ? m_currentGains[size_t(channel)].load() : 0.0f;
}

void AudioDelegate::mixInto(int outputCount, float* const* output, int frames)
{
    if (!m_buffer || !output)
        return;
    const int n = std::min(frames, m_buffer->frames());
    const int channels = std::min(outputCount, m_channelCount);
    const float ramp = m_rampStep.load();
    for (int c = 0; c < channels; ++c) {
        const float* src = m_buffer->channel(c);
        float* dst = output[c];
        const float target = m_targetGains[size_t(c)].load();
        const float current = m_currentGains[size_t(c)].load();
        if (current != target) {
            const float step = (target - current) * ramp;
            float g = current;
            if (step > 0.0f) {
                for (int i = 0; i < n; ++i) {
                    dst[i] += src[i] * g;
                    g = std::min(g + step, target);
                }
            } else if (step < 0.0f) {
                for (int i = 0; i < n; ++i) {
                    dst[i] += src[i] * g;
                    g = std::max(g + step, target);
                }
            } else {
                for (int i = 0; i < n; ++i)
                    dst[i] += src[i] * g;
            }
            m_currentGains[size_t(c)].store(std::fabs(target - g) < 1e-4f ? target : g);
        } else if (target > 0.0f) {
            for (int i = 0; i < n; ++i)
                dst[i] += src[i] * target;
        }
    }
}

} // namespace zul
