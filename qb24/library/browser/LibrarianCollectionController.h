// LibrarianCollectionController: the controller behind a track list view of the library browser
// (the browser's "Collection", the prepare list, the zone output's list). It takes a collection
// request (CollectionJob::Settings), serves it from its cache of built collections, shows again a
// folder listing it was handed, or shows a new, empty collection at once and has a CollectionJob
// fill it on the job controller; the model below follows the filling. A longer search text
// searches within the cached result of its longest cached prefix. Library changes that make the
// shown collection stale empty the cache and repeat the request (coalesced; on a player or
// console with the view hidden, when it shows again). Also a state node with "Search",
// "Searching" and "Updating". Lives on the idle thread; setEmptyCollection, clearTrackCollection-
// Cache and the collection's reports may come from any thread and are re-posted there.
#pragma once

#include "librarian/TrackCollection.h"
#include "library/browser/LibrarianCollectionModel.h"
#include "library/controllers/CollectionJobSettings.h"
#include "library/controllers/TrackCollectionCache.h"
#include "statemap/base/refptr.h"
#include "statemap/base/weakptr.h"
#include "statemap/tree/StateNode.h"

#include <QItemSelectionModel>
#include <QList>
#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CollectionJob;
class LibrarianJob;
class RemoveTracksJob;
class CollectionStaleWatch;
class JobController;
class JobEndBeacon;
class Property;
class StateMap;

namespace librarian {
class Librarian;
template <class Receiver>
class TrackCollectionObserverForwarder;
} // namespace librarian

class LibrarianCollectionController : public QObject, public StateNode
{
    Q_OBJECT
    Q_PROPERTY(LibrarianCollectionModel* collectionModel READ collectionModel CONSTANT)
    Q_PROPERTY(int trackCount READ trackCount NOTIFY totalDurationChanged)
    Q_PROPERTY(bool isClearing READ isClearing NOTIFY isClearingChanged)
    Q_PROPERTY(
        bool isShowingSearchResult READ isShowingSearchResult NOTIFY isShowingSearchResultChanged)
    Q_PROPERTY(bool isCurrentCollectionResortingPrevious READ isCurrentCollectionResortingPrevious
                   NOTIFY isCurrentCollectionResortingPreviousChanged)
    Q_PROPERTY(QItemSelectionModel* selectionModel READ selectionModel CONSTANT)
    Q_PROPERTY(int selectedTrackCount READ selectedTrackCount NOTIFY selectedTrackCountChanged)
    Q_PROPERTY(QString durationOfSelectedTracks READ durationOfSelectedTracks NOTIFY
                   durationOfSelectedTracksChanged)
    Q_PROPERTY(QString fileBytesOfSelectedTracks READ fileBytesOfSelectedTracks NOTIFY
                   selectedTrackCountChanged)
    Q_PROPERTY(QString totalDuration READ totalDuration NOTIFY totalDurationChanged)
    Q_PROPERTY(QString totalFileBytes READ totalFileBytes NOTIFY totalDurationChanged)
    Q_PROPERTY(bool isInserting READ isInserting NOTIFY isInsertingChanged)
    Q_PROPERTY(bool isCurrentCollectionReorderable READ isCurrentCollectionReorderable NOTIFY
                   currentCollectionTypeChanged)
    Q_PROPERTY(bool isMetaDataEditable READ isMetaDataEditable NOTIFY currentCollectionTypeChanged)

public:
    // The filter box's current criteria (empty when there is no filter box).
    using FilterCriteriaSource = std::function<librarian::FilterMap()>;

    // parent: the node the controller's node (nodeName) goes under; visibilityPath: the property
    // that tells whether the view is shown (none: always shown).
    LibrarianCollectionController(zul::INode* parent, const std::string& nodeName, StateMap* map,
                                  std::shared_ptr<librarian::Librarian> librarian,
                                  zul::weakptr<JobController> jobController,
                                  const std::string& visibilityPath = std::string(),
                                  QObject* owner = nullptr);
    // Interrupts the running collection job and leaves the librarian's cache callbacks.
    ~LibrarianCollectionController() override;

