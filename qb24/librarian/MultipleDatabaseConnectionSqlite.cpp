#include "librarian/MultipleDatabaseConnectionSqlite.h"

#include "librarian/Database.h"
#include "librarian/DatabaseConnectionSqlite.h"
#include "librarian/EDatabaseType.h"
#include "librarian/EErrorCode.h"
#include "librarian/EscapeLikePattern.h"
#include "librarian/SqliteDialect.h"
#include "librarian/StatementSqlite.h"
#include "librarian/exception.h"

#include <chrono>
#include <mutex>
#include <thread>

namespace librarian {

MultipleDatabaseConnectionSqlite::MultipleDatabaseConnectionSqlite(LogCallback callback,
                                                                   std::string prefix,
                                                                   int schemaType)
    : MultipleDatabaseConnectionInterface(std::move(callback), std::move(prefix)),
      m_schemaType(schemaType)
{}

MultipleDatabaseConnectionSqlite::~MultipleDatabaseConnectionSqlite() = default;

bool MultipleDatabaseConnectionSqlite::isClosed()
{
    const std::shared_ptr<DatabaseConnectionSqlite> main = getMainConnectionSqlite();
    return !main || main->isClosed();
}

int MultipleDatabaseConnectionSqlite::interrupt()
{
    const std::shared_ptr<DatabaseConnectionSqlite> main = getMainConnectionSqlite();
    return main ? main->interrupt() : NotOpen;
}

void MultipleDatabaseConnectionSqlite::setInterruptHeld(bool held)
{
    if (const std::shared_ptr<DatabaseConnectionSqlite> main = getMainConnectionSqlite())
        main->setInterruptHeld(held);
}

int MultipleDatabaseConnectionSqlite::checkConnection()
{
    const std::shared_ptr<DatabaseConnectionSqlite> main = getMainConnectionSqlite();
    return main ? main->checkConnection() : NotOpen;
}

int MultipleDatabaseConnectionSqlite::releaseDatabaseConnection()
{
    const std::shared_ptr<DatabaseConnectionSqlite> main = getMainConnectionSqlite();
    return main ? main->releaseDatabaseConnection() : Success;
}

std::string MultipleDatabaseConnectionSqlite::getDatabasePath()
{
    const std::shared_ptr<DatabaseConnectionSqlite> main = getMainConnectionSqlite();
    return main ? main->getDatabasePath() : std::string();
}

int MultipleDatabaseConnectionSqlite::createStatement(
    const std::string& sql, std::shared_ptr<StatementInterface>& statement)
{
    const std::shared_ptr<DatabaseConnectionSqlite> main = getMainConnectionSqlite();
    if (main && main->isClosed())
        return NotOpen;
    try {
        statement = std::make_shared<StatementSqlite>(logCallback(), sql, *this);
        return Success;
    } catch (const exception& error) {
        return error.code;
    } catch (...) {
        return PrepareFailed;
    }
}

int MultipleDatabaseConnectionSqlite::validateStatement(const std::string& sql)
{
    std::shared_ptr<StatementInterface> statement;
    return createStatement(sql, statement);
}

std::string MultipleDatabaseConnectionSqlite::escapeLikePattern(const std::string& text,
                                                                std::string& escape)
{
    return librarian::escapeLikePattern(text, escape);
}

std::string MultipleDatabaseConnectionSqlite::getLikeEscapeCharacter()
{
    return sqlitedialect::kMultipleConnectionEscape;
}

int MultipleDatabaseConnectionSqlite::attachDatabase(const std::shared_ptr<Database>& database)
{
    if (!database)
        return NoDatabaseGiven;
    if (m_schemaType != MetaDataSchema && m_schemaType != PerformanceDataSchema)
        return UnsupportedSchemaKind;
    // A lease of its own (not a connection pinned to the calling thread by a transaction).
    const std::shared_ptr<DatabaseConnectionInterface> connection =
        database->createLease(m_schemaType);
    if (!connection)
        return MainConnectionFailed;
    return attach(connection, false);
}

int MultipleDatabaseConnectionSqlite::attach(
    const std::shared_ptr<DatabaseConnectionInterface>& connection, bool force)
{
    if (!connection || connection->getSchemaType() != m_schemaType ||
        connection->getConnectionType() != 1) {
        if (m_schemaType == MetaDataSchema)
            return MetaDataSchemaMismatch;
        if (m_schemaType == PerformanceDataSchema)
            return PerformanceSchemaMismatch;
        return UnsupportedSchemaKind;
    }
    const std::shared_ptr<Database> database = connection->getDatabase();
    std::unique_lock<std::shared_mutex> lock(m_lock);
    if (!force) {
        for (const std::shared_ptr<DatabaseConnectionInterface>& present : m_connections) {
            const std::shared_ptr<Database> presentDatabase =
                present ? present->getDatabase() : nullptr;
            if (database && presentDatabase == database)
                return AlreadyAttached;
        }
    }
    if (!m_mainConnection) {
        try {
            m_mainConnection = std::make_shared<DatabaseConnectionSqlite>(
                logCallback(), m_schemaType, connection->getDatabasePath(), database,
                database && database->isInMemory());
        } catch (const exception& error) {
            log<Critical>() << "Unable to open the main database of a multi-database connection: "
                            << error.what();
            m_mainConnection.reset();
            return MainConnectionFailed;
        }
        if (m_mainConnection->isClosed()) {
            m_mainConnection.reset();
            return MainConnectionFailed;
        }
        // The browser's queries sort whole libraries: a page cache (and so a sorter budget) of
        // kQueryCacheKiB keeps such a sort in memory instead of spilling it to temporary files,
        // and keeps the pages of the tracks read between queries.
        if (m_mainConnection->execute("PRAGMA cache_size = -" + std::to_string(kQueryCacheKiB),
                                      {}) != Success)
            log<Warning>() << "Unable to set the page cache of a multi-database connection";
        registerLocked(connection);
        return Success;
    }

    // The path and the alias are bound, so no path can change the statement.
    const std::string alias = "db" + std::to_string(m_aliasCounter);
    std::shared_ptr<StatementInterface> statement;
    int rc = m_mainConnection->createStatement("ATTACH DATABASE ? AS ?", statement);
    if (rc != Success)
        return rc;
    {
        std::unique_lock<StatementInterface> statementLock(*statement);
        rc = statement->bindValues({connection->getDatabasePath(), alias});
        if (rc == Success)
            rc = statement->execute();
    }
    if (rc != Success)
        return rc;
    // Recorded under the alias the ATTACH used.
    m_connections.push_back(connection);
    m_aliases.push_back(alias);
    ++m_aliasCounter;
    lock.unlock();
    dropCachedStatements();
    return Success;
}

int MultipleDatabaseConnectionSqlite::registerAttachedDatabase(
    const std::shared_ptr<DatabaseConnectionInterface>& connection)
{
    std::unique_lock<std::shared_mutex> lock(m_lock);
    registerLocked(connection);
    return Success;
}

std::string MultipleDatabaseConnectionSqlite::registerLocked(
    const std::shared_ptr<DatabaseConnectionInterface>& connection)
{
    std::string alias;
    if (!m_aliases.empty())
        alias = "db" + std::to_string(m_aliasCounter++);
    m_connections.push_back(connection);
    m_aliases.push_back(alias);
    return alias;
}

int MultipleDatabaseConnectionSqlite::detach(const std::shared_ptr<Database>& database)
{
    std::vector<std::shared_ptr<DatabaseConnectionInterface>> connections;
    std::vector<std::string> aliases;
    std::shared_ptr<DatabaseConnectionSqlite> main;
    {
        std::shared_lock<std::shared_mutex> lock(m_lock);
        connections = m_connections;
        aliases = m_aliases;
        main = m_mainConnection;
    }
    std::size_t index = 0;
    while (index < connections.size() &&
           !(connections[index] && connections[index]->getDatabase() == database))
        ++index;
    if (index >= connections.size() || index >= aliases.size())
        return Success;
    const std::shared_ptr<DatabaseConnectionInterface> target = connections[index];

    int rc = NotOpen;
    std::shared_ptr<StatementInterface> statement;
    if (main)
        rc = main->createStatement("DETACH DATABASE ?", statement);
    if (statement) {
        for (int attempt = 1; attempt <= kDetachAttempts; ++attempt) {
            {
                std::unique_lock<StatementInterface> statementLock(*statement);
                rc = statement->bindValue(ValueVariant(aliases[index]), 1);
                if (rc == Success)
                    rc = statement->execute();
            }
            if (rc != Success)
                log<Critical>() << "Failed detaching database trying another "
                                << (kDetachAttempts - attempt) << " times";
            std::this_thread::sleep_for(std::chrono::milliseconds(kDetachPauseMs));
            if (rc == Success)
                break;
        }
    }
    {
        std::unique_lock<std::shared_mutex> lock(m_lock);
        for (std::size_t i = 0; i < m_connections.size(); ++i) {
            if (m_connections[i] == target) {
                m_connections.erase(m_connections.begin() + static_cast<std::ptrdiff_t>(i));
                if (i < m_aliases.size())
                    m_aliases.erase(m_aliases.begin() + static_cast<std::ptrdiff_t>(i));
                break;
            }
        }
    }
    dropCachedStatements();
    return rc;
}

void MultipleDatabaseConnectionSqlite::dropCachedStatements()
{
    if (const std::shared_ptr<DatabaseConnectionSqlite> main = getMainConnectionSqlite())
        main->clearStatementCache();
}

int MultipleDatabaseConnectionSqlite::getDatabaseCount()
{
    std::shared_lock<std::shared_mutex> lock(m_lock);
    return static_cast<int>(m_aliases.size());
}

std::string MultipleDatabaseConnectionSqlite::getDatabaseAlias(int index)
{
    std::shared_lock<std::shared_mutex> lock(m_lock);
    if (index < 0 || index >= static_cast<int>(m_aliases.size()))
        return std::string();
    return m_aliases[static_cast<std::size_t>(index)];
}

std::shared_ptr<DatabaseConnectionInterface>
MultipleDatabaseConnectionSqlite::getConnection(int index)
{
    std::shared_lock<std::shared_mutex> lock(m_lock);
    if (index < 0 || index >= static_cast<int>(m_connections.size()))
        return nullptr;
    return m_connections[static_cast<std::size_t>(index)];
}

std::shared_ptr<DatabaseConnectionInterface> MultipleDatabaseConnectionSqlite::getMainConnection()
{
    return getMainConnectionSqlite();
}

std::shared_ptr<DatabaseConnectionSqlite>
MultipleDatabaseConnectionSqlite::getMainConnectionSqlite()
{
    std::shared_lock<std::shared_mutex> lock(m_lock);
    return m_mainConnection;
}

std::vector<std::shared_ptr<DatabaseConnectionInterface>>
MultipleDatabaseConnectionSqlite::getConnectionsOfType(int kinds)
{
    std::vector<std::shared_ptr<DatabaseConnectionInterface>> result;
    std::shared_lock<std::shared_mutex> lock(m_lock);
    for (const std::shared_ptr<DatabaseConnectionInterface>& connection : m_connections) {
        const std::shared_ptr<Database> database = connection ? connection->getDatabase() : nullptr;
        if (database && (database->getType() & kinds) != 0)
            result.push_back(connection);
    }
    return result;
}

std::vector<std::shared_ptr<DatabaseConnectionInterface>>
MultipleDatabaseConnectionSqlite::getConnections()
{
    std::shared_lock<std::shared_mutex> lock(m_lock);
    return m_connections;
}

} // namespace librarian
