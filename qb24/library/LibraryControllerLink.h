// LibraryControllerLink: what auto play reaches of the library's facade (LibrarianController): the
// browser's track list as the list followed. There is no prepare list and no streaming collection
// yet, so none is offered and a streaming advance does nothing. Does not keep the facade alive;
// callable from any thread.
#pragma once

#include "didiro/core/LibraryControllerInterface.h"

#include <memory>

class CollectionControllerLink;
class LibrarianCollectionController;

class LibraryControllerLink : public LibraryControllerInterface
{
public:
    // collection: the browser's track list (may be null: then no list is offered).
    explicit LibraryControllerLink(LibrarianCollectionController* collection);
    ~LibraryControllerLink() override;

    std::shared_ptr<CollectionControllerInterface> collectionController() const override;
    std::shared_ptr<CollectionControllerInterface> prepareListController() const override
    {
        return nullptr;
    }
    bool isStreamingCollectionInUse() const override { return false; }
    void advanceStreaming(int, bool, bool) override {}

private:
    std::shared_ptr<CollectionControllerLink> m_collection;
};
