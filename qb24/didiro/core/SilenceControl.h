// SilenceControl: tells the didiro whether any deck plays, so that its audio block can decide on
// every block whether the unit is silent ("/Didiro/Silent"). A plain property observer kept by
// the didiro: it observes every deck's "/Didiro/Deck%1/PlayState" and keeps "/Didiro/Silent".
// stateChanged runs on the thread that sets a play state (normally the idle thread); the audio
// block reads anyPlaying and writes silent, single bytes without a lock; the idle tick publishes
// silent into "/Didiro/Silent".
#pragma once

#include "statemap/base/refcounted.h"
#include "statemap/base/refptr.h"
#include "statemap/tree/Property.h"

#include <atomic>
#include <mutex>
#include <vector>

class StateMap;

class SilenceControl : public Property::Observer, public zul::refcounted
{
public:
    // Observes "/Didiro/Deck%1/PlayState" for %1 = 1 .. numberOfDecks (each looked up, created
    // when missing) and keeps "/Didiro/Silent". The silent flag starts true.
    SilenceControl(StateMap* stateMap, int numberOfDecks);
    ~SilenceControl() override;

    // Walks the observed play states: a two-state that is on makes anyPlaying true. The argument
    // is not examined.
    void stateChanged(Property* property) override;

    // True while at least one observed deck plays: the audio block then skips the level test.
    bool anyPlaying() const { return m_anyPlaying.load(std::memory_order_relaxed); }
    // The result of the last audio block; published into "/Didiro/Silent" by the idle tick.
    bool isSilent() const { return m_silent.load(std::memory_order_relaxed); }
    void setSilent(bool silent) { m_silent.store(silent, std::memory_order_relaxed); }

    const zul::refptr<Property>& silentProperty() const { return m_silentProperty; }
    std::vector<zul::refptr<Property>> playStates() const;

private:
    std::atomic<bool> m_anyPlaying{false};
    // Guards the list against a play state that changes on another thread while it is built.
    mutable std::mutex m_mutex;
    std::vector<zul::refptr<Property>> m_playStates;
    zul::refptr<Property> m_silentProperty;
    std::atomic<bool> m_silent{true};
};
