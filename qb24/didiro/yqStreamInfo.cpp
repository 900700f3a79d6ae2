#include "didiro/yqStreamInfo.h"

#include <cmath>
#include <limits>
#include <stdexcept>

yqStreamInfo::yqStreamInfo()
{
    deriveBeatRatios();
}

yqStreamInfo::~yqStreamInfo() = default;

bool yqStreamInfo::setTempo(double bpm)
{
    const bool changed = m_tempo != bpm;
    m_tempo = bpm;
    deriveBeatRatios();
    return changed;
}

void yqStreamInfo::advance(int frames)
{
    m_position += double(frames) * m_beatsPerSample;
    updateBarPosition();
}

void yqStreamInfo::setSampleRate(float rate)
{
    m_sampleRate = rate;
    deriveBeatRatios();
}

void yqStreamInfo::setPosition(double beats)
{
    m_position = beats;
    updateBarPosition();
}

void yqStreamInfo::setBarLength(double beats)
{
    if (!(beats > 0.0))
        throw std::runtime_error("Bad Value!");
    m_barLength = beats;
}

void yqStreamInfo::deriveBeatRatios()
{
    // A stream without a valid rate has no beat clock: no beats per sample, endless beats.
    const double rate = double(getSampleRate());
    m_beatsPerSample = (rate > 0.0 && std::isfinite(rate)) ? m_tempo / (rate * 60.0) : 0.0;
    m_samplesPerBeat =
        m_beatsPerSample > 0.0 ? 1.0 / m_beatsPerSample : std::numeric_limits<double>::infinity();
}

void yqStreamInfo::updateBarPosition()
{
    const double bar = timeSignatureNumerator / timeSignatureDenominator * 4.0;
    barPosition = (bar > 0.0 && std::isfinite(bar)) ? std::fmod(m_position, bar) : m_position;
}
