// librarian::UniqueDatabaseConnection: a lease of one connection from a database's pool. It is
// itself a DatabaseConnectionInterface whose every operation goes to the leased connection and
// returns its result unchanged; it takes the connection when it is made and gives it back when
// its last user drops it. Shared by std::shared_ptr among the users of one thread; as
// thread-safe as the connection it holds.
#pragma once

#include "librarian/ConnectionPoolBase.h"
#include "librarian/DatabaseConnectionInterface.h"

namespace librarian {

class UniqueDatabaseConnection : public DatabaseConnectionInterface
{
public:
    using Pool = ConnectionPoolBase<DatabaseConnectionInterface>;

    // Takes a connection from the pool (possibly waiting for a free place); throws
    // librarian::exception 114 "Unable to create unique database connection" when the pool
    // gives none. A null pool makes a lease without connection, whose operations answer 100
    // (false, empty).
    UniqueDatabaseConnection(LogCallback callback, const std::shared_ptr<Pool>& pool);
    // Hands the connection back to the pool when the pool still exists (a closed connection is
    // then destroyed here); otherwise destroys it, which closes it.
    ~UniqueDatabaseConnection() override;

    // The leased connection (null for a lease without one).
    const std::shared_ptr<DatabaseConnectionInterface>& connection() const { return m_connection; }

    bool isClosed() override;
    int interrupt() override;
    void setInterruptHeld(bool held) override;
    int checkConnection() override;
    int releaseDatabaseConnection() override;
    std::string getDatabasePath() override;
    int getConnectionType() override;
    int getSchemaType() override;
    int createStatement(const std::string& sql,
                        std::shared_ptr<StatementInterface>& statement) override;
    int validateStatement(const std::string& sql) override;
    std::string escapeLikePattern(const std::string& text, std::string& escape) override;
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
    bool isTemporary() override;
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
    std::shared_ptr<DatabaseConnectionInterface> sharedFromThis() override;

private:
    std::weak_ptr<Pool> m_pool;
    std::shared_ptr<DatabaseConnectionInterface> m_connection;
};

} // namespace librarian
