// QuickCueModifier: the modifier of a deck's stack that serves the eight quick cues. It answers
// where a new quick cue would lie (the play position on the quantise grid), jumps to a quick cue
// (at once, or armed on the quantise grid so that the beat phase is kept), and plays the deck
// from a held quick cue while the deck does not play by itself ("preview"): on release the deck
// runs on through the stop fade and then returns to the quick cue. It is a second playback
// modifier (it keeps its own copy of the transport) with a deferred jump. Audio thread; it never
// allocates, locks or throws.
#pragma once

#include "didiro/events/DeferredJumpAspect.h"
#include "didiro/events/LoopRegion.h"
#include "didiro/events/PlaybackModifier.h"
#include "didiro/events/PositionModifierSet.h"

namespace CueEvents {
struct RequestQuickCue;
struct ReleaseQuickCue;
struct TriggerQuickCue;
} // namespace CueEvents
namespace LoopEvents {
struct LoopChanged;
}
namespace PlaybackEvents {
struct PlayStateChanged;
}

class QuickCueModifier : public PlaybackModifier, public DeferredJumpAspect
{
public:
    explicit QuickCueModifier(PositionModifierStack* stack);
    ~QuickCueModifier() override;

    static PositionModifierSet::Factory factory();

    void process(const double& position) override;
    void reset() override;
    void onPlay(PlaybackEvents::Play& event) override;
    void onMuteFadeOutStop(MuteFadeOutEvents::Stop& event) override;
    void updateIncrement() override;
    // A jump may be done at once exactly while no preview runs.
    bool jumpAtOnce(double position, uint32_t direction) override;

    bool isPreviewing() const { return m_previewing; }
    bool isQuickCueHeld() const { return m_quickCueHeld; }
    bool isReturnPending() const { return m_returnPending; }
    double returnPosition() const { return m_returnPosition; }

    void onRequestQuickCue(CueEvents::RequestQuickCue& event);
    void onTriggerQuickCueJump(CueEvents::TriggerQuickCue& event);
    void onReleaseQuickCue(CueEvents::ReleaseQuickCue& event);
    void onPlayStateChanged(PlaybackEvents::PlayStateChanged& event);
    void onLoopChanged(LoopEvents::LoopChanged& event);

private:
    double slipPosition() const;
    bool slipEnabled() const;
    // The jump to t at once, starting a preview when the deck does not play by itself.
    void jumpNow(double t);
    void startPreview(bool viaSend);
    void endPreview();

    bool m_previewing = false;
    bool m_quickCueHeld = false;
    bool m_returnPending = false;
    double m_returnPosition = 0.0;
    zulDj::LoopRegion m_loop;
};
