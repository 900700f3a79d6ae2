// librarian::Librarian: the top object of the music library. It registers the storage devices
// (drives and the unit's own library folder) by their root paths, opens and keeps the library
// databases of each drive and the single databases of the other kinds, hands out the universal
// ids of tracks and lists, finds tracks, performance data and lists across every device, owns the
// library's notifier, the log callback handed to everything it creates, the file factory and the
// program's SQLite VFS, the pool of multi-database connections with every registered database
// attached, the settings of the text search (which track columns it reads), and decides what
// happens when a database turns out to be corrupted.
// Created once and owned by std::shared_ptr; any thread. Locks are taken in the order librarian
// registry, device, database; the registry lock is only ever held to read or change the
// registry itself - never while SQL runs, a pool is waited for or a callback is called.
#pragma once

#include "librarian/DatabaseInterruptor.h"
#include "librarian/LoggingObject.h"
#include "librarian/TrackOrder.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

class zulFileFactory;

namespace zul {
class Notifier;
}

namespace librarian {

class Database;
class DatabaseConnectionBase;
class DatabaseConnectionInterface;
class DatabaseConnectionSqliteVFS;
class DatabaseInterruptor;
class DatabaseMigrationBase;
class Device;
class List;
class ListStructureNode;
class MultipleDatabaseConnectionInterface;
class MultipleDatabaseConnectionPool;
class PerformanceData;
class Track;
class TrackCollection;
class ValueBase;

namespace ListNotification {
struct TracksAdded;
}

// Creates the tables, views and rows of a new database (one without any table) on its first
// connection: called with the connection and its schema type (0 meta data, 1 performance data)
// inside a transaction of that connection, which commits on 0 and rolls back otherwise.
using SchemaCreator = std::function<int(DatabaseConnectionInterface& connection, int schemaType)>;

// Brings audio files into the library (reading their tags and writing their tracks): the file
// paths, the EDatabaseType the tracks go to, the interruptor that cancels the work and a flag
// handed through from the caller. 0 or a result code. Set by the layer that can read audio files.
using TrackImportRoutine =
    std::function<int(const std::vector<std::string>& paths, int databaseType,
                      DatabaseInterruptor interruptor, bool flag)>;

class Librarian : public LoggingObject, public std::enable_shared_from_this<Librarian>
{
public:
    // Result codes of the device and list operations.
    static constexpr int kNoDevice = 50;              // findListOnDevice without a device
    static constexpr int kNoCurrentMainDatabase = 57; // no current device or no main database on it
    static constexpr int kNoQualifyingDatabase = 82;  // no database of the device matches the mask
    static constexpr int kEmptyListPath = 90;
    static constexpr int kNoDatabase = 22;
    static constexpr int kTrackDatabaseGone = 12; // findCopiesOfTrack: the track's database left
    static constexpr int kNoImportRoutine = 126;  // addTracks without a track import routine
    static constexpr int kNoCurrentDevice = 18;   // getList without a current device
    static constexpr int kNoCopiesTaken = 30;     // removing added tracks from the file-system
                                                  // browsing database failed
    // List trees and crates by path.
    static constexpr int kNoTreeConnection = 20; // no multi-database lease to collect databases
    static constexpr int kUnknownTrack = 38;     // no database knows the universal id
    static constexpr int kReferencedTrackGone = 48;
    static constexpr int kNoDatabaseOfKind = 104; // the device has no database of the kind
    static constexpr int kNoListConnection = 113; // no multi-database lease for list queries
    // Track references.
    static constexpr int kNoPerformanceData = 35;
    static constexpr int kNoTargetConnection = 46;
    static constexpr int kSameDatabase = 53;
    static constexpr int kNoHistoryList = 60;
    // setFileAvailability: a database without connection, a connection without database.
    static constexpr int kNoMetaDataConnection = 14;

    // The track columns (ETrackColumn) that text searches read until setSearchableColumns
    // changes them.
    static const std::vector<int> kDefaultSearchableColumns;

    // fileFactory may be null: connections then use SQLite's own file access. The VFS's
    // temporary files go to temporaryFolder (empty: the data root's "/tmp"). The drives are
    // looked for under the data root's "/media" (setMountRoot changes it).
    Librarian(LogCallback callback, std::shared_ptr<zulFileFactory> fileFactory, long long seed,
              std::string temporaryFolder = std::string());
    // Empties the file-system browsing database first, then lets the members go.
    ~Librarian() override;
    Librarian(const Librarian&) = delete;
    Librarian& operator=(const Librarian&) = delete;

