#include "librarian/MultipleDatabaseConnectionPool.h"

#include "librarian/Database.h"
#include "librarian/DatabaseConnectionInterface.h"
#include "librarian/MultipleDatabaseConnectionSqlite.h"

#include <functional>

namespace librarian {

MultipleDatabaseConnectionPool::MultipleDatabaseConnectionPool(LogCallback callback,
                                                               std::string prefix, int backendType,
                                                               int attachKind)
    : ConnectionPoolBase(std::move(callback), std::move(prefix), backendType),
      m_attachKind(attachKind)
{}

MultipleDatabaseConnectionPool::~MultipleDatabaseConnectionPool()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    m_registered.clear();
}

std::vector<std::shared_ptr<Database>> MultipleDatabaseConnectionPool::registeredDatabases() const
{
    std::vector<std::shared_ptr<Database>> databases;
    std::lock_guard<std::mutex> guard(m_mutex);
    for (const std::weak_ptr<Database>& weak : m_registered) {
        if (std::shared_ptr<Database> database = weak.lock())
            databases.push_back(std::move(database));
    }
    return databases;
}

MultipleDatabaseConnectionPool::ConnectionPointer MultipleDatabaseConnectionPool::createConnection()
{
    if (getBackendType() != 1)
        return nullptr;
    auto connection = std::make_shared<MultipleDatabaseConnectionSqlite>(
        logCallback(), std::string(), m_attachKind);
    for (const std::shared_ptr<Database>& database : registeredDatabases()) {
        if (connection->attachDatabase(database) != Success)
            return nullptr;
    }
    return connection;
}

void MultipleDatabaseConnectionPool::prepareConnection(
    MultipleDatabaseConnectionInterface& connection)
{
    using DatabaseSet = std::set<std::shared_ptr<Database>, std::less<std::shared_ptr<Database>>>;
    DatabaseSet attached;
    for (const std::shared_ptr<DatabaseConnectionInterface>& c : connection.getConnections()) {
        if (std::shared_ptr<Database> database = c ? c->getDatabase() : nullptr)
            attached.insert(std::move(database));
    }
    const std::vector<std::shared_ptr<Database>> registered = registeredDatabases();
    const DatabaseSet wanted(registered.begin(), registered.end());
    for (const std::shared_ptr<Database>& database : wanted) {
        if (!attached.count(database))
            connection.attachDatabase(database);
    }
    for (const std::shared_ptr<Database>& database : attached) {
        if (!wanted.count(database))
            connection.detach(database);
    }
}

int MultipleDatabaseConnectionPool::registerDatabase(const std::shared_ptr<Database>& database)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    if (!database)
        return DatabaseGone;
    if (m_backendType == 0)
        m_backendType = database->getBackendType();
    else if (m_backendType != database->getBackendType())
        return BackendMismatch;
    if (m_registered.count(std::weak_ptr<Database>(database)))
        return AlreadyRegistered;
    m_registered.insert(database);
    return Success;
}

void MultipleDatabaseConnectionPool::unregisterDatabase(const std::shared_ptr<Database>& database)
{
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_registered.erase(std::weak_ptr<Database>(database));
    }
    dropIdleConnections();
}

} // namespace librarian
