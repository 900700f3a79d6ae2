// TrackSkipFilter: the filter on a deck's "NextTrack" and "PreviousTrack" that refuses a press
// while auto-play drives the deck or no auto-play control exists. Runs on the thread that offers
// the change.
#pragma once

#include "didiro/transport/AutoPlayControlInterface.h"
#include "statemap/base/weakptr.h"
#include "statemap/tree/PropertyFilter.h"

class TrackSkipFilter : public Property::Filter
{
public:
    TrackSkipFilter(zul::weakptr<AutoPlayControlInterface> autoPlayControl, int deckIndex);

    bool checkStateOperation(StateChannel::MessageType type, const State& state) override;

private:
    zul::weakptr<AutoPlayControlInterface> m_autoPlayControl;
    int m_deckIndex;
};
