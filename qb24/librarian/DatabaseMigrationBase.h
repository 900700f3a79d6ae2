// librarian::DatabaseMigrationBase: one schema migration step of a library database pair, from
// one version to the next, in two passes that run inside the step's transaction over both
// databases. Steps keep no state between runs, so one object may run for several databases in
// turn; they run on the migrating thread.
#pragma once

#include "librarian/Database.h"
#include "librarian/DatabaseInterruptor.h"
#include "librarian/DatabaseConnectionInterface.h"
#include "librarian/DatabaseVersion.h"
#include "librarian/EErrorCode.h"
#include "librarian/StatementInterface.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

namespace librarian {

class DatabaseMigrationManagerInterface;

class DatabaseMigrationBase
{
public:
    DatabaseMigrationBase(const DatabaseVersion& from, const DatabaseVersion& to)
        : m_from(from), m_to(to)
    {}
    virtual ~DatabaseMigrationBase() = default;

    // A transaction over both databases of `database`, pinned to the calling thread. Throws
    // std::bad_weak_ptr when the database is going away, librarian::exception when a connection
    // refuses to begin.
    virtual std::shared_ptr<Database::Transaction> beginTransaction(Database& database);
    virtual DatabaseVersion fromVersion() const { return m_from; }
    virtual DatabaseVersion toVersion() const { return m_to; }
    // 0 on success, else a librarian status; may throw librarian::exception.
    virtual int runFirstPass(Database& database, DatabaseInterruptor interruptor,
                             DatabaseMigrationManagerInterface& manager) = 0;
    virtual int runSecondPass(Database& database, DatabaseInterruptor interruptor,
                              DatabaseMigrationManagerInterface& manager) = 0;

    // The status of a pass that finds no meta-data connection.
    static constexpr int kNoMetaDataConnection = 46;
    // The status of a pass that meets a stored value it cannot read (logged with the track).
    static constexpr int kDamagedValue = 128;

    // The three blob columns of a PerformanceData row that the early steps rewrite; no value
    // where the column is NULL.
    struct PerformanceBlobs
    {
        std::optional<Blob> beatData;
        std::optional<Blob> loops;
        std::optional<Blob> quickCues;
    };

protected:
    // The pass a step does not need.
    static int noPass() { return 0; }
    // The first pass of the early steps: 15 without the performance connection, 14 without the
    // meta connection, else 0.
    static int checkEarlyConnections(Database& database);
    // Calls `row` with the id and stored path of every track of the meta database, in table
    // order, until it answers non-zero; then writes the step's to-version into both databases.
    // 0, 29 when the interruptor stops it, else the failing status (46 without connection).
    int forEachTrackPath(Database& database, DatabaseInterruptor interruptor,
                         const std::function<int(long long id, const std::string& path)>& row);
    // Adds a column typed as a new library's is (kind as the alteration helper's typed form),
    // with `defaultValue` unless it is null, and its index index_<table>_<column>; a column that
    // is there stays as it is (no index made). 0, or the failing status.
    static int addIndexedColumn(DatabaseConnectionInterface& connection, const std::string& table,
                                const std::string& column, int kind,
                                const ValueVariant& defaultValue);
    // The first column of every row of a query (text or 64-bit numbers), appended to `values`:
    // 0, or the failing status.
    template <typename T>
    static int readFirstColumn(DatabaseConnectionInterface& connection, const std::string& sql,
                               std::vector<T>& values);
    // One column a step adds: to the performance database or the meta database, typed by kind
    // (the alteration helper's typed form) with its default.
    struct AddedColumn
    {
        bool performance;
        const char* table;
        const char* column;
        ValueVariant defaultValue;
        int kind;
    };
    // Adds the columns in order (a column there stays as it is), each database's connection
    // registered with the interruptor: 0, or the first failure (83 without the connection).
    static int addColumns(Database& database, DatabaseInterruptor interruptor,
                          const std::vector<AddedColumn>& columns);
    // Copies every row of `source` into `table` (the columns `source` has; a row the table's
    // constraints refuse, or one outside `keep`, a WHERE clause or empty, is left out), in the
    // source's order, and logs how many rows were left out. 0, or the failing status.
    int copyKeptRows(Database& database, DatabaseConnectionInterface& connection,
                     const std::string& source, const std::string& table, const std::string& keep);
    // Drops the indexes and triggers of a table (a renamed table keeps them under their names,
    // and dropping it would run its delete triggers on its rows). 0, or the failing status.
    static int dropIndexesAndTriggersOf(DatabaseConnectionInterface& connection,
                                        const std::string& table);
    // Calls `convert` with the blob columns of every track that has both its Track row and its
    // PerformanceData row, in id order; a column the call changes (to other bytes, or from NULL)
    // is written back at once, within the step's transaction. Adds 1/N of a step's progress per
    // track of the N tracks, converted or not. 0 (also without a performance connection: nothing
    // to do), 29 when interrupted, 46 without meta connection, else the first failing status of
    // a read, of `convert` or of a write.
    int rewritePerformanceBlobs(Database& database, DatabaseInterruptor interruptor,
                                DatabaseMigrationManagerInterface& manager,
                                const std::function<int(long long id, PerformanceBlobs& blobs)>&
                                    convert);
    // Logs a stored value of a track that a step cannot read and answers kDamagedValue.
    int damagedValue(Database& database, long long trackId, const char* what,
                     std::size_t bytes) const;
    // Runs the parts of a pass in order until one fails, adding an equal share of the pass to
    // the progress after each part (also after the parts a failure skips): 0, or the failure.
    static int runInParts(DatabaseMigrationManagerInterface& manager,
                          const std::vector<std::function<int()>>& parts);
    // Runs statements on the meta database in order, with the connection registered with the
    // interruptor: 0, or the first failing status (46 without connection).
    int runStatements(Database& database, DatabaseInterruptor interruptor,
                      const std::vector<std::string>& statements);
    // Runs one statement on the meta database for a step that may leave its data as it was: a
    // refused statement changes nothing (SQLite undoes a failed statement) and is logged with
    // `what`, and the step goes on. 0, or 46 without connection.
    int runTolerantUpdate(Database& database, DatabaseInterruptor interruptor,
                          const std::string& sql, const std::string& what);

private:
    const DatabaseVersion m_from;
    const DatabaseVersion m_to;
};

template <typename T>
int DatabaseMigrationBase::readFirstColumn(DatabaseConnectionInterface& connection,
                                           const std::string& sql, std::vector<T>& values)
{
    std::shared_ptr<StatementInterface> statement;
    int rc = connection.createStatement(sql, statement);
    if (rc != Success)
        return rc;
    std::unique_lock<StatementInterface> lock(*statement);
    while ((rc = statement->executeForNextResult()) == Success) {
        T value{};
        if constexpr (std::is_same_v<T, std::string>)
            rc = statement->getColumnString(0, value);
        else
            rc = statement->getColumnInt64(0, value);
        if (rc != Success)
            return rc;
        values.push_back(value);
    }
    return rc == NoMoreRows ? int(Success) : rc;
}

} // namespace librarian
