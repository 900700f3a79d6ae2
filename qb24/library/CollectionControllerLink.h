// CollectionControllerLink: hands auto play a library track list (a LibrarianCollectionController)
// without keeping the list alive: its shown collection, its node path and the current-row request,
// which is carried out on the list's own thread. Callable from any thread.
#pragma once

#include "didiro/core/CollectionControllerInterface.h"
#include "statemap/base/weakptr.h"

#include <memory>
#include <string>

class LibrarianCollectionController;

class CollectionControllerLink : public CollectionControllerInterface
{
public:
    explicit CollectionControllerLink(LibrarianCollectionController* controller);
    ~CollectionControllerLink() override;

    // Null once the list is gone.
    std::shared_ptr<librarian::TrackCollection> trackCollection() const override;
    std::string statePath() const override { return m_statePath; }
    bool isPrepareList() const override { return false; }
    void setCurrentIndex(int index) override;
    // Only the prepare list marks a row for a deck; the browser's list does not.
    void setIndexForLoadingDeck(int) override {}

private:
    zul::weakptr<LibrarianCollectionController> m_controller;
    const std::string m_statePath;
};
