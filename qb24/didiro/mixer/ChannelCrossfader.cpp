#include "didiro/mixer/ChannelCrossfader.h"

ChannelCrossfader::ChannelCrossfader() = default;

ChannelCrossfader::~ChannelCrossfader() = default;

int ChannelCrossfader::process(int inputCount, float** input, int outputCount, float** output,
                               int frameCount, int*, int)
{
    if (!input || !output || inputCount < 2 || outputCount < 2 || frameCount <= 0)
        return 0;
    using Operation = void (ChannelCrossfader::*)(float**, float**, int);
    static constexpr Operation operations[] = {&ChannelCrossfader::copy,
                                               &ChannelCrossfader::applyGain};
    (this->*operations[uint8_t(m_processing.load()) & 1])(input, output, frameCount);
    return 0;
}

void ChannelCrossfader::copy(float** input, float** output, int frameCount)
{
    passThrough(input, output, frameCount);
}

void ChannelCrossfader::applyGain(float** input, float** output, int frameCount)
{
    processSamples(input[0], input[1], output[0], output[1], frameCount);
}
