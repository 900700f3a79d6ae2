// CollectionControllerInterface: what auto play uses of a library list controller (the
// collection controller or the prepare-list controller): its track collection, its state path
// (whose "CurrentIndex" property is the list's current row), and the two requests it takes.
// Implementations are callable from any thread and carry the requests out on their own thread
// without making the caller wait.
#pragma once

#include <memory>
#include <string>

namespace librarian {
class TrackCollection;
}

class CollectionControllerInterface
{
public:
    virtual ~CollectionControllerInterface() = default;

    virtual std::shared_ptr<librarian::TrackCollection> trackCollection() const = 0;
    // The controller's node path; "<path>/CurrentIndex" holds the current row.
    virtual std::string statePath() const = 0;
    virtual bool isPrepareList() const = 0;
    virtual void setCurrentIndex(int index) = 0;
    // The prepare list marks the row being loaded onto the deck (1-based deck number).
    virtual void setIndexForLoadingDeck(int deckNumber) = 0;
};
