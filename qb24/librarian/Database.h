// librarian::Database: the library database of one root folder, with its two SQLite files (meta
// data and performance data, named after its EDatabaseType) and a connection pool for each.
// Library operations ask it for the calling thread's connection lease; a Transaction pins the
// thread's two leases for its lifetime, so that every operation of the thread inside it uses
// them. It also keeps the two-way maps between the universal ids it handed out and the local
// keys of its tracks and lists, and the caches that give every thread the same live Track and
// PerformanceData object for one universal id. Always owned by std::shared_ptr (create()); any
// thread.
#pragma once

#include "librarian/ColumnCondition.h"
#include "librarian/LoggingObject.h"
#include "librarian/UniversalIdMap.h"
#include "statemap/base/Notifier.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace librarian {

class CopiedTrack;
class DatabaseConnectionInterface;
class DatabaseConnectionPool;
class DatabaseInterruptor;
class Librarian;
class List;
class ListTrackList;
class MappingClassBase;
class PerformanceData;
class StatementInterface;
class Track;
class TrackCollection;
class UniqueDatabaseConnection;
class ValueBase;

namespace TrackNotification {
struct PerformanceDataChanged;
}

class Database : public LoggingObject,
                 public zul::Notifier::Observer,
                 public std::enable_shared_from_this<Database>
{
public:
    class Transaction;

    // Builds the database (log prefix "database.") of the EDatabaseType `type` in rootPath
    // (":memory:" makes shared in-memory files) with its meta-data pool (schema type 0) and
    // performance-data pool (1). Nothing is opened until the first lease. A file-system
    // browsing database (type 2) starts from new files: its old ones are removed here. With a
    // librarian the database follows its TrackNotification::PerformanceDataChanged.
    static std::shared_ptr<Database> create(LogCallback callback,
                                            const std::shared_ptr<Librarian>& librarian, int type,
                                            std::string rootPath, int backendType = 1);
    // Leaves the notifier, drops the pinned leases, then the pools (idle connections close), then
    // removes the files of a file-system browsing database.
    ~Database() override;
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    int getType() const { return m_type; }
    const std::string& getRootPath() const { return m_rootPath; }
    int getBackendType() const { return m_backendType; }
    bool isInMemory() const { return m_inMemory; }
    std::shared_ptr<Librarian> getLibrarian() const { return m_librarian.lock(); }

    // A prefix of the database's file names ("migrating-" makes "migrating-m.db"): a migration
    // works on copies of the files beside them under such names. Set before the first lease.
    void setFileNamePrefix(std::string prefix) { m_fileNamePrefix = std::move(prefix); }
    const std::string& getFileNamePrefix() const { return m_fileNamePrefix; }
    // The path of the database's meta-data (0) or performance-data (1) file.
    std::string getFilePath(int schemaType) const;

    // A database opened read-only (a library that could not be brought to the current schema):
    // its connections open the files without write access and change nothing in them. Set
    // before the first lease.
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }
    bool isReadOnly() const { return m_readOnly; }

    // Whether the database stores absolute track paths (else paths relative to its drive).
    bool usesAbsolutePaths() const { return m_usesAbsolutePaths; }
    void setUsesAbsolutePaths(bool absolute) { m_usesAbsolutePaths = absolute; }
    // Track paths are stored as given when the absolute-paths flag is set or the database is of a
    // kind that keeps them so (2, 4, 16, 32, 64); the main and Serato databases of a drive store
    // them relative to their root folder.
    bool storesAbsolutePaths() const;
    // A track path as `database` stores it, by kind alone: unchanged for the kinds 2, 4, 16, 32
    // and 64 and for relative paths; an absolute or "net://" path is made relative to the
    // database's root folder ("." and ".." elements resolved first; the empty text when the two
    // share no leading element).
    static std::string toDatabaseRelativePath(const std::string& path, const Database& database);
    // The same, honouring the absolute-paths flag as well (the form written into rows).
    std::string toStoredPath(const std::string& path) const;
    // The uuid of the database's Information row (read once through a meta-data lease and kept);
    // empty while it cannot be read.
    std::string getUuid();
    // Two database objects denote the same database when their root paths (byte for byte),
    // absolute-path flags and types are equal.
    bool isSameDatabase(const Database& other) const;
    // The predicates the library side uses to pick databases out of a device's list: not null
    // and of the streaming (32) or Serato (8) kind; of exactly `type` in exactly `rootPath`.
    static bool isStreamingDatabase(const std::shared_ptr<Database>& database);
    static bool isSeratoDatabase(const std::shared_ptr<Database>& database);
    static bool matchesTypeAndRootPath(const std::shared_ptr<Database>& database, int type,
                                       const std::string& rootPath);

    // Universal ids. getUniversalTrackId gives the id recorded for a local track id, or records
    // the next one of the librarian's counter (-1, recorded nothing, when the librarian is
    // gone); getLocalTrackId is the reverse (-1 when this database never handed the id out).
    // Lists the same with their (id, type) key and the librarian's list counter.
    long long getUniversalTrackId(long long localId);
    // getUniversalTrackId for many local ids under one lock: out[i] answers localIds[i].
    void getUniversalTrackIds(const std::vector<long long>& localIds, std::vector<long long>& out);
    long long getLocalTrackId(long long universalId) const;
    // A new collection of the librarian holding these universal ids (in order); null when the
    // librarian is gone. With the local ids of getAllTrackIds it is the whole library's.
    std::shared_ptr<TrackCollection>
    createTrackCollectionWithIds(std::vector<long long> universalIds);

    bool holdsTrackUniversalId(long long universalId) const;
    long long getUniversalListId(long long localId, int listType);
    bool holdsListUniversalId(long long universalId) const;
    // Throws std::out_of_range when the id is not held.
    ListKey getListKeyOfUniversalId(long long universalId) const;

    // Removes the two files of a file-system browsing database ("fsm.db", "fsp.db"); does nothing
    // for other kinds and for in-memory databases. A missing file is no error; the first failure
    // is logged and ends the removal.
    void removeFileSystemDatabaseFiles();
    // Deletes the rows of both files (each file's clearDatabase through this thread's lease):
    // the meta-data code when it is not 0, else the performance-data code. A file that gives no
    // lease is skipped.
    int clearContents();

    const std::shared_ptr<DatabaseConnectionPool>& getMetaDataPool() const
    {
        return m_metaDataPool;
    }
    const std::shared_ptr<DatabaseConnectionPool>& getPerformanceDataPool() const
    {
        return m_performanceDataPool;
    }

    // The calling thread's lease of the meta-data (performance-data) file: the one pinned by a
    // transaction of this thread, otherwise a new lease from the pool (which may wait for a free
    // place, with no lock of the database held). Null when no connection can be had.
    std::shared_ptr<DatabaseConnectionInterface> getMetaDataConnection();
    std::shared_ptr<DatabaseConnectionInterface> getPerformanceDataConnection();
    // Always a new lease of the schema type's pool (never the pinned one); null on failure.
    std::shared_ptr<DatabaseConnectionInterface> createLease(int schemaType);

    // Whether `connection` is a lease pinned to the calling thread by an open Transaction (its
    // notifications are then held back until the transaction commits).
    bool isTransactionConnection(const DatabaseConnectionInterface* connection) const;

    // Starts a transaction over both files on the calling thread; null (and the code in result)
    // when it cannot begin.
    std::shared_ptr<Transaction> beginTransaction(int* result = nullptr);
    // Callbacks run once the transaction with that identifier has committed (in the order they
    // were added); a rollback removes them unrun.
    void addTransactionCallback(std::uint64_t transaction, std::function<void()> callback);
    void runTransactionCallbacks(std::uint64_t transaction);
    void removeTransactionCallbacks(std::uint64_t transaction);

    // ---- Lists (DatabaseLists.cpp).
    // Stores a new list named `name` of listType - a root list (parentId -1) or a child of the
    // list (parentId, listType) whose path names are parentNames - at `ordering` among the lists
    // of its type (-1: after the last; the orderings at and above it move up), with its parent
    // link, and posts ListNotification::Added after the commit. All or nothing: 0 with the
    // stored row in `list`, 14 without connection, 115 for an invalid name, else the failure.
    int createList(List& list, const std::string& name, long long parentId, int listType,
                   const std::vector<std::string>& parentNames, bool isFolder, int ordering);
    // Finds the list at path (names from the root down, compared by title below each parent),
    // creating the missing ones (ordering for the last name, -1 for the others) with their
    // ListHierarchy links; all or nothing. 0 with the last list in `list`; 90 empty path; 14, 115
    // or the failure.
    int getOrCreateListByPath(int listType, const std::vector<std::string>& path, bool isFolder,
                              int ordering, List& list);
    // Appends (listId, listType) of every ListHierarchy ancestor of the list (childId, listType);
    // on failure the vector is left as it was.
    static int getListAncestors(DatabaseConnectionInterface& connection, long long childId,
                                int listType, std::vector<ListKey>& ancestors);
    // The lists of listType by id, bound to this database and following their track counts;
    // empty when the database's kind is not in the mask or no connection can be had.
    std::vector<std::shared_ptr<List>> getListsOfType(int listType, int databaseTypeMask);
    // Gives the list of listType at the path `names` the title newTitle and rewrites the paths
    // of the list and of every list below it, all or nothing. 0 and nothing done for an empty
    // path; 115 for names or a title the path rules refuse (nothing is written then).
    static int renameList(DatabaseConnectionInterface& connection, int listType,
                          const std::vector<std::string>& names, const std::string& newTitle);
    // Makes the list (id, listType) a child of the list (parentId, parentType), or a top-level
    // list when the parent is the list itself: its parent row, the hierarchy links from its old
    // ancestors to it and its subtree replaced by links from the new parent and the parent's
    // ancestors (the links inside the subtree stay), the paths of the list and its subtree
    // rewritten; all or nothing. 0; 129 when the
    // new parent lies below the list (a cycle; nothing written); 115 for a stored path the rules
    // refuse; 104 without database; else the failing statement's code.
    static constexpr int kMoveBelowItself = 129;
    static int moveList(DatabaseConnectionInterface& connection, long long id, int listType,
                        long long parentId, int parentType);
    // Adds `amount` to the ordering of every list of listType whose ordering lies in first..last
    // (last -1: no upper end) and has each such list reload its ordering (OrderChanged). 0, 104
    // without database (nothing updated), or the failing statement's code.
    static int shiftListOrdering(DatabaseConnectionInterface& connection, int listType, int amount,
                                 int first, int last);
    // Deletes the lists of `listType` that have neither entries nor child lists
    // (List::deleteEmptyListsOfType on the meta connection): 0 also without the connection,
    // else the statement's code.
    int removeEmptyLists(int listType);
    // The history list to which plays of this database's tracks are added; empty when none.
    std::shared_ptr<List> getCurrentHistoryList() const;
    void setCurrentHistoryList(std::shared_ptr<List> list);

    // ---- Tracks (DatabaseLists.cpp).
    static constexpr int kBatchWithoutMetaData = 14;
    static constexpr int kBatchWithoutPerformanceData = 15;
    // Inserts new tracks (batch of pairs; either member may be empty) with their performance
    // data: album art, then the tracks, then their performance data keyed by the new ids, all
    // in one scope (nothing stays on failure). Tracks that name their own row become plain
    // tracks. Never replaces a stored track. 0, 14/15 without connection, 29 interrupted, or the
    // failure; the tracks get their database and universal ids on success.
    int insertTracksWithPerformanceData(
        const std::vector<std::pair<std::shared_ptr<Track>, std::shared_ptr<PerformanceData>>>&
            batch,
        const DatabaseInterruptor& interruptor, bool skipAlbumArt);
    // The librarian's addTracks for these tracks into main databases, remembering their copies.
    int addTracks(const std::vector<std::shared_ptr<Track>>& tracks,
                  const DatabaseInterruptor& interruptor);
    // Deletes the tracks of these universal ids that belong to this database (their entries go
    // with them, the affected lists are renumbered), drops their performance data, posts
    // TrackNotification::Removed and TrackCountChanged of the lists after the commit and forgets
    // the ids. True on success (also when none belongs here).
    bool removeTracks(const std::vector<long long>& universalIds);
    // Forgets the universal ids of deleted rows, so that a reused local id gets a new one.
    void forgetTrackIds(const std::vector<long long>& localIds);
    void forgetAllTrackIds();

    // ---- Played indicator: the Information row's currentPlayedIndiciator, cached.
    long long getCurrentPlayedIndicator();
    void setCurrentPlayedIndicator(long long value);

    // Live row objects (the table layer, DatabaseRowAccess.cpp).
    // The one live Track object of a universal id (loaded and cached on first request); empty
    // when the id is not a track of this database or cannot be read.
    std::shared_ptr<Track> getTrackByUniversalId(long long universalTrackId);
    // A new List object for a universal list id, read from the file; empty when unknown.
    std::shared_ptr<List> getListByUniversalId(long long universalListId);
    // The track cache holds an entry for the universal id.
    bool hasCachedRow(long long universalTrackId) const;
    // Drops the entries of both row caches whose object no longer exists.
    void purgeExpiredEntries();
    // Entries of the track and performance-data caches (expired ones included).
    std::size_t cachedRowCount() const;
    // Makes `track` the live object of its universal id.
    void storeInTrackCache(const std::shared_ptr<Track>& track);
    // The one live PerformanceData object of a track's universal id (read and cached on first
    // request, and again after a PerformanceDataChanged with its flag set); empty when the id is
    // not a track of this database, no connection can be had or no row is stored.
    std::shared_ptr<PerformanceData> getPerformanceDataByUniversalId(long long universalTrackId);
    // Makes `row` the live performance-data object of the universal id.
    void storeInPerformanceDataCache(long long universalTrackId,
                                     const std::shared_ptr<PerformanceData>& row);
    // The handler of TrackNotification::PerformanceDataChanged: with its flag set the cached
    // performance-data object of the id is forgotten, so that the next request reads the row
    // again (an id without entry, or the flag clear, changes nothing).
    void onPerformanceDataChanged(const TrackNotification::PerformanceDataChanged& notification);
    // A collection (source 0x001, with totals) of every track of the database in row-id order;
    // empty when no connection can be had, the read fails or the librarian is gone.
    std::shared_ptr<TrackCollection> getAllTracks();
    // A collection of the tracks not analysed yet: those whose analysed flag (MetaData type 15)
    // is 0 or NULL, then - unless the interruptor was triggered meanwhile - those whose
    // PerformanceData row says isAnalyzed 0 (each track once). Empty when the first query cannot
    // be run; a failure of the second query leaves the collection of the first.
    std::shared_ptr<TrackCollection> getUnanalyzedTracks(const DatabaseInterruptor& interruptor);

    // The track stored for a file path: the path in the database's stored form, also with the
    // private-use characters restored, compared byte for byte. A new object bound to the
    // database with its universal id; empty when there is no such row or no connection.
    std::shared_ptr<Track> getTrackByPath(const std::string& path);

    // ---- Generic row selections (statements prepared once per connection and cached).
    // Statement cache kinds: the example-values selection and the conditions selection.
    static constexpr int kSelectByExampleKind = 1;
    static constexpr int kSelectWhereKind = 2;

    // The SELECT of T's own columns ("t." + name) from T's table "as t", the conditions joined
    // by the conjunction (a condition on a category value joins its side table and compares
    // its category and value column), ordered by `order`. The statement may come from the cache:
    // the caller locks it, binds (StatementSqlite::executeWithValues) and steps.
    template <class T>
    static int prepareSelectWhere(DatabaseConnectionInterface& connection,
                                  const std::vector<ColumnCondition>& conditions,
                                  EConjunction conjunction, const std::vector<ColumnOrder>& order,
                                  std::shared_ptr<StatementInterface>& statement)
    {
        return prepareSelectWhereRows(connection, T::kTableName, &makeRow<T>, conditions,
                                      conjunction, order, statement);
    }
    // Runs that statement and appends one new T per result row (own columns only; changed
    // marks and category values are left as a new row has them). 0 at the end of the rows;
    // rows appended before a failure stay in `rows`.
    template <class T>
    static int selectWhere(DatabaseConnectionInterface& connection,
                           const std::vector<ColumnCondition>& conditions, EConjunction conjunction,
                           const std::vector<ColumnOrder>& order,
                           std::vector<std::shared_ptr<T>>& rows)
    {
        return selectWhereRows(connection, T::kTableName, &makeRow<T>, conditions, conjunction,
                               order, [&rows](const std::shared_ptr<MappingClassBase>& row) {
                                   rows.push_back(std::static_pointer_cast<T>(row));
                               });
    }
    // The rows whose columns equal the example values (texts compared without regard to letter
    // case), with their category values loaded and no changed marks. No examples: 0, nothing.
    template <class T>
    static int selectWhere(const std::vector<ValueBase*>& examples,
                           DatabaseConnectionInterface& connection,
                           std::vector<std::shared_ptr<T>>& rows)
    {
        const std::vector<const ValueBase*> conditions(examples.begin(), examples.end());
        return T::selectWhere(conditions, false, connection, rows);
    }
    // Whether the track of this local id is recorded as a copy (a CopiedTrack row): 0 with
    // `found` set, 9 (not found) when it is not, else the failure (not found).
    static int hasCopiedTrack(DatabaseConnectionInterface& connection, long long trackId,
                              bool& found);
    // The copy record of the track into `row` (its trackId set first): 0, 9 when there is none,
    // else the failure.
    static int getCopiedTrackByTrackId(long long trackId, DatabaseConnectionInterface& connection,
                                       CopiedTrack& row);
    // The entries of one list from its link table, by track number, each with the universal id
    // of its track in the database named by the entry's uuid (-1 when no database has it).
    template <class T>
    static int selectJoined(DatabaseConnectionInterface& connection, long long listId, int listType,
                            std::vector<std::shared_ptr<T>>& entries);

    // Non-template forms of the selections.
    using RowFactory = std::shared_ptr<MappingClassBase> (*)();
    using RowSink = std::function<void(const std::shared_ptr<MappingClassBase>&)>;
    static int prepareSelectWhereRows(DatabaseConnectionInterface& connection,
                                      const std::string& tableName, RowFactory makeRow,
                                      const std::vector<ColumnCondition>& conditions,
                                      EConjunction conjunction,
                                      const std::vector<ColumnOrder>& order,
                                      std::shared_ptr<StatementInterface>& statement);
    static int selectWhereRows(DatabaseConnectionInterface& connection,
                               const std::string& tableName, RowFactory makeRow,
                               const std::vector<ColumnCondition>& conditions,
                               EConjunction conjunction, const std::vector<ColumnOrder>& order,
                               const RowSink& append);

