#include "librarian/Information.h"

#include "librarian/DatabaseConnectionInterface.h"
#include "librarian/EErrorCode.h"
#include "librarian/StatementCache.h"
#include "librarian/StatementInterface.h"

#include <mutex>

namespace librarian {

const std::string Information::kTableName = "Information";
const std::string Information::kId = "id";
const std::string Information::kUuid = "uuid";
const std::string Information::kSchemaVersionMajor = "schemaVersionMajor";
const std::string Information::kSchemaVersionMinor = "schemaVersionMinor";
const std::string Information::kSchemaVersionPatch = "schemaVersionPatch";
const std::string Information::kCurrentPlayedIndiciator = "currentPlayedIndiciator";
const std::string Information::kLastRekordBoxLibraryImportReadCounter =
    "lastRekordBoxLibraryImportReadCounter";

Information::Information()
    : id(kTableName, kId, true, true, false), uuid(kTableName, kUuid),
      schemaVersionMajor(kTableName, kSchemaVersionMajor),
      schemaVersionMinor(kTableName, kSchemaVersionMinor),
      schemaVersionPatch(kTableName, kSchemaVersionPatch),
      currentPlayedIndiciator(kTableName, kCurrentPlayedIndiciator),
      lastRekordBoxLibraryImportReadCounter(kTableName, kLastRekordBoxLibraryImportReadCounter)
{
    clearModifiedFlags();
}

Information::~Information() = default;

const Information::ColumnTable& Information::columnTable()
{
    static const ColumnTable table = {
        [](Information& r) -> ValueBase& { return r.id; },
        [](Information& r) -> ValueBase& { return r.uuid; },
        [](Information& r) -> ValueBase& { return r.schemaVersionMajor; },
        [](Information& r) -> ValueBase& { return r.schemaVersionMinor; },
        [](Information& r) -> ValueBase& { return r.schemaVersionPatch; },
        [](Information& r) -> ValueBase& { return r.currentPlayedIndiciator; },
        [](Information& r) -> ValueBase& { return r.lastRekordBoxLibraryImportReadCounter; },
    };
    return table;
}

int Information::insert(DatabaseConnectionInterface& connection)
{
    const int rc = insertRow(connection);
    if (rc == ConstraintViolated)
        return update(connection);
    return rc;
}

int Information::update(DatabaseConnectionInterface& connection)
{
    const std::string key = kTableName + id.tableName() + id.columnName();
    std::shared_ptr<StatementInterface> statement = connection.getCachedStatement(key, kUpdateId);
    std::string assignments;
    std::vector<ValueVariant> values;
    for (const ValueBase* column : static_cast<const Information&>(*this).getColumns()) {
        if (column->isReference())
            continue;
        assignments += (assignments.empty() ? "" : ", ") + column->columnName() + " = ? ";
        values.push_back(column->getVariant());
    }
    values.push_back(id.getVariant());
    if (!statement) {
        const int rc = connection.createStatement(
            "UPDATE " + kTableName + " SET " + assignments + " WHERE " + kId + " = ?", statement);
        if (rc != Success)
            return rc;
        if (!statement)
            return NoConnection;
        connection.cacheStatement(key, kUpdateId, statement);
    }
    int rc = Success;
    {
        std::unique_lock<StatementInterface> lock(*statement);
        rc = statement->rebind(values);
    }
    if (rc != Success)
        return rc;
    clearModifiedFlags();
    return Success;
}

int Information::load(DatabaseConnectionInterface& connection, long long rowId)
{
    id.setValue(rowId);
    return loadByPrimaryKey(connection);
}

int Information::updateSchemaVersion(int major, int minor, int patch,
                                     DatabaseConnectionInterface& connection)
{
    std::shared_ptr<StatementInterface> statement;
    const int prepared = cachedStatement(
        connection, kTableName, kSchemaVersionUpdateId,
        "UPDATE " + kTableName + " SET " + kSchemaVersionMajor + " = ?, " + kSchemaVersionMinor +
            " = ?, " + kSchemaVersionPatch + " = ?" + " WHERE " + kId + " = ?",
        statement);
    if (prepared != Success)
        return prepared;
    std::unique_lock<StatementInterface> lock(*statement);
    const int rc = statement->bindValues(
        {ValueVariant(major), ValueVariant(minor), ValueVariant(patch), ValueVariant(1)});
    if (rc != Success)
        return rc;
    return statement->execute();
}

} // namespace librarian
