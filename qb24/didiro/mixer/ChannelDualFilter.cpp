#include "didiro/mixer/ChannelDualFilter.h"

#include <cmath>

ChannelDualFilter::ChannelDualFilter()
{
    m_didiro.initialise(44100.0f);
    // The output level moves with a 12 ms time constant, the wet amount and blend with the
    // smoothers' default 2 ms (both counted in samples at 44.1 kHz).
    m_didiro.level().setCoefficient(1.0f / (LevelTimeMs * 0.001f * 44100.0f));
}

ChannelDualFilter::~ChannelDualFilter() = default;

void ChannelDualFilter::setLowpass(float hz)
{
    if (!std::isfinite(hz))
        return;
    m_lowpassMode.store(true);
    m_lowpassHz.store(hz);
    m_atEnd.store(false);
    m_centred.store(false);
    m_didiro.wet().setTarget(1.0f);
    m_didiro.blend().setTarget(0.0f);
    m_redesignPending.store(true);
}

void ChannelDualFilter::setHighpass(float hz, bool atEnd)
{
    if (!std::isfinite(hz))
        return;
    m_lowpassMode.store(false);
    m_highpassHz.store(hz);
    m_atEnd.store(atEnd);
    m_centred.store(false);
    m_didiro.wet().setTarget(1.0f);
    m_didiro.blend().setTarget(1.0f);
    m_redesignPending.store(true);
}

void ChannelDualFilter::setCentred()
{
    m_centred.store(true);
    m_didiro.wet().setTarget(0.0f);
    m_redesignPending.store(true);
}

void ChannelDualFilter::setEndHold(bool hold)
{
    m_endHold.store(hold);
    m_redesignPending.store(true);
}

void ChannelDualFilter::setQ(float q)
{
    if (!std::isfinite(q) || !(q > 0.0f))
        return;
    m_q.store(q);
    m_redesignPending.store(true);
}

void ChannelDualFilter::takeSettings()
{
    if (!m_redesignPending.exchange(false))
        return;
    m_didiro.lowpassMode = m_lowpassMode.load();
    m_didiro.lowpassHz = m_lowpassHz.load();
    m_didiro.highpassHz = m_highpassHz.load();
    m_didiro.atEnd = m_atEnd.load();
    m_didiro.endHold = m_endHold.load();
    m_didiro.q = m_q.load();
    m_didiro.redesign();
    // At the centre the filter fades out through its wet amount at full level.
    if (m_centred.load())
        m_didiro.level().setTarget(1.0f);
    m_didiro.chooseSampleStep();
}

void ChannelDualFilter::setStreamInfo(yqStreamInfo* info)
{
    Dsp::setStreamInfo(info);
    if (!info)
        return;
    m_didiro.initialise(sampleRate());
    m_didiro.resetHistory();
    m_redesignPending.store(true);
    takeSettings();
}

int ChannelDualFilter::process(int inputCount, float** input, int outputCount, float** output,
                               int frameCount, int*, int)
{
    if (!input || !output || inputCount < 2 || outputCount < 2 || frameCount <= 0)
        return 0;
    takeSettings();
    SmoothedValue& wet = m_didiro.wet();
    SmoothedValue& level = m_didiro.level();
    if (m_centred.load() && wet.isSettled()) {
        passThrough(input, output, frameCount);
        return 0;
    }
    const float* inL = input[0];
    const float* inR = input[1];
    float* outL = output[0];
    float* outR = output[1];
    for (int i = 0; i < frameCount; ++i) {
        const float xl = inL[i];
        const float xr = inR[i];
        const float yl = m_didiro.processSample(0, xl);
        const float yr = m_didiro.processSample(1, xr);
        wet.advance();
        level.advance();
        const float w = wet.current();
        const float g = level.current();
        outL[i] = (xl + (yl - xl) * w) * g;
        outR[i] = (xr + (yr - xr) * w) * g;
    }
    return 0;
}
