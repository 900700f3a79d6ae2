#include "didiro/deckparts/TouchMoveGlide.h"

#include <algorithm>
#include <cmath>

namespace {
// The glide spans this many message intervals; the estimate of the message rate is renewed
// every quarter second.
constexpr double kGlideIntervals = 3.5;
constexpr double kRateWindowSeconds = 0.25;
// The farthest a glide may aim from the position a message asks for, in degrees.
constexpr double kMaxLead = 0.3;
} // namespace

TouchMoveGlide::TouchMoveGlide(int speedSmoothingFactor, int baseGlideFrames)
    : m_speedSmoothingFactor(speedSmoothingFactor), m_baseGlideFrames(baseGlideFrames)
{
    setSampleRate(44100.0);
}

void TouchMoveGlide::setSampleRate(double rate)
{
    if (!std::isfinite(rate) || rate <= 0.0)
        return;
    m_sampleRate = static_cast<float>(rate);
    m_maxGlideFrames = static_cast<int>(std::trunc(m_sampleRate / 44100.0 * m_baseGlideFrames));
    reset();
}

void TouchMoveGlide::reset()
{
    m_position = 0.0;
    m_targetSpeed = 0.0;
    m_framesSinceMessage = 0.0;
    m_lastMessageTime = 0.0;
    m_glideLength = m_maxGlideFrames;
    m_smoothedGlideLength = static_cast<float>(m_maxGlideFrames);
    m_messageCount = 0;
    m_glideFrame = m_maxGlideFrames;
    m_speed = 0.0;
    m_glideEnd = 0.0;
    m_blockFrames = 0;
    m_accumulatedDelta = 0.0;
    m_target = 0.0;
    m_glideStart = 0.0;
}

double TouchMoveGlide::framesUntil(double time) const
{
    return std::max(0.0, (time - m_lastMessageTime) * m_sampleRate - m_framesSinceMessage);
}

void TouchMoveGlide::firstMessage(double delta, double time)
{
    m_framesSinceMessage = 0.0;
    m_lastMessageTime = time;
    message(delta, time);
    m_smoothedGlideLength = static_cast<float>(m_glideLength);
}

void TouchMoveGlide::message(double delta, double time, double early)
{
    m_accumulatedDelta += delta;
    const double t = m_accumulatedDelta / 100.0;
    if (t != m_target) {
        m_glideStart = m_position;
        m_glideFrame = 0;
        const double lag = framesUntil(time);
        const double aim = std::clamp(m_position + lag * m_speed, t - kMaxLead, t + kMaxLead);
        m_glideEnd = aim;
        m_target = t;
        m_targetSpeed = (aim - m_position) / m_smoothedGlideLength;
    }
    m_framesSinceMessage = -early;
    m_lastMessageTime = time;
}

void TouchMoveGlide::render(double* out, int& index, int frames)
{
    const float c = static_cast<float>(kGlideIntervals / m_sampleRate);
    const float k = c * static_cast<float>(m_speedSmoothingFactor);
    for (int f = 0; f < frames; ++f) {
        if (m_glideFrame < m_maxGlideFrames) {
            m_smoothedGlideLength +=
                (static_cast<float>(m_glideLength) - m_smoothedGlideLength) * c;
            m_speed += (m_targetSpeed - m_speed) * k;
            m_position += m_speed;
            ++m_glideFrame;
            out[index] = m_speed;
        } else {
            // The glide has run out: the wheel counts as standing.
            m_targetSpeed = 0.0;
            m_glideEnd = 0.0;
            m_speed = 0.0;
            out[index] = 0.0;
        }
        ++index;
        ++m_framesSinceMessage;
        ++m_blockFrames;
    }
    if (m_blockFrames > static_cast<int>(std::trunc(m_sampleRate * kRateWindowSeconds))) {
        const double perMessage = m_sampleRate / std::max(4 * m_messageCount, 4) * kGlideIntervals;
        m_glideLength = static_cast<int>(
            std::trunc(std::min(static_cast<double>(m_maxGlideFrames), perMessage)));
        m_messageCount = 0;
        m_blockFrames = 0;
    }
}
