// ChannelWash: the stage of the wash sweep effect of a mixer channel. This first form passes the
// channel unchanged; the wash's tempo-synced echo line (one-beat echoes on the right half of the
// knob, half-beat echoes on the left, the dry signal fading down toward the ends) comes later with
// the DJ effect units. process runs on the channel's audio thread.
#pragma once

#include "didiro/mixer/Dsp.h"

class ChannelWash : public zul::Dsp
{
public:
    ChannelWash();
    ~ChannelWash() override;

    int process(int inputCount, float** input, int outputCount, float** output, int frameCount,
                int* blockContext, int startFrame) override;
};