    LibrarianCollectionModel* collectionModel() const { return m_collectionModel.get(); }
    // The rows of the collection model (0 without one).
    int trackCount() const;
    std::shared_ptr<LibrarianCollectionModel> collectionModelPointer() const
    {
        return m_collectionModel;
    }
    void setFilterCriteriaSource(FilterCriteriaSource source)
    {
        m_filterCriteria = std::move(source);
    }
    // Library changes reported from other threads within this time are handled once (25 ms).
    void setChangeCoalescingInterval(int milliseconds) { m_coalescingInterval = milliseconds; }

    // ---- State (idle thread).
    const CollectionJobSettings& lastSettings() const { return m_lastSettings; }
    const TrackCollectionCache& trackCollectionCache() const { return m_trackCollectionCache; }
    // The handle of the running collection job; null when none runs.
    QSharedPointer<JobEndBeacon> collectionJobBeacon() const { return m_collectionJobBeacon; }
    QString searchText() const;
    void setSearchText(const QString& text);
    bool isUpdating() const;
    bool isSearching() const;
    bool isClearing() const { return m_isClearing; }
    bool isShowingSearchResult() const { return m_isShowingSearchResult; }
    bool isCurrentCollectionResortingPrevious() const { return m_isResortingPrevious; }

    // ---- What the shown collection is (false without one).
    Q_INVOKABLE bool isCurrentCollectionWholeDatabase() const { return hasFlag(0x001); }
    Q_INVOKABLE bool isCurrentCollectionWholeDevice() const { return hasFlag(0x002); }
    Q_INVOKABLE bool isCurrentCollectionCrate() const { return hasFlag(0x004); }
    Q_INVOKABLE bool isCurrentCollectionFileSystem() const { return hasFlag(0x008); }
    Q_INVOKABLE bool isCurrentCollectionPlaylist() const { return hasFlag(0x010); }
    Q_INVOKABLE bool isCurrentCollectionITunes() const { return hasFlag(0x020); }
    Q_INVOKABLE bool isCurrentCollectionHistorylist() const;
    Q_INVOKABLE bool isCurrentCollectionSerato() const { return hasFlag(0x080); }
    Q_INVOKABLE bool isCurrentCollectionTraktor() const { return hasFlag(0x100); }
    Q_INVOKABLE bool isCurrentCollectionRekordBox() const { return hasFlag(0x800); }
    Q_INVOKABLE bool isCurrentCollectionFolder() const;
    Q_INVOKABLE bool isCurrentCollectionStreaming() const { return false; }
    Q_INVOKABLE bool canCurrentCollectionAddTracks() const;
    Q_INVOKABLE bool isCurrentCollectionComplete() const;
    Q_INVOKABLE bool isCurrentCollectionEmpty() const;

    // The name of the controller's node (the settings key of its sorting ends with it).
    QString who() const { return m_name; }
    // The drag's formats: universal ids of library tracks ("semicolon-separated-list/Brellix/
    // Browser", with the view the drag began in as "Brellix/Source") and files from elsewhere
    // ("text/uri-list").
    static const char* const kBrowserIdsFormat;
    static const char* const kSourceFormat;
    static const char* const kUriListFormat;
    // The import of dropped files that the library facade provides (idle thread).
    using FileImporter = std::function<void(const QList<QUrl>& urls, int insertIndex)>;
    void setFileImporter(FileImporter importer) { m_fileImporter = std::move(importer); }
    // Whether the filter box narrows the shown collection.
    Q_INVOKABLE bool isCurrentCollectionFiltered() const;
    // Writes the shown collection's sorting to the settings ("ColumnSorting" + who()); nothing
    // for no collection or no sort keys.
    void saveColumnSorting();

