// librarian::List: the row class of table List, one row per playlist, history list, prepare
// list or crate of a library database (identified by the pair id, type). Besides its eight
// columns a row knows the database that stores it (and that database's kind), the librarian
// whose notifier announces its changes and, for a crate, the devices whose tracks it gathers.
// It offers the operations on its entries (rows of ListTrackList): adding tracks (tracks of
// other databases through references), removing, renumbering and moving entries, and filling
// a track collection with them; each writing operation is all or nothing in its database and
// announces its changes after the commit. Rows are shared by std::shared_ptr between jobs,
// controllers and the user interface; a row has no lock and is written by one thread at a time
// (library jobs and worker tasks).
#pragma once

#include "librarian/DatabaseInterruptor.h"
#include "librarian/EListType.h"
#include "librarian/MappingClass.h"
#include "librarian/TrackOrder.h"
#include "librarian/UniversalIdMap.h"
#include "librarian/Value.h"
#include "librarian/ValueNullable.h"
#include "librarian/ValuePrimaryKey.h"
#include "statemap/base/Notifier.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace librarian {

class Database;
class DatabaseConnectionInterface;
class DatabaseWriteScope;
class Device;
class Librarian;
class MultipleDatabaseConnectionInterface;
class StatementInterface;
class Track;
class TrackCollection;
class ValueBase;

namespace ListNotification {
struct TrackCountChanged;
}

