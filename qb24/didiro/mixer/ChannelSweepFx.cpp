#include "didiro/mixer/ChannelSweepFx.h"

#include "didiro/mixer/DspChain.h"

ChannelSweepFx::ChannelSweepFx() : m_effects(new zul::DspChain()) {}

ChannelSweepFx::~ChannelSweepFx() = default;

void ChannelSweepFx::addEffect(zul::Dsp* effect)
{
    m_effects->setDsp(effect, m_effects->stageCount());
}

void ChannelSweepFx::addEffect(int key, zul::Dsp* effect)
{
    if (!effect)
        return;
    effect->setBypassRequested(true);
    m_registry[key] = zul::refptr<zul::Dsp>(effect);
    addEffect(effect);
}

zul::Dsp* ChannelSweepFx::effect(int key) const
{
    auto entry = m_registry.find(key);
    return entry == m_registry.end() ? nullptr : entry->second.get();
}

int ChannelSweepFx::process(int inputCount, float** input, int outputCount, float** output,
                            int frameCount, int* blockContext, int startFrame)
{
    if (!output || outputCount < 2 || frameCount <= 0)
        return 0;
    if (input && inputCount >= 2)
        passThrough(input, output, frameCount, startFrame);
    return m_effects->process(2, output, outputCount, output, frameCount, blockContext, startFrame);
}

void ChannelSweepFx::idle()
{
    m_effects->idle();
}

void ChannelSweepFx::syncChanged(int flags, double beatDistance)
{
    m_effects->syncChanged(flags, beatDistance);
}

void ChannelSweepFx::setStreamInfo(yqStreamInfo* info)
{
    m_effects->setStreamInfo(info);
    Dsp::setStreamInfo(info);
}

void ChannelSweepFx::reserve(int maxFrames)
{
    m_effects->reserve(maxFrames);
}
