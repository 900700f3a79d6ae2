// librarian::DatabaseConnectionInterface: a connection to one library database (a meta-data or
// performance-data file). Implemented by DatabaseConnectionSqlite and forwarded unchanged by the
// lease UniqueDatabaseConnection, so callers never learn which one they hold. Result codes are
// EErrorCode values; 100 means the connection is not open. A connection is used by one thread at
// a time through its lease; the statement cache may be shared, statements are locked by users.
#pragma once

#include "librarian/ColumnDescription.h"
#include "librarian/DatabaseConnectionBase.h"
#include "librarian/DatabaseVersion.h"
#include "librarian/ValueVariant.h"

#include <memory>
#include <string>
#include <vector>

namespace librarian {

class Database;
class Librarian;
class StatementInterface;

class DatabaseConnectionInterface : public DatabaseConnectionBase
{
public:
    using DatabaseConnectionBase::DatabaseConnectionBase;
    ~DatabaseConnectionInterface() override;

    // Existence of a table, a view, either, or a trigger of that name (false when not open).
    virtual bool tableExists(const std::string& name) = 0;
    virtual bool viewExists(const std::string& name) = 0;
    virtual bool tableOrViewExists(const std::string& name) = 0;
    virtual bool triggerExists(const std::string& name) = 0;
    // CREATE TABLE from column descriptions, then createIndices.
    virtual int createTable(const std::string& tableName,
                            const std::vector<ColumnDescription>& columns) = 0;
    // "CREATE INDEX IF NOT EXISTS index_<table>_<column>" for each indexed column; 10 when one
    // fails.
    virtual int createIndices(const std::vector<ColumnDescription>& columns) = 0;
    virtual bool columnExists(const std::string& tableName, const std::string& columnName) = 0;
    virtual int addColumn(const std::string& tableName, const ColumnDescription& column) = 0;
    // Prepares sql, binds the values to parameters 1..n and steps once (a row or completion: 0).
    virtual int execute(const std::string& sql, const std::vector<ValueVariant>& values) = 0;
    // sqlite3_last_insert_rowid as the 64-bit alternative.
    virtual int getLastInsertRowId(ValueVariant& value) = 0;
    // Rows changed by the last statement.
    virtual int getChanges(int& changes) = 0;

    // The owning database and its librarian; empty when gone.
    virtual std::shared_ptr<Database> getDatabase() = 0;
    virtual std::shared_ptr<Librarian> getLibrarian() = 0;
    // The database file is deleted when the connection closes (in-memory connections).
    virtual bool isTemporary() = 0;

    // Dialect texts.
    virtual std::string getIdentifierQuote() = 0; // a double quote
    virtual std::string getOpeningBracket() = 0;  // "["
    virtual std::string getClosingBracket() = 0;  // "]"
    virtual std::string getLikeWildcard() = 0;    // "%"
    virtual std::string getDateFormat() = 0;      // the librarian's display format
    virtual std::string getDateStorageFormat() = 0;
    virtual std::string getDateTimeFormat() = 0;
    virtual std::string getDateTimeStorageFormat() = 0;
    virtual std::string getDateStorageExpressionBegin() = 0;
    virtual std::string getDateStorageExpressionEnd() = 0;
    virtual std::string getDateTimeStorageExpressionBegin() = 0;
    virtual std::string getDateTimeStorageExpressionEnd() = 0;
    virtual std::string getDateDisplayExpression(const std::string& column) = 0;
    virtual std::string getDateTimeDisplayExpression(const std::string& column) = 0;
    // The parts joined by " || ", each in double quotes when quote is set.
    virtual std::string joinConcatenated(const std::vector<std::string>& parts, bool quote) = 0;
    // Seconds since 1970 as the librarian's date-time display text, computed by SQLite.
    virtual int formatDateTime(unsigned long long seconds, std::string& text) = 0;

    // Statement cache keyed by (key text, id). A lookup of an unknown key leaves an empty entry.
    virtual void cacheStatement(const std::string& key, int id,
                                const std::shared_ptr<StatementInterface>& statement) = 0;
    virtual std::shared_ptr<StatementInterface> getCachedStatement(const std::string& key,
                                                                   int id) = 0;

    // One SQLite transaction per connection ("BEGIN IMMEDIATE TRANSACTION"); no nesting.
    virtual int beginTransaction() = 0;
    virtual int endTransaction() = 0;
    virtual int rollbackTransaction() = 0;
    virtual bool isInTransaction() = 0;
    // Makes the open transaction ready to commit: unresolved deferred foreign keys give 92; the
    // changed pages are written under an exclusive lock (25 when it cannot be had). After 0 the
    // commit itself can fail only on an I/O error.
    virtual int prepareCommit() = 0;

    // A name set by the user; the database path while none is set.
    virtual void setName(const std::string& name) = 0;
    virtual std::string getName() = 0;
    // The uuid of the database's Information row as read when the connection opened.
    virtual void setDatabaseUuid(const std::string& uuid) = 0;
    virtual std::string getDatabaseUuid() = 0;
    // The schema version in the Information row (id 1); {-1, -1, -1} when it cannot be read.
    virtual int setDatabaseVersion(const DatabaseVersion& version) = 0;
    virtual DatabaseVersion getDatabaseVersion() = 0;

    // Compaction: marked by deletions, run by compactIfMarked (VACUUM; not on "net://" paths).
    virtual void markForCompaction() = 0;
    virtual int compactIfMarked() = 0;
    virtual int compactDatabase() = 0;
    // Deletes the rows of the database's tables (meta data or performance data); 81 otherwise.
    virtual int clearDatabase() = 0;
    // "PRAGMA integrity_check" on a second, read-only handle: 0 sound, 97 damaged, 98 cannot
    // open, 3 cannot prepare, 4 no answer; 0 at once while a check runs.
    virtual int checkIntegrity() = 0;

    // The connection's own shared pointer; empty when it is not owned by one.
    virtual std::shared_ptr<DatabaseConnectionInterface> sharedFromThis() = 0;
};

} // namespace librarian
