// AutoPlayControl: plays the tracks of the library list in view one after the other (node
// "AutoPlay" under "/Didiro", one for all decks). At the end of a track, on a rejected track, or
// when a deck asks for the next or previous track, it takes the list's current track or, when
// that one is on a deck or being loaded, the next usable one in the direction, loads it through
// the deck's "Track/TrackName" and starts playback once the deck reports it loaded.
//
// Threads: built on the idle thread. An advance asked from another thread is handed to the
// idle thread without waiting; the advance itself runs on the control's own one-thread pool, so
// advances never overlap; the per-deck entries are guarded by a mutex, never held while a
// property is set; the list controllers take their requests without making anyone wait.
#pragma once

#include "didiro/transport/AutoPlayControlInterface.h"
#include "statemap/tree/RefcountedStateNode.h"

#include <QObject>
#include <QString>
#include <QThreadPool>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

class CollectionControllerInterface;
class LibrarianController;
class LibraryControllerInterface;
class StateMap;
namespace librarian {
class TrackCollection;
}

class AutoPlayControl : public RefcountedStateNode, public AutoPlayControlInterface
{
public:
    // The name "/Client/Librarian/Collections" and the focus area give to the prepare list.
    static const char* const PrepareListName;

    // librarianController may be null; the list controllers come through setLibraryController.
    AutoPlayControl(StateNode* parent, StateMap* stateMap,
                    LibrarianController* librarianController);
    ~AutoPlayControl() override;

    void setLibraryController(const std::shared_ptr<LibraryControllerInterface>& library);

    // ---- AutoPlayControlInterface -----------------------------------------------------------
    bool isAutoPlayActive(int deckIndex) const override;
    void refreshSource() override { updateCollection(); }
    bool isSourceSingleTrackCollection() const override;
    void advance(int deckIndex, bool forward, bool forcePlay) override;
    void fileLoaded(int deckIndex, const QString& path) override;

    // Starts an advance: false when there is no list, the deck is loading already, or the list
    // is empty and still being queried. From another thread it is handed to the idle thread.
    bool startAdvance(int deckIndex, bool forward, bool forcePlay);
    // The advance itself (the pool thread): picks the track and loads it onto the deck.
    bool internalAdvance(int deckIndex, bool forward, bool forcePlay);
    // The previous attempt was rejected: move on, playing.
    void advanceAndPlayNextTrack(int deckIndex);
    // Both entries of the deck emptied.
    void clearEntries(int deckIndex) override;
    // Follows the list in use (collection or prepare list) and its current row.
    void updateCollection();
    bool autoPlayEnabled() const { return m_autoPlayEnabled.load(); }
    int currentIndex() const { return m_currentIndex.load(); }
    // Waits until the advances handed to the pool have run (the pool's own threads only).
    void waitForAdvances();

    void stateChanged(Property* property) override;

private:
    struct Entry
    {
        bool forward = true;
        bool play = false;
        int index = -1;
        QString path;
    };
    std::string deckPath(int deckIndex, const char* name) const;
    void queueAdvance(int deckIndex, bool forward, bool forcePlay);
    void setProgress(int deckIndex, float value);
    static bool isUsable(const std::shared_ptr<librarian::TrackCollection>& collection, int index,
                         QString* path);

    mutable std::mutex m_mutex;
    std::vector<Entry> m_pending;  // guarded by m_mutex
    std::vector<Entry> m_previous; // guarded by m_mutex
    std::weak_ptr<LibraryControllerInterface> m_library;
    std::shared_ptr<librarian::TrackCollection> m_collection;  // guarded by m_mutex
    std::shared_ptr<CollectionControllerInterface> m_followed; // guarded by m_mutex
    zul::refptr<Property> m_followedIndex;                     // guarded by m_mutex
    std::atomic<int> m_currentIndex{-1};
    QString m_collectionName;
    zul::refptr<Property> m_autoPlay, m_focusArea, m_collections, m_collectionIndex;
    std::vector<zul::refptr<Property>> m_progress, m_rejected;
    std::atomic<bool> m_autoPlayEnabled{false};
    QThreadPool m_pool;
    // Queued calls to the idle thread run in its context (deleted there after the control).
    QObject* m_idleContext;
    int m_deckCount = 0;
};
