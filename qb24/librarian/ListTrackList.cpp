#include "librarian/ListTrackList.h"

#include "librarian/DatabaseConnectionInterface.h"
#include "librarian/EErrorCode.h"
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
    std::shared_ptr<StatementInterface> statement =
        connection.getCachedStatement(ListTrackList::kTableName, id);
    if (!statement) {
        const int rc = connection.createStatement(sql, statement);
        if (rc != Success)
            return rc;
        if (!statement)
            return NoConnection;
        connection.cacheStatement(ListTrackList::kTableName, id, statement);
    }
    std::unique_lock<StatementInterface> lock(*statement);
    const int rc = statement->bindValues(values);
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

} // namespace librarian
