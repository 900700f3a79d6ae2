// librarian::UniqueMultipleDatabaseConnection: a lease of one multi-database connection from
// the librarian's MultipleDatabaseConnectionPool; every operation goes to the leased connection.
// Made and ended like UniqueDatabaseConnection; as thread-safe as the connection it holds.
#pragma once

#include "librarian/ConnectionPoolBase.h"
#include "librarian/MultipleDatabaseConnectionInterface.h"

namespace librarian {

class UniqueMultipleDatabaseConnection : public MultipleDatabaseConnectionInterface
{
public:
    using Pool = ConnectionPoolBase<MultipleDatabaseConnectionInterface>;

    // Throws librarian::exception 114 when the pool gives no connection.
    UniqueMultipleDatabaseConnection(LogCallback callback, const std::shared_ptr<Pool>& pool);
    ~UniqueMultipleDatabaseConnection() override;

    const std::shared_ptr<MultipleDatabaseConnectionInterface>& connection() const
    {
        return m_connection;
    }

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
    int attachDatabase(const std::shared_ptr<Database>& database) override;
    int attach(const std::shared_ptr<DatabaseConnectionInterface>& connection, bool force) override;
    int detach(const std::shared_ptr<Database>& database) override;
    int getDatabaseCount() override;
    std::string getDatabaseAlias(int index) override;
    std::shared_ptr<DatabaseConnectionInterface> getConnection(int index) override;
    std::shared_ptr<DatabaseConnectionInterface> getMainConnection() override;
    std::shared_ptr<DatabaseConnectionSqlite> getMainConnectionSqlite() override;
    std::string getLikeEscapeCharacter() override;
    std::vector<std::shared_ptr<DatabaseConnectionInterface>>
    getConnectionsOfType(int kinds) override;
    std::vector<std::shared_ptr<DatabaseConnectionInterface>> getConnections() override;

private:
    std::weak_ptr<Pool> m_pool;
    std::shared_ptr<MultipleDatabaseConnectionInterface> m_connection;
};

} // namespace librarian
