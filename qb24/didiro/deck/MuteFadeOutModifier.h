// MuteFadeOutModifier: the position modifier that counts the frames of the reader's mute fade-out
// after a stop and then sends MuteFadeOutEvents::Stop, which ends the playback modifier's run-on:
// a stopped deck moves on until its output has faded to silence, then stands. Audio thread.
#pragma once

#include "didiro/events/PositionModifierBase.h"

#include <cstdint>

namespace PlaybackEvents {
struct Play;
struct Stop;
struct StopImmediately;
} // namespace PlaybackEvents

class MuteFadeOutModifier : public PositionModifierBase
{
public:
    explicit MuteFadeOutModifier(PositionModifierStack* stack);
    ~MuteFadeOutModifier() override;

    void process(const double& position) override;

    uint32_t fadeLength() const { return m_fadeLength; }
    uint32_t fadeCounter() const { return m_fadeCounter; }

private:
    void onPlay(PlaybackEvents::Play& event);
    void onStop(PlaybackEvents::Stop& event);
    void onStopImmediately(PlaybackEvents::StopImmediately& event);
    void startCounting();

    // Idle while the counter is past the length (the initial state).
    uint32_t m_fadeLength = 0;
    uint32_t m_fadeCounter = 1;
};
