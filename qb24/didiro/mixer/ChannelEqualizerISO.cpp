#include "didiro/mixer/ChannelEqualizerISO.h"

#include "didiro/mixer/EqualizerCrossoverTables.h"

#include <cmath>

ChannelEqualizerISO::ChannelEqualizerISO()
{
    for (SmoothedValue& g : m_gains)
        g.jumpTo(1.0f);
    takeCrossovers();
}

ChannelEqualizerISO::~ChannelEqualizerISO() = default;

bool ChannelEqualizerISO::selectLowCrossover(unsigned hz)
{
    if (!EqualizerCrossoverTables::lowCrossoverLowpass().count(hz))
        return false;
    m_lowHz.store(hz);
    return true;
}

bool ChannelEqualizerISO::selectHighCrossover(unsigned hz)
{
    if (!EqualizerCrossoverTables::highCrossoverLowpass().count(hz))
        return false;
    m_highHz.store(hz);
    return true;
}

void ChannelEqualizerISO::setGain(Band band, float gain)
{
    if (band >= 0 && band < BandCount)
        m_gains[band].setTarget(gain);
}

void ChannelEqualizerISO::takeCrossovers()
{
    const unsigned low = m_lowHz.load();
    if (low != m_appliedLowHz) {
        EqualizerCrossoverTables::lookup(EqualizerCrossoverTables::lowCrossoverLowpass(), low,
                                         m_sections[LowLowpass]);
        EqualizerCrossoverTables::lookup(EqualizerCrossoverTables::lowCrossoverHighpass(), low,
                                         m_sections[LowHighpass]);
        m_appliedLowHz = low;
    }
    const unsigned high = m_highHz.load();
    if (high != m_appliedHighHz) {
        EqualizerCrossoverTables::lookup(EqualizerCrossoverTables::highCrossoverLowpass(), high,
                                         m_sections[HighLowpass]);
        EqualizerCrossoverTables::lookup(EqualizerCrossoverTables::highCrossoverHighpass(), high,
                                         m_sections[HighHighpass]);
        m_appliedHighHz = high;
    }
}

void ChannelEqualizerISO::setStreamInfo(yqStreamInfo* info)
{
    takeCrossovers();
    Dsp::setStreamInfo(info);
}

int ChannelEqualizerISO::process(int inputCount, float** input, int outputCount, float** output,
                                 int frameCount, int*, int)
{
    if (!input || !output || inputCount < 2 || outputCount < 2 || frameCount <= 0)
        return 0;
    run(input[0], input[1], output[0], output[1], frameCount);
    return 0;
}

void ChannelEqualizerISO::run(const float* inLeft, const float* inRight, float* outLeft,
                              float* outRight, int frames)
{
    takeCrossovers();
    const BiquadSection s0 = m_sections[LowLowpass];
    const BiquadSection s1 = m_sections[LowHighpass];
    const BiquadSection s2 = m_sections[HighLowpass];
    const BiquadSection s3 = m_sections[HighHighpass];
    const float* in[2] = {inLeft, inRight};
    float* out[2] = {outLeft, outRight};
    const bool steady = m_gains[Low].isSettled() && m_gains[Unused].isSettled() &&
                        m_gains[Mid].isSettled() && m_gains[High].isSettled();
    if (steady) {
        const float gl = m_gains[Low].current();
        const float gm = m_gains[Mid].current();
        const float gh = m_gains[High].current();
        for (int c = 0; c < 2; ++c) {
            BiquadHistory h0 = m_history[LowLowpass][c];
            BiquadHistory h1 = m_history[LowHighpass][c];
            BiquadHistory h2 = m_history[HighLowpass][c];
            BiquadHistory h3 = m_history[HighHighpass][c];
            const float* x = in[c];
            float* y = out[c];
            for (int i = 0; i < frames; ++i) {
                const float v = x[i];
                const float low = h0.process(s0, v);
                const float mid = h2.process(s2, h1.process(s1, v));
                const float high = h3.process(s3, v);
                y[i] = gl * low - gm * mid + gh * high;
            }
            m_history[LowLowpass][c] = h0;
            m_history[LowHighpass][c] = h1;
            m_history[HighLowpass][c] = h2;
            m_history[HighHighpass][c] = h3;
        }
        return;
    }
    for (int i = 0; i < frames; ++i) {
        for (SmoothedValue& g : m_gains)
            g.advance();
        const float gl = m_gains[Low].current();
        const float gm = m_gains[Mid].current();
        const float gh = m_gains[High].current();
        for (int c = 0; c < 2; ++c) {
            const float v = in[c][i];
            const float low = m_history[LowLowpass][c].process(s0, v);
            const float mid =
                m_history[HighLowpass][c].process(s2, m_history[LowHighpass][c].process(s1, v));
            const float high = m_history[HighHighpass][c].process(s3, v);
            out[c][i] = gl * low - gm * mid + gh * high;
        }
    }
}
