// librarian::StatementSqlite: one prepared SQLite statement of a library connection. It binds
// column-value variants, steps, reads columns back into variants, turns SQLite's result codes
// into library result codes, retries preparation and resets while the database is busy and
// reports a corrupted database to the librarian. Created by the connection's createStatement and
// used under its own lock by one thread at a time (see StatementInterface).
#pragma once

#include "librarian/ColumnCondition.h"
#include "librarian/LoggingObject.h"
#include "librarian/StatementInterface.h"

#include <mutex>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace librarian {

class DatabaseConnectionInterface;
class DatabaseConnectionSqlite;
class MultipleDatabaseConnectionSqlite;

class StatementSqlite : public LoggingObject, public StatementInterface
{
public:
    // Prepare attempts while SQLite answers BUSY, and the pause between them.
    static constexpr int kPrepareAttempts = 20;
    static constexpr int kPrepareRetryPauseMs = 50;
    // Further resets while a reset answers BUSY or INTERRUPT.
    static constexpr int kResetRetries = 16;

    // Prepares sql on the connection's handle; throws librarian::exception 3 when it cannot.
    StatementSqlite(LogCallback callback, const std::string& sql,
                    DatabaseConnectionSqlite& connection);
    // Prepares sql on the multi-connection's main handle and associates every attached
    // database's connection, so that a corruption report reaches each database. Throws 113 when
    // the multi-connection holds no connection, 3 when the text cannot be prepared.
    StatementSqlite(LogCallback callback, const std::string& sql,
                    MultipleDatabaseConnectionSqlite& connection);
    ~StatementSqlite() override;

    int bindValue(const ValueVariant& value, int index) override;
    int bindValues(const std::vector<ValueVariant>& values) override;
    int execute() override;
    int executeForNextResult() override;
    int rebind(const std::vector<ValueVariant>& values) override;
    int getColumnValue(int kind, int column, ValueVariant& value) override;
    int getColumnInt(int column, int& value) override;
    int getColumnInt64(int column, long long& value) override;
    int getColumnString(int column, std::string& value) override;
    int getColumnDouble(int column, double& value) override;
    int getColumnFloat(int column, float& value) override;
    int getColumnBool(int column, bool& value) override;
    int getColumnBlob(int column, Blob& value) override;
    int readColumnInto(int kind, int column, ValueBase& target) override;
    int clearForReuse() override;
    void lock() override;
    void unlock() override;
    bool try_lock() override;
    const std::string& getSql() const override { return m_sql; }
    void dumpState(std::ostream& stream) const override;

    // The condition binder of the generic selections: one list of values, for each condition
    // in order the category number of a category-value column first, then the operand, bound to
    // parameters 1..n. No conditions: nothing bound, 0.
    static int executeWithValues(StatementInterface& statement,
                                 const std::vector<ColumnCondition>& conditions);

    // Resets the statement for a new run (retried while BUSY or INTERRUPT).
    void reset();
    bool hasRow() const { return m_hasRow; }
    int executionCount() const { return m_executionCount; }

private:
    void initialize(const std::string& sql);
    void reportCorruption();
    std::string diagnostic() const;
    template <class T>
    int readTyped(int kind, int column, T& value);

    // The connection that owns the handle (the main one of a multi-connection).
    DatabaseConnectionSqlite* m_owner = nullptr;
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_statement = nullptr;
    bool m_hasRow = false;
    std::mutex m_mutex;
    // The connections whose databases the statement reads; the first is the creating one (or
    // the main database's). Plain pointers: a connection empties its statement cache before it
    // goes, and a multi-connection empties its main connection's cache when its list changes.
    std::vector<DatabaseConnectionInterface*> m_connections;
    int m_executionCount = 0;
    std::string m_sql;
    std::string m_mainDatabaseFileName;
};

} // namespace librarian
