// DeckTypeChecker: answers what kind of content a deck's mixer channel plays, from the index of
// "/Didiro/Mixer/Channel%1/DSPType" (0 track deck, 1 sampler deck, 2 pattern deck). Deck controls
// act on most of their properties only while the channel plays their kind. Any thread (reads the
// property's current state). The rest of the class comes later.
#pragma once

#include "statemap/base/refcounted.h"
#include "statemap/base/refptr.h"
#include "statemap/tree/Property.h"

class StateMap;

class DeckTypeChecker : public zul::refcounted
{
public:
    DeckTypeChecker(StateMap* stateMap, int deckIndex);
    ~DeckTypeChecker() override;

    // The channel's content type; 0 (track deck) while the property has no list.
    int deckType() const;
    bool isDeckType(int type) const { return deckType() == type; }

private:
    zul::refptr<Property> m_dspType;
};
