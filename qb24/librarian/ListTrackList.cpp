#include "librarian/ListTrackList.h"

#include "librarian/Database.h"
#include "librarian/DatabaseConnectionInterface.h"
#include "librarian/EErrorCode.h"
#include "librarian/StatementCache.h"
#include "librarian/StatementInterface.h"

#include <mutex>

namespace librarian {

const std::string ListTrackList::kTableName = "ListTrackList";
const std::string ListTrackList::kId = "id";
const std::string ListTrackList::kListId = "listId";
const std::string ListTrackList::kListType = "listType";
const std::string ListTrackList::kTrackId = "trackId";
const std::string ListTrackList::kTrackIdInOriginDatabase = "trackIdInOriginDatabase";
const std::string ListTrackList::kDatabaseUuid = "databaseUuid";
const std::string ListTrackList::kTrackNumber = "trackNumber";

namespace {

// The statement cached under (the table name, id), or sql prepared and cached; then bound with
// values and run to its end.
int runCached(DatabaseConnectionInterface& connection, int id, const std::string& sql,
              const std::vector<ValueVariant>& values)
{
    std::shared_ptr<StatementInterface> statement;
    int rc = cachedStatement(connection, ListTrackList::kTableName, id, sql, statement);
    if (rc != Success)
        return rc;
    std::unique_lock<StatementInterface> lock(*statement);
    rc = statement->bindValues(values);
    if (rc != Success)
        return rc;
    return statement->execute();
}

} // namespace

ListTrackList::ListTrackList()
    : id(kTableName, kId, false, true, true),
      listId(kTableName, kListId, ForeignKeyCascade, ForeignKeyNoAction,
             {{kListType, List::kType}}),
      listType(kTableName, kListType, ForeignKeyCascade, ForeignKeyNoAction,
               {{kListId, List::kId}}),
      trackId(kTableName, kTrackId, ForeignKeyCascade, ForeignKeyNoAction),
      trackIdInOriginDatabase(kTableName, kTrackIdInOriginDatabase),
      databaseUuid(kTableName, kDatabaseUuid), trackNumber(kTableName, kTrackNumber)
{
    clearModifiedFlags();
}

ListTrackList::~ListTrackList() = default;

const ListTrackList::ColumnTable& ListTrackList::columnTable()
{
    static const ColumnTable table = {
        [](ListTrackList& r) -> ValueBase& { return r.id; },
        [](ListTrackList& r) -> ValueBase& { return r.listId; },
        [](ListTrackList& r) -> ValueBase& { return r.listType; },
        [](ListTrackList& r) -> ValueBase& { return r.trackId; },
        [](ListTrackList& r) -> ValueBase& { return r.trackIdInOriginDatabase; },
        [](ListTrackList& r) -> ValueBase& { return r.databaseUuid; },
        [](ListTrackList& r) -> ValueBase& { return r.trackNumber; },
    };
    return table;
}

int ListTrackList::shiftTrackNumbers(DatabaseConnectionInterface& connection, long long listId,
                                     int listType, int first, int amount)
{
    return runCached(
        connection, kShiftTrackNumbersId,
        "UPDATE " + kTableName + " SET " + kTrackNumber + " = " + kTrackNumber + " + ? WHERE " +
            kListId + " = ? AND " + kListType + " = ? AND " + kTrackNumber + " >= ?",
        {ValueVariant(amount), ValueVariant(listId), ValueVariant(listType), ValueVariant(first)});
}

int ListTrackList::updateTrackNumber(DatabaseConnectionInterface& connection, long long listId,
                                     int listType, long long trackId, int currentNumber,
                                     int newNumber)
{
    return runCached(connection, kUpdateTrackNumberId,
                     "UPDATE " + kTableName + " SET " + kTrackNumber + " = ?" + " WHERE " +
                         kListId + " = ? AND " + kListType + " = ? AND " + kTrackId + " = ? AND " +
                         kTrackNumber + " = ?",
                     {ValueVariant(newNumber), ValueVariant(listId), ValueVariant(listType),
                      ValueVariant(trackId), ValueVariant(currentNumber)});
}

int ListTrackList::renumber(DatabaseConnectionInterface& connection, long long listId, int listType)
{
    return runCached(connection, kRenumberId,
                     "UPDATE " + kTableName + " SET " + kTrackNumber + " = r.n FROM (SELECT " +
                         kId + " AS entryId, ROW_NUMBER() OVER (ORDER BY " + kTrackNumber + ", " +
                         kId + ") AS n FROM " + kTableName + " WHERE " + kListId + " = ? AND " +
                         kListType + " = ?) AS r WHERE " + kTableName + "." + kId +
                         " = r.entryId AND " + kTableName + "." + kTrackNumber + " IS NOT r.n",
                     {ValueVariant(listId), ValueVariant(listType)});
}

int ListTrackList::getHighestTrackNumber(DatabaseConnectionInterface& connection, long long listId,
                                         int listType, int& number)
{
    std::shared_ptr<StatementInterface> statement;
    const int prepared = cachedStatement(connection, kTableName, kHighestTrackNumberId,
                                         "SELECT MAX(" + kTrackNumber + ") FROM " + kTableName +
                                             " WHERE " + kListId + " = ? AND " + kListType + " = ?",
                                         statement);
    if (prepared != Success)
        return prepared;
    std::unique_lock<StatementInterface> lock(*statement);
    int rc = statement->bindValues({ValueVariant(listId), ValueVariant(listType)});
    if (rc == Success)
        rc = statement->executeForNextResult();
    if (rc != Success)
        return rc;
    int value = 0;
    rc = statement->getColumnInt(0, value);
    if (rc == ValueIsNull)
        return NoMoreRows;
    if (rc == Success)
        number = value;
    return rc;
}

int ListTrackList::removeTrack(DatabaseConnectionInterface& connection, long long listId,
                               int listType, long long universalTrackId)
{
    const std::shared_ptr<Database> database = connection.getDatabase();
    if (!database)
        return kNoDatabase;
    const long long localId = database->getLocalTrackId(universalTrackId);
    const int rc = runCached(connection, kRemoveTrackId,
                             "DELETE FROM " + kTableName + " WHERE " + kListId + " = ? AND " +
                                 kListType + " = ? AND " + kTrackId + " = ?",
                             {ValueVariant(listId), ValueVariant(listType), ValueVariant(localId)});
    if (rc == Success)
        connection.markForCompaction();
    return rc;
}

int ListTrackList::removeTrackAt(DatabaseConnectionInterface& connection, long long listId,
                                 int listType, int trackNumber)
{
    if (!connection.getDatabase())
        return kNoDatabase;
    const int rc =
        runCached(connection, kRemoveTrackAtId,
                  "DELETE FROM " + kTableName + " WHERE " + kListId + " = ? AND " + kListType +
                      " = ? AND " + kTrackNumber + " = ?",
                  {ValueVariant(listId), ValueVariant(listType), ValueVariant(trackNumber)});
    if (rc == Success)
        connection.markForCompaction();
    return rc;
}

int ListTrackList::removeAllTracksOfList(int listType, long long listId,
                                         DatabaseConnectionInterface& connection)
{
    return runCached(connection, kRemoveAllTracksId,
                     "DELETE FROM " + kTableName + " WHERE " + kListType + " = ? AND " + kListId +
                         " = ?",
                     {ValueVariant(listType), ValueVariant(listId)});
}

} // namespace librarian
