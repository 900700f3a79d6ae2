#include "librarian/ListTrackQuery.h"

#include "librarian/Database.h"
#include "librarian/DatabaseConnectionInterface.h"
#include "librarian/Device.h"
#include "librarian/EErrorCode.h"
#include "librarian/Librarian.h"
#include "librarian/List.h"
#include "librarian/StatementInterface.h"
#include "librarian/Track.h"
#include "librarian/TrackCollection.h"
#include "librarian/TrackQueryBuilder.h"
#include "librarian/TrackTextSearchCondition.h"
#include "librarian/WordSearchSql.h"

#include <map>
#include <mutex>
#include <sstream>

namespace librarian {
namespace {

constexpr std::size_t kEntryBatch = 500;

// The sort value of one column for the list query (alias "o" + n for side tables).
std::string sortExpression(DatabaseConnectionInterface& connection, Librarian* librarian,
                           const std::shared_ptr<Database>& database, const ValueBase& column,
                           int n, std::ostream& joins)
{
    const int kind = column.typeCode();
    if (column.isReference()) {
        const std::string side = column.referenceTable();
        if (side == Track::kListTrackListTable)
            return "tl." + column.referenceValueColumn();
        const std::string alias = "o" + std::to_string(n);
        joins << "LEFT JOIN " << side << " AS " << alias << " ON " << alias << "."
              << column.referenceKeyColumn() << " = tl." << Track::kListTrackListTrackId << " ";
        if (side == Track::kCopiedTrackTable)
            return "(" + alias + "." + column.referenceValueColumn() + " IS NOT NULL)";
        joins << "AND " << alias << "." << column.categoryColumn() << " = "
              << wordsearch::categoryNumber(column) << " ";
        const std::string value = alias + "." + column.referenceValueColumn();
        if (kind == KindDate)
            return connection.getDateStorageExpressionBegin() + value +
                   connection.getDateStorageExpressionEnd();
        if (kind == KindTime)
            return connection.getDateTimeStorageExpressionBegin() + value +
                   connection.getDateTimeStorageExpressionEnd();
        if (kind == KindText)
            return "UPPER(" + value + ")";
        return value;
    }
    if (column.tableName() == Track::kTableName && column.columnName() == Track::kDrive) {
        std::shared_ptr<Device> device =
            librarian && database ? librarian->getDeviceOfDatabase(*database) : nullptr;
        if (!device)
            return "NULL";
        return wordsearch::quoteLiteral(device->isMainDrive() ? std::string("Main drive")
                                                              : device->rootPath());
    }
    if (column.columnName() == Track::kBpmAnalyzed)
        return "COALESCE(t." + Track::kBpmAnalyzed + ",t." + Track::kBpm + ")";
    if (kind == KindText)
        return "UPPER(t." + column.columnName() + ")";
    return "t." + column.columnName();
}

} // namespace

int loadListIntoTrackCollection(const std::shared_ptr<List>& list,
                                DatabaseConnectionInterface& connection,
                                const std::vector<std::string>& allWords,
                                const std::vector<std::string>& anyWords,
                                const std::vector<ValueBase*>& excludedColumns,
                                const TrackOrdering& sorting, const TrackCollection& source,
                                const std::shared_ptr<TrackCollection>& target,
                                const DatabaseInterruptor& interruptor)
{
    const std::shared_ptr<Database> database = connection.getDatabase();
    if (!database)
        return TrackCollection::kNoDatabaseForConnection;
    // Playlists and prepare lists number their entries; history lists are lists as well.
    if (!(source.getSourceFlags() &
          (TrackCollection::NumberedListSource | TrackCollection::HistoryListSource)))
        return kNotListSourced;
    const std::shared_ptr<List> sourceList = source.getSourceList();
    if (!sourceList || !list || sourceList->id.isNull() || sourceList->id.getValue() == -1)
        return kNotListSourced;
    if (!target)
        return TrackQueryBuilder::kNoResultCollection;

    const std::shared_ptr<Librarian> librarian = database->getLibrarian();
    const int bpmDecimals = librarian ? static_cast<int>(librarian->getBpmDecimals()) : 2;

    std::ostringstream select;
    std::ostringstream joins;
    std::ostringstream condition;
    std::ostringstream ordering;
    select << "SELECT tl." << Track::kListTrackListTrackId << ", tl."
           << Track::kListTrackListTrackNumber << ", tl.id";
    joins << " LEFT JOIN " << Track::kTableName << " AS t ON t." << Track::kId << " = tl."
          << Track::kListTrackListTrackId << " ";
    Track track;
    int n = 0;
    for (const auto& entry : sorting) {
        ++n;
        const std::string expression = sortExpression(connection, librarian.get(), database,
                                                      track.valueForColumn(entry.first), n, joins);
        select << ", " << expression << " AS v" << n;
        ordering << "v" << n << (entry.second != OrderAscending ? " DESC" : " ASC") << ", ";
    }
    ordering << "tl." << Track::kListTrackListTrackNumber << " ASC";

    // The list itself, and with its folder flag the lists below it (exact, case-sensitive
    // comparisons of the stored path: list names are never patterns).
    const std::string path = sourceList->path.getValue();
    std::vector<ValueVariant> whereValues{sourceList->type.getValue(), path};
    condition << " WHERE tl." << List::kListTrackListListId << " IN (SELECT " << List::kId
              << " FROM " << List::kTableName << " WHERE " << List::kType << " = ? AND ("
              << List::kPath << " = ?";
    if (sourceList->isFolder.getValue()) {
        condition << " OR substr(" << List::kPath << ", 1, length(?)) = ?";
        whereValues.emplace_back(path);
        whereValues.emplace_back(path);
    }
    condition << ")) AND tl." << List::kListTrackListListType << " = ? ";
    whereValues.emplace_back(sourceList->type.getValue());

    std::map<std::string, std::string> aliases;
    int joinCounter = 0;
    std::vector<ValueVariant> conditionValues;
    std::vector<ValueVariant> joinValues;
    if (!allWords.empty()) {
        const int rc = buildTrackTextSearchCondition(true, connection, joins, condition, allWords,
                                                     excludedColumns, aliases, joinCounter,
                                                     conditionValues, joinValues, bpmDecimals);
        if (rc != Success)
            return rc;
    }
    if (!anyWords.empty()) {
        const int rc = buildTrackTextSearchCondition(false, connection, joins, condition, anyWords,
                                                     excludedColumns, aliases, joinCounter,
                                                     conditionValues, joinValues, bpmDecimals);
        if (rc != Success)
            return rc;
    }

    const std::string sql = select.str() + " FROM " + Track::kListTrackListTable + " AS tl" +
                            joins.str() + condition.str() + " ORDER BY " + ordering.str();
    std::vector<ValueVariant> values = joinValues;
    values.insert(values.end(), whereValues.begin(), whereValues.end());
    values.insert(values.end(), conditionValues.begin(), conditionValues.end());

    std::shared_ptr<StatementInterface> statement;
    int rc = connection.createStatement(sql, statement);
    if (rc != Success)
        return rc;
    if (!statement)
        return NoConnection;
    std::vector<TrackCollectionListEntry> batch;
    {
        std::unique_lock<StatementInterface> lock(*statement);
        rc = statement->bindValues(values);
        if (rc != Success)
            return rc;
        for (;;) {
            rc = statement->executeForNextResult();
            if (rc != Success)
                break;
            TrackCollectionListEntry entry;
            long long localId = 0;
            rc = statement->getColumnInt64(0, localId);
            if (rc == Success)
                rc = statement->getColumnInt(1, entry.position);
            if (rc == Success)
                rc = statement->getColumnInt64(2, entry.listEntryId);
            if (rc != Success)
                break;
            entry.universalId = database->getUniversalTrackId(localId);
            batch.push_back(entry);
            if (batch.size() >= kEntryBatch) {
                target->addListEntries(batch);
                batch.clear();
            }
        }
    }
    if (!batch.empty())
        target->addListEntries(batch);
    if (rc != NoMoreRows)
        return rc;
    target->setSourceList(list);
    return target->updateTotals(true, interruptor);
}

} // namespace librarian
