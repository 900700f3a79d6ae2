// Shared pieces of the mixer benchmarks: the deck's signal as a DSP stage, and one channel's
// arithmetic as a plain loop (the baseline that the channel chain and the mixer are compared with).
#pragma once

#include "didiro/mixer/BiquadSection.h"
#include "didiro/mixer/Dsp.h"
#include "didiro/mixer/EqualizerCrossoverTables.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace benchdidiro {

constexpr float kRate = 48000.0f;

// The deck's playing stage: copies a prepared stereo signal block by block.
class SignalSource : public zul::Dsp
{
public:
    explicit SignalSource(int frames, float detune = 1.0f)
        : m_left(size_t(frames) * 64), m_right(m_left.size())
    {
        for (size_t i = 0; i < m_left.size(); ++i) {
            m_left[i] =
                0.3f * std::sin(float(i) * 0.0654f * detune) + 0.1f * std::sin(float(i) * 0.31f);
            m_right[i] = 0.3f * std::sin(float(i) * 0.0543f * detune);
        }
    }
    int process(int, float**, int, float** output, int frames, int*, int) override
    {
        if (m_offset + size_t(frames) > m_left.size())
            m_offset = 0;
        std::memcpy(output[0], m_left.data() + m_offset, size_t(frames) * sizeof(float));
        std::memcpy(output[1], m_right.data() + m_offset, size_t(frames) * sizeof(float));
        m_offset += size_t(frames);
        return 0;
    }
    const float* left() const { return m_left.data(); }
    const float* right() const { return m_right.data(); }
    size_t length() const { return m_left.size(); }

private:
    std::vector<float> m_left;
    std::vector<float> m_right;
    size_t m_offset = 0;
};

// One channel's arithmetic  into out.
struct PlainChannel
{
    explicit PlainChannel(int frames, int index)
        : source(frames, 1.0f + 0.1f * float(index)), outL(size_t(frames)), outR(size_t(frames)),
          sendL(size_t(frames)), sendR(size_t(frames)), returnL(size_t(frames)),
          returnR(size_t(frames))
    {
        EqualizerCrossoverTables::lookup(EqualizerCrossoverTables::lowCrossoverLowpass(), 250,
                                         sections[0]);
        EqualizerCrossoverTables::lookup(EqualizerCrossoverTables::lowCrossoverHighpass(), 250,
                                         sections[1]);
        EqualizerCrossoverTables::lookup(EqualizerCrossoverTables::highCrossoverLowpass(), 2500,
                                         sections[2]);
        EqualizerCrossoverTables::lookup(EqualizerCrossoverTables::highCrossoverHighpass(), 2500,
                                         sections[3]);
        const float k = std::tan(4000.0f * 3.141592f / kRate);
        const float a = k / 0.7f;
        const float c = 1.0f / (a + 1.0f + k * k);
        lowpass = {k * k * c, 2.0f * k * k * c, k * k * c, -2.0f * (k * k - 1.0f) * c,
                   -(1.0f - a + k * k) * c};
    }

    void run(int frames)
    {
        if (offset + size_t(frames) > source.length())
            offset = 0;
        const float* inL = source.left() + offset;
        const float* inR = source.right() + offset;
        offset += size_t(frames);
        for (int i = 0; i < frames; ++i) {
            float x[2] = {inL[i] * trim, inR[i] * trim};
            for (int c = 0; c < 2; ++c) {
                const float low = eq[0][c].process(sections[0], x[c]);
                const float mid =
                    eq[2][c].process(sections[2], eq[1][c].process(sections[1], x[c]));
                const float high = eq[3][c].process(sections[3], x[c]);
                x[c] = gains[0] * low - gains[1] * mid + gains[2] * high;
            }
            sendL[size_t(i)] += x[0] * send;
            sendR[size_t(i)] += x[1] * send;
            const float al = std::fabs(x[0]);
            const float ar = std::fabs(x[1]);
            peakL = al >= peakL ? al : peakL * release;
            peakR = ar >= peakR ? ar : peakR * release;
            for (int c = 0; c < 2; ++c) {
                const float v = x[c] * volume;
                const float y = filter[c].process(lowpass, v);
                x[c] = (v + (y - v) * wet) * level;
            }
            outL[size_t(i)] = (x[0] + returnL[size_t(i)]) * crossfade;
            outR[size_t(i)] = (x[1] + returnR[size_t(i)]) * crossfade;
        }
        std::memset(sendL.data(), 0, sendL.size() * sizeof(float));
        std::memset(sendR.data(), 0, sendR.size() * sizeof(float));
    }

    SignalSource source;
    BiquadSection sections[4];
    BiquadHistory eq[4][2];
    BiquadSection lowpass;
    BiquadHistory filter[2];
    std::vector<float> outL, outR, sendL, sendR, returnL, returnR;
    const float trim = 0.45f;
    const float gains[3] = {0.5f, 1.0f, 1.0f};
    const float send = 0.8f;
    const float release = std::exp(-1000.0f / (kRate * 150.0f));
    float peakL = 0.0f;
    float peakR = 0.0f;
    const float volume = 0.6f;
    const float wet = 1.0f;
    const float level = 1.0f;
    const float crossfade = 0.4f;
    size_t offset = 0;
};

} // namespace benchdidiro
