#include "didiro/mixer/djfx/DelayBuffer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace djfx {

DelayBuffer::DelayBuffer() = default;

DelayBuffer::~DelayBuffer() = default;

bool DelayBuffer::allocate()
{
    if (isAllocated())
        return true;
    // calloc: zeroed pages that cost memory only once they are written.
    m_leftStore.reset(static_cast<float*>(std::calloc(size_t(Length), sizeof(float))));
    m_rightStore.reset(static_cast<float*>(std::calloc(size_t(Length), sizeof(float))));
    if (!m_leftStore || !m_rightStore) {
        release();
        return false;
    }
    m_left = m_leftStore.get();
    m_right = m_rightStore.get();
    m_write = 0;
    m_dirty = false;
    return true;
}

void DelayBuffer::release()
{
    m_left = nullptr;
    m_right = nullptr;
    m_leftStore.reset();
    m_rightStore.reset();
}

void DelayBuffer::clear()
{
    if (!m_dirty || !isAllocated())
        return;
    std::memset(m_left, 0, size_t(Length) * sizeof(float));
    std::memset(m_right, 0, size_t(Length) * sizeof(float));
    m_dirty = false;
}

void DelayBuffer::writeBlock(const float* left, const float* right, int frames)
{
    while (frames > 0) {
        const int run = std::min(frames, int(Length - m_write));
        std::memcpy(m_left + m_write, left, size_t(run) * sizeof(float));
        std::memcpy(m_right + m_write, right, size_t(run) * sizeof(float));
        m_dirty = true;
        m_write += run;
        if (m_write == Length)
            m_write = 0;
        left += run;
        right += run;
        frames -= run;
    }
}

float DelayBuffer::beatMs(float bpm, float beats)
{
    if (!(bpm > 0.0f) || !std::isfinite(bpm) || !std::isfinite(beats) || beats < 0.0f)
        return 0.0f;
    return beats * 60000.0f / bpm;
}

int32_t DelayBuffer::frames(float ms, float sampleRate)
{
    const double f = std::floor(0.5 + double(ms) * 0.001 * double(sampleRate));
    if (!(f > 0.0))
        return 0;
    // Longer requests (very slow tempos or high rates) are limited to the ring.
    return f >= double(Length - 1) ? Length - 1 : int32_t(f);
}

} // namespace djfx
