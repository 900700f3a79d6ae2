#include "librarian/DatabaseWriteScope.h"

#include "librarian/DatabaseConnectionInterface.h"
#include "librarian/EErrorCode.h"

#include <atomic>

namespace librarian {

namespace {

std::atomic<unsigned long long> g_savepointCounter{0};

} // namespace

DatabaseWriteScope::DatabaseWriteScope(const std::shared_ptr<Database>& database)
    : m_database(database)
{
    if (!m_database) {
        m_status = NoDatabaseGiven;
        return;
    }
    std::shared_ptr<DatabaseConnectionInterface> lease = m_database->getMetaDataConnection();
    if (lease && m_database->isTransactionConnection(lease.get())) {
        // Inside a transaction of this thread: a savepoint on both of its connections.
        m_metaData = std::move(lease);
        m_performanceData = m_database->getPerformanceDataConnection();
        if (!m_performanceData) {
            m_status = LeaseFailed;
            return;
        }
        m_savepoint = "librarianWrite" + std::to_string(g_savepointCounter.fetch_add(1));
        m_status = m_metaData->execute("SAVEPOINT " + m_savepoint, {});
        if (m_status != Success)
            return;
        m_status = m_performanceData->execute("SAVEPOINT " + m_savepoint, {});
        if (m_status != Success) {
            m_metaData->execute("ROLLBACK TO SAVEPOINT " + m_savepoint, {});
            m_metaData->execute("RELEASE SAVEPOINT " + m_savepoint, {});
        }
        return;
    }
    // The transaction leases (and pins) the thread's connections itself.
    lease.reset();
    int rc = Success;
    m_transaction = m_database->beginTransaction(&rc);
    if (!m_transaction) {
        m_status = rc != Success ? rc : LeaseFailed;
        return;
    }
    m_metaData = m_database->getMetaDataConnection();
    m_performanceData = m_database->getPerformanceDataConnection();
    if (!m_metaData || !m_performanceData)
        m_status = LeaseFailed;
}

DatabaseWriteScope::~DatabaseWriteScope()
{
    if (!m_finished)
        finish(m_status != Success ? m_status : Interrupted);
}

void DatabaseWriteScope::afterCommit(std::function<void()> action)
{
    if (action)
        m_afterCommit.push_back(std::move(action));
}

int DatabaseWriteScope::rollBack()
{
    if (m_transaction)
        return m_transaction->end();
    int result = Success;
    for (const std::shared_ptr<DatabaseConnectionInterface>& connection :
         {m_metaData, m_performanceData}) {
        if (!connection)
            continue;
        const int rc = connection->execute("ROLLBACK TO SAVEPOINT " + m_savepoint, {});
        connection->execute("RELEASE SAVEPOINT " + m_savepoint, {});
        if (rc != Success && result == Success)
            result = rc;
    }
    return result;
}

int DatabaseWriteScope::finish(int rc)
{
    if (m_finished)
        return m_result;
    m_finished = true;
    if (m_status != Success) {
        // Nothing began (or only a part of a savepoint, already undone).
        if (m_transaction)
            m_transaction->end();
        m_result = m_status;
        return m_result;
    }
    if (rc == Success) {
        if (m_transaction) {
            rc = m_transaction->commit();
        } else {
            rc = m_metaData->execute("RELEASE SAVEPOINT " + m_savepoint, {});
            if (rc == Success) {
                rc = m_performanceData->execute("RELEASE SAVEPOINT " + m_savepoint, {});
                // The meta-data half is released into the outer transaction already; the outer
                // transaction learns of the failure through the answer.
            } else {
                rollBack();
            }
        }
    } else {
        rollBack();
    }
    m_result = rc;
    if (rc != Success) {
        m_posts.clear();
        m_afterCommit.clear();
        return m_result;
    }
    // Delivered now (own transaction) or filed under the outer transaction.
    const std::uint64_t key =
        m_transaction ? 0 : Database::Transaction::identifierOf(m_metaData.get());
    for (const auto& post : m_posts)
        post(key);
    m_posts.clear();
    if (key == 0) {
        for (const auto& action : m_afterCommit)
            action();
    } else {
        for (auto& action : m_afterCommit)
            m_database->addTransactionCallback(key, std::move(action));
    }
    m_afterCommit.clear();
    return m_result;
}

} // namespace librarian
