#include "didiro/mixer/ChannelWash.h"

ChannelWash::ChannelWash() = default;

ChannelWash::~ChannelWash() = default;

int ChannelWash::process(int inputCount, float** input, int outputCount, float** output,
                         int frameCount, int*, int startFrame)
{
    if (!input || !output || inputCount < 2 || outputCount < 2 || frameCount <= 0)
        return 0;
    passThrough(input, output, frameCount, startFrame);
    return 0;
}