    const std::shared_ptr<zul::Notifier>& getNotifier() const { return m_notifier; }
    const std::shared_ptr<zulFileFactory>& getFileFactory() const { return m_fileFactory; }
    long long getSeed() const { return m_seed; }
    // The name under which connections find the program's VFS.
    std::string getVfsName() const;
    // The VFS; a connection opened through it keeps it (and its registration) alive.
    const std::shared_ptr<DatabaseConnectionSqliteVFS>& getVfs() const { return m_vfs; }

    // Display formats (strftime) of dates and of dates with times.
    std::string getDateFormat() const;
    std::string getDateTimeFormat() const;
    void setDateFormat(const std::string& format);
    void setDateTimeFormat(const std::string& format);

    // Settings of the track queries. The decimals to which an analysed tempo is rounded where
    // searches and filters compare it (2 at start).
    unsigned getBpmDecimals() const;
    void setBpmDecimals(unsigned decimals);
    // The function that yields the key notation the user chose (0..4 a notation of the key-name
    // table, 5 no key display); empty until set.
    std::function<int()> getKeyNotationFunction() const;
    void setKeyNotationFunction(std::function<int()> function);
    // The filter columns (ETrackColumn numbers) whose distinct values every track collection
    // gathers when it completes; none at start.
    std::vector<int> getFilterColumns() const;
    void setFilterColumns(std::vector<int> columns);

    void setSchemaCreator(SchemaCreator creator);
    SchemaCreator getSchemaCreator() const;

    // ---- Text search. The track columns (ETrackColumn numbers) that searches read; every other
    // column, and every column whose kind cannot be searched, is excluded.
    void setSearchableColumns(const std::vector<int>& columns);
    std::vector<int> getSearchableColumns() const;
    // A copy of the excluded columns: column values of the librarian's own prototype track,
    // valid while the librarian lives; the search code compares them by table and column.
    std::vector<ValueBase*> getExcludedSearchColumns() const;
    // Searches the tracks of the databases matching databaseMask (attached to one leased
    // multi-database connection) for every word, within searchIn, in the given order; the ids
    // go to result, which is returned (moved out of the argument). Without a multi-database
    // connection nothing is searched; a failure is logged and result keeps what was found.
    std::shared_ptr<TrackCollection> searchTracks(const std::vector<std::string>& words,
                                                  const TrackOrdering& sorting, int databaseMask,
                                                  const std::shared_ptr<TrackCollection>& searchIn,
                                                  std::shared_ptr<TrackCollection>& result,
                                                  const DatabaseInterruptor& interruptor);

