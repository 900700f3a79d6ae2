#include "librarian/UniqueColumnValues.h"

#include "librarian/Database.h"
#include "librarian/DatabaseConnectionInterface.h"
#include "librarian/Device.h"
#include "librarian/EErrorCode.h"
#include "librarian/Librarian.h"
#include "librarian/MultipleDatabaseConnectionInterface.h"
#include "librarian/StatementInterface.h"
#include "librarian/Track.h"
#include "librarian/TrackCollection.h"
#include "librarian/WordSearchSql.h"

#include <mutex>

namespace librarian {

int uniqueColumnValues(const TrackCollection& collection,
                       MultipleDatabaseConnectionInterface& connection, Librarian& librarian,
                       int columnNumber, std::vector<ValueVariant>& values)
{
    values.clear();
    Track track;
    const ValueBase& column = track.valueForColumn(columnNumber);
    if (column.isReference() && column.referenceTable() == Track::kListTrackListTable)
        return Success;
    const int kind = column.typeCode();
    const bool text = kind == KindText;

    const std::vector<long long> ids = collection.getUniversalIds();
    std::string sql;
    const int count = connection.getDatabaseCount();
    for (int j = 0; j < count; ++j) {
        const std::shared_ptr<DatabaseConnectionInterface> attached = connection.getConnection(j);
        const std::shared_ptr<Database> database = attached ? attached->getDatabase() : nullptr;
        if (!database)
            return TrackCollection::kNoDatabaseForConnection;
        std::string localIds;
        for (long long universalId : ids) {
            const long long local = universalId == -1 ? -1 : database->getLocalTrackId(universalId);
            if (local != -1)
                localIds += (localIds.empty() ? "" : ", ") + std::to_string(local);
        }
        if (localIds.empty())
            continue;
        const std::string alias = connection.getDatabaseAlias(j);
        const std::string prefix = alias.empty() ? std::string() : alias + ".";

        std::string value;
        std::string join;
        if (column.isReference()) {
            join = " LEFT JOIN " + prefix + column.referenceTable() + " m ON m." +
                   column.referenceKeyColumn() + " = t." + Track::kId;
            if (column.referenceTable() == Track::kCopiedTrackTable) {
                value = "(m." + column.referenceValueColumn() + " IS NOT NULL)";
            } else {
                join += " AND m." + column.categoryColumn() + " = " +
                        std::to_string(wordsearch::categoryNumber(column));
                value = "m." + column.referenceValueColumn();
            }
        } else if (column.columnName() == Track::kDrive) {
            const std::shared_ptr<Device> device = librarian.getDeviceOfDatabase(*database);
            value = device
                        ? wordsearch::quoteLiteral(device->isMainDrive() ? std::string("Main drive")
                                                                         : device->rootPath())
                        : std::string("NULL");
        } else if (column.columnName() == Track::kBpmAnalyzed) {
            value = "round(t." + Track::kBpmAnalyzed + ", " +
                    std::to_string(librarian.getBpmDecimals()) + ")";
        } else {
            value = "t." + column.columnName();
        }
        if (!sql.empty())
            sql += " UNION ";
        sql += "SELECT " + value + " AS value, " + (text ? "UPPER(" + value + ")" : value) +
               " AS valueUpper FROM " + prefix + Track::kTableName + " t" + join + " WHERE t." +
               Track::kId + " IN (" + localIds + ")";
    }
    if (sql.empty())
        return Success;
    // Distinct through the UNION; equal upper-case texts keep a fixed order by their value.
    sql += " ORDER BY valueUpper ASC, value ASC";

    std::shared_ptr<StatementInterface> statement;
    int rc = connection.createStatement(sql, statement);
    if (rc != Success)
        return rc;
    if (!statement)
        return NoConnection;
    const int readKind = (kind == KindDate || kind == KindTime) ? KindInt64 : kind;
    std::unique_lock<StatementInterface> lock(*statement);
    for (;;) {
        rc = statement->executeForNextResult();
        if (rc == NoMoreRows)
            return Success;
        if (rc != Success)
            return rc;
        ValueVariant value;
        rc = statement->getColumnValue(readKind, 0, value);
        if (rc != Success)
            return rc;
        values.push_back(std::move(value));
    }
}

} // namespace librarian
