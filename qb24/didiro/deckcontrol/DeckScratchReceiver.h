// DeckScratchReceiver: the deck's receiver of its scratch connection (the deck's scratch controls
// drive the deck through it while one of them holds the connection): it passes every begin and
// end operation of the interaction states on to the track deck control, which sends the deck's
// matching event. Holds the track deck control weakly, so a deck being taken down ignores late
// gestures. Called on the scratch controls' threads (controller MIDI thread or idle thread).
#pragma once

#include "didiro/deckparts/ScratchReceiver.h"
#include "statemap/base/refcounted.h"
#include "statemap/base/refptr.h"
#include "statemap/base/weakptr.h"

class TrackDeckControlInjection;

class DeckScratchReceiver : public ScratchReceiver, public zul::refcounted
{
public:
    explicit DeckScratchReceiver(const zul::refptr<TrackDeckControlInjection>& trackDeckControl);
    ~DeckScratchReceiver() override;

    void nudgeStart() override;
    void nudgeStop() override;
    void startMovePaused() override;
    void stopMovePaused() override;
    void scratchStart() override;
    void scratchStop() override;
    void rampUpStart() override;
    void rampUpStop() override;
    void rampDownStart() override;
    void rampDownStop() override;
    void setNudge(double factor) override;

private:
    zul::weakptr<TrackDeckControlInjection> m_trackDeckControl;
};