    // ---- Track queries through one leased multi-database connection (each query takes one
    // lease and waits for the pool with no librarian lock held).
    // The tracks of the device whose packed copies changed (Track::findModifiedTracks), searched
    // in the device's first main database with its lease registered with the interruptor: a
    // collection with the source flags 0x200 and 0x001 and the device set. With no main database
    // the collection stays empty and the failure is written to the standard error, as is a
    // failed search (the collection then holds what was found).
    std::shared_ptr<TrackCollection>
    getAllModifiedTracksOfDevice(const std::shared_ptr<Device>& device,
                                 const DatabaseInterruptor& interruptor);
    // Every track of the databases of the kind (4, 8, 16 or 64) in a new collection; null for
    // any other kind. Failures are logged; the collection is returned as far as it was filled.
    std::shared_ptr<TrackCollection> getAllTracksOfDatabaseType(int databaseType,
                                                                const TrackOrdering& sorting);
    // Every track of the attached databases of the mask, in `sorting`, into result (returned);
    // the lease is registered with the interruptor (an interruption is logged at level 1).
    std::shared_ptr<TrackCollection> findAllTracksWithOrder(const TrackOrdering& sorting,
                                                            int databaseMask,
                                                            std::shared_ptr<TrackCollection> result,
                                                            const DatabaseInterruptor& interruptor);
    // The tracks of a list (its path; with the folder flag or as a crate also those of the lists
    // below it) over the given meta-data connections, over the attached databases of the mask,
    // or over the databases of the mask on the devices (no devices: the attached ones; a list
    // without path: every track of them). The collection gets the list as its source list and
    // the sorting; failures are logged and the collection is returned as far as it was filled
    // (empty when the attached-databases form gets no lease).
    std::shared_ptr<TrackCollection> getTracksOfListFromConnections(
        const std::shared_ptr<List>& list, const TrackOrdering& sorting,
        const std::vector<std::shared_ptr<DatabaseConnectionInterface>>& connections,
        std::shared_ptr<TrackCollection> collection, const DatabaseInterruptor& interruptor);
    std::shared_ptr<TrackCollection> getTracksOfListFromAttachedDatabases(
        const std::shared_ptr<List>& list, const TrackOrdering& sorting, int databaseMask,
        std::shared_ptr<TrackCollection> collection, const DatabaseInterruptor& interruptor);
    std::shared_ptr<TrackCollection>
    getTracksOfListOnDevices(const std::shared_ptr<List>& list, const TrackOrdering& sorting,
                             const std::vector<std::shared_ptr<Device>>& devices, int databaseMask,
                             std::shared_ptr<TrackCollection> collection,
                             const DatabaseInterruptor& interruptor);
    // The list of listType at path: type 4 makes an unstored in-memory list (id -1) bound to the
    // librarian; other types are looked up on the current device (18 without one, 82 without a
    // database of the mask, 9 when there is no such list).
    int getList(int listType, const std::vector<std::string>& path, int databaseMask, List& list);
    // Announces tracks added to a list.
    void notifyTracksAdded(const ListNotification::TracksAdded& added);
    // Announces a changed track count: by universal id, or by path for the lists kept by path
    // (crates); a non-zero batch key holds the notification back until that batch commits.
    void notifyTrackCountChanged(long long listUniversalId, bool flag);
    int notifyTrackCountChangedByPath(const std::vector<std::string>& path, int listType,
                                      bool flag);
    void notifyTrackCountChangedByPath(const std::vector<std::string>& path, int listType,
                                       std::uint64_t batchKey, bool flag);
    // Numbers the entries of the list with this universal id 1..n in their present order.
    int renumberListTracks(long long listUniversalId);

    // ---- List trees and crates across databases (one lease for the whole walk).
    // The lists of listType as a tree below `root`: of one database, or merged over the attached
    // databases of the mask (lists of equal title at one level appear once, the first wins).
    int getListTreeOfDatabase(int listType, Database& database, int ordering,
                              ListStructureNode& root);
    int getListTree(int listType, unsigned databaseMask, int ordering, ListStructureNode& root);
    // The child lists of the lists at path in the given databases, recursively below `node`.
    int
    addChildListsToTree(int listType, const std::vector<std::string>& path,
                        const std::vector<std::shared_ptr<DatabaseConnectionInterface>>& databases,
                        int ordering, ListStructureNode& node);
    // Adds the track (by universal id) at the end of the crate at path in its database, or in
    // its device's first database of the mask (the crate is created when missing): 38, 48, 12,
    // 104, or the list's code.
    int addTrackToCrateByPath(long long universalTrackId, const std::vector<std::string>& path,
                              unsigned databaseMask);
    // Adds the tracks to the crate of path in each database that holds some of them (or its
    // device's database of the mask), then announces the crate's track count by path: 0 (also
    // for an empty path), 38 for an empty track, 48 for a reference whose track is gone (both
    // before anything is written), 104, or the first failure.
    int addTracksToList(const std::vector<std::shared_ptr<Track>>& tracks,
                        const std::vector<std::string>& path, int databaseMask, int position);
    // Removes the list of listType at path and every list below it from the databases of the
    // mask on every device (or one device), announcing ListNotification::Removed per database.
    int removeListByPath(int listType, const std::vector<std::string>& path, int databaseMask);
    // Removes the entries of these tracks from the list at the list's path and from every list
    // below it, of the list's kind, in each database of the mask on every device that holds
    // some of the tracks (one statement per database, with only its own track ids); then posts
    // TrackCountChanged for the list's path and kind. Stops at the first failure, leaving the
    // databases done before it as they are, posting nothing; logs the outcome. 0, 115 for a
    // path the rules refuse, or the failing statement's code.
    int removeTracksFromListEverywhere(const List& list, int databaseMask,
                                       const std::vector<long long>& universalTrackIds);
    int removeListByPath(const std::shared_ptr<Device>& device, int databaseMask, int listType,
                         const std::vector<std::string>& path);
    // getOrCreateList with the ordering after the last sibling.
    int getOrCreateList(int listType, const std::shared_ptr<Database>& database,
                        const std::vector<std::string>& path, bool isFolder,
                        const std::shared_ptr<List>& list);

