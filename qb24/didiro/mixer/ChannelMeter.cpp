#include "didiro/mixer/ChannelMeter.h"

#include <cmath>

ChannelMeter::ChannelMeter()
    : m_leftPeak(44100.0f, releaseFor(44100.0f)), m_rightPeak(44100.0f, releaseFor(44100.0f))
{}

ChannelMeter::~ChannelMeter() = default;

float ChannelMeter::releaseFor(float sampleRate)
{
    return std::exp(-1000.0f / (sampleRate * 150.0f));
}

void ChannelMeter::setStreamInfo(yqStreamInfo* info)
{
    Dsp::setStreamInfo(info);
    if (!info)
        return;
    // The followers are reset in place: preparing the meter allocates nothing.
    const float rate = sampleRate();
    m_leftPeak.reset(rate, releaseFor(rate));
    m_rightPeak.reset(rate, releaseFor(rate));
}

int ChannelMeter::process(int inputCount, float** input, int outputCount, float** output,
                          int frameCount, int*, int startFrame)
{
    if (!input || inputCount < 2 || frameCount <= 0) {
        m_leftLevel.store(0.0f);
        m_rightLevel.store(0.0f);
        return 0;
    }
    if (output && outputCount >= 2)
        passThrough(input, output, frameCount, startFrame);
    const float* left = input[0] + startFrame;
    const float* right = input[1] + startFrame;
    float l = 0.0f;
    float r = 0.0f;
    for (int i = 0; i < frameCount; ++i) {
        l = m_leftPeak.process(std::fabs(left[i]));
        r = m_rightPeak.process(std::fabs(right[i]));
    }
    m_leftLevel.store(l);
    m_rightLevel.store(r);
    return 0;
}
