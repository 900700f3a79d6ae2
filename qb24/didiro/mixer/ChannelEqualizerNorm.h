// ChannelEqualizerNorm: the normal character of the channel equalizer, four cascaded shelving
// sections (band 0 a low shelf, bands 1 to 3 high shelves, as the design formula gives them)
// whose gains in dB are smoothed; a band whose gain moves is redesigned every sample. The
// equalizer control sets gains and frequencies on the idle thread; designs run on the audio side.
#pragma once

#include "didiro/mixer/BiquadSection.h"
#include "didiro/mixer/Dsp.h"
#include "didiro/mixer/SmoothedValue.h"

class ChannelEqualizerNorm : public zul::Dsp
{
public:
    static constexpr int Bands = 4;

    ChannelEqualizerNorm();
    ~ChannelEqualizerNorm() override;

    // Gain in dB (0 at construction), smoothed per sample.
    void setBandGainDb(int band, float db);
    // Frequency in Hz; the section is redesigned at the next block.
    void setBandFrequency(int band, float hz);
    float bandFrequency(int band) const;
    const SmoothedValue& bandGain(int band) const { return m_gainDb[band]; }
    const BiquadSection& section(int band) const { return m_sections[band]; }

    // The section of band i for a gain g (dB), a frequency f and a rate fs: q = 1 / 0.7,
    // K = tan(f x 3.141592 / fs), A = 10^(|g| / 40), a shelf that boosts for g >= 0 and cuts for
    // g < 0. f is kept below 0.49 fs.
    static BiquadSection design(int band, float gainDb, float hz, float sampleRate);

    int process(int inputCount, float** input, int outputCount, float** output, int frameCount,
                int* blockContext, int startFrame) override;
    void setStreamInfo(yqStreamInfo* info) override;

    void run(const float* inLeft, const float* inRight, float* outLeft, float* outRight,
             int frames);

private:
    void redesign(int band);

    BiquadSection m_sections[Bands];
    BiquadHistory m_history[Bands][2];
    SmoothedValue m_gainDb[Bands];
    zul::Relaxed<float> m_frequency[Bands];
    zul::Relaxed<bool> m_redesign[Bands];
};