    // ---- Track references across databases.
    // Makes sure `target` holds an up-to-date reference row to the track (or to the track a
    // reference stands for), with its album art, performance data and copied mark; referenceId
    // receives the reference's id. 35, 12, 53 (same database), 46, or the failure.
    int copyOrUpdateTrackReferenceToDatabase(const std::shared_ptr<Database>& target,
                                             const Track& track, long long& referenceId);
    int copyOrUpdateTrackReferenceToDatabase(const std::shared_ptr<Database>& target,
                                             const Track& track);
    // Appends the track to the current history list, through a reference when it lives in
    // another database: 60 without history list, 48, or the failure.
    int addTrackToHistoryList(const Track& track, long long addedTime);
    // Moves the track into the main database of its drive and points every reference at the
    // new row; `result` receives the track afterwards. One move at a time. 38 without track,
    // 35, or the failure (then no reference is changed and nothing points at an unwritten row).
    int moveTrack(const std::shared_ptr<Track>& track, Track& result);

    // ---- Adding and removing tracks.
    // Stores the tracks (paths absolute on entry) in the database of their drive of the target
    // kind, each database's group all or nothing; optionally records where each came from
    // (CopiedTrack) and takes them out of the file-system browsing database. Tracks on no known
    // drive are left out. 0, the first failing group's code, or 30.
    int addTracks(const std::vector<std::shared_ptr<Track>>& tracks, bool rememberCopies,
                  int targetKind, const DatabaseInterruptor& interruptor, bool replace);
    // Removes the tracks of these universal ids, the references to them in other databases and,
    // for a reference, the track it stands for (unless the reference lives in an iTunes
    // database). True when every database succeeded.
    bool removeTracks(const std::vector<long long>& universalIds);
    // Marks the tracks as found (or missing) on disk and announces a change of each: 0, 14, 22
    // or the failure.
    int setFileAvailability(const std::vector<long long>& universalIds, bool available);
    // The first database whose live-row cache holds the universal id; null when none does.
    std::shared_ptr<Database> getDatabaseForUniversalId(long long universalTrackId);

    // ---- Track import. The routine that brings files into the library (none at start).
    void setTrackImportRoutine(TrackImportRoutine routine);
    // Runs the import routine with the paths, the database kind, a copy of the interruptor
    // (kept for the whole import) and the flag, then the tracks-added callback; the routine's
    // code, or 126 (logged) when no routine is set.
    int addTracks(const std::vector<std::string>& paths, int databaseType,
                  const DatabaseInterruptor& interruptor, bool flag);
    // The callback run after tracks were added to the library (set by the controller layer);
    // called under its own lock taken shared, on the thread that added the tracks.
    void setTracksAddedCallback(std::function<void()> callback);
    void clearTracksAddedCallback();
    void runTracksAddedCallback();

    // ---- Universal ids: the next value of the track (list) counter; both start at 1, are
    // shared by every database of the librarian and only grow.
    long long takeUniversalTrackId() { return m_nextUniversalTrackId.fetch_add(1); }
    long long takeUniversalListId() { return m_nextUniversalListId.fetch_add(1); }

    // ---- Paths.
    // The folder under which drives are mounted (no trailing separator).
    std::string getMountRoot() const;
    void setMountRoot(const std::string& mountRoot);
    // The root of the drive that holds path: the mount root plus the path's next element for a
    // path below the mount root (a regular file there, or the file system's root itself, give
    // "/"), "/" for any other absolute path, the share root ("net://host/share") for a network
    // path, the empty text for the empty or a relative path.
    std::string getDeviceRootPath(const std::string& path) const;
    // The device root of path followed by the path's remaining elements, "." elements dropped;
    // the share root for a network path.
    std::string normalizePath(const std::string& path) const;