    // ---- Selection (idle thread). Rows are rows of the model's current collection.
    QItemSelectionModel* selectionModel() const { return m_selectionModel.get(); }
    int selectedTrackCount() const { return m_selectedTrackCount; }
    // The universal ids of the selected rows: ranges in ascending order, rows in order within a
    // range; rows beyond the collection are left out (with a warning).
    QVector<int64_t> selectedUniversalIds() const;
    // The ids less the tracks loaded on decks and their copies in other databases.
    QVector<int64_t> tracksNotOnDecks(const QVector<int64_t>& universalIds) const;
    // What the actions on the selected tracks hand their ids to (the analysis and the facade
    // live in libraries above this one; none: the action does nothing). Idle thread.
    using TrackAction = std::function<void(const QVector<int64_t>& universalIds)>;
    void setReanalyzer(TrackAction reanalyze) { m_reanalyze = std::move(reanalyze); }
    void setMetadataRereader(TrackAction reread) { m_rereadMetadata = std::move(reread); }
    // Sums of the selection (kept from the last selection of two tracks or more) and of the list.
    QString durationOfSelectedTracks() const;
    QString fileBytesOfSelectedTracks() const;
    QString totalDuration() const;
    QString totalFileBytes() const;
    void updateSelectedDuration();
    void updateSelectedFileBytes();
    void announceDurationOfSelectedTracks();

    // ---- Editing the shown list (idle thread unless said otherwise).
    bool isInserting() const { return m_isInserting; }
    // Rows may be moved: a playlist of the library (not a folder, nor of another program's
    // library, nor a history list) shown in its play order alone.
    bool isCurrentCollectionReorderable() const;
    // The tracks' metadata may be edited here.
    bool isMetaDataEditable() const;
    // The file of the track at the row (a reference's own track); empty outside the rows.
    QString trackPathAt(int row) const;
    // Inserts the tracks into the shown playlist at the row, or into the shown crate (any
    // thread).
    void insertTracks(QVector<int64_t> universalIds, int insertIndex);
    // Stops the collection job of the drive at path (a drive that goes away).
    void cancelCollectionJobForPath(const QString& path);

    // The forwarder's reports of the shown collection (any thread).
    void onTracksInserted(const std::shared_ptr<librarian::TrackCollection>& collection,
                          unsigned index, unsigned count);
    void onChanged(const std::shared_ptr<librarian::TrackCollection>& collection);
    void onComplete(const std::shared_ptr<librarian::TrackCollection>& collection);

    // Property::Observer: "Search" and the visibility property.
    void stateChanged(Property* property) override;

public slots:
    // The selected ids in decimal joined by ";", and their files' URLs (fully encoded) joined by
    // line feeds.
    QString getSelectedTrackIds() const;
    QString getSelectedTrackUris() const;
    bool allSelectedTracksAreOnDecks() const;
    bool isOneOfSelectedTracksAnalyzed() const;
    bool isOneOfSelectedTracksNotAnalyzed() const;
    // Removes the selected tracks not loaded on decks from the library, as a job.
    void removeTracksFromDatabase();
    // Removes the selected rows / one row / the rows from the shown playlist or crate, as a job.
    void removeTracks();
    void removeTrackAt(int index);
    void internalRemoveTracks(QVector<int> indexes);
    void internalInsertTracks(QVector<int64_t> universalIds, int insertIndex);
    // The inserting state begins (a library job will add tracks to the shown list).
    void beginInserting();
    void endInserting();
    void viewMovedWhileInserting() { m_viewMovedWhileInserting = true; }
    // Moves the rows named by their numbers (decimal texts; a text that is not a row number
    // refuses the move) behind the destination row of the shown playlist, as a job.
    Q_INVOKABLE void moveTracksByIndex(int destinationIndex, QStringList indexList);

