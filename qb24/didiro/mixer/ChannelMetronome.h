// ChannelMetronome: the click of the cue chain. A sync follower with its own beat clock and its
// own stream description: it advances the clock every block at its tempo, takes tempo and beat
// from the sync group when told to, and adds a decaying square-wave click at every beat, accented
// at the start of each bar. Rendering and sync run on the audio thread; the cue metronome control
// sets level, accent and tone on the idle thread.
#pragma once

#include "didiro/mixer/SyncableDspChain.h"
#include "statemap/base/refptr.h"

#include <memory>

class yqStreamInfo;

namespace zul {
class SyncInfoyqStreamInfoConnector;
}

class ChannelMetronome : public zul::SyncableDspChain
{
public:
    ChannelMetronome();
    ~ChannelMetronome() override;

    zul::SyncInfoyqStreamInfoConnector* connector() const { return m_connector.get(); }
    // The metronome's own stream description (its tempo and beat position are the metronome's).
    yqStreamInfo* ownStreamInfo() const { return m_ownInfo.get(); }
    bool isPrepared() const { return m_prepared.load(); }

    bool isClickEnabled() const { return m_clickEnabled.load(); }
    void setClickEnabled(bool enabled) { m_clickEnabled.store(enabled); }
    float level() const { return m_level.load(); }
    void setLevel(float level);
    float accent() const { return m_accent.load(); }
    void setAccent(float accent);
    // Tone settings, each normalised 0 to 1 (0.5 at construction): decay time, pitch of the
    // ordinary click (125 x 16^x Hz) and pitch of the bar-start click relative to it.
    void setDecayParameter(float value);
    void setPitchParameter(float value);
    void setAccentPitchParameter(float value);
    float decay() const { return m_decay.load(); }
    float halfPeriod() const { return m_halfPeriod.load(); }
    float accentHalfPeriod() const { return m_accentHalfPeriod.load(); }
    // The present output value of the click (audio side).
    float clickValue() const { return m_clickValue; }

    // Adds the click to what the output holds (startFrame samples into the channels).
    int process(int inputCount, float** input, int outputCount, float** output, int frameCount,
                int* blockContext, int startFrame) override;
    // Copies only the sample rate into the own description, prepares the chain with it and
    // derives decay and click periods.
    void setStreamInfo(yqStreamInfo* info) override;

    double tempo() const override;
    // Once prepared: takes the group's tempo and beat into the own clock and hands them to the
    // own stream description. As the group's master it logs "SyncableDspChain can't be a
    // master." instead.
    void sync(const zul::refptr<zul::SyncInfo>& info, bool isMaster, uint32_t numSamples) override;
    // Advances the own clock by the block.
    void postSync(const zul::refptr<zul::SyncInfo>& info, bool isMaster,
                  uint32_t numSamples) override;

private:
    void deriveClick();
    void render(float* left, float* right, int frames);

    zul::refptr<zul::SyncInfoyqStreamInfoConnector> m_connector;
    std::unique_ptr<yqStreamInfo> m_ownInfo;
    zul::Relaxed<bool> m_prepared{false};
    zul::Relaxed<bool> m_clickEnabled{true};
    bool m_clickEnabledSeen = true;
    zul::Relaxed<float> m_level{0.5f};
    zul::Relaxed<float> m_decay{0.0f};
    zul::Relaxed<float> m_halfPeriod{0.0f};
    zul::Relaxed<float> m_accent{0.2f};
    zul::Relaxed<float> m_accentHalfPeriod{0.0f};
    float m_clickValue = 0.0f;
    float m_currentHalfPeriod = 0.0f;
    float m_phaseCounter = 0.0f;
    zul::Relaxed<float> m_decayParameter{0.5f};
    zul::Relaxed<float> m_pitchParameter{0.5f};
    zul::Relaxed<float> m_accentPitchParameter{0.5f};
};