    // ---- Devices.
    // The device registered for the drive that holds path; empty when none.
    std::shared_ptr<Device> getDeviceForPath(const std::string& path) const;
    // Registers a device (kind: 0 a drive, 1 the unit's own library folder) for the drive root
    // of path and posts DeviceNotification::Added; empty when one is registered already (then
    // nothing is posted) or the path has no drive root.
    std::shared_ptr<Device> createDeviceForPath(const std::string& path, int deviceKind);
    // The device of path's drive, registered (kind 0) when absent; a device without databases
    // gets its database of databaseKind in "/Korvel Library" (a failure is logged).
    std::shared_ptr<Device> getOrCreateDeviceForPath(const std::string& path, int databaseKind = 1);
    // Removes the device of path's drive from the library; 1 (also when none is registered).
    int removeDeviceForPath(const std::string& path);
    // Takes the device and its databases out of the device list, every map and the
    // multi-database pool (leased multi-database connections drop them when they come back).
    // The databases stay open while someone holds them. Always true.
    bool removeDevice(const std::shared_ptr<Device>& device);
    // The device-removed callback, run by notifyDeviceRemoved under its own lock.
    void setDeviceRemovedCallback(std::function<void()> callback);
    void clearDeviceRemovedCallback();
    void runDeviceRemovedCallback();
    // Runs the device-removed callback, then posts DeviceNotification::Removed, on this thread.
    void notifyDeviceRemoved(const std::shared_ptr<Device>& device);
    // Snapshots of the device list in registration order.
    std::vector<std::weak_ptr<Device>> getDevices() const;
    std::vector<std::shared_ptr<Device>> getDeviceList() const;
    // The registered device that holds a database of the same root path, absolute-path flag and
    // type as `database`; empty when none does.
    std::shared_ptr<Device> getDeviceOfDatabase(const Database& database) const;
    // The device the user works on (may be empty).
    std::shared_ptr<Device> getCurrentDevice() const;
    void setCurrentDevice(const std::shared_ptr<Device>& device);

    // ---- Databases.
    // The main database (kind 1) of the drive that holds pathOfDatabase, opened (created when
    // absent) in its "/Korvel Library" folder and registered on first request; empty when it
    // cannot be opened (logged; never replaced by another database).
    std::shared_ptr<Database>
    getOrCreateDatabaseForDatabaseRootPath(const std::string& pathOfDatabase);
    // The Serato database (kind 8) of the drive that holds path; empty when it has none.
    std::shared_ptr<Database> getPerDeviceDatabase(const std::string& path);
    // kind 1: the main database of path's drive; 2, 4, 16, 32, 64: the single database of that
    // kind (path unused); 8: the drive's Serato database; any other kind: empty.
    std::shared_ptr<Database> getDatabase(const std::string& path, int kind);
    // getOrCreateDatabaseForDatabaseRootPath for path's drive, then its device.
    std::shared_ptr<Device> getOrCreateDeviceWithDatabase(const std::string& path);
    // Opens the database of `kind` in the device's root + folder (creating the files when
    // `create` is set or they exist) and registers it with the device, the librarian's maps and
    // the multi-database pool. An opened database of that kind and folder is reused. Empty, with
    // the failure logged, when the files cannot be opened or the device left the library. A
    // database newly opened with `readOnly` set is read without write access. Files of an older
    // schema are first brought to the current one (DatabaseFileMigration, under the device's
    // opening lock); a library that cannot be (failed migration, newer schema, too little free
    // space) opens read-only with the reason logged, and *migrationFailed is set.
    std::shared_ptr<Database> openDeviceDatabase(const std::shared_ptr<Device>& device,
                                                 const std::string& folder, int kind,
                                                 const DatabaseInterruptor& interruptor,
                                                 bool create = true, bool readOnly = false,
                                                 bool* migrationFailed = nullptr);
    // Schema migration steps every migration manager gets beside the built-in ones (the early
    // steps the library controller registers at its construction), in registration order.
    void addMigration(const std::shared_ptr<DatabaseMigrationBase>& step);
    std::vector<std::shared_ptr<DatabaseMigrationBase>> getMigrations() const;
    // The main database of a device in folder (see openDeviceDatabase).
    std::shared_ptr<Database> createDatabaseForDevice(const std::shared_ptr<Device>& device,
                                                      const std::string& folder, bool create,
                                                      const DatabaseInterruptor& interruptor);
    // A device without databases gets its main database in "/Korvel Library" (create as above);
    // a failure is logged as "Failed to create database for: " + the device's root path.
    void ensureDatabaseForDevice(const std::shared_ptr<Device>& device, bool create);
    // The single databases of the kinds 2 (file-system browsing), 4, 16, 32 (the current
    // streaming database) and 64; setting one registers it with the multi-database pool. False
    // for another kind.
    bool setSingleDatabase(int kind, const std::shared_ptr<Database>& database);
    std::shared_ptr<Database> getSingleDatabase(int kind) const;
    // Empties the file-system browsing database ("Failed to clean up filesystem database" on
    // failure).
    void cleanUpFileSystemDatabase();

