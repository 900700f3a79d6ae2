// librarian::List: the row class of table List, one row per playlist, history list, prepare
// list or crate of a library database (identified by the pair id, type). Besides its eight
// columns a row knows the database that stores it (and that database's kind) and the librarian
// whose notifier announces its changes. Rows are shared by std::shared_ptr between jobs,
// controllers and the user interface; a row has no lock and is written by one thread at a time.
#pragma once

#include "librarian/EListType.h"
#include "librarian/MappingClass.h"
#include "librarian/TrackOrder.h"
#include "librarian/Value.h"
#include "librarian/ValueNullable.h"
#include "librarian/ValuePrimaryKey.h"
#include "statemap/base/Notifier.h"

#include <memory>
#include <string>
#include <vector>

namespace librarian {

class Database;
class Device;
class Librarian;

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
    static constexpr int kNoConnectionLeased = 46;
    static constexpr int kStorageDatabaseGone = 104;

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
    // Writes every column of the row back by its key (104, 46); the marks are cleared.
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

} // namespace librarian
