#include "didiro/deck/SlicerControl.h"

#include "didiro/deck/DeckProperties.h"
#include "didiro/deck/TrackDeck.h"
#include "statemap/tree/State.h"

SlicerControl::SlicerControl(StateNode* trackNode, StateMap* map, zul::refptr<TrackDeck> trackDeck,
                             int deckIndex)
    : RefcountedStateNode(trackNode, "Slicer", map), m_trackDeck(std::move(trackDeck)),
      m_deckIndex(deckIndex)
{
    incrementRefCount();
    m_active = createProperty("Active", State::makeTwoState(false, false, "", "", false), Observe);
    decrementRefCount();
}

SlicerControl::~SlicerControl() = default;

void SlicerControl::stateChanged(Property* property)
{
    if (property == m_active.get() && !deckprops::isOn(m_active)) {
        m_running.store(false);
        m_currentSlice.store(-1);
    }
}

void SlicerControl::resetForUnload()
{
    m_running.store(false);
    m_currentSlice.store(-1);
    m_slicePosition.store(m_slicePositionStart);
    deckprops::setOn(m_active, false);
    refreshControllerFeedback();
}

void SlicerControl::resetSlices()
{
    m_currentSlice.store(-1);
    refreshControllerFeedback();
}

void SlicerControl::refreshControllerFeedback()
{
    if (m_active)
        m_active->notifyStateChanged();
}

void SlicerControl::setTrackLoaded(bool loaded)
{
    m_trackLoaded.store(loaded);
    m_currentSlice.store(-1);
    if (!loaded)
        deckprops::setOn(m_active, false);
}