    // ---- Multi-database connections over every registered database.
    const std::shared_ptr<MultipleDatabaseConnectionPool>& getMultipleDatabaseConnectionPool() const
    {
        return m_multiplePool;
    }
    // Registers the database with the multi-database pool; false (logged) when refused.
    bool addDatabaseToMultipleConnection(const std::shared_ptr<Database>& database);
    // Takes the database out of the multi-database pool (idle connections are dropped).
    void removeDatabaseFromMultipleConnection(const std::shared_ptr<Database>& database);
    // A lease of a multi-database connection; null when the pool gives none.
    std::shared_ptr<MultipleDatabaseConnectionInterface> getMultipleDatabaseConnection();

    // ---- Tracks by path: the track stored for a file path in the main (Serato) database of the
    // path's drive, the path taken relative to the database's folder (also in the form with the
    // private-use characters restored); empty when none.
    std::shared_ptr<Track> getTrackByPath(const std::string& path);
    std::shared_ptr<Track> getTrackByPathInPerDeviceDatabase(const std::string& path);
    // The track of a path over every device: the main databases of all devices first (in
    // device order), then every other database in the order met. The first track that is not
    // an external-track entry wins; otherwise the result of the last database searched (empty
    // when that one has no row). No librarian or device lock is held while a database is asked.
    std::shared_ptr<Track> findTrackByPathOnAllDevices(const std::string& path);
    // The track of a path in the file-system browsing (Traktor, streaming) database; empty when
    // the librarian has no such database or it has no row for the path.
    std::shared_ptr<Track> getFileSystemTrackByPath(const std::string& path);
    std::shared_ptr<Track> getTraktorTrackByPath(const std::string& path);
    std::shared_ptr<Track> getStreamingTrackByPath(const std::string& path);
    // The streaming database's track whose uri equals `uri` without regard to letter case.
    std::shared_ptr<Track> getStreamingTrackByUri(const std::string& uri);
    // The registered database (of a device, or a single one) whose uuid is `uuid`; empty for the
    // empty uuid or when none has it.
    std::shared_ptr<Database> getDatabaseForUuid(const std::string& uuid);

    // ---- Lookups across devices: devices in registration order, each device's databases in
    // the order they were added; the first database that answers ends the walk. No librarian or
    // device lock is held while a database is asked.
    std::shared_ptr<Track> getTrackByUniversalId(long long universalTrackId);
    std::shared_ptr<List> getListByUniversalId(long long universalListId);
    // The stored performance data of the track (the database's live object); empty when none is
    // stored or no database knows the id.
    std::shared_ptr<PerformanceData> getPerformanceDataByUniversalId(long long universalTrackId);
    // The stored row, else a new, unsaved row whose key is the track's local id in the first
    // database that knows the universal id (the key marked changed), else empty. Nothing is
    // written.
    std::shared_ptr<PerformanceData>
    getOrCreatePerformanceDataByUniversalId(long long universalTrackId);
    // Every track of the databases of every device whose kind shares a bit of databaseMask (a
    // streaming database never), device by device: a collection with sourceFlags, never null.
    std::shared_ptr<TrackCollection> getAllTracks(unsigned databaseMask, int sourceFlags);
    // Whether a database other than a file-system browsing one knows the universal id (in-memory
    // maps only; no SQL).
    bool isTrackAvailable(long long universalTrackId) const;
    // Appends to copies the universal ids of the rows that other databases keep for `track`
    // (external-track rows naming its database's uuid and its id): 0, or 12 when the track's
    // database is gone. Every other database is searched.
    int findCopiesOfTrack(const Track& track, std::vector<long long>& copies);

