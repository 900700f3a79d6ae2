// ChannelEqualizerISO: the isolator character of the channel equalizer. It splits the signal at
// two crossover frequencies into low, mid and high bands with Q 0.5 sections and scales each
// band by a smoothed gain, so a band can be removed completely; at unity gains the bands sum to a
// flat magnitude response. The equalizer control sets gains and crossovers on the idle thread;
// the new crossover sections are taken over by the audio side at its next block.
#pragma once

#include "didiro/mixer/BiquadSection.h"
#include "didiro/mixer/Dsp.h"
#include "didiro/mixer/SmoothedValue.h"

class ChannelEqualizerISO : public zul::Dsp
{
public:
    // The four gains; the second is advanced but not applied.
    enum Band { Low, Unused, Mid, High, BandCount };
    // The sections: low crossover low-pass and high-pass, high crossover low-pass and high-pass.
    enum Section { LowLowpass, LowHighpass, HighLowpass, HighHighpass, SectionCount };

    ChannelEqualizerISO();
    ~ChannelEqualizerISO() override;

    // Select a crossover frequency by its table key; false for a frequency that is not a key.
    bool selectLowCrossover(unsigned hz);
    bool selectHighCrossover(unsigned hz);
    unsigned lowCrossover() const { return m_lowHz.load(); }
    unsigned highCrossover() const { return m_highHz.load(); }

    // Linear band gain (1 at construction), smoothed per sample.
    void setGain(Band band, float gain);
    const SmoothedValue& gain(Band band) const { return m_gains[band]; }

    // The coefficients the audio side uses.
    const BiquadSection& section(Section section) const { return m_sections[section]; }

    int process(int inputCount, float** input, int outputCount, float** output, int frameCount,
                int* blockContext, int startFrame) override;
    void setStreamInfo(yqStreamInfo* info) override;

    // The kernel on one stereo block (input and output may be the same arrays).
    void run(const float* inLeft, const float* inRight, float* outLeft, float* outRight,
             int frames);

private:
    void takeCrossovers();

    BiquadSection m_sections[SectionCount];
    BiquadHistory m_history[SectionCount][2];
    zul::Relaxed<unsigned> m_lowHz{250};
    zul::Relaxed<unsigned> m_highHz{2500};
    unsigned m_appliedLowHz = 0;
    unsigned m_appliedHighHz = 0;
    SmoothedValue m_gains[BandCount];
};