class List : public MappingClass<List>,
             public zul::Notifier::Observer,
             public std::enable_shared_from_this<List>
{
public:
    static const std::string kTableName;
    static const std::string kId;
    static const std::string kType;
    static const std::string kTitle;
    static const std::string kPath;
    static const std::string kIsFolder;
    static const std::string kTrackCount;
    static const std::string kOrdering;
    static const std::string kIsExplicitlyExported;
    // Names used by the list statements: the track entries' table and its columns.
    static const std::string kListTrackListTable;
    static const std::string kListTrackListListId;
    static const std::string kListTrackListListType;
    // Prefixes of trigger names (the prefix followed directly by the table or view name).
    static const std::string kTriggerInsertPrefix;
    static const std::string kTriggerUpdatePrefix;
    static const std::string kTriggerDeletePrefix;
    static const std::string kTriggerAfterInsertPrefix;
    static const std::string kTriggerInsertOrderUpdatePrefix;
    // The ordering that the track query of a list starts from: ascending play order.
    static const TrackOrdering kDefaultTrackOrdering;
    // Statement cache id of the update by key.
    static constexpr int kUpdateId = 10;
    // Status codes of the list operations.
    static constexpr int kNoMetaDataConnection = 14; // removing or writing entries
    static constexpr int kNotListSourced = 62;
    static constexpr int kNoConnectionLeased = 46;
    static constexpr int kTrackMissing = 38;
    static constexpr int kNoListDatabase = 51; // adding tracks to a list without database
    static constexpr int kNoCollection = 54;
    static constexpr int kNoSuchTrack = 59;
    static constexpr int kNoAttachedDatabase = 89;
    static constexpr int kTrackOfAnotherDatabase = 103;
    static constexpr int kStorageDatabaseGone = 104;
    static constexpr int kNoTrackCollection = 105; // also: a track order that was not saved
    // Statement cache ids.
    static constexpr int kDeleteEmptyListsId = 30;
    static constexpr int kRootByTitleId = 57;
    static constexpr int kChildByTitleId = 58;
    static constexpr int kMaxRootOrderingId = 67;
    static constexpr int kMaxChildOrderingId = 66;
    static constexpr int kShiftOrderingId = 68;
    static constexpr int kRenameId = 60;
    static constexpr int kRootListsId = 59; // keyed by the table name and the order
    static constexpr int kByIdId = 69;
    // Busy answers of a write that are tried again (each attempt waits out the connection's
    // busy budget) before the busy code is reported.
    static constexpr int kBusyRetries = 2;

    using IndexRange = std::pair<int, int>;

    // id and type NULL and marked for generation, empty title and path, not a folder, no
    // tracks, ordering NULL, not explicitly exported (not NULL); nothing changed; unbound.
    List();
    // Copies every column (with its marks), the database and librarian links and the kind.
    List(const List& other) = default;
    List& operator=(const List& other) = default;
    ~List() override;

    static std::shared_ptr<List> create();
    static const ColumnTable& columnTable();

    // Fills an empty path from the title, binds the row to the connection's database (104
    // without one) and inserts it; missing keys are generated.
    int insert(DatabaseConnectionInterface& connection) override;
    // Binds the row to its storage database (an empty pointer clears it) and takes its kind;
    // a gone notifying librarian is replaced by the database's.
    void setDatabase(const std::shared_ptr<Database>& database);
    // Sets (or with an empty pointer clears) the notifying librarian and the database kind.
    void setLibrarian(const std::shared_ptr<Librarian>& librarian, int databaseType);
    // Takes every column value of the other row (NULL marks follow it); changed marks stay.
    void copyValuesFrom(const List& other);
    std::shared_ptr<Database> getDatabase() const { return m_database.lock(); }
    std::shared_ptr<Librarian> getLibrarian() const { return m_librarian.lock(); }
    int getDatabaseType() const { return m_databaseType; }
    // The universal list id given by the storage database; -1 when it is gone.
    long long getUniversalId() const;
    // insert with a lease of the storage database's meta-data file (104, 46).
    int insertIntoDatabase();
    // Deletes the row (its entries, parent and hierarchy rows go with it through the foreign
    // keys) and marks the file for compaction (104, 46).
    int remove();
    // Writes every column of the row back by its key (104, 46); the marks are cleared and, with
    // a living librarian, ListNotification::TitleChanged is posted.
    int update();
    // The number of track entries of the list; 0 on any failure.
    int countTrackEntries() const;
    // Follows the librarian's ListNotification::TrackCountChanged (registered once per
    // notifier, dropped when the row goes).
    void subscribeToTrackCountChanges(const std::shared_ptr<Librarian>& librarian);
    // A notification naming this list - by its universal id, or by its type and path names -
    // makes the row read its number of entries from its database and take it into trackCount
    // (marked changed) when it differs. Any other notification, or a failing read, changes
    // nothing.
    void onTrackCountChanged(const ListNotification::TrackCountChanged& notification);
    // Adds a device whose tracks the list gathers, unless a live entry with the same root path
    // is held already.
    void addDevice(const std::shared_ptr<Device>& device);
    std::vector<std::weak_ptr<Device>> getDevices() const { return m_devices; }

    // The two insert triggers of table List: a new row without ordering gets one more than the
    // highest ordering; a new row without track count gets 0.
    static int createOrderingTrigger(DatabaseConnectionInterface& connection);
    static int createTrackCountTrigger(DatabaseConnectionInterface& connection);
    // The two triggers of table ListTrackList that keep the trackCount of the entry's list: one
    // more for an added entry, one less for a removed one (also for a row that INSERT OR REPLACE
    // removes, on connections with recursive triggers, as the library's are).
    static int createEntryCountTriggers(DatabaseConnectionInterface& connection);

    // ---- Paths. A path text is every name followed by ";"; the empty text has no names.
    // Throw librarian::exception 115 "List path is invalid" for a non-empty text that does not
    // end with ";" (split) and for an empty name or one that contains ";" (join).
    static std::vector<std::string> splitPath(const std::string& text);
    static std::string joinPath(const std::vector<std::string>& names);
    // A name from outside made fit for a path: every ";" becomes U+037E (GREEK QUESTION MARK),
    // which looks the same.
    static std::string escapeName(const std::string& name);
    // The names of this list's path; 115 for a stored path that cannot be split.
    int pathNames(std::vector<std::string>& names) const;

    // Reads the List columns, in column-table order, from the current row of a statement
    // starting at result column `first` (NULL where a column cannot hold it keeps its value);
    // the changed marks are cleared. 0, or the first failing read.
    int readColumns(StatementInterface& statement, int first = 0);

    // ---- Lookups.
    // The list of `type` titled `title` (byte for byte) below the parent (parentId, parentType),
    // or at the root: 0 with the row read into `list` (bound to the connection's database and
    // following its track count), 9 when there is none, else the failure.
    static int findChildByTitle(DatabaseConnectionInterface& connection, int parentType,
                                long long parentId, int type, const std::string& title, List& list);
    static int findRootByTitle(DatabaseConnectionInterface& connection, int type,
                               const std::string& title, List& list);
    // The list of `type` with the id: 0 with the row read into `list` (bound and following its
    // track count as above), 9 when there is none, else the failure.
    static int findById(DatabaseConnectionInterface& connection, long long id, int type,
                        List& list);
    // Replaces `lists` by the top-level lists of `type`, bound and following their track counts,
    // ordered by `order`: 1 upper-cased title, 2 id ascending, 3 id descending, 6 ordering,
    // anything else as stored. A row that cannot be read is left out. 0 (also for none), or the
    // statement's failure.
    static int findRootLists(DatabaseConnectionInterface& connection, int type, int order,
                             std::vector<std::shared_ptr<List>>& lists);
    // A new row with the id, bound to the database and following its track count; no SQL.
    static std::shared_ptr<List> makeBound(long long id, const std::shared_ptr<Database>& database);
    // Deletes the lists of `type` that have neither entries nor child lists.
    static int deleteEmptyListsOfType(int type, DatabaseConnectionInterface& connection);
    // The universal ids of the lists of `type` at the path in the given attached databases,
    // ordered by upper-cased title: 0 (also when none), 89 when none of the databases is
    // attached (logged), 115 for an invalid path, else the failure.
    static int
    findIdsByPath(MultipleDatabaseConnectionInterface& connection,
                  const std::vector<std::shared_ptr<DatabaseConnectionInterface>>& databases,
                  int type, const std::vector<std::string>& pathComponents,
                  std::vector<long long>& universalIds);

    // ---- Entries.
    // The highest track number of the list's entries; 0 when it has none or on any failure
    // (reported on the standard output).
    int getHighestTrackNumber();
    // Writes the order of `collection` (which must show this list) back as track numbers
    // 1..n, in the order of its list entries (each names its row): 0, or 105 (no collection,
    // another list, no entries, no database or connection), or the failing statement's code
    // (nothing is renumbered then).
    int saveTrackOrder(const std::shared_ptr<TrackCollection>& collection);
    // Deletes every entry of the list and posts TrackCountChanged: 104, 14, 117 or the
    // statement's code.
    int removeAllTracks();
    // Posts TrackCountChanged for this list: by its path names for a crate, by its universal id
    // otherwise. 115 for a crate whose path cannot be split (nothing posted).
    int notifyTrackCountChanged(Librarian& librarian);
    // That notification, built without posting it.
    int trackCountNotification(ListNotification::TrackCountChanged& notification) const;
    // Appends one entry (track number 0) for the track, then posts TrackCountChanged and
    // TracksAdded: 104, 103 (another database's track), 14, 59, 117, or the failure.
    int appendTrackByUniversalId(long long universalTrackId, long long addedTime);
    // addTracks with one track.
    int addTrack(const std::shared_ptr<Track>& track, int position, bool viaCratePath,
                 bool shiftFollowing);
    // The tracks the librarian knows of these ids, added at `position` (-1: at the end).
    int addTracksByUniversalIds(const std::vector<long long>& universalIds, int position);
    // Writes entries 1, 2, 3 ... for the ids of tracks of the list's database (others are
    // skipped) without deleting any: 0 also without database or when nothing matched.
    int setTracksByUniversalIds(const std::vector<long long>& universalIds);
    // Deletes the entries of these tracks and renumbers the rest 1..n: 104, 117 or the failure.
    int removeTracksByUniversalIds(const std::vector<long long>& universalIds);
    // Deletes the entries with these numbers and renumbers the rest 1..n.
    int removeTracksByTrackNumbers(const std::vector<int>& trackNumbers);
    // Moves the entries of the index ranges (first, last inclusive, into the list's collection)
    // behind `destination`: 105 without collection, 36/39 from the collection, or the failure.
    // The entries keep their origin values.
    int moveTracks(const std::vector<IndexRange>& ranges, unsigned destination);
    // Takes the stored ordering and posts OrderChanged when the row is found once; always 0.
    int reloadOrdering();
    // A new collection of the list's tracks (for a crate the crate query's one); null on any
    // failure.
    std::shared_ptr<TrackCollection> getTrackCollection(const DatabaseInterruptor& interruptor);
    std::shared_ptr<TrackCollection> getTrackCollection(const TrackOrdering& sorting,
                                                        const DatabaseInterruptor& interruptor);
    // The entries of the source collection's list (searched, sorted) into `target` in batches
    // of 500, then this list becomes the target's source list and its totals are computed.
    int loadIntoTrackCollection(DatabaseConnectionInterface& connection,
                                const std::vector<std::string>& allWords,
                                const std::vector<std::string>& anyWords,
                                const std::vector<ValueBase*>& excludedColumns,
                                const TrackOrdering& sorting, const TrackCollection& source,
                                const std::shared_ptr<TrackCollection>& target,
                                const DatabaseInterruptor& interruptor);
    // Writes entries for the tracks at `position` (-1: at the end); with shiftFollowing the
    // entries at and after it move up first. A crate with viaCratePath goes through the
    // librarian's addTracksToList; tracks of other databases are taken over as references (or,
    // for a main database, moved into it first). All or nothing; TracksAdded names the tracks
    // written. 117, 51, 14, 38, 115, 127 or the failure.
    int addTracks(const std::vector<std::shared_ptr<Track>>& tracks, int position,
                  bool viaCratePath, bool shiftFollowing);
    // Fills the collection with the list's tracks in `sorting` (a crate replaces the pointer by
    // its crate collection): 54, 104, 117, 46, 127 or the query's code.
    int fillTrackCollection(std::shared_ptr<TrackCollection>& collection,
                            const TrackOrdering& sorting, DatabaseInterruptor interruptor);

    ValuePrimaryKey<long long> id;
    ValuePrimaryKey<int> type;
    Value<std::string> title;
    Value<std::string> path;
    Value<bool> isFolder;
    Value<int> trackCount;
    ValueNullable<int> ordering;
    ValueNullable<bool> isExplicitlyExported;

private:
    void fillPath();
    // The codes of writeEntries' early ends.
    struct EntryWriteCodes
    {
        int databaseGone;
        bool needsLibrarian;
        int noScope;
    };
    // Runs body in a write scope of the list's database (all or nothing): the codes above when
    // the database (or the librarian) is gone or the scope cannot begin, else body's code.
    int writeEntries(const EntryWriteCodes& codes,
                     const std::function<int(DatabaseWriteScope&, Database&)>& body);
    void postTrackCountChanged(DatabaseWriteScope& scope) const;
    // The entries of the list in its database's ListTrackList: 0 with count, or the failure.
    int readTrackEntryCount(long long& count) const;

    std::weak_ptr<Database> m_database;
    int m_databaseType = 0;
    std::weak_ptr<Librarian> m_librarian;
    std::vector<std::weak_ptr<Device>> m_devices;
};