    // ---- Lists on devices.
    // The list of listType at path (names from the root down) in the first database of the
    // device whose kind shares a bit with databaseMask and that gives a connection, read into
    // list; 82 when no database qualifies, 50 without device. findListOnDevice also records the
    // device in the list's device list (once per root path).
    int moveList(const std::shared_ptr<Device>& device, int listType,
                 const std::vector<std::string>& path, int databaseMask, List& list);
    int findListOnDevice(const std::shared_ptr<Device>& device, int listType,
                         const std::vector<std::string>& path, int databaseMask,
                         const std::shared_ptr<List>& list);
    // Gets or (with create) makes the list of listType at path in database, filling list and
    // subscribing it to track-count changes: 90 for an empty path, 22 without database. With
    // makeUnique a taken last name X becomes "X 2", "X 3" ... first (path is changed).
    int createListInDatabase(int listType, const std::shared_ptr<Database>& database,
                             std::vector<std::string>& path, bool create, int position,
                             const std::shared_ptr<List>& list, bool makeUnique);
    int createList(int listType, std::shared_ptr<Database> database, std::vector<std::string>& path,
                   bool create, const std::shared_ptr<List>& list, bool makeUnique);
    // The top-level list of listType named `name` in database, made (at position 0) when there
    // is none: 0, 90 for an empty name, 22 without database, else the creation's code.
    int getOrCreateTopLevelList(int listType, const std::shared_ptr<Database>& database,
                                const std::string& name, const std::shared_ptr<List>& list);
    // createListInDatabase with the path kept as given.
    int getOrCreateList(int listType, const std::shared_ptr<Database>& database,
                        const std::vector<std::string>& path, bool create, int position,
                        const std::shared_ptr<List>& list);
    // The history list of this session, named `name`, in the current device's main database
    // (which keeps it as its current history list):
    // 0 when it exists or was made, 57 without current device or main database, else the code of
    // the list creation (a later call tries again).
    int createHistoryListForCurrentSession(const std::string& name);
    std::shared_ptr<List> getCurrentSessionHistoryList() const;
    // The prepare list of the device's first database (made as a root list "Prepare" when
    // absent, announced by ListNotification::Added); empty on failure.
    std::shared_ptr<List> getOrCreatePrepareList(const std::shared_ptr<Device>& device);

    // ---- Corruption.
    // The reaction to a connection whose database answered SQLITE_CORRUPT or SQLITE_NOTADB.
    // With checkFirst the connection's integrity check runs first and a sound database is left
    // alone (0). Otherwise the device that holds the database leaves the library (as
    // removeDevice) and every pool of its databases is closed (their connections interrupted and
    // closed); a database without device is taken down alone. Then the corrupted-device and
    // corrupted-database callbacks are called. Nonzero when everything was taken down cleanly.
    // Never waits for the registry lock while a writer holds it: the removal is then applied by
    // the next writer, and lookups no longer give the device meanwhile.
    int handleCorruptedDatabaseConnection(DatabaseConnectionInterface& connection, bool checkFirst);
    // Runs the above for each connection (checkFirst when there are several) and stops at the
    // first nonzero answer.
    int handleCorruptedDatabaseConnections(
        const std::vector<DatabaseConnectionInterface*>& connections);
    // Called after a corrupted database was taken down (outside every library lock but the
    // callback's own): with the database, and with the device that left the library.
    void
    setCorruptedDatabaseCallback(std::function<void(const std::shared_ptr<Database>&)> callback);
    void setCorruptedDeviceCallback(std::function<void(const std::shared_ptr<Device>&)> callback);

private:
    // Brings the files of a database to the current schema (see openDeviceDatabase); false when
    // the library must open read-only.
    bool migrateDatabaseFiles(const std::string& folderPath, int kind,
                              const DatabaseInterruptor& interruptor);
    using RegistryReadLock = std::shared_lock<std::shared_mutex>;
    // The registry lock taken exclusively, with the removals deferred by the corruption handling
    // applied; what the registry lets go of is released only after the lock (a last reference
    // to a database closes files).
    class RegistryWriter;

