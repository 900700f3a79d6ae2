// ChannelDualFilter: the dual-filter sweep effect of a mixer channel: turning its knob one way
// from the centre closes a low-pass, the other way opens a high-pass, the centre passes the
// signal. The dual-filter control chooses the side and frequency on the idle thread; the filter
// is redesigned on the audio thread at the next block, and wet amount, blend and level are
// smoothed per sample.
#pragma once

#include "didiro/mixer/DualFilterDidiro.h"
#include "didiro/mixer/Dsp.h"

#include <atomic>

class ChannelDualFilter : public zul::Dsp
{
public:
    ChannelDualFilter();
    ~ChannelDualFilter() override;

    // Low-pass side at hz: wet amount to 1, blend to the low-pass.
    void setLowpass(float hz);
    // High-pass side at hz (atEnd: the knob is in its last 0.8 %): wet amount to 1, blend to the
    // high-pass.
    void setHighpass(float hz, bool atEnd = false);
    // Knob at the centre: the wet amount fades to 0, then the stage copies its input.
    void setCentred();
    // While set, the end positions do not fade the output out.
    void setEndHold(bool hold);
    // Resonance of both sides (0.7 at construction); values that are not positive and finite are
    // refused.
    void setQ(float q);
    float q() const { return m_q.load(); }
    bool endHold() const { return m_endHold.load(); }
    bool isLowpassMode() const { return m_lowpassMode.load(); }
    float lowpassHz() const { return m_lowpassHz.load(); }
    float highpassHz() const { return m_highpassHz.load(); }
    bool isAtEnd() const { return m_atEnd.load(); }

    // Time constant of the output level's smoothing (12 ms at 44.1 kHz, in samples, at any rate).
    static constexpr float LevelTimeMs = 12.0f;

    bool isCentred() const { return m_centred.load(); }
    // The filter as the audio side uses it (read it only where no audio thread runs the stage).
    const DualFilterDidiro& didiro() const { return m_didiro; }

    int process(int inputCount, float** input, int outputCount, float** output, int frameCount,
                int* blockContext, int startFrame) override;
    void setStreamInfo(yqStreamInfo* info) override;

private:
    void takeSettings();

    DualFilterDidiro m_didiro;
    zul::Relaxed<bool> m_centred{true};
    zul::Relaxed<bool> m_lowpassMode{false};
    zul::Relaxed<float> m_lowpassHz{60.0f};
    zul::Relaxed<float> m_highpassHz{20000.0f};
    zul::Relaxed<bool> m_atEnd{false};
    zul::Relaxed<bool> m_endHold{false};
    zul::Relaxed<float> m_q{0.7f};
    std::atomic<bool> m_redesignPending{false};
};
