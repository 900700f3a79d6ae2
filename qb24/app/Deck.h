// Deck: the interface of a deck's current deck-type control (the track deck after construction)
// as the didiro initialisation and the deck control use it. Idle thread.
#pragma once

#include "statemap/base/refptr.h"

#include <vector>

class AutoPlayControl;
class DeckControl;
class InstantDoubleControl;

class Deck
{
public:
    virtual ~Deck() = default;

    // Keeps the other decks (weakly) and listens to their events.
    virtual void setOtherDecks(const std::vector<zul::refptr<DeckControl>>& decks) = 0;
    virtual void setAutoPlayControl(AutoPlayControl* control) = 0;
    virtual void setInstantDoubleControl(InstantDoubleControl* control) = 0;
    // Marks the control started; refreshes its outputs when it is not active.
    virtual void completeStartup() = 0;
    virtual bool isStarted() const = 0;
};
