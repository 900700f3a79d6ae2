#include "didiro/mixer/AudioBuffer.h"

#include <algorithm>
#include <cstring>

namespace zul {

AudioBuffer::AudioBuffer(int channelCount, int frames) : m_channelCount(std::max(channelCount, 0))
{
    allocate(std::max(frames, 0));
}

AudioBuffer::~AudioBuffer() = default;

void AudioBuffer::allocate(int frames)
{
    m_data.clear();
    m_pointers.clear();
    for (int c = 0; c < m_channelCount; ++c) {
        m_data.emplace_back(new float[size_t(std::max(frames, 1))]());
        m_pointers.push_back(m_data.back().get());
    }
    m_frames = frames;
}

void AudioBuffer::resize(int frames)
{
    if (frames > m_frames)
        allocate(frames);
    clear();
}

void AudioBuffer::reserve(int frames)
{
    if (frames > m_frames)
        allocate(frames);
}

void AudioBuffer::clear()
{
    for (float* p : m_pointers)
        std::memset(p, 0, size_t(m_frames) * sizeof(float));
}

void AudioBuffer::addStereo(float* const* destination, const float* const* source, int frames)
{
    for (int c = 0; c < 2; ++c) {
        float* d = destination[c];
        const float* s = source[c];
        for (int i = 0; i < frames; ++i)
            d[i] += s[i];
    }
}

} // namespace zul