private:
    struct RowAccess;
    RowAccess& rowAccess() const;
    template <class T>
    static std::shared_ptr<MappingClassBase> makeRow()
    {
        return std::make_shared<T>();
    }

    friend class Transaction;
    Database(LogCallback callback, const std::shared_ptr<Librarian>& librarian, int type,
             std::string rootPath, int backendType);

    std::shared_ptr<DatabaseConnectionInterface> pinnedOrNewLease(int schemaType);
    // Pins the thread's leases unless the thread has pinned ones already; true when pinned.
    bool pinThreadConnections(std::thread::id thread,
                              const std::shared_ptr<DatabaseConnectionInterface>& metaData,
                              const std::shared_ptr<DatabaseConnectionInterface>& performanceData);
    void unpinThreadConnections(std::thread::id thread);

    std::weak_ptr<Librarian> m_librarian;
    const std::string m_rootPath;
    const int m_type;
    const int m_backendType;
    const bool m_inMemory;
    bool m_usesAbsolutePaths = false;
    std::string m_fileNamePrefix;
    bool m_readOnly = false;
    UniversalIdMap<long long> m_trackIds;
    UniversalIdMap<ListKey> m_listIds;
    std::shared_ptr<DatabaseConnectionPool> m_metaDataPool;
    std::shared_ptr<DatabaseConnectionPool> m_performanceDataPool;
    // Guards the two maps of pinned leases.
    mutable std::shared_mutex m_leaseLock;
    std::map<std::thread::id, std::shared_ptr<DatabaseConnectionInterface>> m_metaDataLeases;
    std::map<std::thread::id, std::shared_ptr<DatabaseConnectionInterface>> m_performanceDataLeases;
    std::mutex m_uuidMutex;
    std::string m_uuid;
    // The id maps and row caches, made on first use.
    mutable std::once_flag m_rowAccessOnce;
    mutable std::shared_ptr<RowAccess> m_rowAccess;
    std::mutex m_callbacksMutex;
    std::multimap<std::uint64_t, std::vector<std::function<void()>>> m_transactionCallbacks;
    std::shared_ptr<List> m_currentHistoryList; // std::atomic_load / std::atomic_store
    std::mutex m_playedIndicatorMutex;
    bool m_playedIndicatorLoaded = false;
    long long m_playedIndicator = 0;
};

