// librarian::DatabaseConnectionSqlite: one SQLite connection to one library database file (a
// drive's meta-data or performance-data file, a file on another unit's drive, or an in-memory
// database). It opens the file when it is made (folder, journal mode PERSIST, foreign keys, busy
// handler, REGEXP, the schema of a new file, the database uuid), hands out prepared statements
// and keeps a cache of them, runs transactions, answers the SQL dialect questions of the query
// builders, checks integrity and closes itself. Made by the database's pools and used by one
// thread at a time through a lease; interrupt() and isClosed() may be called from any thread.
#pragma once

#include "librarian/DatabaseConnectionInterface.h"

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <utility>

struct sqlite3;

namespace librarian {

class DatabaseConnectionSqliteVFS;
class ValueToStringHelperInterface;

class DatabaseConnectionSqlite : public DatabaseConnectionInterface,
                                 public std::enable_shared_from_this<DatabaseConnectionSqlite>
{
public:
    // Cache ids of the connection's own statements.
    static constexpr int kBeginId = 40;
    static constexpr int kEndId = 41;
    static constexpr int kRollbackId = 42;
    static constexpr int kSelectOneId = 52;
    static constexpr int kVersionSelectId = 53;
    static constexpr int kUuidSelectId = 54;
    static constexpr int kVersionUpdateId = 55;
    static constexpr int kDeletePlaylistsId = 27;

    // Opens at once (openDatabaseConnection). A database without any table gets its schema from
    // the librarian's SchemaCreator. schemaType 0 meta data, 1 performance data. With
    // inMemory, or the path ":memory:", the database is a shared in-memory one: a path holding
    // "file:memdb" names it, otherwise a new name "file:memdb<n>?mode=memory&cache=shared" is
    // taken. Throws librarian::exception 98 (the file cannot be opened), 109 (its folder cannot
    // be created) or 110 (the database has no librarian). Without a live database the
    // connection stays closed.
    DatabaseConnectionSqlite(LogCallback callback, int schemaType, std::string path,
                             const std::shared_ptr<Database>& database, bool inMemory);
    // Sets the journal mode back to DELETE (not on "net://" paths), then closes.
    ~DatabaseConnectionSqlite() override;

    // DatabaseConnectionBase
    bool isClosed() override;
    int interrupt() override;
    void setInterruptHeld(bool held) override;
    bool isInterruptHeld() const { return m_interruptHolds.load() > 0; }
    int checkConnection() override;
    int releaseDatabaseConnection() override;
    std::string getDatabasePath() override { return m_path; }
    int getConnectionType() override { return 1; }
    int getSchemaType() override { return m_schemaType; }
    int createStatement(const std::string& sql,
                        std::shared_ptr<StatementInterface>& statement) override;
    int validateStatement(const std::string& sql) override;
    std::string escapeLikePattern(const std::string& text, std::string& escape) override;

    // DatabaseConnectionInterface
    bool tableExists(const std::string& name) override;
    bool viewExists(const std::string& name) override;
    bool tableOrViewExists(const std::string& name) override;
    bool triggerExists(const std::string& name) override;
    int createTable(const std::string& tableName,
                    const std::vector<ColumnDescription>& columns) override;
    int createIndices(const std::vector<ColumnDescription>& columns) override;
    bool columnExists(const std::string& tableName, const std::string& columnName) override;
    int addColumn(const std::string& tableName, const ColumnDescription& column) override;
    int execute(const std::string& sql, const std::vector<ValueVariant>& values) override;
    int getLastInsertRowId(ValueVariant& value) override;
    int getChanges(int& changes) override;
    std::shared_ptr<Database> getDatabase() override;
    std::shared_ptr<Librarian> getLibrarian() override;
    bool isTemporary() override { return m_temporary; }
    std::string getIdentifierQuote() override;
    std::string getOpeningBracket() override;
    std::string getClosingBracket() override;
    std::string getLikeWildcard() override;
    std::string getDateFormat() override;
    std::string getDateStorageFormat() override;
    std::string getDateTimeFormat() override;
    std::string getDateTimeStorageFormat() override;
    std::string getDateStorageExpressionBegin() override;
    std::string getDateStorageExpressionEnd() override;
    std::string getDateTimeStorageExpressionBegin() override;
    std::string getDateTimeStorageExpressionEnd() override;
    std::string getDateDisplayExpression(const std::string& column) override;
    std::string getDateTimeDisplayExpression(const std::string& column) override;
    std::string joinConcatenated(const std::vector<std::string>& parts, bool quote) override;
    int formatDateTime(unsigned long long seconds, std::string& text) override;
    void cacheStatement(const std::string& key, int id,
                        const std::shared_ptr<StatementInterface>& statement) override;
    std::shared_ptr<StatementInterface> getCachedStatement(const std::string& key, int id) override;
    int beginTransaction() override;
    int endTransaction() override;
    int rollbackTransaction() override;
    bool isInTransaction() override;
    int prepareCommit() override;
    void setName(const std::string& name) override;
    std::string getName() override;
    void setDatabaseUuid(const std::string& uuid) override;
    std::string getDatabaseUuid() override;
    int setDatabaseVersion(const DatabaseVersion& version) override;
    DatabaseVersion getDatabaseVersion() override;
    void markForCompaction() override;
    int compactIfMarked() override;
    int compactDatabase() override;
    int clearDatabase() override;
    int checkIntegrity() override;
    // Deletes every row of T's table and marks the file for compaction: 0 or the failure.
    template <class T>
    int deleteAll()
    {
        return deleteAllRows(T::kTableName);
    }
    int deleteAllRows(const std::string& table);
    // Deletes the playlists (list type 1).
    int deletePlaylists();
    // Empties the file: the performance data, or every table of the meta data (lists of every
    // type and their entries included). 100 when not open, 81 for another schema type.
    int emptyDatabase();
    std::shared_ptr<DatabaseConnectionInterface> sharedFromThis() override;

    // The statement and dialect operations of the table layer under their own names.
    // execute: 100 when not open, else prepare (uncached), bind, one step (the end counts as 0).
    int executeSql(const std::string& sql, const std::vector<ValueVariant>& values)
    {
        return execute(sql, values);
    }
    // The schema type given at construction: 0 meta data, 1 performance data.
    int databaseKind() const { return m_schemaType; }
    // The strftime formats of the sortable day and time expressions ("%Y%m%d",
    // "%Y%m%d%H%M%S"); the display formats are getDateFormat and getDateTimeFormat.
    static const std::string& dateFormat();
    static const std::string& dateTimeFormat();
    // The closing text of the day and time expressions (getDateStorageExpressionEnd).
    std::string timeExpressionSuffix() { return getDateStorageExpressionEnd(); }
    // The SQL type words of SQLite.
    static const ValueToStringHelperInterface& valueToStringHelper();

    // "PRAGMA journal_mode": 0 with the mode, or the failure.
    int getJournalMode(std::string& mode);
    // "PRAGMA journal_mode = <mode>" for one of SQLite's modes (others are refused with 3).
    int setJournalMode(const std::string& mode);
    // Drops every cached statement (the multi-connection does it when its databases change).
    void clearStatementCache();
    // The SQLite handle (null while closed); for statements of this connection.
    sqlite3* handle() const { return m_handle; }
    // The name SQLite opened (differs from the path for in-memory databases).
    const std::string& openedName() const { return m_openedName; }
    // Calls of the busy handler on this connection so far.
    int busyWaitCount() const { return m_busyWaits.load(); }
    void noteBusyWait() { m_busyWaits.fetch_add(1); }

private:
    void openDatabaseConnection(bool inMemory);
    bool openHandle(bool inMemory);
    void configureOpenedConnection();
    // Reads the uuid of the Information row into the connection.
    void readUuidOfInformationRow();
    bool hasEmptySchema();
    int createSchema();
    int runCachedStatement(const std::string& key, int id, const std::string& sql);
    int existenceQuery(const char* sql, const std::string& name);
    std::string librarianDateFormat(bool withTime);
    void endTransactionState(bool closing);

    sqlite3* m_handle = nullptr;
    std::atomic<bool> m_open{false};
    // Held by opening and closing.
    std::mutex m_connectionMutex;
    // Guards the in-transaction flag and the transaction gate.
    std::mutex m_transactionStateMutex;
    // Held from a successful BEGIN until END, ROLLBACK or close. A flag with a condition
    // instead of a mutex, so that a close on another thread may release it.
    bool m_transactionGateHeld = false;
    std::condition_variable m_transactionGate;
    bool m_inTransaction = false;
    const std::string m_path;
    const int m_schemaType;
    std::weak_ptr<Database> m_database;
    bool m_temporary = false;
    std::map<std::pair<std::string, int>, std::shared_ptr<StatementInterface>> m_statementCache;
    std::mutex m_statementCacheMutex;
    std::mutex m_nameMutex;
    std::string m_name;
    std::string m_uuid;
    std::atomic<bool> m_compactionPending{false};
    // Guards the handles against interrupt() while they are closed.
    std::mutex m_handleMutex;
    sqlite3* m_integrityHandle = nullptr;
    std::atomic<bool> m_integrityCheckRunning{false};
    std::string m_openedName;
    std::atomic<int> m_busyWaits{0};
    std::atomic<int> m_interruptHolds{0};
    // The VFS the handle was opened through: SQLite uses it until the handle is closed, also
    // when the librarian has gone first.
    std::shared_ptr<DatabaseConnectionSqliteVFS> m_vfs;
};

} // namespace librarian
