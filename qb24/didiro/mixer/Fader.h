// Fader<Provider>: the fader stage of a chain (channel, master and cue volume with
// djfx::ChannelFaderCurveProvider, channel trim with djfx::TrimCurveProvider): a zul::Dsp that
// multiplies the block by the smoothed gain of its djfx::Fader. process runs on an audio thread,
// the position and curve setters on the idle thread.
#pragma once

#include "didiro/mixer/Dsp.h"
#include "didiro/mixer/djfx/Fader.h"

template <class Provider>
class Fader : public zul::Dsp, public djfx::Fader<Provider>
{
public:
    Fader() = default;
    ~Fader() override = default;

    int process(int inputCount, float** input, int outputCount, float** output, int frameCount,
                int*, int) override
    {
        if (!input || !output || inputCount < 2 || outputCount < 2 || frameCount <= 0)
            return 0;
        this->processSamples(input[0], input[1], output[0], output[1], frameCount);
        return 0;
    }
};

using ChannelFader = Fader<djfx::ChannelFaderCurveProvider>;
using TrimFader = Fader<djfx::TrimCurveProvider>;
