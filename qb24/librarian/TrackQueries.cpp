// The queries of librarian::Track over whole tables: the existence of a path, the bytes a
// track's values take, every track of the attached databases in an order, and the tracks whose
// packed copies changed.
#include "librarian/Track.h"

#include "librarian/Database.h"
#include "librarian/DatabaseConnectionInterface.h"
#include "librarian/EDatabaseType.h"
#include "librarian/EErrorCode.h"
#include "librarian/Librarian.h"
#include "librarian/LibrarianOperations.h"
#include "librarian/MultipleDatabaseConnectionInterface.h"
#include "librarian/StatementCache.h"
#include "librarian/StatementInterface.h"
#include "librarian/TrackCollection.h"
#include "librarian/TrackQueryBuilder.h"
#include "librarian/ValueVariantAccess.h"

#include <filesystem>
#include <mutex>
#include <sstream>

namespace librarian {

namespace {

constexpr int kMetaDataSizeId = 46;

// The category number of a side-table column, written into the statement text.
std::string sideCategoryText(const ValueBase& column)
{
    int category = 0;
    if (getIntFromVariant(column.categoryVariant(), category) != Success) {
        long long wide = 0;
        if (getInt64FromVariant(column.categoryVariant(), wide) == Success)
            return std::to_string(wide);
    }
    return std::to_string(category);
}

} // namespace

int Track::existsWithPath(const std::string& path, DatabaseConnectionInterface& connection,
                          bool& exists)
{
    exists = false;
    Track row;
    if (std::filesystem::path(path).has_root_directory()) {
        if (const std::shared_ptr<Database> database = connection.getDatabase())
            row.path.setValue(database->toStoredPath(path));
    } else {
        row.path.setValue(path);
    }
    std::shared_ptr<StatementInterface> statement;
    int rc = connection.createStatement("SELECT EXISTS(SELECT 1 FROM " + kTableName + " WHERE " +
                                            kPath + " = " + "?" + ") AS entryExists",
                                        statement);
    if (rc != Success)
        return rc;
    if (!statement)
        return NoConnection;
    std::unique_lock<StatementInterface> lock(*statement);
    rc = statement->bindValue(row.path.getVariant(), 1);
    if (rc == Success)
        rc = statement->executeForNextResult();
    if (rc == Success)
        rc = statement->getColumnBool(0, exists);
    return rc;
}

int Track::getMetaDataSize(long long trackId, DatabaseConnectionInterface& connection,
                           long long& size)
{
    size = 0;
    std::shared_ptr<StatementInterface> statement =
        connection.getCachedStatement(kTableName, kMetaDataSizeId);
    if (!statement) {
        const Track prototype;
        std::ostringstream select;
        std::ostringstream joins;
        select << "SELECT ";
        int n = 0;
        bool first = true;
        for (const ValueBase* column : prototype.getColumns()) {
            // A foreign key (the album-art link) counts nothing.
            if (column->isForeignKey())
                continue;
            if (!first)
                select << " + ";
            first = false;
            if (column->isReference()) {
                select << "LENGTH(ifnull(j" << n << "." << column->referenceValueColumn()
                       << ", 0))";
                joins << " LEFT JOIN " << column->referenceTable() << " AS j" << n << " ON j" << n
                      << "." << column->columnName() << " = t." << column->referenceKeyColumn()
                      << " AND j" << n << "." << column->categoryColumn() << " = "
                      << sideCategoryText(*column);
                ++n;
            } else {
                select << "LENGTH(ifnull(t." << column->columnName() << ", 0))";
            }
        }
        const std::string sql = select.str() + " FROM " + kTableName + " AS t " + joins.str() +
                                " WHERE t." + kId + "= ?";
        const int rc = connection.createStatement(sql, statement);
        if (rc != Success)
            return rc;
        if (!statement)
            return NoConnection;
        connection.cacheStatement(kTableName, kMetaDataSizeId, statement);
    }
    std::unique_lock<StatementInterface> lock(*statement);
    int rc = statement->bindValues({ValueVariant(trackId)});
    if (rc == Success)
        rc = statement->executeForNextResult();
    long long value = 0;
    if (rc == Success)
        rc = statement->getColumnInt64(0, value);
    if (rc == Success)
        size = value;
    return rc;
}

int Track::findAllWithOrderGetUniversalIds(
    MultipleDatabaseConnectionInterface& connection, const TrackOrdering& sorting,
    const std::vector<std::shared_ptr<DatabaseConnectionInterface>>& databases,
    const std::shared_ptr<TrackCollection>& result)
{
    if (!result)
        return TrackQueryBuilder::kNoResultCollection;
    Track catalogue;
    const std::shared_ptr<DatabaseConnectionInterface> first =
        connection.getDatabaseCount() > 0 ? connection.getConnection(0) : nullptr;
    const std::shared_ptr<Database> firstDatabase = first ? first->getDatabase() : nullptr;
    const std::shared_ptr<Librarian> librarian =
        firstDatabase ? firstDatabase->getLibrarian() : nullptr;
    if (librarian) {
        // No column is searched: every track column is excluded.
        std::vector<ValueBase*> excluded;
        for (int column = 0; column <= TrackColumnHighest; ++column)
            excluded.push_back(&catalogue.valueForColumn(column));
        const std::shared_ptr<TrackCollection> base =
            TrackCollection::create(librarian, result->getSourceFlags(), true);
        return TrackQueryBuilder::findAllContainingTextWithOrderGetUniversalIds(
            connection, *librarian, {}, excluded, sorting, databases, *base, false, result,
            DatabaseInterruptor());
    }

    // Without a librarian: a plain statement over the attached databases.
    std::vector<std::pair<int, int>> keys;
    for (const auto& entry : sorting)
        keys.emplace_back(entry.first, entry.second);
    const std::vector<std::pair<ValueBase*, int>> sortColumns =
        columnValuesForSortKeys(catalogue, keys);
    bool anyFileSystemDatabase = false;
    for (const auto& database : databases) {
        const std::shared_ptr<Database> object = database ? database->getDatabase() : nullptr;
        anyFileSystemDatabase =
            anyFileSystemDatabase || (object && (object->getType() & FileSystemDatabase) != 0);
    }
    std::ostringstream statement;
    bool any = false;
    const int count = connection.getDatabaseCount();
    for (int i = 0; i < count; ++i) {
        const std::shared_ptr<DatabaseConnectionInterface> attached = connection.getConnection(i);
        const std::shared_ptr<Database> object = attached ? attached->getDatabase() : nullptr;
        if (!anyFileSystemDatabase && object && (object->getType() & FileSystemDatabase) != 0)
            continue;
        const std::string alias = connection.getDatabaseAlias(i);
        const std::string prefix = alias.empty() ? std::string() : alias + ".";
        statement << (any ? " UNION SELECT " : "SELECT ") << prefix << kTableName << "." << kId
                  << ", " << i << " AS SourceDatabase";
        std::ostringstream joins;
        int n = 0;
        for (const auto& sortColumn : sortColumns) {
            const ValueBase& column = *sortColumn.first;
            ++n;
            const int kind = column.typeCode();
            statement << (kind == KindText ? ", UPPER(" : ", ");
            if (column.isReference() && !column.isPrimaryKey()) {
                // Tracks without the value keep their place (sorted as NULL).
                const std::string tn = "t" + std::to_string(n);
                statement << tn << "." << column.referenceValueColumn();
                joins << " LEFT JOIN " << prefix << column.referenceTable() << " AS " << tn
                      << " ON " << tn << "." << column.referenceKeyColumn() << " = " << prefix
                      << kTableName << "." << column.columnName() << " AND " << tn << "."
                      << column.categoryColumn() << " = " << sideCategoryText(column);
            } else {
                statement << prefix << column.tableName() << "." << column.columnName();
            }
            statement << (kind == KindText ? ")" : "") << " AS O" << n;
        }
        statement << " FROM " << prefix << kTableName << joins.str();
        any = true;
    }
    std::string ordering;
    for (std::size_t n = 0; n < sortColumns.size(); ++n) {
        if (sortColumns[n].first->isPrimaryKey())
            continue;
        ordering += (ordering.empty() ? " ORDER BY " : ", ") + std::string("O") +
                    std::to_string(n + 1) +
                    (sortColumns[n].second == OrderAscending ? " ASC" : " DESC");
    }
    statement << ordering;
    if (!any)
        return Success;
    std::shared_ptr<StatementInterface> prepared;
    int rc = connection.createStatement(statement.str(), prepared);
    if (rc != Success)
        return rc;
    if (!prepared)
        return NoConnection;
    std::vector<long long> ids;
    {
        std::unique_lock<StatementInterface> lock(*prepared);
        for (;;) {
            rc = prepared->executeForNextResult();
            if (rc != Success)
                break;
            long long localId = 0;
            int index = 0;
            rc = prepared->getColumnInt64(0, localId);
            if (rc == Success)
                rc = prepared->getColumnInt(1, index);
            if (rc != Success)
                return rc;
            const std::shared_ptr<DatabaseConnectionInterface> source =
                connection.getConnection(index);
            const std::shared_ptr<Database> database = source ? source->getDatabase() : nullptr;
            ids.push_back(database ? database->getUniversalTrackId(localId) : -1);
        }
    }
    if (rc != NoMoreRows)
        return rc;
    // The ids read are the result.
    result->setSorting(sorting);
    result->addTracks(ids, true);
    return Success;
}

int Track::findAllWithOrderGetUniversalIds(MultipleDatabaseConnectionInterface& connection,
                                           const TrackOrdering& sorting, int databaseMask,
                                           const std::shared_ptr<TrackCollection>& result)
{
    return findAllWithOrderGetUniversalIds(connection, sorting,
                                           connection.getConnectionsOfType(databaseMask), result);
}

int Track::findModifiedTracks(DatabaseConnectionInterface& connection, TrackCollection& result)
{
    const Track prototype;
    std::vector<std::shared_ptr<Track>> found;
    const int rc = Database::selectWhere<Track>(
        connection,
        {{&prototype.packedMetaDataChanged, Equal, ValueVariant(true)},
         {&prototype.packedPerformanceDataChanged, Equal, ValueVariant(true)}},
        And, {}, found);
    if (rc != Success)
        return rc;
    const std::shared_ptr<Database> database = connection.getDatabase();
    if (!database)
        return Success;
    std::vector<long long> ids;
    ids.reserve(found.size());
    for (const std::shared_ptr<Track>& track : found)
        ids.push_back(database->getUniversalTrackId(track->id.getValue()));
    return result.replaceUniversalIds(ids, DatabaseInterruptor());
}

int Track::getAllIds(DatabaseConnectionInterface& connection, std::vector<long long>& ids)
{
    return selectIds(connection, "SELECT " + kId + " FROM " + kTableName, {}, ids);
}

long long Track::universalIdFromUnionRow(MultipleDatabaseConnectionInterface& connection,
                                         StatementInterface& row, long long trackId)
{
    int databaseNumber = -1;
    if (row.getColumnInt(1, databaseNumber) != Success || databaseNumber < 0 ||
        databaseNumber >= connection.getDatabaseCount())
        return -1;
    const std::shared_ptr<DatabaseConnectionInterface> attached =
        connection.getConnection(databaseNumber);
    const std::shared_ptr<Database> database = attached ? attached->getDatabase() : nullptr;
    if (!database)
        return -1;
    return database->getUniversalTrackId(trackId);
}

int Track::findExternalReferencesToTrack(DatabaseConnectionInterface& connection,
                                         const std::string& databaseUuid, long long trackId,
                                         std::vector<long long>& universalIds)
{
    const std::shared_ptr<Database> database = connection.getDatabase();
    if (!database)
        return Success;
    const Track prototype;
    std::vector<std::shared_ptr<Track>> found;
    const int rc = Database::selectWhere<Track>(
        connection,
        {{&prototype.isExternalTrack, Equal, ValueVariant(true)},
         {&prototype.idTrackInExternalDatabase, Equal, ValueVariant(trackId)},
         {&prototype.uuidOfExternalDatabase, Equal, ValueVariant(databaseUuid)}},
        And, {}, found);
    if (rc != Success)
        return rc;
    for (const std::shared_ptr<Track>& track : found)
        universalIds.push_back(database->getUniversalTrackId(track->id.getValue()));
    return Success;
}

} // namespace librarian
