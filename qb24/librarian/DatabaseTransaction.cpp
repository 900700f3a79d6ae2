#include "librarian/Database.h"

#include "librarian/DatabaseConnectionInterface.h"
#include "librarian/EErrorCode.h"
#include "librarian/Librarian.h"
#include "librarian/exception.h"
#include "statemap/base/Notifier.h"

namespace librarian {

std::uint64_t Database::Transaction::identifierOf(const DatabaseConnectionInterface* connection)
{
    return static_cast<std::uint64_t>(
        static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(connection)));
}

Database::Transaction::Transaction(const std::shared_ptr<Database>& database)
    : m_database(database), m_thread(std::this_thread::get_id())
{
    if (!m_database)
        throw exception(NoDatabaseGiven, "Failed starting transaction");
    // The thread's leases are taken before the database's lease lock (taking one may wait).
    const std::shared_ptr<DatabaseConnectionInterface> metaData =
        m_database->getMetaDataConnection();
    const std::shared_ptr<DatabaseConnectionInterface> performanceData =
        m_database->getPerformanceDataConnection();
    if (!metaData || !performanceData)
        throw exception(LeaseFailed, "Failed starting transaction");
    m_pinned = m_database->pinThreadConnections(m_thread, metaData, performanceData);
    m_librarian = m_database->getLibrarian();
    m_identifier = identifierOf(metaData.get());

    for (const std::shared_ptr<DatabaseConnectionInterface>& connection :
         {metaData, performanceData}) {
        const int rc = connection->beginTransaction();
        if (rc != Success) {
            // Nothing may stay begun when the construction fails.
            for (const std::shared_ptr<DatabaseConnectionInterface>& begun : m_connections)
                begun->rollbackTransaction();
            m_connections.clear();
            m_ended = true;
            release();
            throw exception(rc, "Failed starting transaction");
        }
        m_connections.push_back(connection);
    }
}

Database::Transaction::~Transaction()
{
    try {
        end();
    } catch (...) {
    }
    release();
}

int Database::Transaction::commit()
{
    m_commit = true;
    return end();
}

int Database::Transaction::end()
{
    if (m_ended)
        return m_result;
    m_ended = true;
    m_result = m_commit ? commitAll() : rollbackAll();

    if (m_librarian) {
        if (const std::shared_ptr<zul::Notifier> notifier = m_librarian->getNotifier()) {
            if (m_commit && m_result == Success)
                notifier->commitDeferred(m_identifier);
            else
                notifier->discardDeferred(m_identifier);
        }
    }
    if (m_database) {
        if (m_commit && m_result == Success)
            m_database->runTransactionCallbacks(m_identifier);
        else
            m_database->removeTransactionCallbacks(m_identifier);
    }
    if (m_pinned && m_database) {
        m_database->unpinThreadConnections(m_thread);
        m_pinned = false;
    }
    return m_result;
}

int Database::Transaction::commitAll()
{
    // Both files are made ready first; only then is either committed, so that a refusal
    // (unresolved foreign keys, a lock that cannot be had) leaves both files as they were.
    for (const std::shared_ptr<DatabaseConnectionInterface>& connection : m_connections) {
        const int rc = connection->prepareCommit();
        if (rc != Success) {
            const int rollback = rollbackAll();
            if (rollback != Success) {
                m_database->log<LoggingObject::Critical>()
                    << "Committing and the attempted rollback failed (error code: " << rollback
                    << ")";
                return rollback;
            }
            m_database->log<LoggingObject::Critical>()
                << "Commit failed, changes have been rolled back (error code: " << rc << ")";
            return rc;
        }
    }
    for (std::size_t i = 0; i < m_connections.size(); ++i) {
        const int rc = m_connections[i]->endTransaction();
        if (rc == Success)
            continue;
        if (i == 0) {
            const int rollback = rollbackAll();
            if (rollback != Success) {
                m_database->log<LoggingObject::Critical>()
                    << "Committing and the attempted rollback failed (error code: " << rollback
                    << ")";
                return rollback;
            }
            m_database->log<LoggingObject::Critical>()
                << "Commit failed, changes have been rolled back (error code: " << rc << ")";
            return rc;
        }
        // Only an I/O failure gets here: the earlier files are committed and cannot be taken back.
        m_database->log<LoggingObject::Critical>()
            << "Commit of " << m_connections[i]->getDatabasePath() << " failed (error code: " << rc
            << ") after " << m_connections[0]->getDatabasePath() << " was committed";
        rollbackAll();
        return rc;
    }
    return Success;
}

int Database::Transaction::rollbackAll()
{
    int result = Success;
    for (const std::shared_ptr<DatabaseConnectionInterface>& connection : m_connections) {
        if (!connection->isInTransaction())
            continue;
        const int rc = connection->rollbackTransaction();
        if (rc != Success && result == Success) {
            result = rc;
            m_database->log<LoggingObject::Critical>()
                << "Rollback failed (" << connection->getDatabasePath() << ", error code: " << rc
                << ")";
        }
    }
    return result;
}

void Database::Transaction::release()
{
    if (m_pinned && m_database) {
        m_database->unpinThreadConnections(m_thread);
        m_pinned = false;
    }
    m_connections.clear();
    m_librarian.reset();
    m_database.reset();
}

} // namespace librarian
