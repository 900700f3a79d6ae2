// librarian::List_1_9_1: the table List as schema 1.9.1 had it (id, type, title, path,
// isFolder), so that migration steps write list rows with the columns of that time whatever
// later schemas added. It offers the list operations of that time; those on the list's entries
// (ListTrackList, whose layout has not changed since) are the current List's, run on a row of
// the same key bound to the same database. Made with std::make_shared; used by the migrating
// thread (or any one thread at a time).
#pragma once

#include "librarian/MappingClass.h"
#include "librarian/Value.h"
#include "librarian/ValuePrimaryKey.h"

#include <memory>
#include <string>
#include <vector>

namespace librarian {

class Database;
class Librarian;
class List;
class Track;

class List_1_9_1 : public MappingClass<List_1_9_1>, public std::enable_shared_from_this<List_1_9_1>
{
public:
    static const std::string kTableName;
    static const std::string kId;
    static const std::string kType;
    static const std::string kTitle;
    static const std::string kPath;
    static const std::string kIsFolder;
    // Statement cache id of the update by key.
    static constexpr int kUpdateId = 10;

    // id and type NULL and marked for generation, empty title and path, not a folder; nothing
    // changed; unbound.
    List_1_9_1();
    ~List_1_9_1() override;

    static const ColumnTable& columnTable();

    // Fills an empty path from the title (a top-level list), binds the row to the connection's
    // database (104 without one) and inserts it; missing keys are generated.
    int insert(DatabaseConnectionInterface& connection) override;
    // Binds the row to its database and to that database's librarian (weak links).
    void setDatabase(const std::shared_ptr<Database>& database);
    std::shared_ptr<Database> getDatabase() const { return m_database.lock(); }
    // Takes every column value of the other row, column by column.
    void assign(const List_1_9_1& other);

    // The number of entries of the list; 0 on any failure (also without database).
    long long countTracks() const;
    // The highest track number of the list's entries; 0 without entries or on failure.
    int getHighestTrackNumber() const;
    // Entry operations, as the current List's: tracks added at `position` (-1: at the end), by
    // universal id, removed by their local track ids or by their track numbers (the rest are
    // numbered 1..n again), all removed. 104 without database, else the operation's code.
    int addTrack(const std::shared_ptr<Track>& track, int position, bool viaCratePath,
                 bool shiftFollowing);
    int addTracks(const std::vector<std::shared_ptr<Track>>& tracks, int position,
                  bool viaCratePath, bool shiftFollowing);
    int addTracksByUniversalId(const std::vector<long long>& universalIds, int position);
    int removeTracks(const std::vector<long long>& trackIds);
    int removeTracksAtPositions(const std::vector<int>& positions);
    int removeAllTracks();
    // The list's universal id given by its database; -1 when the database is gone.
    long long universalId() const;
    // insert through the database's meta-data connection (104, 46).
    int save();
    // Deletes the row by its key and marks the file for compaction (104, 46).
    int remove();
    // Writes the non-key columns back by the key (an empty path is filled first): 104, 46 or
    // the statement's code; the changed marks are cleared on success.
    int update();

    ValuePrimaryKey<long long> id;
    ValuePrimaryKey<int> type;
    Value<std::string> title;
    Value<std::string> path;
    Value<bool> isFolder;

private:
    void fillPath();
    // A current List row with this row's key, title and path, bound to the same database; null
    // when the database is gone.
    std::shared_ptr<List> entryOwner() const;

    std::weak_ptr<Database> m_database;
    std::weak_ptr<Librarian> m_librarian;
};

} // namespace librarian
