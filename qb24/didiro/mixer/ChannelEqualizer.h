// ChannelEqualizer: the three-knob equalizer stage of a mixer channel. It holds one isolator and
// one normal equalizer and runs the selected one; switching the character crossfades from one to
// the other over about 10 ms. The equalizer control selects the character and sets the kernels'
// gains on the idle thread; process runs on the channel's audio thread.
#pragma once

#include "didiro/mixer/Dsp.h"
#include "didiro/mixer/SmoothedValue.h"
#include "statemap/base/refptr.h"

#include <cstdint>
#include <memory>

class ChannelEqualizerISO;
class ChannelEqualizerNorm;

class ChannelEqualizer : public zul::Dsp
{
public:
    enum Type { IsolatorType = 0, NormalType = 1 };
    enum class Mode : uint8_t { Isolator, Normal, Crossfade };
    // Frames of the two scratch buffers the crossfade renders into; longer blocks are crossfaded
    // in slices of this length.
    static constexpr int ScratchFrames = 512;

    ChannelEqualizer();
    ~ChannelEqualizer() override;

    ChannelEqualizerISO* isolator() const { return m_isolator.get(); }
    ChannelEqualizerNorm* normal() const { return m_normal.get(); }

    // Selects the character (0 isolator, 1 normal) and starts the crossfade toward it.
    void selectType(int type);
    int selectedType() const { return m_selectedType.load(); }
    Mode mode() const { return m_mode.load(); }
    const SmoothedValue& typeFade() const { return m_typeFade; }

    int process(int inputCount, float** input, int outputCount, float** output, int frameCount,
                int* blockContext, int startFrame) override;
    // Prepares both kernels; the crossfade takes 10 ms at the stream's rate.
    void setStreamInfo(yqStreamInfo* info) override;

private:
    void crossfade(float** input, float** output, int frames);

    zul::Relaxed<Mode> m_mode{Mode::Isolator};
    zul::Relaxed<int32_t> m_selectedType{IsolatorType};
    SmoothedValue m_typeFade;
    std::unique_ptr<float[]> m_scratch;
    zul::refptr<ChannelEqualizerISO> m_isolator;
    zul::refptr<ChannelEqualizerNorm> m_normal;
};