    // ---- Drops on the view.
    // A drop at the row: rows of this view move there, tracks of another view are inserted
    // there, files are imported; anything else is ignored.
    Q_INVOKABLE void addTracksFromMimeData(const QVariantMap& mimeData, int insertIndex);
    // Dropped files go into the library through the facade's import.
    virtual void addTracksFromFileSystem(QList<QUrl> urls, int insertIndex);
    // Loads the file on the deck (1..number of decks) through its "LoadToDeck" property; another
    // deck number loads nothing (warned).
    void loadTrackToDeck(QString pathToNewFile, int deckNumber);
    // Makes the row (clamped to the rows) current and the only selected one.
    void setCurrentIndex(int index);
    // The collection the list shows now (null before the first); any thread.
    std::shared_ptr<librarian::TrackCollection> displayedCollection() const;
    // Keeps the "CurrentIndex" maximum at the last row.
    void updateMaximumSelectionIndex();
    // Serves a request: from the cache, by showing a folder listing again, or by a new job.
    void startNewCollectionJob(CollectionJobSettings settings);
    // Repeats the last request with the current search text and filter; a longer search text
    // keeps the collection searched within. The three are one operation.
    void restartLastCollectionJob();
    void retriggerSearch() { restartLastCollectionJob(); }
    void search() { restartLastCollectionJob(); }
    // Sorts the view by the role (named as the model names it): the only key, or with append a
    // further key (a key of the same column changes its order in place). Nothing before a
    // request.
    void sortColumn(QString role, Qt::SortOrder sortOrder, bool append);
    // The role name and order of the last sort key ("song", ascending without one).
    QString getLastSortingRole() const;
    Qt::SortOrder getLastSortOrder() const;
    // Shows an empty, complete collection of the type (any thread; the caller waits).
    void setEmptyCollection(int trackCollectionType);
    // Empties the cache (any thread).
    void clearTrackCollectionCache();
    librarian::LibrarianTrackCollectionPointer getDisplayedCollection() const;
    // A library change made the collection stale (any thread).
    void onTrackCollectionChanged(librarian::LibrarianTrackCollectionPointer collection);

signals:
    void trackCollectionComplete();
    void trackCollectionChanged(bool isEmpty, bool selectionTransformed);
    void isClearingChanged(bool isClearing);
    void totalDurationChanged();
    void currentCollectionTypeChanged();
    void isCurrentCollectionResortingPreviousChanged();
    void isShowingSearchResultChanged();
    void reScanSelectedFolder();
    void sortingStarted();
    void insertingFinished();
    void isInsertingChanged();
    // A removal from the shown list ended (whatever its outcome).
    void tracksRemoved();
    // A collection was put on display (the filter box lists its values once it is complete).
    void displayedCollectionChanged(librarian::LibrarianTrackCollectionPointer collection);
    void selectedTrackCountChanged();
    // The model has rows but no current one.
    void currentIndexInvalid(LibrarianCollectionController* controller);
    void durationOfSelectedTracksChanged(QString duration);
    // A removal from the library ended (its analysis queue forgets tracks that are gone).
    void tracksRemovedFromDatabase(bool success);

private:
    struct RunningJob
    {
        QSharedPointer<JobEndBeacon> beacon;
        QSharedPointer<CollectionJob> job;
    };

