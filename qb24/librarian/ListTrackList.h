// librarian::ListTrackList: the row class of table ListTrackList, one row per track entry of a
// list: the list (id and type, one composite foreign key into List), the track (local id, a
// foreign key into Track), where the track came from and its position in the list (from 1).
// Entries go with their list and with their track (ON DELETE CASCADE). Also the statements
// that renumber entries. A plain object used by one thread at a time.
#pragma once

#include "librarian/List.h"
#include "librarian/MappingClass.h"
#include "librarian/Track.h"
#include "librarian/Value.h"
#include "librarian/ValueForeignKey.h"
#include "librarian/ValueForeignKeyTuple.h"
#include "librarian/ValuePrimaryKey.h"

#include <string>

namespace librarian {

class ListTrackList : public MappingClass<ListTrackList>
{
public:
    static const std::string kTableName;
    static const std::string kId;
    static const std::string kListId;
    static const std::string kListType;
    static const std::string kTrackId;
    static const std::string kTrackIdInOriginDatabase;
    static const std::string kDatabaseUuid;
    static const std::string kTrackNumber;
    // Statement cache ids.
    static constexpr int kShiftTrackNumbersId = 5;
    static constexpr int kRemoveTrackAtId = 8;
    static constexpr int kRemoveAllTracksId = 50;
    static constexpr int kRemoveTrackId = 51;
    static constexpr int kUpdateTrackNumberId = 56;
    static constexpr int kRenumberId = 61;
    static constexpr int kHighestTrackNumberId = 62;
    // Result code: the connection has no database.
    static constexpr int kNoDatabase = 22;

    // id NULL and marked for generation, everything else zero or empty; nothing changed.
    ListTrackList();
    ListTrackList(const ListTrackList& other) = default;
    ListTrackList& operator=(const ListTrackList& other) = default;
    ~ListTrackList() override;

    static const ColumnTable& columnTable();

    // Adds `amount` (negative: moves down) to the track numbers >= first of one list.
    static int shiftTrackNumbers(DatabaseConnectionInterface& connection, long long listId,
                                 int listType, int first, int amount);
    // Sets the number of the entry (list, track, current number) to newNumber; an entry that
    // does not hold currentNumber is left alone (0).
    static int updateTrackNumber(DatabaseConnectionInterface& connection, long long listId,
                                 int listType, long long trackId, int currentNumber, int newNumber);
    // Numbers the entries of the list 1, 2, 3 ... in their present order (track number, then
    // entry id), writing only the entries whose number changes.
    static int renumber(DatabaseConnectionInterface& connection, long long listId, int listType);
    // The highest track number of the list: 0 with it, 9 when the list has no entries (number
    // untouched), else the failure.
    static int getHighestTrackNumber(DatabaseConnectionInterface& connection, long long listId,
                                     int listType, int& number);
    // Deletes the entries of the track (by universal id; a track of another database matches
    // nothing), of the track number, or every entry of the list. 22 when the connection has no
    // database; the first two mark the file for compaction.
    static int removeTrack(DatabaseConnectionInterface& connection, long long listId, int listType,
                           long long universalTrackId);
    static int removeTrackAt(DatabaseConnectionInterface& connection, long long listId,
                             int listType, int trackNumber);
    static int removeAllTracksOfList(int listType, long long listId,
                                     DatabaseConnectionInterface& connection);

    ValuePrimaryKey<long long> id;
    ValueForeignKeyTuple<long long, List> listId;
    ValueForeignKeyTuple<int, List> listType;
    ValueForeignKey<long long, Track> trackId;
    Value<long long> trackIdInOriginDatabase;
    Value<std::string> databaseUuid;
    Value<int> trackNumber;
    // Not a column: the universal id of the entry's track, filled by the joined list read
    // (Database::selectJoined); -1 while unknown.
    long long trackUniversalId = -1;
};

} // namespace librarian
