#include "didiro/stream/ElastiqueAudioBuffer.h"

#include <algorithm>

ElastiqueAudioBuffer::ElastiqueAudioBuffer(int channels)
    : m_data(size_t(std::clamp(channels, 0, MaxChannels))),
      m_pointers(size_t(std::clamp(channels, 0, MaxChannels)), nullptr),
      m_channels(std::clamp(channels, 0, MaxChannels))
{}

ElastiqueAudioBuffer::~ElastiqueAudioBuffer() = default;

void ElastiqueAudioBuffer::resize(int n)
{
    n = std::max(n, 0);
    for (size_t c = 0; c < m_data.size(); ++c) {
        m_data[c].resize(size_t(n), 0.0f);
        m_pointers[c] = m_data[c].data();
    }
    m_capacity = n;
    position = 0.0;
    frames = 0;
    offset = 0;
}
