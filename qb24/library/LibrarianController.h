// LibrarianController: the one object through which the user interface and the rest of the
// client reach the music library; the state node "/Client/Librarian". This part follows the
// drives: it hears the hot plugger (drives mounted and gone, ejection failures, unsupported
// drives), keeps the list of mounted drive paths, has its device search worker register new
// drives with the librarian (creating their "Korvel Library" on first use), releases drives
// that go, and reports drives whose database is corrupted or cannot be opened. It creates the
// per-deck properties "AddToDatabaseAndLoadToDeck%1", through which a file is imported into its
// drive's library and loaded onto the deck (AddAndLoadToDeckController).
// Built by the client on the idle thread and used there; the hot plugger calls in on its own
// thread (queued here), the device search worker runs on its own thread, and the drive
// operations (addDevice, releaseDevice, isDeviceRegistered, getDeviceList) may be called from
// any thread. It also takes the metadata updates of the tracks on the decks (library rows and,
// when asked for, the files' tags) and the re-import of tracks' tags, run one at a time on its
// own worker in the order they were asked for. "ResetPlayedTracks" clears every played mark and a
// deck's "OriginalTempo" is stored with its analysed library track, both as jobs. Its node "Analyzer" (the analysis controller,
// built in a library above this one) is made by the maker the client hands in. The collection,
// list, file-browser, devices, streaming and integration controllers, the internal library
// drive, the history list and the network sharing come later.
#pragma once

#include "devices/zulDeviceHotPluggerObserver.h"
#include "library/DeviceSearchWorker.h"
#include "library/browser/DeviceHost.h"
#include "library/jobs/MetaDataUpdateJob.h"
#include "network/nfs/zulNfs.h"
#include "statemap/base/Notifier.h"
#include "statemap/base/refptr.h"
#include "statemap/base/weakptr.h"
#include "statemap/tree/StateNode.h"

#include <QFuture>
#include <QList>
#include <QUrl>
#include <QMap>
#include <QSharedPointer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QThreadPool>
#include <QVariant>
#include <QVector>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

class AddAndLoadToDeckController;
class DevicesController;
class FilterBoxController;
class JobController;
class JobEndBeacon;

class LibrarianCollectionController;
class LibraryControllerInterface;
class LibraryControllerLink;
class RefcountedStateNode;
class LocationControl;
class Property;
class StateMap;
class Vtr6100Controller;
class zulDeviceHotPlugger;

namespace librarian {
class Device;
class Librarian;
namespace DeviceNotification {
struct AboutToMigrate;
struct Migrated;
struct Removed;
} // namespace DeviceNotification
} // namespace librarian

