// CueModifier: the modifier of a deck's stack that serves the main cue point. It answers where a
// cue point set now would lie (the play position on the quantise grid, with a request to keep
// audio ready there), jumps to the cue point (at once while the deck is idle, else silently when
// the stop's fade-out has ended) and jumps for the stutter play. Audio thread; never allocates,
// locks or throws.
#pragma once

#include "didiro/events/PositionModifierBase.h"
#include "didiro/events/PositionModifierSet.h"

class EventManager;
namespace CueEvents {
struct PlayStutter;
struct RequestCue;
struct TriggerCue;
} // namespace CueEvents
namespace MuteFadeOutEvents {
struct Stop;
}
namespace PlaybackEvents {
struct PlayStateChanged;
}

class CueModifier : public PositionModifierBase
{
public:
    // The prebuffer purpose of the cue point.
    static constexpr int CuePrebufferPurpose = 3;

    explicit CueModifier(PositionModifierStack* stack);
    ~CueModifier() override;

    static PositionModifierSet::Factory factory();

    void reset() override;

    bool isCueJumpPending() const { return m_cueJumpPending; }
    double pendingCue() const { return m_pendingCue; }
    bool isPlaying() const { return m_playing; }
    bool isStopping() const { return m_stopping; }

    void onRequestCue(CueEvents::RequestCue& event);
    void onTriggerCue(CueEvents::TriggerCue& event);
    void onPlayStutter(CueEvents::PlayStutter& event);
    void onMuteFadeOutStop(MuteFadeOutEvents::Stop& event);
    void onPlayStateChanged(PlaybackEvents::PlayStateChanged& event);

private:
    EventManager& events() const;
    void jumpTo(double beat);

    double m_pendingCue = 0.0;
    bool m_cueJumpPending = false;
    bool m_playing = false;
    bool m_stopping = false;
};
