#include "didiro/deckcontrol/DeckScratchReceiver.h"

#include "didiro/deck/TrackDeckControlInjection.h"

DeckScratchReceiver::DeckScratchReceiver(
    const zul::refptr<TrackDeckControlInjection>& trackDeckControl)
    : m_trackDeckControl(trackDeckControl)
{}

DeckScratchReceiver::~DeckScratchReceiver() = default;

#define QB_FORWARD(operation)                                                                      \
    void DeckScratchReceiver::operation()                                                          \
    {                                                                                              \
        if (zul::refptr<TrackDeckControlInjection> control = m_trackDeckControl.lock())            \
            control->operation();                                                                  \
    }

QB_FORWARD(nudgeStart)
QB_FORWARD(nudgeStop)
QB_FORWARD(startMovePaused)
QB_FORWARD(stopMovePaused)
QB_FORWARD(scratchStart)
QB_FORWARD(scratchStop)
QB_FORWARD(rampUpStart)
QB_FORWARD(rampUpStop)
QB_FORWARD(rampDownStart)
QB_FORWARD(rampDownStop)

#undef QB_FORWARD

void DeckScratchReceiver::setNudge(double factor)
{
    if (zul::refptr<TrackDeckControlInjection> control = m_trackDeckControl.lock())
        control->nudge(factor);
}
