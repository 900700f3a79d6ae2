// librarian::DatabaseConnectionBase: the common base of single-database connections
// (DatabaseConnectionInterface) and multi-database connections
// (MultipleDatabaseConnectionInterface): the operations that pools, leases, interruptors and the
// corruption handling use on both kinds. A connection is used by one thread at a time through
// its lease; interrupt() and isClosed() may be called from any thread.
#pragma once

#include "librarian/LoggingObject.h"

#include <memory>
#include <string>

namespace librarian {

class StatementInterface;

class DatabaseConnectionBase : public LoggingObject
{
public:
    DatabaseConnectionBase(LogCallback callback, std::string prefix);
    ~DatabaseConnectionBase() override;

    // Not open (never opened, or closed).
    virtual bool isClosed() = 0;
    // Makes the statement running on the connection end with 29; no lock; 0.
    virtual int interrupt() = 0;
    // Counted hold: while held, every step on the connection answers 29 without running, so a
    // statement that starts after an interrupt stops at its first step too (SQLite's own
    // interrupt reaches only statements already running). DatabaseInterruptor holds the
    // connections registered with it once it is interrupted, until their guards end.
    virtual void setInterruptHeld(bool held) = 0;
    // Runs "SELECT 1": 0 when the connection answers.
    virtual int checkConnection() = 0;
    // Closes the connection: 0, or 99 when SQLite refused (the connection stays open).
    virtual int releaseDatabaseConnection() = 0;
    // The database file's path (of the main database for a multi-database connection).
    virtual std::string getDatabasePath() = 0;
    // 1 for SQLite connections.
    virtual int getConnectionType() = 0;
    // 0 meta-data database, 1 performance-data database.
    virtual int getSchemaType() = 0;
    // Prepares sql: 0 with the statement; 100 not open; 3 (or the exception's code) on failure.
    virtual int createStatement(const std::string& sql,
                                std::shared_ptr<StatementInterface>& statement) = 0;
    // Prepares and discards: the result of createStatement.
    virtual int validateStatement(const std::string& sql) = 0;
    // LIKE escaping of user text (escapeLikePattern); escape receives the chosen character.
    virtual std::string escapeLikePattern(const std::string& text, std::string& escape) = 0;
};

} // namespace librarian
