#include "didiro/players/PlayerTrackState.h"

#include "didiro/readers/zulAudioFormatReader.h"

#include <cmath>
#include <cstring>

PlayerTrackState::PlayerTrackState() : m_source(std::make_unique<PlayerDirectAccessSource>()) {}

PlayerTrackState::~PlayerTrackState() = default;

void PlayerTrackState::setTrack(std::unique_ptr<zulAudioFormatReader> reader)
{
    std::lock_guard<std::mutex> lock(m_trackMutex);
    m_source->setSource(std::move(reader));
    m_ended.store(false);
    m_position.store(0.0);
    m_length.store(uint64_t(std::max<int64_t>(m_source->lengthInFrames(), 0)));
    m_step.store(m_source->sampleRate() / m_outputRate.load());
}

void PlayerTrackState::setOutputRate(double rate)
{
    if (!(rate > 0.0) || !std::isfinite(rate))
        return;
    m_outputRate.store(rate);
    m_step.store(m_source->sampleRate() / rate);
}

bool PlayerTrackState::isReadable() const
{
    const double p = position();
    return m_source->hasSource() && p >= 0.0 && m_source->isAvailable(int64_t(p));
}

void PlayerTrackState::render(float** outputs, int channels, int frames)
{
    if (!outputs || channels <= 0 || frames <= 0)
        return;
    float* left = outputs[0];
    float* right = channels >= 2 ? outputs[1] : nullptr;
    double start = m_position.load(std::memory_order_relaxed);
    const double step = m_step.load(std::memory_order_relaxed);
    double p = start;
    if (!m_source->hasSource()) {
        if (left)
            std::memset(left, 0, size_t(frames) * sizeof(float));
        if (right)
            std::memset(right, 0, size_t(frames) * sizeof(float));
        p += step * frames;
    } else {
        float frame[2];
        for (int i = 0; i < frames; ++i) {
            m_source->readClampedFrame(p, frame);
            if (left)
                left[i] = frame[0];
            if (right)
                right[i] = frame[1];
            p += step;
        }
    }
    // A seek or a new track written meanwhile wins over this block's advance.
    m_position.compare_exchange_strong(start, p, std::memory_order_relaxed);
}