class LibrarianController : public QObject,
                            public StateNode,
                            public zulDeviceHotPluggerObserver,
                            public zul::Notifier::Observer,
                            public DeviceHost
{
    Q_OBJECT
    Q_PROPERTY(bool deviceEjectedImproperly READ deviceEjectedImproperly WRITE
                   setDeviceEjectedImproperly NOTIFY deviceEjectedImproperlyChanged)
    // Only on units configured for the VTR6100 controller ("/Configuration/VTR6100Support").
    Q_PROPERTY(
        Vtr6100Controller* vtr6100Controller READ vtr6100Controller NOTIFY vtr6100ControllerChanged)
    Q_PROPERTY(bool isCleanupDatabasesInProgress READ isCleanupDatabasesInProgress NOTIFY
                   isCleanupDatabasesInProgressChanged)
    Q_PROPERTY(
        LibrarianCollectionController* collectionController READ collectionController CONSTANT)
    Q_PROPERTY(FilterBoxController* filterBoxController READ filterBoxController CONSTANT)
    Q_PROPERTY(DevicesController* devicesController READ devicesController CONSTANT)
    Q_PROPERTY(LibrarianCollectionController* currentCollectionController READ
                   currentCollectionController NOTIFY currentCollectionControllerChanged)
    Q_PROPERTY(bool reimportMetaDataOnTrackMoved READ reimportMetaDataOnTrackMoved WRITE
                   setReimportMetaDataOnTrackMoved NOTIFY reimportMetaDataOnTrackMovedChanged)
    Q_PROPERTY(bool isChangingDevices READ isDeviceChanging NOTIFY isDeviceChangingChanged)

public:
    // Role numbers of the collection model, used by the updates of a track row.
    enum Role {
        SongRole = 257,
        ArtistRole = 258,
        AlbumRole = 259,
        KeyRole = 261,
        RatingRole = 262,
        CommentRole = 263,
        GenreRole = 267,
    };
    // Tag field numbers, used by the updates of a file's tags.
    enum TagField {
        ArtistField = 1,
        TitleField = 2,
        AlbumField = 3,
        KeyField = 6,
        RatingField = 7,
        GenreField = 8,
        CommentField = 10,
    };

    // Makes a sub-controller node under this controller (called once, from the constructor, on
    // the idle thread); an empty maker makes none.
    using SubControllerMaker = std::function<zul::refptr<StateNode>(LibrarianController&)>;

    // parent: the client's node; hotPlugger: the device host's drive hot plugger (may be null);
    // libraryPath: the unit's own library folder (opened later, with the internal drive);
    // analysisControllerMaker: makes the node "Analyzer" (the analysis controller).
    LibrarianController(zul::INode* parent, StateMap* stateMap,
                        std::shared_ptr<librarian::Librarian> librarian,
                        zul::refptr<zulDeviceHotPlugger> hotPlugger,
                        zul::weakptr<JobController> jobController, LocationControl* locationControl,
                        std::string libraryPath, SubControllerMaker analysisControllerMaker = {});
    // Stops the device search worker's thread, leaves the hot plugger and the library's
    // notifications, and removes the empty history lists of the first drive still registered.
    ~LibrarianController() override;

    // The controller of the browser's track list ("/Client/Librarian/Collection").
    LibrarianCollectionController* collectionController() const
    {
        return m_collectionController.get();
    }
    // What auto play follows of the library (the browser's track list); it expires with this
    // controller. Any thread.
    std::shared_ptr<LibraryControllerInterface> libraryControllerInterface() const;
    // The filter box of the browser ("/Client/Librarian/FilterBoxController").
    FilterBoxController* filterBoxController() const { return m_filterBox.get(); }
    // The drives' controller ("/Client/Librarian/DevicesController").
    DevicesController* devicesController() const { return m_devicesController.get(); }
    // The title a session's history list is made with: a marker that the user has not named it
    // yet, then the time in whole seconds since the epoch.
    static std::string sessionHistoryListName();

    const std::shared_ptr<librarian::Librarian>& librarian() const override { return m_librarian; }
    zulDeviceHotPlugger* hotPlugger() const override { return m_hotPlugger.get(); }
    zul::refptr<JobController> jobController() const override;
    zul::weakptr<JobController> jobControllerReference() const { return m_jobController; }
    // The analysis controller's node "/Client/Librarian/Analyzer"; null when none was made.
    StateNode* analysisControllerNode() const { return m_analysisController.get(); }
    int numberOfDecks() const { return m_numberOfDecks; }
    AddAndLoadToDeckController* addAndLoadToDeckController() const
    {
        return m_addAndLoadToDeck.get();
    }
    // The controller of drives prepared for the VTR6100 unit; null unless the device
    // configuration enables it.
    Vtr6100Controller* vtr6100Controller() const { return m_vtr6100Controller.get(); }

    // ---- Drives (any thread).
    // The first mount path of every mounted drive, as last refreshed from the hot plugger.
    QStringList mountedDrivePaths() const override;
    // The drives whose database was found corrupted or could not be opened (each once).
    QStringList corruptedDrivePaths() const;
    // Re-reads the mounted drive paths from the hot plugger.
    void refreshMountedDrivePaths();
    // The display name of the drive that holds the path ("(Unknown)" when no drive holds it).
    QString deviceNameForPath(const QString& path) const override;

    bool deviceEjectedImproperly() const { return m_deviceEjectedImproperly; }
    void setDeviceEjectedImproperly(bool value) { setDeviceEjectedImproperly(value, QString()); }
    // When the value changes: stores it, asks the job controller to abort the jobs of the path
    // and emits deviceEjectedImproperlyChanged.
    // From another thread the change is made on the controller's thread.
    void setDeviceEjectedImproperly(bool value, const QString& path) override;

    // The hot plugger's removal of a drive: the drive leaves the library; a drive that was
    // still registered (not released first) was ejected improperly.
    void handleDeviceRemoval(const QString& path);

    // ---- zulDeviceHotPluggerObserver (called on the hot plugger's thread).
    void notifyDeviceChanged(zulDeviceHotPluggerObserver::NotificationType notificationType,
                             QString path) override;
    // Every drive may be ejected as far as this controller is concerned for now (the blockers
    // check of loaded tracks, jobs, analysis and recording comes later).
    bool notifyDeviceEjectionRequested(QString path) override;
    void notifyUnsupportedStorageDeviceDetected(QString name) override;
    void notifyDeviceEjectionFailed(QString path) override;

    // ---- Metadata of tracks (idle thread; the work runs on the controller's update worker).
    // Writes one value into the library row of the track (by role number): the track is read by
    // its universal id (an external-track entry is resolved), the value set and the row updated,
    // which announces the change. A failure is logged.
    void updateMetaData(int64_t universalId, int role, const QVariant& value);
    // Writes one value into the tags of the file (by tag field number), but only while writing
    // tags into files is switched on: a track's own audio file is changed only when the user
    // asked for it. Rating and unknown fields write nothing. A failure is logged.
    void updateMetaData(const QString& path, int field, const QVariant& value);
    // Both run a MetaDataUpdateJob: on the job controller ("Metadata update"), or on the
    // controller's update worker when there is none.
    void updateMetaDataInternal(MetaDataUpdateJob::Track track, int metaDataField, QVariant value);
    // Whether edits of title, artist, genre, key and rating also go into the files' tags (off at
    // start).
    bool writesTagsToFiles() const { return m_writeTagsToFiles; }
    void setWriteTagsToFiles(bool write) { m_writeTagsToFiles = write; }
    // True while the drives and their lists are being refreshed.
    bool isDeviceChanging() const override { return m_deviceChanging; }
    void setDeviceChanging(bool changing);
    // The root of the drive that is being ejected; empty when none is.
    QString ejectingDrivePath() const { return m_ejectingDrivePath; }
    void setEjectingDrivePath(const QString& path) { m_ejectingDrivePath = path; }
    // Waits until the queued updates have run; false when msecs passed first (-1: no limit).
    bool waitForUpdates(int msecs = -1);

    // The database clean-up runs off this thread through the program's starter
    // (LibraryTaskStarters::cleanUpDatabases); without one it fails at once.
    bool isCleanupDatabasesInProgress() const { return m_cleanupDatabasesInProgress; }

    // ---- State reactions (the properties this controller watches; any thread, handled on the
    // controller's thread).
    void stateChanged(Property* property) override;
    // The file types given to imports: "/Client/SupportedFileTypes" and, unless the
    // configuration locks the deck type, the deck-set types.
    QStringList supportedFileTypes() const { return m_supportedFileTypes; }
    bool searchAll() const { return m_searchAll; }
    bool importKeys() const { return m_importKeysFlag; }
    // The universal id of the track on the deck (1-based); -1 when the deck's track is in no
    // library (any thread).
    int64_t loadedTrackId(int deck) const;
    // The universal ids of the drive's tracks whose packed copies changed and whose source
    // library is connected, as the last check found them (checked for each new drive when
    // "/Configuration/CheckForModifiedTracks" is set).
    std::set<int64_t> modifiedTracksOfDevice(const QString& drivePath) const;

    // ---- Browser state (idle thread).
    // The track list the user interface works on now: on a player or console the browser's
    // list; on a desktop the one the focus is in ("/Qml/ControlFocus/FocusArea" "Tracklist"),
    // else none.
    LibrarianCollectionController* currentCollectionController() const
    {
        return m_currentCollectionController;
    }
    Q_INVOKABLE void updateCurrentCollectionController();
    bool reimportMetaDataOnTrackMoved() const { return m_reimportMetaDataOnTrackMoved; }
    void setReimportMetaDataOnTrackMoved(bool reimport);
    // The analysis actions can be used (or not) from the user interface.
    Q_INVOKABLE void enableAnalysis() { setAnalysisEditable(true); }
    Q_INVOKABLE void disableAnalysis() { setAnalysisEditable(false); }

    // ---- Sharing of drives with other units (idle thread).
    // The file-sharing service (none: drives are not shared).
    void setNetworkFileSystem(zulNfs* nfs) { m_nfs = nfs; }
    // How long ago another unit started ejecting one of its drives here (ms; negative: never).
    // A release within kRemoteEjectionWindowMs after that is refused.
    static constexpr qint64 kRemoteEjectionWindowMs = 2000;
    void setRemoteEjectionAge(std::function<qint64()> age) { m_remoteEjectionAge = std::move(age); }

    // Imports dropped files (folders expanded) into the library as one import job; the track
    // list shows the inserting state while it runs, and the imported tracks go to the analysis
    // when "/Client/Preferences/AutoAnalysis" is on. Idle thread.
    void importFilesFromFileSystem(const QList<QUrl>& urls, int insertIndex);

    // ---- DeviceHost.
    // Whether the analysis holds a track of the drive: the check the client installs (the
    // analysis lives in a library above this one); false without one.
    bool isAnalysingDrive(const QString& drivePath) const override;
    void setAnalysisDriveCheck(std::function<bool(const QString&)> check);
    void switchCurrentDevice(const QString& oldPath, const QString& newPath) override;
    void resetFilters() override;
    // The drive shown by the browser (empty: none); any thread.
    QString currentDevicePath() const;

    // The librarian's report of a corrupted database (any thread).
    void onDatabaseCorruption(const std::shared_ptr<librarian::Device>& device);
    // The librarian's notification that a device left the library.
    void onDeviceRemovedNotification(const librarian::DeviceNotification::Removed& notification);
    // The library's notices around the opening (and migration) of a drive's library: the
    // devices controller follows them on this controller's thread.
    void onDeviceAboutToMigrate(const librarian::DeviceNotification::AboutToMigrate& notification);
    void onDeviceMigrated(const librarian::DeviceNotification::Migrated& notification);

public slots:
    // Registers the drive at path with the librarian when it has a library folder ("Korvel
    // Library") or is a drive of another unit. A drive whose library cannot be opened is
    // reported and not registered.
    void addDevice(QString path) override;
    // Takes the drive out of the library; true also when it was not registered.
    bool releaseDevice(QString path) override;
    // Whether a device of the librarian has exactly this path.
    bool isDeviceRegistered(QString path) const override;
    // Ends the sharing of a local drive.
    void removeDeviceFromNfs(QString pathToDevice);
    // Holds a local drive back from sharing (while the library works on it); a share asked for
    // meanwhile is remembered.
    void blockDeviceForNfs(QString pathToDevice);
    // Ends the hold-back: the drive is shared again when it was shared before or asked for.
    void allowDeviceForNfs(QString pathToDevice);
    // The paths of the librarian's devices, in registration order.
    QStringList getDeviceList() const;
    // From now on corruption reports are shown; the ones that came earlier are shown now.
    void startCorruptedDatabaseNotifications();
    // The device model follows the mounted drives; when a drive came or went, onDevicesChanged.
    void handleDeviceChange();
    // The drive lists changed: "isChangingDevices" around the devices controller's rebuild of
    // its lists, then its connected-drive flags and a check that the current drive is there.
    void onDevicesChanged() override;
    void onSearchForNewDevicesFinished(LibrarianDeviceList newDevices);
    void onDeviceLibraryFailed(QString path);
    // Re-reads the tags of the tracks' files into their library rows as a job, one such job at a
    // time (silent: no user feedback is wanted, the job cannot be cancelled).
    void reimportTracksMetadata(QVector<int64_t> universalIdsOfTracks, bool silent);
    // Removes the streaming account's tracks from the streaming database (those on a deck stay).
    void onClearStreamingDatabase(QString accountLabel);
    // Starts the database clean-up; its answer comes to onCleanupDatabasesInParallelFinished on
    // this thread. Without a starter the clean-up fails at once.
    void cleanupDatabases();
    // Ends the clean-up in progress; a failure is logged and announced.
    void onCleanupDatabasesInParallelFinished(bool wasSuccessful);

signals:
    void isDeviceChangingChanged();
    void searchForNewDevices();
    // The drives that a device search registered (or found registered), after it ended.
    void devicesRegistered(QStringList paths);
    void deviceEjectedImproperlyChanged(QString path);
    void unsupportedStorageDeviceDetected(QString name);
    void deviceCanNotBeEjected(QString name);
    void corruptedDevicePathChanged(QString devicePath, QString deviceName);
    void vtr6100ControllerChanged();
    void currentCollectionControllerAboutToChange(LibrarianCollectionController* from,
                                                  LibrarianCollectionController* to);
    void currentCollectionControllerChanged(LibrarianCollectionController* from,
                                            LibrarianCollectionController* to);
    void reimportMetaDataOnTrackMovedChanged(bool reimport);
    void isCleanupDatabasesInProgressChanged();
    void failureWhileOptimizingDatabases();

private:
    void onDeviceChanged(int type, const QString& path);
    // Records a drive whose database cannot be used and tells the user (now or once the
    // notifications have started).
    void reportCorruptedDrive(const QString& path);
    // At exit: the history lists without entries of the first registered drive go.
    void removeEmptyHistoryLists();
    void setAnalysisEditable(bool editable);
    // Stores the deck's tempo with the library track of the deck's file, as a job (1-based).
    void storeDeckTempo(int deck);

    zul::refptr<StateMap> m_stateMap;
    zul::refptr<zulDeviceHotPlugger> m_hotPlugger;
    zul::weakptr<JobController> m_jobController;
    std::shared_ptr<librarian::Librarian> m_librarian;
    zul::refptr<LocationControl> m_locationControl;
    std::string m_libraryPath;
    int m_numberOfDecks = 0;

    // Shared with the device search worker; guarded by its mutex, as are the members below it.
    std::shared_ptr<LibrarianDriveLists> m_driveLists;
    QStringList m_knownDrivePaths;
    QStringList m_pendingCorruptedDrivePaths;
    bool m_corruptedNotificationsStarted = false;
    bool m_deviceEjectedImproperly = false;

    zul::refptr<StateNode> m_analysisController;
    zul::refptr<LibrarianCollectionController> m_collectionController;
    zul::refptr<FilterBoxController> m_filterBox;
    std::shared_ptr<LibraryControllerLink> m_autoPlayLink;
    zul::refptr<DevicesController> m_devicesController;
    mutable std::mutex m_deviceSwitchMutex;
    QString m_currentDevicePath;
    std::function<bool(const QString&)> m_analysisDriveCheck;
    QPointer<zulNfs> m_nfs;
    LibrarianCollectionController* m_currentCollectionController = nullptr;
    bool m_reimportMetaDataOnTrackMoved = false;
    zul::refptr<Property> m_focusArea;
    zul::refptr<Property> m_stopTrackAnalysis;
    std::function<qint64()> m_remoteEjectionAge;
    // "SearchController": the search field's place in the browser's focus order.
    zul::refptr<RefcountedStateNode> m_searchNode;
    // Properties of the analysis controller and the preferences kept for the library's views.
    zul::refptr<Property> m_analyzeUnanalyzed;
    zul::refptr<Property> m_stopAnalysis;
    zul::refptr<Property> m_importKeys;
    zul::refptr<Property> m_autoAnalysis;
    zul::refptr<Property> m_addTrackToAnalysisQueue;
    std::vector<zul::refptr<Property>> m_addToDatabaseAndLoadToDeck;
    zul::refptr<Property> m_supportedFileTypesSource;
    zul::refptr<Property> m_librarianFileTypes;
    zul::refptr<Property> m_searchAllProperty;
    std::vector<zul::refptr<Property>> m_loadToDeck;
    std::vector<zul::refptr<Property>> m_deckTrackNames;
    std::vector<zul::refptr<Property>> m_deckTempos;
    zul::refptr<Property> m_resetPlayedTracks;
    std::unique_ptr<std::atomic<int64_t>[]> m_loadedTrackIds;
    QStringList m_supportedFileTypes;
    bool m_searchAll = false;
    bool m_importKeysFlag = false;
    QMap<QString, std::set<int64_t>> m_modifiedTracksOfDevice;
    std::vector<QSharedPointer<JobEndBeacon>> m_checkBeacons;
    zul::refptr<AddAndLoadToDeckController> m_addAndLoadToDeck;
    zul::refptr<Vtr6100Controller> m_vtr6100Controller;

    DeviceSearchWorker* m_deviceSearchWorker = nullptr;
    // Held by pointer: a thread still busy at shutdown is left running, never destroyed.
    std::unique_ptr<QThread> m_deviceSearchThread = std::make_unique<QThread>();

    // Metadata updates, one at a time.
    std::unique_ptr<QThreadPool> m_updates = std::make_unique<QThreadPool>();
    bool m_writeTagsToFiles = false;
    bool m_deviceChanging = false;
    bool m_cleanupDatabasesInProgress = false;
    QString m_ejectingDrivePath;
};
