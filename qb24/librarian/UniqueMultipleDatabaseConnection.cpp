#include "librarian/UniqueMultipleDatabaseConnection.h"

#include "librarian/DatabaseConnectionInterface.h"
#include "librarian/DatabaseConnectionSqlite.h"
#include "librarian/StatementInterface.h"

namespace librarian {

UniqueMultipleDatabaseConnection::UniqueMultipleDatabaseConnection(
    LogCallback callback, const std::shared_ptr<Pool>& pool)
    : MultipleDatabaseConnectionInterface(std::move(callback), std::string()), m_pool(pool)
{
    if (!pool)
        return;
    m_connection = pool->acquireConnection();
    if (!m_connection)
        throw exception(LeaseFailed, "Unable to create unique database connection");
}

UniqueMultipleDatabaseConnection::~UniqueMultipleDatabaseConnection()
{
    if (std::shared_ptr<Pool> pool = m_pool.lock()) {
        if (m_connection)
            pool->releaseConnection(m_connection);
    }
    m_connection.reset();
}

bool UniqueMultipleDatabaseConnection::isClosed()
{
    return m_connection ? m_connection->isClosed() : true;
}

int UniqueMultipleDatabaseConnection::interrupt()
{
    return m_connection ? m_connection->interrupt() : Success;
}

void UniqueMultipleDatabaseConnection::setInterruptHeld(bool held)
{
    if (m_connection)
        m_connection->setInterruptHeld(held);
}

int UniqueMultipleDatabaseConnection::checkConnection()
{
    return m_connection ? m_connection->checkConnection() : NotOpen;
}

int UniqueMultipleDatabaseConnection::releaseDatabaseConnection()
{
    return m_connection ? m_connection->releaseDatabaseConnection() : Success;
}

std::string UniqueMultipleDatabaseConnection::getDatabasePath()
{
    return m_connection ? m_connection->getDatabasePath() : std::string();
}

int UniqueMultipleDatabaseConnection::getConnectionType()
{
    return m_connection ? m_connection->getConnectionType() : 0;
}

int UniqueMultipleDatabaseConnection::getSchemaType()
{
    return m_connection ? m_connection->getSchemaType() : -1;
}

int UniqueMultipleDatabaseConnection::createStatement(
    const std::string& sql, std::shared_ptr<StatementInterface>& statement)
{
    return m_connection ? m_connection->createStatement(sql, statement) : NotOpen;
}

int UniqueMultipleDatabaseConnection::validateStatement(const std::string& sql)
{
    return m_connection ? m_connection->validateStatement(sql) : NotOpen;
}

std::string UniqueMultipleDatabaseConnection::escapeLikePattern(const std::string& text,
                                                                std::string& escape)
{
    return m_connection ? m_connection->escapeLikePattern(text, escape) : std::string();
}

int UniqueMultipleDatabaseConnection::attachDatabase(const std::shared_ptr<Database>& database)
{
    return m_connection ? m_connection->attachDatabase(database) : NotOpen;
}

int UniqueMultipleDatabaseConnection::attach(
    const std::shared_ptr<DatabaseConnectionInterface>& connection, bool force)
{
    return m_connection ? m_connection->attach(connection, force) : NotOpen;
}

int UniqueMultipleDatabaseConnection::detach(const std::shared_ptr<Database>& database)
{
    return m_connection ? m_connection->detach(database) : NotOpen;
}

int UniqueMultipleDatabaseConnection::getDatabaseCount()
{
    return m_connection ? m_connection->getDatabaseCount() : 0;
}

std::string UniqueMultipleDatabaseConnection::getDatabaseAlias(int index)
{
    return m_connection ? m_connection->getDatabaseAlias(index) : std::string();
}

std::shared_ptr<DatabaseConnectionInterface>
UniqueMultipleDatabaseConnection::getConnection(int index)
{
    return m_connection ? m_connection->getConnection(index)
                        : std::shared_ptr<DatabaseConnectionInterface>();
}

std::shared_ptr<DatabaseConnectionInterface> UniqueMultipleDatabaseConnection::getMainConnection()
{
    return m_connection ? m_connection->getMainConnection()
                        : std::shared_ptr<DatabaseConnectionInterface>();
}

std::shared_ptr<DatabaseConnectionSqlite>
UniqueMultipleDatabaseConnection::getMainConnectionSqlite()
{
    return m_connection ? m_connection->getMainConnectionSqlite()
                        : std::shared_ptr<DatabaseConnectionSqlite>();
}

std::string UniqueMultipleDatabaseConnection::getLikeEscapeCharacter()
{
    return m_connection ? m_connection->getLikeEscapeCharacter() : std::string();
}

std::vector<std::shared_ptr<DatabaseConnectionInterface>>
UniqueMultipleDatabaseConnection::getConnectionsOfType(int kinds)
{
    return m_connection ? m_connection->getConnectionsOfType(kinds)
                        : std::vector<std::shared_ptr<DatabaseConnectionInterface>>();
}

std::vector<std::shared_ptr<DatabaseConnectionInterface>>
UniqueMultipleDatabaseConnection::getConnections()
{
    return m_connection ? m_connection->getConnections()
                        : std::vector<std::shared_ptr<DatabaseConnectionInterface>>();
}

} // namespace librarian
