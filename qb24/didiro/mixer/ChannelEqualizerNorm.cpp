#include "didiro/mixer/ChannelEqualizerNorm.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr float kDefaultFrequencies[ChannelEqualizerNorm::Bands] = {250.0f, 1000.0f, 2500.0f,
                                                                    5000.0f};
}

ChannelEqualizerNorm::ChannelEqualizerNorm()
{
    for (int b = 0; b < Bands; ++b) {
        m_frequency[b].store(kDefaultFrequencies[b]);
        m_redesign[b].store(false);
        m_sections[b] = design(b, 0.0f, kDefaultFrequencies[b], sampleRate());
    }
}

ChannelEqualizerNorm::~ChannelEqualizerNorm() = default;

void ChannelEqualizerNorm::setBandGainDb(int band, float db)
{
    if (band >= 0 && band < Bands)
        m_gainDb[band].setTarget(db);
}

void ChannelEqualizerNorm::setBandFrequency(int band, float hz)
{
    if (band < 0 || band >= Bands || !(hz > 0.0f) || !std::isfinite(hz))
        return;
    m_frequency[band].store(hz);
    m_redesign[band].store(true);
}

float ChannelEqualizerNorm::bandFrequency(int band) const
{
    return band >= 0 && band < Bands ? m_frequency[band].load() : 0.0f;
}

BiquadSection ChannelEqualizerNorm::design(int band, float gainDb, float hz, float sampleRate)
{
    const float fs = sampleRate > 0.0f ? sampleRate : 44100.0f;
    const float f = std::clamp(hz, 1.0f, 0.49f * fs);
    const float q = 1.4285715f;
    const float k = std::tan(f * 3.141592f / fs);
    const float a = std::pow(10.0f, std::fabs(gainDb) / 40.0f);
    float d0 = 1.0f + q * k + k * k;
    float d1 = -2.0f * (1.0f - k * k);
    float d2 = 1.0f - q * k + k * k;
    const float e = band == 0 ? k / a : k * a;
    float n0 = 1.0f + q * e + e * e;
    float n1 = -2.0f * (1.0f - e * e);
    float n2 = 1.0f - q * e + e * e;
    if (band != 0) {
        d0 *= e * e;
        d1 *= e * e;
        d2 *= e * e;
        n0 *= k * k;
        n1 *= k * k;
        n2 *= k * k;
    }
    if (gainDb >= 0.0f)
        return {d0 / n0, d1 / n0, d2 / n0, -n1 / n0, -n2 / n0};
    return {n0 / d0, n1 / d0, n2 / d0, -d1 / d0, -d2 / d0};
}

void ChannelEqualizerNorm::redesign(int band)
{
    m_sections[band] =
        design(band, m_gainDb[band].current(), m_frequency[band].load(), sampleRate());
}

void ChannelEqualizerNorm::setStreamInfo(yqStreamInfo* info)
{
    Dsp::setStreamInfo(info);
    for (int b = 0; b < Bands; ++b)
        redesign(b);
}

int ChannelEqualizerNorm::process(int inputCount, float** input, int outputCount, float** output,
                                  int frameCount, int*, int)
{
    if (!input || !output || inputCount < 2 || outputCount < 2 || frameCount <= 0)
        return 0;
    run(input[0], input[1], output[0], output[1], frameCount);
    return 0;
}

void ChannelEqualizerNorm::run(const float* inLeft, const float* inRight, float* outLeft,
                               float* outRight, int frames)
{
    bool moving = false;
    for (int b = 0; b < Bands; ++b) {
        if (m_redesign[b].load()) {
            m_redesign[b].store(false);
            redesign(b);
        }
        moving = moving || !m_gainDb[b].isSettled();
    }
    const float* in[2] = {inLeft, inRight};
    float* out[2] = {outLeft, outRight};
    if (!moving) {
        for (int c = 0; c < 2; ++c) {
            const float* x = in[c];
            float* y = out[c];
            BiquadHistory h[Bands] = {m_history[0][c], m_history[1][c], m_history[2][c],
                                      m_history[3][c]};
            for (int i = 0; i < frames; ++i) {
                float v = x[i];
                for (int b = 0; b < Bands; ++b)
                    v = h[b].process(m_sections[b], v);
                y[i] = v;
            }
            for (int b = 0; b < Bands; ++b)
                m_history[b][c] = h[b];
        }
        return;
    }
    for (int i = 0; i < frames; ++i) {
        for (int b = 0; b < Bands; ++b) {
            if (!m_gainDb[b].isSettled()) {
                m_gainDb[b].advance();
                redesign(b);
            }
        }
        for (int c = 0; c < 2; ++c) {
            float v = in[c][i];
            for (int b = 0; b < Bands; ++b)
                v = m_history[b][c].process(m_sections[b], v);
            out[c][i] = v;
        }
    }
}
