#include "librarian/UniqueDatabaseConnection.h"

#include "librarian/Database.h"
#include "librarian/Librarian.h"
#include "librarian/StatementInterface.h"

namespace librarian {

UniqueDatabaseConnection::UniqueDatabaseConnection(LogCallback callback,
                                                   const std::shared_ptr<Pool>& pool)
    : DatabaseConnectionInterface(std::move(callback), std::string()), m_pool(pool)
{
    if (!pool)
        return;
    m_connection = pool->acquireConnection();
    if (!m_connection)
        throw exception(LeaseFailed, "Unable to create unique database connection");
}

UniqueDatabaseConnection::~UniqueDatabaseConnection()
{
    if (std::shared_ptr<Pool> pool = m_pool.lock()) {
        if (m_connection)
            pool->releaseConnection(m_connection);
    }
    m_connection.reset();
}

std::shared_ptr<DatabaseConnectionInterface> UniqueDatabaseConnection::sharedFromThis()
{
    return m_connection ? m_connection->sharedFromThis() : nullptr;
}

bool UniqueDatabaseConnection::isClosed()
{
    return m_connection ? m_connection->isClosed() : true;
}

int UniqueDatabaseConnection::interrupt()
{
    return m_connection ? m_connection->interrupt() : Success;
}

void UniqueDatabaseConnection::setInterruptHeld(bool held)
{
    if (m_connection)
        m_connection->setInterruptHeld(held);
}

int UniqueDatabaseConnection::checkConnection()
{
    return m_connection ? m_connection->checkConnection() : NotOpen;
}

int UniqueDatabaseConnection::releaseDatabaseConnection()
{
    return m_connection ? m_connection->releaseDatabaseConnection() : Success;
}

std::string UniqueDatabaseConnection::getDatabasePath()
{
    return m_connection ? m_connection->getDatabasePath() : std::string();
}

int UniqueDatabaseConnection::getConnectionType()
{
    return m_connection ? m_connection->getConnectionType() : 0;
}

int UniqueDatabaseConnection::getSchemaType()
{
    return m_connection ? m_connection->getSchemaType() : -1;
}

int UniqueDatabaseConnection::createStatement(const std::string& sql,
                                              std::shared_ptr<StatementInterface>& statement)
{
    return m_connection ? m_connection->createStatement(sql, statement) : NotOpen;
}

int UniqueDatabaseConnection::validateStatement(const std::string& sql)
{
    return m_connection ? m_connection->validateStatement(sql) : NotOpen;
}

std::string UniqueDatabaseConnection::escapeLikePattern(const std::string& text,
                                                        std::string& escape)
{
    return m_connection ? m_connection->escapeLikePattern(text, escape) : std::string();
}

bool UniqueDatabaseConnection::tableExists(const std::string& name)
{
    return m_connection ? m_connection->tableExists(name) : false;
}

bool UniqueDatabaseConnection::viewExists(const std::string& name)
{
    return m_connection ? m_connection->viewExists(name) : false;
}

bool UniqueDatabaseConnection::tableOrViewExists(const std::string& name)
{
    return m_connection ? m_connection->tableOrViewExists(name) : false;
}

bool UniqueDatabaseConnection::triggerExists(const std::string& name)
{
    return m_connection ? m_connection->triggerExists(name) : false;
}

int UniqueDatabaseConnection::createTable(const std::string& tableName,
                                          const std::vector<ColumnDescription>& columns)
{
    return m_connection ? m_connection->createTable(tableName, columns) : NotOpen;
}

int UniqueDatabaseConnection::createIndices(const std::vector<ColumnDescription>& columns)
{
    return m_connection ? m_connection->createIndices(columns) : NotOpen;
}

bool UniqueDatabaseConnection::columnExists(const std::string& tableName,
                                            const std::string& columnName)
{
    return m_connection ? m_connection->columnExists(tableName, columnName) : false;
}

int UniqueDatabaseConnection::addColumn(const std::string& tableName,
                                        const ColumnDescription& column)
{
    return m_connection ? m_connection->addColumn(tableName, column) : NotOpen;
}

int UniqueDatabaseConnection::execute(const std::string& sql,
                                      const std::vector<ValueVariant>& values)
{
    return m_connection ? m_connection->execute(sql, values) : NotOpen;
}

int UniqueDatabaseConnection::getLastInsertRowId(ValueVariant& value)
{
    return m_connection ? m_connection->getLastInsertRowId(value) : NotOpen;
}

int UniqueDatabaseConnection::getChanges(int& changes)
{
    return m_connection ? m_connection->getChanges(changes) : NotOpen;
}

std::shared_ptr<Database> UniqueDatabaseConnection::getDatabase()
{
    return m_connection ? m_connection->getDatabase() : nullptr;
}

std::shared_ptr<Librarian> UniqueDatabaseConnection::getLibrarian()
{
    return m_connection ? m_connection->getLibrarian() : nullptr;
}

bool UniqueDatabaseConnection::isTemporary()
{
    return m_connection ? m_connection->isTemporary() : false;
}

std::string UniqueDatabaseConnection::getIdentifierQuote()
{
    return m_connection ? m_connection->getIdentifierQuote() : std::string();
}

std::string UniqueDatabaseConnection::getOpeningBracket()
{
    return m_connection ? m_connection->getOpeningBracket() : std::string();
}

std::string UniqueDatabaseConnection::getClosingBracket()
{
    return m_connection ? m_connection->getClosingBracket() : std::string();
}

std::string UniqueDatabaseConnection::getLikeWildcard()
{
    return m_connection ? m_connection->getLikeWildcard() : std::string();
}

std::string UniqueDatabaseConnection::getDateFormat()
{
    return m_connection ? m_connection->getDateFormat() : std::string();
}

std::string UniqueDatabaseConnection::getDateStorageFormat()
{
    return m_connection ? m_connection->getDateStorageFormat() : std::string();
}

std::string UniqueDatabaseConnection::getDateTimeFormat()
{
    return m_connection ? m_connection->getDateTimeFormat() : std::string();
}

std::string UniqueDatabaseConnection::getDateTimeStorageFormat()
{
    return m_connection ? m_connection->getDateTimeStorageFormat() : std::string();
}

std::string UniqueDatabaseConnection::getDateStorageExpressionBegin()
{
    return m_connection ? m_connection->getDateStorageExpressionBegin() : std::string();
}

std::string UniqueDatabaseConnection::getDateStorageExpressionEnd()
{
    return m_connection ? m_connection->getDateStorageExpressionEnd() : std::string();
}

std::string UniqueDatabaseConnection::getDateTimeStorageExpressionBegin()
{
    return m_connection ? m_connection->getDateTimeStorageExpressionBegin() : std::string();
}

std::string UniqueDatabaseConnection::getDateTimeStorageExpressionEnd()
{
    return m_connection ? m_connection->getDateTimeStorageExpressionEnd() : std::string();
}

std::string UniqueDatabaseConnection::getDateDisplayExpression(const std::string& column)
{
    return m_connection ? m_connection->getDateDisplayExpression(column) : std::string();
}

std::string UniqueDatabaseConnection::getDateTimeDisplayExpression(const std::string& column)
{
    return m_connection ? m_connection->getDateTimeDisplayExpression(column) : std::string();
}

std::string UniqueDatabaseConnection::joinConcatenated(const std::vector<std::string>& parts,
                                                       bool quote)
{
    return m_connection ? m_connection->joinConcatenated(parts, quote) : std::string();
}

int UniqueDatabaseConnection::formatDateTime(unsigned long long seconds, std::string& text)
{
    return m_connection ? m_connection->formatDateTime(seconds, text) : NotOpen;
}

void UniqueDatabaseConnection::cacheStatement(const std::string& key, int id,
                                              const std::shared_ptr<StatementInterface>& statement)
{
    if (m_connection)
        m_connection->cacheStatement(key, id, statement);
}

std::shared_ptr<StatementInterface>
UniqueDatabaseConnection::getCachedStatement(const std::string& key, int id)
{
    return m_connection ? m_connection->getCachedStatement(key, id) : nullptr;
}

int UniqueDatabaseConnection::beginTransaction()
{
    return m_connection ? m_connection->beginTransaction() : NotOpen;
}

int UniqueDatabaseConnection::endTransaction()
{
    return m_connection ? m_connection->endTransaction() : NotOpen;
}

int UniqueDatabaseConnection::rollbackTransaction()
{
    return m_connection ? m_connection->rollbackTransaction() : NotOpen;
}

bool UniqueDatabaseConnection::isInTransaction()
{
    return m_connection ? m_connection->isInTransaction() : false;
}

int UniqueDatabaseConnection::prepareCommit()
{
    return m_connection ? m_connection->prepareCommit() : NotOpen;
}

void UniqueDatabaseConnection::setName(const std::string& name)
{
    if (m_connection)
        m_connection->setName(name);
}

std::string UniqueDatabaseConnection::getName()
{
    return m_connection ? m_connection->getName() : std::string();
}

void UniqueDatabaseConnection::setDatabaseUuid(const std::string& uuid)
{
    if (m_connection)
        m_connection->setDatabaseUuid(uuid);
}

std::string UniqueDatabaseConnection::getDatabaseUuid()
{
    return m_connection ? m_connection->getDatabaseUuid() : std::string();
}

int UniqueDatabaseConnection::setDatabaseVersion(const DatabaseVersion& version)
{
    return m_connection ? m_connection->setDatabaseVersion(version) : NotOpen;
}

DatabaseVersion UniqueDatabaseConnection::getDatabaseVersion()
{
    return m_connection ? m_connection->getDatabaseVersion() : DatabaseVersion();
}

void UniqueDatabaseConnection::markForCompaction()
{
    if (m_connection)
        m_connection->markForCompaction();
}

int UniqueDatabaseConnection::compactIfMarked()
{
    return m_connection ? m_connection->compactIfMarked() : NotOpen;
}

int UniqueDatabaseConnection::compactDatabase()
{
    return m_connection ? m_connection->compactDatabase() : NotOpen;
}

int UniqueDatabaseConnection::clearDatabase()
{
    return m_connection ? m_connection->clearDatabase() : NotOpen;
}

int UniqueDatabaseConnection::checkIntegrity()
{
    return m_connection ? m_connection->checkIntegrity() : NotOpen;
}

} // namespace librarian