// The universal track id of a local track id of the database (recorded on first request; -1 when
// the librarian is gone), and the same for every element of a list, in order.
long long translateId(Database& database, long long localTrackId);
std::vector<long long> translateIds(Database& database,
                                    const std::vector<long long>& localTrackIds);

template <>
int Database::selectJoined<ListTrackList>(DatabaseConnectionInterface& connection, long long listId,
                                          int listType,
                                          std::vector<std::shared_ptr<ListTrackList>>& entries);

// A transaction over both files of a database, begun ("BEGIN IMMEDIATE TRANSACTION") on the
// calling thread's meta-data connection and then on its performance-data connection. At its end
// it commits both (when a commit was requested) or rolls both back; the change notifications held
// back under its identifier are delivered only after a commit. Belongs to the creating thread.
class Database::Transaction
{
public:
    // Throws librarian::exception (the begin's code, "Failed starting transaction") when a
    // transaction cannot begin on both connections; then nothing is held.
    explicit Transaction(const std::shared_ptr<Database>& database);
    // Ends the transaction as end() does; nothing escapes.
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // Requests a commit at the end (default: roll back).
    void setCommit(bool commit) { m_commit = commit; }
    bool commitRequested() const { return m_commit; }

    // Ends the transaction now and answers how: 0 when the requested commit or rollback
    // succeeded, else the failure's code. A commit first makes both files ready (unresolved
    // foreign keys, write locks); when that fails, both files are rolled back and stay as they
    // were. Only after a successful commit are the held-back notifications delivered; otherwise
    // they are dropped. A second call answers the first result.
    int end();
    // setCommit(true), then end().
    int commit();

    std::uint64_t identifier() const { return m_identifier; }
    const std::vector<std::shared_ptr<DatabaseConnectionInterface>>& connections() const
    {
        return m_connections;
    }

    // The identifier of a transaction whose meta-data connection is `connection`.
    static std::uint64_t identifierOf(const DatabaseConnectionInterface* connection);

private:
    int commitAll();
    int rollbackAll();
    void release();

    bool m_commit = false;
    std::shared_ptr<Database> m_database;
    std::thread::id m_thread;
    bool m_pinned = false;
    std::shared_ptr<Librarian> m_librarian;
    std::uint64_t m_identifier = 0;
    std::vector<std::shared_ptr<DatabaseConnectionInterface>> m_connections;
    bool m_ended = false;
    int m_result = 0;
};

} // namespace librarian
