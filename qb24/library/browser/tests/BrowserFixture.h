// Shared set-up of the browser tests: a seeded drive library, a state map with two decks, the
// nodes "/Client/Librarian", the real job controller and the browser's collection controller
// ("/Client/Librarian/Collection") over them; waiting for a request to settle, and the whole
// drive as the lists controller asks for it. The test's thread is the idle thread.
#pragma once

#include "library/browser/LibrarianCollectionController.h"
#include "library/jobs/JobController.h"
#include "../../jobs/tests/SeededLibrary.h"

#include "statemap/tree/RefcountedStateNode.h"

#include <functional>

namespace browsertest {

class BrowserFixture
{
public:
    explicit BrowserFixture(int tracks);
    // Waits until every job has left, then lets the controllers go before the library.
    ~BrowserFixture();

    // Whole drive (the crates' root on the seeded drive), sorted as given.
    CollectionJobSettings wholeDrive(const librarian::TrackOrdering& sorting = {}) const;
    // Runs the event loop until no collection job runs, the shown collection is complete and
    // `more` holds; false after the safety time-out.
    bool settled(const std::function<bool()>& more = {}) const;
    int shownRows() const { return controller->collectionModel()->rowCount(); }
    // Destroys the collection controller and makes a new one (for a changed configuration).
    void remakeController();

    librarytest::SeededLibrary library;
    zul::refptr<StateMap> map;
    zul::refptr<RefcountedStateNode> client;
    zul::refptr<RefcountedStateNode> librarianNode;
    zul::refptr<JobController> jobs;
    zul::refptr<LibrarianCollectionController> controller;
};

} // namespace browsertest
