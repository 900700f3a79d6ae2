#include "librarian/ListTrackQuery.h"

#include "librarian/Database.h"
#include "librarian/DatabaseConnectionInterface.h"
#include "librarian/Device.h"
#include "librarian/EDatabaseType.h"
#include "librarian/EErrorCode.h"
#include "librarian/Librarian.h"
#include "librarian/LibrarianOperations.h"
#include "librarian/List.h"
#include "librarian/ListTrackList.h"
#include "librarian/MultipleDatabaseConnectionInterface.h"
#include "librarian/exception.h"
#include "librarian/StatementInterface.h"
#include "librarian/Track.h"
#include "librarian/TrackCollection.h"
#include "librarian/TrackQueryBuilder.h"
#include "librarian/TrackTextSearchCondition.h"
#include "librarian/ValueVariantAccess.h"
#include "librarian/WordSearchSql.h"

#include <algorithm>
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

namespace librarian {

namespace {

// The expression of a sort or filter value of the list query: a side-table column through its
// join "j" + n, a Track column through the join "jt".
struct ListQueryColumn
{
    const ValueBase* column = nullptr;
    int join = 0; // n of the side-table join; 0 none
};

// The per-database text of the list query.
struct ListQuerySelect
{
    std::ostringstream select;
    std::ostringstream joins;
    std::ostringstream filters;
    std::vector<ValueVariant> joinValues;
    std::vector<ValueVariant> filterValues;
    bool trackJoined = false;
    std::map<const ValueBase*, int> sideJoins;
    int joinCount = 0;
};

std::string listQueryExpressionHead(int kind, const std::string& dayHead,
                                    const std::string& timeHead)
{
    if (kind == KindText)
        return ", UPPER(";
    if (kind == KindDate)
        return " , " + dayHead;
    if (kind == KindTime)
        return " , " + timeHead;
    return ", ";
}

std::string listQueryExpressionTail(int kind, const std::string& dateTail)
{
    if (kind == KindText)
        return ")";
    if (kind == KindDate || kind == KindTime)
        return dateTail;
    return std::string();
}

// Joins the side table of a category column (once per column); `outer` keeps the tracks that
// have no value of the category (a sort must never hide them).
int joinSideTable(ListQuerySelect& part, const std::string& prefix, const ValueBase& column,
                  bool outer)
{
    auto found = part.sideJoins.find(&column);
    if (found != part.sideJoins.end())
        return found->second;
    const int n = ++part.joinCount;
    const std::string side = column.referenceTable();
    const std::string jn = "j" + std::to_string(n);
    const bool copied = side == Track::kCopiedTrackTable;
    part.joins << ((outer || copied) ? " LEFT JOIN " : " INNER JOIN ") << prefix << side << " AS "
               << jn << " ON " << jn << "." << column.referenceKeyColumn() << " = t."
               << Track::kListTrackListTrackId;
    if (!copied) {
        part.joins << " AND " << jn << "." << column.categoryColumn() << " = ? ";
        part.joinValues.push_back(column.categoryVariant());
    }
    part.sideJoins[&column] = n;
    return n;
}

void joinTrackTable(ListQuerySelect& part, const std::string& prefix)
{
    if (part.trackJoined)
        return;
    part.trackJoined = true;
    part.joins << " INNER JOIN " << prefix << Track::kTableName << " AS jt ON jt." << Track::kId
               << " = t." << Track::kListTrackListTrackId;
}

} // namespace

int findListTracksWithOrder(
    MultipleDatabaseConnectionInterface& connection, int listType,
    const std::vector<std::string>& path, bool isFolder,
    const std::vector<std::shared_ptr<DatabaseConnectionInterface>>& databases,
    const TrackOrdering& sorting, bool matchBelow, const std::shared_ptr<TrackCollection>& result,
    const DatabaseInterruptor& interruptor)
{
    if (!result)
        return TrackQueryBuilder::kNoResultCollection;
    try {
        const std::string pathText = List::joinPath(path);
        Track catalogue;
        std::vector<std::pair<int, int>> sortKeys;
        for (const auto& entry : sorting)
            sortKeys.emplace_back(entry.first, entry.second);
        const std::vector<std::pair<ValueBase*, int>> sortColumns =
            columnValuesForSortKeys(catalogue, sortKeys);
        const bool grouping = isFolder || listType == Crate;
        const FilterMap filter = result->getFilter();

        std::vector<std::shared_ptr<Database>> wanted;
        for (const std::shared_ptr<DatabaseConnectionInterface>& database : databases) {
            if (database && database->getDatabase())
                wanted.push_back(database->getDatabase());
        }

        std::ostringstream statement;
        std::ostringstream ordering;
        std::vector<ValueVariant> values;
        bool anyDatabase = false;
        const int count = connection.getDatabaseCount();
        for (int i = 0; i < count; ++i) {
            const std::shared_ptr<DatabaseConnectionInterface> attached =
                connection.getConnection(i);
            const std::shared_ptr<Database> database = attached ? attached->getDatabase() : nullptr;
            if (!database || (database->getType() & FileSystemDatabase) != 0 ||
                std::find(wanted.begin(), wanted.end(), database) == wanted.end())
                continue;
            const std::string alias = connection.getDatabaseAlias(i);
            const std::string prefix = alias.empty() ? std::string() : alias + ".";
            const std::string dayHead = attached->getDateStorageExpressionBegin();
            const std::string timeHead = attached->getDateTimeStorageExpressionBegin();
            const std::string dateTail = attached->getDateStorageExpressionEnd();
            const bool first = !anyDatabase;

            ListQuerySelect part;
            part.select << "SELECT t." << Track::kListTrackListTrackId << " AS TrackId" << i << ", "
                        << i << " AS SourceDatabase, t." << ListTrackList::kId
                        << ", ROW_NUMBER() OVER(ORDER BY t." << ListTrackList::kListId
                        << " << 32 | t." << ListTrackList::kTrackNumber << ") AS "
                        << ListTrackList::kTrackNumber;
            int n = 0;
            for (const auto& sortColumn : sortColumns) {
                const ValueBase& column = *sortColumn.first;
                const int kind = column.typeCode();
                std::string item;
                if (column.isReference() && column.referenceTable() == Track::kListTrackListTable) {
                    item = ListTrackList::kTrackNumber;
                } else if (column.isReference()) {
                    const int join = joinSideTable(part, prefix, column, true);
                    ++n;
                    const std::string value =
                        "j" + std::to_string(join) + "." + column.referenceValueColumn();
                    if (column.referenceTable() == Track::kCopiedTrackTable)
                        part.select << ", (" << value << " IS NOT NULL)";
                    else
                        part.select << listQueryExpressionHead(kind, dayHead, timeHead) << value
                                    << listQueryExpressionTail(kind, dateTail);
                    part.select << " AS v" << n;
                    item = "v" + std::to_string(n);
                } else if (column.tableName() == Track::kTableName &&
                           column.columnName() == Track::kDrive) {
                    const std::shared_ptr<Librarian> librarian = database->getLibrarian();
                    const std::shared_ptr<Device> device =
                        librarian ? librarian->getDeviceOfDatabase(*database) : nullptr;
                    part.select << ", "
                                << wordsearch::quoteLiteral(device && !device->isMainDrive()
                                                                ? device->rootPath()
                                                                : std::string("Main drive"))
                                << " AS drive";
                    item = "drive";
                } else {
                    joinTrackTable(part, prefix);
                    ++n;
                    part.select << listQueryExpressionHead(kind, dayHead, timeHead);
                    if (column.columnName() == Track::kBpmAnalyzed)
                        part.select << "COALESCE(jt." << Track::kBpmAnalyzed << ",jt."
                                    << Track::kBpm << ")";
                    else
                        part.select << "jt." << column.columnName();
                    part.select << listQueryExpressionTail(kind, dateTail) << " AS v" << n;
                    item = "v" + std::to_string(n);
                }
                if (first) {
                    ordering << (ordering.tellp() > 0 ? ", " : " ORDER BY ") << item
                             << (sortColumn.second != OrderAscending ? " DESC " : " ASC ");
                }
            }

            for (const auto& entry : filter) {
                if (entry.second.empty())
                    continue;
                const ValueBase& column = catalogue.valueForColumn(entry.first);
                std::string expression;
                if (column.isReference()) {
                    const int join = joinSideTable(part, prefix, column, false);
                    expression = "j" + std::to_string(join) + "." + column.referenceValueColumn();
                } else {
                    joinTrackTable(part, prefix);
                    expression = column.columnName() == Track::kBpmAnalyzed
                                     ? "round(jt." + column.columnName() + ")"
                                     : "jt." + column.columnName();
                }
                bool hasNull = false;
                std::vector<ValueVariant> accepted;
                for (const ValueVariant& value : entry.second) {
                    if (isNull(value))
                        hasNull = true;
                    else
                        accepted.push_back(value);
                }
                std::string list;
                for (std::size_t k = 0; k < accepted.size(); ++k)
                    list += k ? ", ?" : "?";
                part.filters << " AND ( ";
                if (hasNull && accepted.empty())
                    part.filters << expression << " IS NULL";
                else if (hasNull)
                    part.filters << expression << " IS NULL OR " << expression << " IN (" << list
                                 << " )";
                else
                    part.filters << expression << " IN (" << list << " )";
                part.filters << " )";
                part.filterValues.insert(part.filterValues.end(), accepted.begin(), accepted.end());
            }

            if (anyDatabase)
                statement << " UNION ";
            anyDatabase = true;
            // The list and (with matchBelow) the lists below it: an exact, case-sensitive prefix
            // of the stored path text; list names are never patterns.
            statement << part.select.str() << " FROM " << prefix << ListTrackList::kTableName
                      << " AS t" << part.joins.str() << " WHERE t." << ListTrackList::kListType
                      << " = ? AND t." << ListTrackList::kListId << " IN ( SELECT " << List::kId
                      << " FROM " << prefix << List::kTableName << " WHERE " << List::kType
                      << " = ? AND "
                      << (matchBelow ? "substr(" + List::kPath + ", 1, length(?)) = ?"
                                     : List::kPath + " = ?")
                      << " )" << part.filters.str();
            if (grouping)
                statement << " GROUP BY TrackId" << i;
            values.insert(values.end(), part.joinValues.begin(), part.joinValues.end());
            values.emplace_back(listType);
            values.emplace_back(listType);
            values.emplace_back(pathText);
            if (matchBelow)
                values.emplace_back(pathText);
            values.insert(values.end(), part.filterValues.begin(), part.filterValues.end());
        }
        if (!anyDatabase)
            return Success;
        if (!sorting.empty())
            statement << " " << ordering.str();

        std::shared_ptr<StatementInterface> prepared;
        int rc = connection.createStatement(statement.str(), prepared);
        if (rc != Success)
            return rc;
        if (!prepared)
            return NoConnection;
        std::vector<TrackCollectionListEntry> batch;
        std::map<int, std::shared_ptr<Database>> sources;
        {
            std::unique_lock<StatementInterface> lock(*prepared);
            rc = prepared->bindValues(values);
            if (rc != Success)
                return rc;
            for (;;) {
                rc = prepared->executeForNextResult();
                if (rc != Success)
                    break;
                long long localId = 0;
                int index = -1;
                TrackCollectionListEntry entry;
                rc = prepared->getColumnInt64(0, localId);
                if (rc == Success)
                    rc = prepared->getColumnInt(1, index);
                if (rc == Success)
                    rc = prepared->getColumnInt64(2, entry.listEntryId);
                if (rc == Success)
                    rc = prepared->getColumnInt(3, entry.position);
                if (rc != Success)
                    break;
                auto source = sources.find(index);
                if (source == sources.end()) {
                    const std::shared_ptr<DatabaseConnectionInterface> attached =
                        connection.getConnection(index);
                    source =
                        sources.emplace(index, attached ? attached->getDatabase() : nullptr).first;
                }
                entry.universalId =
                    source->second ? source->second->getUniversalTrackId(localId) : -1;
                batch.push_back(entry);
                if (batch.size() >= kEntryBatch) {
                    rc = result->addListEntries(batch);
                    batch.clear();
                    if (rc != Success)
                        break;
                }
            }
        }
        if (!batch.empty()) {
            const int added = result->addListEntries(batch);
            if (rc == NoMoreRows && added != Success)
                rc = added;
        }
        if (rc != Success && rc != NoMoreRows)
            return rc;
        rc = result->updateTotals(true, interruptor);
        return rc == NoMoreRows ? Success : rc;
    } catch (const exception& error) {
        return error.code;
    }
}

int findListTracksWithOrder(
    MultipleDatabaseConnectionInterface* connection, int listType,
    const std::vector<std::string>& path, bool isFolder,
    const std::vector<std::shared_ptr<DatabaseConnectionInterface>>& databases,
    const TrackOrdering& sorting, bool matchBelow, std::shared_ptr<TrackCollection> result,
    DatabaseInterruptor interruptor)
{
    if (!connection)
        return NoConnection;
    return findListTracksWithOrder(*connection, listType, path, isFolder, databases, sorting,
                                   matchBelow, result, interruptor);
}

} // namespace librarian
