#include "didiro/mixer/ChannelDJFx.h"

ChannelDJFx::ChannelDJFx() = default;

ChannelDJFx::~ChannelDJFx() = default;

int ChannelDJFx::process(int inputCount, float** input, int outputCount, float** output,
                         int frameCount, int*, int startFrame)
{
    if (!input || !output || inputCount < 2 || outputCount < 2 || frameCount <= 0)
        return 0;
    passThrough(input, output, frameCount, startFrame);
    return 0;
}