// The same-database test of connections: both belong to the same Database object (two
// connections without one match each other).
bool connectionsShareDatabase(DatabaseConnectionInterface& first,
                              DatabaseConnectionInterface& second);

// Writes one ListHierarchy row (listId, listType) -> each related list other than the list
// itself (existing rows are kept): 0 or the first failure.
int writeListHierarchyRows(DatabaseConnectionInterface& connection, long long listId, int listType,
                           const std::vector<ListKey>& relatedLists);
// Gives every list of listType whose path begins with the old path the new path in its place
// (in one scope of the connection's database): 0, 115 for an invalid name, or the failure.
int renameListPathPrefix(DatabaseConnectionInterface& connection, int listType,
                         const std::vector<std::string>& oldNames,
                         const std::vector<std::string>& newNames);
// The tracks of a crate: over its devices when it has some, else over the attached databases
// of the mask (every track of them for a crate without path). Null on failure.
std::shared_ptr<TrackCollection> collectCrateTracks(const std::shared_ptr<List>& list,
                                                    int databaseTypeMask,
                                                    std::shared_ptr<TrackCollection> collection,
                                                    const TrackOrdering& sorting,
                                                    const DatabaseInterruptor& interruptor);
// collectCrateTracks for a crate; null for any other list.
std::shared_ptr<TrackCollection>
collectCrateTracksIfCrate(const std::shared_ptr<List>& list, int databaseTypeMask,
                          std::shared_ptr<TrackCollection> collection, const TrackOrdering& sorting,
                          const DatabaseInterruptor& interruptor);
// Binds the lists to the database and lets them follow their track counts: 0, 104 without
// database.
int attachListsToDatabase(const std::shared_ptr<Database>& database,
                          const std::vector<std::shared_ptr<List>>& lists);

} // namespace librarian