    void applyPendingRemovals(std::vector<std::shared_ptr<void>>& released);
    // Registry operations; the caller holds the registry lock (exclusively for the changes).
    std::shared_ptr<Device> lookupDevice(const std::string& path) const;
    std::shared_ptr<Device> createDevice(const std::string& path, int deviceKind);
    std::shared_ptr<Device> getOrCreateDevice(const std::string& path, bool& created);
    // Drops the device from the registry; returns its databases.
    std::vector<std::shared_ptr<Database>> unregisterDevice(const std::shared_ptr<Device>& device);
    void postDeviceAdded(const std::shared_ptr<Device>& device);
    // Registers with the multi-database pool unless registered already.
    void registerWithMultipleConnection(const std::shared_ptr<Database>& database);
    // Whether the file is there but too short for a database header or has another header.
    static bool isDamagedDatabaseFile(const std::string& path);
    // Logs a damaged database file as a corrupted database and tells the corruption callbacks.
    void reportDamagedDatabase(const std::shared_ptr<Device>& device,
                               const std::shared_ptr<Database>& database, const std::string& file);
    // Opens both files of a new database object; false (logged) when one cannot be opened, with
    // the path in `damagedFile` when a file is there but is no database.
    bool openDatabaseFiles(const std::shared_ptr<Database>& database, bool create,
                           const DatabaseInterruptor& interruptor,
                           std::string* damagedFile = nullptr);
    // Closes both pools of the database; true when nothing failed.
    static bool closeDatabasePools(const std::shared_ptr<Database>& database);
    // The crate database of a track (a reference stands for its track): its own when its kind
    // is in the mask, else its device's first database of the mask; empty for a track whose
    // database is gone. 38 without track, 48 for a reference whose track is gone, 104 when the
    // device has no database of the mask.
    int crateTargetOf(std::shared_ptr<Track>& track, int databaseMask,
                      std::shared_ptr<Database>& database);
    int getListByPath(const std::shared_ptr<Database>& database, int listType,
                      const std::vector<std::string>& path, List& list);
    int getOrCreateListByPath(const std::shared_ptr<Database>& database, int listType,
                              const std::vector<std::string>& path, bool create, int position,
                              List& list);

    std::shared_ptr<zulFileFactory> m_fileFactory;
    long long m_seed;
    std::shared_ptr<zul::Notifier> m_notifier;
    std::shared_ptr<MultipleDatabaseConnectionPool> m_multiplePool;
    mutable std::mutex m_formatMutex;
    std::string m_dateFormat;
    std::string m_dateTimeFormat;
    std::string m_mountRoot;
    SchemaCreator m_schemaCreator;
    mutable std::mutex m_migrationsMutex;
    std::vector<std::shared_ptr<DatabaseMigrationBase>> m_migrations;
    unsigned m_bpmDecimals = 2;
    std::function<int()> m_keyNotationFunction;
    std::vector<int> m_filterColumns;

    std::atomic<long long> m_nextUniversalTrackId{1};
    std::atomic<long long> m_nextUniversalListId{1};

    // The registry: guarded by m_registryLock.
    mutable std::shared_mutex m_registryLock;
    std::vector<std::shared_ptr<Device>> m_devices;
    std::map<std::string, std::shared_ptr<Device>> m_devicesByPath;
    std::map<std::string, std::shared_ptr<Database>> m_mainDatabases;
    std::map<std::string, std::shared_ptr<Database>> m_perDeviceDatabases;
    std::map<std::string, std::shared_ptr<Database>> m_streamingDatabasesByDevice;
    std::map<int, std::shared_ptr<Database>> m_singleDatabases;
    // Devices whose removal waits for the registry lock.
    std::mutex m_pendingMutex;
    std::vector<std::shared_ptr<Device>> m_pendingRemovals;
    std::atomic<bool> m_hasPendingRemovals{false};

    std::shared_ptr<Device> m_currentDevice; // std::atomic_load / std::atomic_store
    std::shared_ptr<List> m_historyList;     // std::atomic_load / std::atomic_store
    std::mutex m_historyListMutex;
    std::mutex m_prepareListMutex;

    // The text search settings: the prototype whose column values name the excluded columns.
    mutable std::mutex m_searchMutex;
    std::unique_ptr<Track> m_searchPrototype;
    std::vector<ValueBase*> m_excludedSearchColumns;
    std::vector<int> m_searchableColumns;

    // Held for the whole of a track move.
    std::mutex m_moveMutex;

    mutable std::shared_mutex m_importLock;
    TrackImportRoutine m_importRoutine;
    mutable std::shared_mutex m_tracksAddedCallbackLock;
    std::function<void()> m_tracksAddedCallback;

    mutable std::shared_mutex m_deviceRemovedCallbackLock;
    std::function<void()> m_deviceRemovedCallback;
    mutable std::shared_mutex m_corruptedCallbackLock;
    std::function<void(const std::shared_ptr<Database>&)> m_corruptedCallback;
    std::function<void(const std::shared_ptr<Device>&)> m_corruptedDeviceCallback;
    std::shared_ptr<DatabaseConnectionSqliteVFS> m_vfs;
};

} // namespace librarian
