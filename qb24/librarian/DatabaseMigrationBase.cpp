#include "librarian/DatabaseMigrationBase.h"

#include "librarian/DatabaseAlterationHelperSqlite.h"
#include "librarian/DatabaseConnectionInterface.h"
#include "librarian/DatabaseMigrationManagerInterface.h"
#include "librarian/DatabaseMigrationManagerSqlite.h"
#include "librarian/EErrorCode.h"
#include "librarian/StatementInterface.h"

#include <mutex>

namespace librarian {

std::shared_ptr<Database::Transaction> DatabaseMigrationBase::beginTransaction(Database& database)
{
    return std::make_shared<Database::Transaction>(database.shared_from_this());
}

int DatabaseMigrationBase::checkEarlyConnections(Database& database)
{
    if (!database.getPerformanceDataConnection())
        return 15;
    return database.getMetaDataConnection() ? 0 : 14;
}

int DatabaseMigrationBase::forEachTrackPath(
    Database& database, DatabaseInterruptor interruptor,
    const std::function<int(long long id, const std::string& path)>& row)
{
    const auto metaData = database.getMetaDataConnection();
    if (!metaData)
        return kNoMetaDataConnection;
    std::shared_ptr<StatementInterface> select;
    int rc = metaData->createStatement("SELECT id, path FROM Track", select);
    if (rc != Success)
        return rc;
    std::unique_lock<StatementInterface> lock(*select);
    for (;;) {
        if (interruptor.isInterrupted())
            return Interrupted;
        rc = select->executeForNextResult();
        if (rc == NoMoreRows)
            return setDatabaseVersion(database, toVersion());
        if (rc != Success)
            return rc;
        long long id = 0;
        std::string path;
        rc = select->getColumnInt64(0, id);
        if (rc == Success)
            rc = select->getColumnString(1, path);
        if (rc == Success)
            rc = row(id, path);
        if (rc != Success)
            return rc;
    }
}

int DatabaseMigrationBase::addIndexedColumn(DatabaseConnectionInterface& connection,
                                            const std::string& table, const std::string& column,
                                            int kind, const ValueVariant& defaultValue)
{
    DatabaseAlterationHelperSqlite helper(connection);
    bool present = false;
    int rc = helper.columnExists(table, column, present);
    if (rc != Success || present)
        return rc;
    rc = std::holds_alternative<NullValue>(defaultValue)
             ? helper.addColumn(table, column, kind)
             : helper.addColumn(table, column, defaultValue, kind);
    if (rc != Success)
        return rc;
    return connection.execute(
        "CREATE INDEX index_" + table + "_" + column + " ON " + table + " ( " + column + " )", {});
}

int DatabaseMigrationBase::addColumns(Database& database, DatabaseInterruptor interruptor,
                                      const std::vector<AddedColumn>& columns)
{
    for (const AddedColumn& added : columns) {
        const auto connection = added.performance ? database.getPerformanceDataConnection()
                                                  : database.getMetaDataConnection();
        if (!connection)
            return 83;
        DatabaseInterruptorGuard guard(interruptor, connection);
        const int rc = createAlterationHelper(*connection)
                           ->addColumn(added.table, added.column, added.defaultValue, added.kind);
        if (rc != Success)
            return rc;
    }
    return Success;
}

int DatabaseMigrationBase::copyKeptRows(Database& database, DatabaseConnectionInterface& connection,
                                        const std::string& source, const std::string& table,
                                        const std::string& keep)
{
    std::vector<std::string> columns;
    std::vector<long long> before;
    std::vector<long long> after;
    int rc = readFirstColumn(connection, "SELECT name FROM pragma_table_info('" + source + "')",
                             columns);
    if (rc == Success)
        rc = readFirstColumn(connection, "SELECT COUNT(*) FROM " + source, before);
    if (rc == Success)
        rc = createAlterationHelper(connection)
                 ->copyRows(source, table, columns, columns, true, keep + " ORDER BY rowid");
    if (rc == Success)
        rc = readFirstColumn(connection, "SELECT COUNT(*) FROM " + table, after);
    if (rc == Success && !before.empty() && !after.empty() && before.front() != after.front())
        database.log<LoggingObject::Warning>()
            << "Migration to " << toVersion().toString() << " left out "
            << before.front() - after.front() << " rows of " << table
            << " (of tracks that no longer exist, or refused by its constraints)";
    return rc;
}

int DatabaseMigrationBase::dropIndexesAndTriggersOf(DatabaseConnectionInterface& connection,
                                                    const std::string& table)
{
    std::vector<std::string> indexes;
    std::vector<std::string> triggers;
    int rc = readFirstColumn(connection,
                             "SELECT name FROM sqlite_master WHERE type = 'index' AND sql IS NOT "
                             "NULL AND tbl_name = '" +
                                 table + "'",
                             indexes);
    if (rc == Success)
        rc = readFirstColumn(connection,
                             "SELECT name FROM sqlite_master WHERE type = 'trigger' AND "
                             "tbl_name = '" +
                                 table + "'",
                             triggers);
    const auto helper = createAlterationHelper(connection);
    for (std::size_t i = 0; rc == Success && i < indexes.size(); ++i)
        rc = helper->dropIndex(indexes[i]);
    for (std::size_t i = 0; rc == Success && i < triggers.size(); ++i)
        rc = helper->dropTrigger(triggers[i]);
    return rc;
}

int DatabaseMigrationBase::runInParts(DatabaseMigrationManagerInterface& manager,
                                      const std::vector<std::function<int()>>& parts)
{
    const float share = parts.empty() ? 0.0f : 1.0f / static_cast<float>(parts.size());
    int rc = Success;
    for (const auto& part : parts) {
        if (rc == Success)
            rc = part();
        manager.addProgress(share);
    }
    return rc;
}

int DatabaseMigrationBase::runStatements(Database& database, DatabaseInterruptor interruptor,
                                         const std::vector<std::string>& statements)
{
    const auto metaData = database.getMetaDataConnection();
    if (!metaData)
        return kNoMetaDataConnection;
    DatabaseInterruptorGuard guard(interruptor, metaData);
    for (const std::string& sql : statements) {
        const int rc = metaData->execute(sql, {});
        if (rc != Success)
            return rc;
    }
    return Success;
}

int DatabaseMigrationBase::runTolerantUpdate(Database& database, DatabaseInterruptor interruptor,
                                             const std::string& sql, const std::string& what)
{
    const auto metaData = database.getMetaDataConnection();
    if (!metaData)
        return kNoMetaDataConnection;
    DatabaseInterruptorGuard guard(interruptor, metaData);
    const int rc = metaData->execute(sql, {});
    if (rc != Success)
        database.log<LoggingObject::Warning>()
            << "Migration to " << toVersion().toString() << " left " << what
            << " as it was: error code " << rc;
    return Success;
}

int DatabaseMigrationBase::rewritePerformanceBlobs(
    Database& database, DatabaseInterruptor interruptor, DatabaseMigrationManagerInterface& manager,
    const std::function<int(long long id, PerformanceBlobs& blobs)>& convert)
{
    const auto metaData = database.getMetaDataConnection();
    if (!metaData)
        return kNoMetaDataConnection;
    std::vector<long long> ids;
    {
        DatabaseInterruptorGuard guard(interruptor, metaData);
        const int rc = readFirstColumn(*metaData, "SELECT id FROM Track ORDER BY id", ids);
        if (rc != Success)
            return rc;
    }
    const auto performanceData = database.getPerformanceDataConnection();
    if (ids.empty() || !performanceData)
        return Success;
    DatabaseInterruptorGuard guard(interruptor, performanceData);
    // Only the columns that change are written (the statement layer binds zero bytes as NULL,
    // and a zero-byte value stays as it is).
    static const char* const kColumns[] = {"beatData", "loops", "quickCues"};
    std::shared_ptr<StatementInterface> select;
    std::shared_ptr<StatementInterface> updates[3];
    int rc = performanceData->createStatement(
        "SELECT beatData, loops, quickCues FROM PerformanceData WHERE id = ?", select);
    for (int column = 0; column < 3 && rc == Success; ++column)
        rc = performanceData->createStatement("UPDATE PerformanceData SET " +
                                                  std::string(kColumns[column]) +
                                                  " = ? WHERE id = ?",
                                              updates[column]);
    if (rc != Success)
        return rc;
    std::unique_lock<StatementInterface> selectLock(*select);
    const float share = 1.0f / static_cast<float>(ids.size());
    const auto read = [&](int column, std::optional<Blob>& value) {
        ValueVariant read;
        const int rc = select->getColumnValue(KindBlob, column, read);
        if (rc != Success)
            return rc;
        if (const Blob* bytes = std::get_if<Blob>(&read))
            value = *bytes;
        else if (!std::holds_alternative<NullValue>(read))
            return int(WrongAlternative);
        return int(Success);
    };
    for (const long long id : ids) {
        if (interruptor.isInterrupted())
            return Interrupted;
        select->clearForReuse();
        rc = select->bindValues({ValueVariant(id)});
        if (rc == Success)
            rc = select->executeForNextResult();
        if (rc == NoMoreRows) {
            // A track without performance data: nothing to rewrite.
            manager.addStepProgress(share);
            continue;
        }
        PerformanceBlobs stored;
        if (rc == Success)
            rc = read(0, stored.beatData);
        if (rc == Success)
            rc = read(1, stored.loops);
        if (rc == Success)
            rc = read(2, stored.quickCues);
        select->clearForReuse();
        PerformanceBlobs converted = stored;
        if (rc == Success)
            rc = convert(id, converted);
        const std::optional<Blob>* before[] = {&stored.beatData, &stored.loops, &stored.quickCues};
        const std::optional<Blob>* after[] = {&converted.beatData, &converted.loops,
                                              &converted.quickCues};
        for (int column = 0; column < 3 && rc == Success; ++column) {
            if (*after[column] == *before[column])
                continue;
            std::unique_lock<StatementInterface> lock(*updates[column]);
            rc = updates[column]->rebind(
                {*after[column] ? ValueVariant(**after[column]) : ValueVariant(NullValue()),
                 ValueVariant(id)});
        }
        if (rc != Success)
            return rc;
        manager.addStepProgress(share);
    }
    return Success;
}

int DatabaseMigrationBase::damagedValue(Database& database, long long trackId, const char* what,
                                        std::size_t bytes) const
{
    database.log<LoggingObject::Warning>()
        << "Migration to " << toVersion().toString() << " cannot read the " << what
        << " of track " << trackId << " (" << bytes
        << " bytes): its counts or lengths run past its bytes";
    return kDamagedValue;
}

} // namespace librarian
