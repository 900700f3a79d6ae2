// ChannelDJFx: the DJ effect stage of a mixer channel (index 9 of its chain). This first form is
// the effect type "None": the channel passes unchanged. The fifteen beat-synced effect types, the
// input gate and the dry/wet mix, driven by events of the DJ effect control, come later with the
// DJ effect units. process runs on the channel's audio thread.
#pragma once

#include "didiro/mixer/Dsp.h"

class ChannelDJFx : public zul::Dsp
{
public:
    ChannelDJFx();
    ~ChannelDJFx() override;

    int process(int inputCount, float** input, int outputCount, float** output, int frameCount,
                int* blockContext, int startFrame) override;
};
