// ChannelWash: the stage of the wash sweep effect of a mixer channel: a tempo-synced echo line
// (one-beat echoes on the right half of the knob, half-beat echoes on the left) with dry and wet
// levels. While bypassed it keeps recording the channel into the echo's memory, so a wash starts
// with echoes of what was just played. process runs on the channel's audio thread; the setters
// (single words and smoother targets) on the wash control's thread; construction, which
// allocates the echo's ring, on the idle thread.
#pragma once

#include "didiro/Relaxed.h"
#include "didiro/mixer/Dsp.h"
#include "didiro/mixer/SmoothedValue.h"
#include "didiro/mixer/djfx/EchoDelay.h"

#include <atomic>

class ChannelWash : public zul::Dsp
{
public:
    ChannelWash();
    ~ChannelWash() override;

    int process(int inputCount, float** input, int outputCount, float** output, int frameCount,
                int* blockContext, int startFrame) override;
    void setStreamInfo(yqStreamInfo* info) override;

    // The knob's curve tables: S1 rises slowly from 0 to 1, S2 quickly.
    static const float SlowCurve[128];
    static const float FastCurve[128];

    // Echo time in beats (1 or 0.5) and the deck's tempo; the echo is retimed at the next block.
    void setBeats(float beats) { m_beats.store(beats); }
    void setTempo(float bpm);
    float beats() const { return m_beats.load(); }
    float tempo() const { return m_tempo.load(); }
    void setWashBypassed(bool bypassed) { m_washBypassed.store(bypassed); }
    bool isWashBypassed() const { return m_washBypassed.load(); }
    // Empties the echo's memory at the start of the next block.
    void requestClear() { m_clearRequested.store(true); }
    bool hasRing() { return m_echo.ring().isAllocated(); }

    SmoothedValue& dry() { return m_dry; }
    SmoothedValue& wet() { return m_wet; }
    djfx::EchoDelay& echo() { return m_echo; }

private:
    void prepare(float sampleRate);

    zul::Relaxed<float> m_beats{1.0f};
    zul::Relaxed<float> m_tempo{120.0f};
    float m_appliedBeats = 0.0f;
    float m_appliedTempo = 0.0f;
    zul::Relaxed<bool> m_washBypassed{true};
    std::atomic<bool> m_clearRequested{false};
    SmoothedValue m_dry{1.0f};
    SmoothedValue m_wet;
    djfx::EchoDelay m_echo;
};
