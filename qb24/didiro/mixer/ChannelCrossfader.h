// ChannelCrossfader: the crossfader stage of a mixer channel. Its processing is chosen by the
// crossfader control: copy (the signal passes unchanged, the default) or apply the smoothed gain
// of the channel's crossfader position. process runs on an audio thread, the setters on the idle
// thread.
#pragma once

#include "didiro/mixer/Dsp.h"
#include "didiro/mixer/djfx/Fader.h"

#include <cstdint>

class ChannelCrossfader : public zul::Dsp, public djfx::Fader<djfx::CrossfaderCurveProvider>
{
public:
    enum class Processing : uint8_t { Copy, ApplyGain };

    ChannelCrossfader();
    ~ChannelCrossfader() override;

    void setProcessing(Processing processing) { m_processing.store(processing); }
    Processing processing() const { return m_processing.load(); }

    int process(int inputCount, float** input, int outputCount, float** output, int frameCount,
                int* blockContext, int startFrame) override;

private:
    void copy(float** input, float** output, int frameCount);
    void applyGain(float** input, float** output, int frameCount);

    zul::Relaxed<Processing> m_processing{Processing::Copy};
};
