#include "LoudnessMeter.h"

#include <ebur128.h>

#include <cmath>
#include <limits>

LoudnessMeter::LoudnessMeter(int sampleRate, int channels)
    : m_state(
          ebur128_init(unsigned(channels), static_cast<unsigned long>(sampleRate), EBUR128_MODE_I))
{}

namespace {

ebur128_state* meterState(void* state)
{
    return static_cast<ebur128_state*>(state);
}

} // namespace

LoudnessMeter::~LoudnessMeter()
{
    if (ebur128_state* state = meterState(m_state))
        ebur128_destroy(&state);
}

void LoudnessMeter::process(const float* interleaved, size_t frames)
{
    if (m_state && frames > 0)
        ebur128_add_frames_float(meterState(m_state), interleaved, frames);
}

double LoudnessMeter::integratedLoudness() const
{
    double lufs = -std::numeric_limits<double>::infinity();
    if (!m_state || ebur128_loudness_global(meterState(m_state), &lufs) != EBUR128_SUCCESS)
        return -std::numeric_limits<double>::infinity();
    return lufs;
}

float LoudnessMeter::level() const
{
    return levelOfLoudness(integratedLoudness());
}

float LoudnessMeter::levelOfLoudness(double lufs)
{
    if (!std::isfinite(lufs))
        return NeutralLevel;
    return float(std::pow(10.0, lufs / 20.0));
}
