// LibraryControllerInterface: what auto play uses of the library's controller facade: its list
// controllers, and the streaming providers' own advance when a streaming collection is in use.
// Callable from any thread.
#pragma once

#include "didiro/core/CollectionControllerInterface.h"

#include <memory>

class LibraryControllerInterface
{
public:
    virtual ~LibraryControllerInterface() = default;

    virtual std::shared_ptr<CollectionControllerInterface> collectionController() const = 0;
    virtual std::shared_ptr<CollectionControllerInterface> prepareListController() const = 0;
    virtual bool isStreamingCollectionInUse() const = 0;
    // The streaming providers load the next or previous track onto the deck themselves.
    virtual void advanceStreaming(int deckIndex, bool forward, bool play) = 0;
};