    bool hasFlag(int flag) const;
    std::shared_ptr<librarian::TrackCollection> newCollection(int type, bool totals) const;
    // Prepares a new collection for a request's job: filter, search words, sorting, drive.
    static void prepare(librarian::TrackCollection& collection,
                        const CollectionJobSettings& request);
    void setDisplayedCollection(const std::shared_ptr<librarian::TrackCollection>& collection);
    void startJob(const CollectionJobSettings& request);
    void interruptCollectionJob();
    // Cached collections are watched: one that a library change touched is not reused.
    void watchForChanges(const std::shared_ptr<librarian::TrackCollection>& collection);
    void onCollectionJobFinished(JobEndBeacon* beacon);
    // The collection change handling on the controller's thread.
    void
    handleTrackCollectionChanged(const std::shared_ptr<librarian::TrackCollection>& collection);
    void onVisibilityChanged(bool visible);
    void onSearchChanged();
    // One of the actions on the selected tracks was triggered.
    void onSelectionAction(Property* trigger);
    // The model shows another collection / the one it shows is complete.
    void onModelChangedTrackCollection(librarian::LibrarianTrackCollectionPointer from,
                                       librarian::LibrarianTrackCollectionPointer to);
    void onModelTrackCollectionComplete(librarian::LibrarianTrackCollectionPointer from,
                                        librarian::LibrarianTrackCollectionPointer to);
    // Selects in `to` the tracks that were selected in `from` (same source only) and makes the
    // current track current again; true when the current track was found.
    bool carrySelection(const librarian::LibrarianTrackCollectionPointer& from,
                        const librarian::LibrarianTrackCollectionPointer& to);
    void onSelectionChanged();
    // Queues a piece of library work on the job controller; `done` runs on this thread at its
    // end with whether it succeeded. False when there is no job controller.
    bool startLibrarianJob(std::function<int()> work, const QString& displayName,
                           const QString& iconName, std::function<void(bool)> done);
    // Sum of a track column over the ids in the shown collection; 0 when it cannot be had.
    long long sumOver(const QVector<int64_t>& ids, const char* column) const;
    void setTwoState(const zul::refptr<Property>& property, bool on);
    bool isViewVisible() const;
    librarian::FilterMap currentFilterCriteria() const;

    std::shared_ptr<librarian::Librarian> m_librarian;
    zul::weakptr<JobController> m_jobController;
    std::shared_ptr<LibrarianCollectionModel> m_collectionModel;
    // Written on the idle thread under the mutex; read there freely, elsewhere under it.
    mutable std::mutex m_displayedMutex;
    std::shared_ptr<librarian::TrackCollection> m_displayedCollection;
    std::shared_ptr<librarian::TrackCollectionObserverForwarder<LibrarianCollectionController>>
        m_forwarder;
    zul::refptr<Property> m_search;
    zul::refptr<Property> m_searching;
    zul::refptr<Property> m_updating;
    zul::refptr<Property> m_collectionCategories;
    zul::refptr<Property> m_visibility;
    zul::refptr<Property> m_isReordering;
    zul::refptr<Property> m_analyzeSelected;
    zul::refptr<Property> m_reanalyzeSelected;
    zul::refptr<Property> m_rereadSelected;
    zul::refptr<Property> m_analysisQueueInput;
    zul::refptr<Property> m_keyDisplayMode;
    TrackAction m_reanalyze;
    TrackAction m_rereadMetadata;
    FilterCriteriaSource m_filterCriteria;
    bool m_isPlayerOrConsole = false;
    int m_coalescingInterval = 25;
    QString m_name;
    FileImporter m_fileImporter;
    std::unique_ptr<QItemSelectionModel> m_selectionModel;
    zul::refptr<Property> m_currentIndex;
    std::vector<zul::refptr<Property>> m_deckTrackNames;
    std::vector<zul::refptr<Property>> m_loadToDeck;
    int m_selectedTrackCount = 0;
    int m_durationOfSelected = 0;
    long long m_fileBytesOfSelected = 0;
    bool m_settingCurrentIndex = false;
    // The selection and current row before the last collection was shown.
    std::vector<std::pair<int, int>> m_savedSelection;
    int m_savedCurrentRow = -1;
    std::vector<std::pair<QSharedPointer<JobEndBeacon>, QSharedPointer<RemoveTracksJob>>>
        m_removals;
    bool m_isInserting = false;
    bool m_insertRequested = false;
    bool m_viewMovedWhileInserting = false;

    QSharedPointer<JobEndBeacon> m_collectionJobBeacon;
    std::vector<RunningJob> m_jobs;
    CollectionJobSettings m_lastSettings;
    TrackCollectionCache m_trackCollectionCache;
    std::shared_ptr<CollectionStaleWatch> m_staleCollections;
    bool m_isShowingSearchResult = false;
    bool m_isResortingPrevious = false;
    bool m_isClearing = false;
    std::atomic<int> m_pendingChangeCount{0};
    std::atomic<bool> m_restartPending{false};
};
