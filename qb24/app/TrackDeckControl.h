// TrackDeckControl: the state-map face of one track deck, the node "/Didiro/Deck%1/Track" with the
// properties the user interface shows and drives (track name, artist and title, transport,
// position, times). The track-loading and transport subsystems fill in loading and playback;
// this seam creates the properties and keeps the transport's LED in line with "PlayPause"
// presses. Idle thread; observers run on the thread that changed the property.
#pragma once

#include "app/Deck.h"
#include "statemap/base/refptr.h"
#include "statemap/tree/RefcountedStateNode.h"

#include <vector>

class StateMap;

class TrackDeckControl : public RefcountedStateNode, public Deck
{
public:
    TrackDeckControl(StateNode* deckNode, int deckIndex, StateMap* stateMap);
    ~TrackDeckControl() override;

    int deckIndex() const { return m_deckIndex; }

    // Deck
    void setOtherDecks(const std::vector<zul::refptr<DeckControl>>& decks) override;
    void setAutoPlayControl(AutoPlayControl* control) override;
    void setInstantDoubleControl(InstantDoubleControl* control) override;
    void completeStartup() override;
    bool isStarted() const override { return m_started; }

    // Property::Observer: a press of "PlayPause" toggles "PlayPauseLEDState" (the play state).
    void stateChanged(Property* property) override;

private:
    int m_deckIndex;
    bool m_started = false;
    std::vector<zul::refptr<Property>> m_properties;
    zul::refptr<Property> m_playPause;
    zul::refptr<Property> m_playPauseLed;
    AutoPlayControl* m_autoPlay = nullptr;
    InstantDoubleControl* m_instantDouble = nullptr;
    size_t m_otherDecks = 0;
};
