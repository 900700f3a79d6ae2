#include "librarian/PerformanceData.h"

#include "librarian/Database.h"
#include "librarian/DatabaseConnectionInterface.h"
#include "librarian/Device.h"
#include "librarian/EErrorCode.h"
#include "librarian/Librarian.h"
#include "librarian/StatementInterface.h"

#include <mutex>

namespace librarian {

const std::string PerformanceData::kTableName = "PerformanceData";
const std::string PerformanceData::kId = "id";
const std::string PerformanceData::kIsAnalyzed = "isAnalyzed";
const std::string PerformanceData::kIsRendered = "isRendered";
const std::string PerformanceData::kTrackData = "trackData";
const std::string PerformanceData::kHighResolutionWaveFormData = "highResolutionWaveFormData";
const std::string PerformanceData::kOverviewWaveFormData = "overviewWaveFormData";
const std::string PerformanceData::kBeatData = "beatData";
const std::string PerformanceData::kQuickCues = "quickCues";
const std::string PerformanceData::kLoops = "loops";
const std::string PerformanceData::kHasSeratoValues = "hasSeratoValues";
const std::string PerformanceData::kHasRekordboxValues = "hasRekordboxValues";
const std::string PerformanceData::kHasTraktorValues = "hasTraktorValues";

PerformanceDataKey::PerformanceDataKey(std::string tableName, std::string columnName)
    : ValuePrimaryKey<long long>(std::move(tableName), std::move(columnName), false, true, false)
{}

PerformanceData::PerformanceData()
    : id(kTableName, kId), isAnalyzed(kTableName, kIsAnalyzed), isRendered(kTableName, kIsRendered),
      trackData(kTableName, kTrackData),
      highResolutionWaveFormData(kTableName, kHighResolutionWaveFormData),
      overviewWaveFormData(kTableName, kOverviewWaveFormData), beatData(kTableName, kBeatData),
      quickCues(kTableName, kQuickCues), loops(kTableName, kLoops),
      hasSeratoValues(kTableName, kHasSeratoValues),
      hasRekordboxValues(kTableName, kHasRekordboxValues),
      hasTraktorValues(kTableName, kHasTraktorValues)
{
    clearModifiedFlags();
}

PerformanceData::~PerformanceData() = default;

std::shared_ptr<PerformanceData> PerformanceData::create()
{
    return std::make_shared<PerformanceData>();
}

const PerformanceData::ColumnTable& PerformanceData::columnTable()
{
    static const ColumnTable table = {
        [](PerformanceData& r) -> ValueBase& { return r.id; },
        [](PerformanceData& r) -> ValueBase& { return r.isAnalyzed; },
        [](PerformanceData& r) -> ValueBase& { return r.isRendered; },
        [](PerformanceData& r) -> ValueBase& { return r.trackData; },
        [](PerformanceData& r) -> ValueBase& { return r.highResolutionWaveFormData; },
        [](PerformanceData& r) -> ValueBase& { return r.overviewWaveFormData; },
        [](PerformanceData& r) -> ValueBase& { return r.beatData; },
        [](PerformanceData& r) -> ValueBase& { return r.quickCues; },
        [](PerformanceData& r) -> ValueBase& { return r.loops; },
        [](PerformanceData& r) -> ValueBase& { return r.hasSeratoValues; },
        [](PerformanceData& r) -> ValueBase& { return r.hasRekordboxValues; },
        [](PerformanceData& r) -> ValueBase& { return r.hasTraktorValues; },
    };
    return table;
}

int PerformanceData::save(DatabaseConnectionInterface& connection)
{
    bool found = false;
    const int rc = exists({&id}, connection, found);
    if (rc != Success)
        return rc;
    if (found)
        return updateIfModified(connection);
    return insert(connection);
}

int PerformanceData::updateIfModified(DatabaseConnectionInterface& connection)
{
    if (!hasModifiedValues())
        return Success;
    const std::vector<const ValueBase*> keys = {&id};
    std::shared_ptr<StatementInterface> statement;
    int rc = prepareUpdateByKey(connection, keys, statement);
    if (rc != Success)
        return rc;
    const std::vector<ValueVariant> values = collectBindValuesWithKeys(keys);
    {
        std::unique_lock<StatementInterface> lock(*statement);
        rc = statement->bindValues(values);
        if (rc == Success)
            rc = statement->execute();
    }
    if (rc != Success)
        return rc;
    clearModifiedFlags();
    return Success;
}

int PerformanceData::prepareUpdateByKey(DatabaseConnectionInterface& connection,
                                        const std::vector<const ValueBase*>& keys,
                                        std::shared_ptr<StatementInterface>& statement) const
{
    std::string cacheKey = getTableName();
    for (const ValueBase* key : keys)
        cacheKey += key->tableName() + key->columnName();
    statement = connection.getCachedStatement(cacheKey, kUpdateByKeyId);
    if (statement)
        return Success;

    std::string sql = "UPDATE " + getTableName() + " SET ";
    bool first = true;
    for (const ValueBase* column : getColumns()) {
        if (column->isReference())
            continue;
        sql += (first ? "" : ", ") + column->columnName() + " = ? ";
        first = false;
    }
    if (!keys.empty()) {
        sql += " WHERE ";
        for (std::size_t i = 0; i < keys.size(); ++i)
            sql += (i ? " AND " : "") + keys[i]->columnName() + " = ?";
    }
    std::shared_ptr<StatementInterface> prepared;
    const int rc = connection.createStatement(sql, prepared);
    if (rc != Success)
        return rc;
    if (!prepared)
        return NoConnection;
    connection.cacheStatement(cacheKey, kUpdateByKeyId, prepared);
    statement = prepared;
    return Success;
}

std::vector<ValueVariant>
PerformanceData::collectBindValuesWithKeys(const std::vector<const ValueBase*>& keys) const
{
    std::vector<ValueVariant> values;
    const std::vector<const ValueBase*> columns = getColumns();
    for (const ValueBase* column : columns) {
        if (!column->isReference())
            values.push_back(column->getVariant());
    }
    for (const ValueBase* key : keys) {
        for (const ValueBase* column : columns) {
            if (column->columnName() == key->columnName()) {
                values.push_back(column->getVariant());
                break;
            }
        }
    }
    return values;
}

void PerformanceData::assign(const PerformanceData& other)
{
    if (&other == this)
        return;
    const std::size_t count = valueCount();
    for (std::size_t i = 0; i < count; ++i) {
        ValueBase* target = valueAt(i);
        const ValueBase* source = other.valueAt(i);
        if (!target || !source || target == &id)
            continue;
        const ValueVariant value = source->getVariant();
        if (value == target->getVariant())
            continue;
        target->setFromVariant(value);
        target->setChanged(true);
    }
}

int PerformanceData::load(DatabaseConnectionInterface& connection, long long trackId)
{
    id.setValue(trackId);
    return loadByPrimaryKey(connection);
}

int PerformanceData::deleteWhereKeyIn(DatabaseConnectionInterface& connection,
                                      const ValueBase& keyColumn, const std::vector<long long>& ids)
{
    std::string list;
    for (std::size_t i = 0; i < ids.size(); ++i)
        list += (i ? ", " : "") + std::to_string(ids[i]);
    const std::string sql = "DELETE FROM " + keyColumn.tableName() + " WHERE " +
                            keyColumn.columnName() + " IN (" + list + ")";
    std::shared_ptr<StatementInterface> statement;
    int rc = connection.createStatement(sql, statement);
    if (rc != Success)
        return rc;
    if (!statement)
        return NoConnection;
    {
        std::unique_lock<StatementInterface> lock(*statement);
        rc = statement->execute();
    }
    if (rc == NoMoreRows)
        rc = Success;
    if (rc != Success)
        return rc;
    connection.markForCompaction();
    return Success;
}

LibrarianPerformanceDataPointer getPerformanceDataByUniversalId(Database& database,
                                                                long long universalTrackId)
{
    return database.getPerformanceDataByUniversalId(universalTrackId);
}

LibrarianPerformanceDataPointer getPerformanceDataByUniversalId(Librarian& librarian,
                                                                long long universalTrackId)
{
    return librarian.getPerformanceDataByUniversalId(universalTrackId);
}

LibrarianPerformanceDataPointer getOrCreatePerformanceDataByUniversalId(Librarian& librarian,
                                                                        long long universalTrackId)
{
    return librarian.getOrCreatePerformanceDataByUniversalId(universalTrackId);
}

} // namespace librarian
