#include "didiro/mixer/ChannelEqualizer.h"

#include "didiro/mixer/ChannelEqualizerISO.h"
#include "didiro/mixer/ChannelEqualizerNorm.h"

#include <algorithm>

ChannelEqualizer::ChannelEqualizer()
    : m_scratch(new float[size_t(4 * ScratchFrames)]()), m_isolator(new ChannelEqualizerISO()),
      m_normal(new ChannelEqualizerNorm())
{
    m_typeFade.setCoefficient(1.0f / (sampleRate() * 0.01f));
}

ChannelEqualizer::~ChannelEqualizer() = default;

void ChannelEqualizer::selectType(int type)
{
    const int t = type == NormalType ? NormalType : IsolatorType;
    m_selectedType.store(t);
    m_typeFade.setTarget(t == NormalType ? 1.0f : 0.0f);
    m_mode.store(Mode::Crossfade);
}

void ChannelEqualizer::setStreamInfo(yqStreamInfo* info)
{
    Dsp::setStreamInfo(info);
    m_typeFade.setCoefficient(1.0f / (sampleRate() * 0.01f));
    m_isolator->setStreamInfo(info);
    m_normal->setStreamInfo(info);
}

int ChannelEqualizer::process(int inputCount, float** input, int outputCount, float** output,
                              int frameCount, int*, int)
{
    if (!input || !output || inputCount < 2 || outputCount < 2 || frameCount <= 0)
        return 0;
    switch (m_mode.load()) {
    case Mode::Isolator:
        m_isolator->run(input[0], input[1], output[0], output[1], frameCount);
        break;
    case Mode::Normal: m_normal->run(input[0], input[1], output[0], output[1], frameCount); break;
    case Mode::Crossfade:
        for (int done = 0; done < frameCount; done += ScratchFrames) {
            float* in[2] = {input[0] + done, input[1] + done};
            float* out[2] = {output[0] + done, output[1] + done};
            crossfade(in, out, std::min(ScratchFrames, frameCount - done));
        }
        break;
    }
    return 0;
}

void ChannelEqualizer::crossfade(float** input, float** output, int frames)
{
    float* isoL = m_scratch.get();
    float* isoR = isoL + ScratchFrames;
    float* normL = isoR + ScratchFrames;
    float* normR = normL + ScratchFrames;
    m_isolator->run(input[0], input[1], isoL, isoR, frames);
    m_normal->run(input[0], input[1], normL, normR, frames);
    for (int i = 0; i < frames; ++i) {
        m_typeFade.advance();
        const float f = m_typeFade.current();
        output[0][i] = isoL[i] + (normL[i] - isoL[i]) * f;
        output[1][i] = isoR[i] + (normR[i] - isoR[i]) * f;
    }
    if (m_typeFade.isSettled()) {
        // Only switch when no newer selection arrived meanwhile.
        const Mode single = m_selectedType.load() == NormalType ? Mode::Normal : Mode::Isolator;
        if (m_typeFade.target() == (single == Mode::Normal ? 1.0f : 0.0f))
            m_mode.store(single);
    }
}
