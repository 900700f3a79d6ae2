#include "librarian/DatabaseConnectionPool.h"

#include "librarian/Database.h"
#include "librarian/DatabaseConnectionSqlite.h"
#include "librarian/EDatabaseType.h"

#include <cstdint>

namespace librarian {

DatabaseConnectionPool::DatabaseConnectionPool(LogCallback callback, int backendType,
                                               Database* database, int schemaType)
    : ConnectionPoolBase(std::move(callback), std::string(), backendType), m_database(database),
      m_schemaType(schemaType)
{}

DatabaseConnectionPool::~DatabaseConnectionPool() = default;

std::string DatabaseConnectionPool::databaseFilePath() const
{
    if (m_database->isInMemory()) {
        // One shared in-memory database per file of the database.
        return "file:memdb-" + std::to_string(reinterpret_cast<std::uintptr_t>(m_database)) + "-" +
               std::to_string(m_schemaType) + "?mode=memory&cache=shared";
    }
    const char* fileName = databaseFileName(m_database->getType(), MetaDataSchema);
    if (!fileName)
        throw exception(UnsupportedDatabaseType, "Unsupported database type");
    fileName = databaseFileName(m_database->getType(), m_schemaType);
    if (!fileName)
        throw exception(UnsupportedSchemaType, "Unsupported schema type");
    return m_database->getRootPath() + "/" + m_database->getFileNamePrefix() + fileName;
}

DatabaseConnectionPool::ConnectionPointer DatabaseConnectionPool::createConnection()
{
    const std::string path = databaseFilePath();
    if (getBackendType() != 1)
        return nullptr;
    std::shared_ptr<Database> database = m_database->shared_from_this();
    return std::make_shared<DatabaseConnectionSqlite>(logCallback(), m_schemaType, path, database,
                                                      m_database->isInMemory());
}

void DatabaseConnectionPool::prepareConnection(DatabaseConnectionInterface& connection)
{
    if (!connection.isClosed() && connection.isInTransaction()) {
        log<Warning>() << "Database connection " << connection.getDatabasePath()
                       << " came back to its pool inside a transaction; rolling it back";
        connection.rollbackTransaction();
    }
}

} // namespace librarian
