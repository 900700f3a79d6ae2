#include "librarian/DatabaseMigrationManagerSqlite.h"

#include "librarian/Database.h"
#include "librarian/DatabaseConnectionInterface.h"
#include "librarian/DatabaseMigrationBase.h"
#include "librarian/DatabaseMigrationNotification.h"
#include "librarian/DatabaseMigrationSteps.h"
#include "librarian/EErrorCode.h"
#include "librarian/Librarian.h"
#include "librarian/exception.h"
#include "statemap/base/Notifier.h"

#include <cmath>

namespace librarian {

std::shared_ptr<DatabaseMigrationManagerInterface>
createDatabaseMigrationManager(const std::shared_ptr<Database>& database, int kind)
{
    if (kind != 1)
        return nullptr;
    auto manager = std::make_shared<DatabaseMigrationManagerSqlite>(database);
    for (const std::shared_ptr<DatabaseMigrationBase>& step : createBuiltInMigrationSteps())
        manager->addMigration(step);
    return manager;
}

int setDatabaseVersion(Database& database, const DatabaseVersion& version)
{
    int rc = 1;
    if (const auto metaData = database.getMetaDataConnection()) {
        rc = metaData->setDatabaseVersion(version);
        if (rc != Success)
            return rc;
    }
    if (const auto performanceData = database.getPerformanceDataConnection())
        rc = performanceData->setDatabaseVersion(version);
    return rc;
}

bool DatabaseMigrationManagerSqlite::addMigration(
    const std::shared_ptr<DatabaseMigrationBase>& step)
{
    if (!step)
        return false;
    m_steps[step->fromVersion()] = step;
    if (m_target < step->toVersion()) {
        m_target = step->toVersion();
        return true;
    }
    return false;
}

DatabaseVersion
DatabaseMigrationManagerSqlite::storedVersion(const DatabaseInterruptor& interruptor)
{
    const auto metaData = m_database ? m_database->getMetaDataConnection() : nullptr;
    if (!metaData)
        return DatabaseVersion();
    DatabaseInterruptorGuard guard(interruptor, metaData);
    return metaData->getDatabaseVersion();
}

bool DatabaseMigrationManagerSqlite::isDatabaseUpToDate(DatabaseInterruptor interruptor)
{
    if (m_steps.empty())
        return true;
    if (!m_database)
        return false;
    const auto metaData = m_database->getMetaDataConnection();
    const auto performanceData = m_database->getPerformanceDataConnection();
    if (!metaData || !performanceData)
        return false;
    DatabaseInterruptorGuard metaGuard(interruptor, metaData);
    DatabaseInterruptorGuard performanceGuard(interruptor, performanceData);
    return metaData->getDatabaseVersion() == m_target &&
           performanceData->getDatabaseVersion() == m_target;
}

bool DatabaseMigrationManagerSqlite::isDatabaseCompatible(DatabaseInterruptor interruptor)
{
    if (m_steps.empty())
        return true;
    if (!m_database)
        return false;
    bool compatible = true;
    for (const auto& connection :
         {m_database->getMetaDataConnection(), m_database->getPerformanceDataConnection()}) {
        if (!connection)
            continue;
        DatabaseInterruptorGuard guard(interruptor, connection);
        compatible = compatible && connection->getDatabaseVersion().major == m_target.major;
    }
    return compatible;
}

int DatabaseMigrationManagerSqlite::migrateDatabase(DatabaseInterruptor interruptor)
{
    try {
        m_progressTotal = 0.0f;
        if (m_database && !m_steps.empty()) {
            const DatabaseVersion stored = storedVersion(interruptor);
            int count = 0;
            for (const auto& entry : m_steps) {
                if (!(entry.first < stored))
                    ++count;
            }
            m_progressTotal = 2.0f * static_cast<float>(count);
        }
        m_progressDone = 0.0f;
        return migrateFrom(0, interruptor);
    } catch (const exception& error) {
        if (m_database)
            m_database->log<LoggingObject::Critical>("migration")
                << "Exception during migration (" << error.code << "): " << error.what();
        return error.code;
    }
}

int DatabaseMigrationManagerSqlite::migrateFrom(unsigned stepIndex, DatabaseInterruptor interruptor)
{
    if (m_steps.empty() || isDatabaseUpToDate(interruptor))
        return Success;
    if (!m_database)
        return kNoDatabase;
    const DatabaseVersion stored = storedVersion(interruptor);
    if (stored.major < 0 || stored.minor < 0 || stored.patch < 0)
        return kUnreadableVersion;
    const auto found = m_steps.find(stored);
    if (found == m_steps.end() || !found->second)
        return kNoStepForVersion;
    DatabaseMigrationBase& step = *found->second;

    int rc = Success;
    try {
        std::shared_ptr<Database::Transaction> transaction = step.beginTransaction(*m_database);
        try {
            rc = step.runFirstPass(*m_database, interruptor, *this);
            m_progressDone = 2.0f * static_cast<float>(stepIndex) + 1.0f;
            notifyProgress();
            if (rc == Success) {
                rc = step.runSecondPass(*m_database, interruptor, *this);
                m_progressDone = 2.0f * static_cast<float>(stepIndex) + 2.0f;
                notifyProgress();
            }
            // The new version is written inside the step's transaction, so that it commits (or
            // rolls back) together with the step's changes in both files.
            if (rc == Success)
                rc = setDatabaseVersion(*m_database, step.toVersion());
        } catch (const exception& error) {
            rc = error.code;
        }
        // A commit that fails fails the step: the step's changes are rolled back and the version
        // stays where it was.
        if (transaction) {
            transaction->setCommit(rc == Success);
            const int ended = transaction->end();
            if (rc == Success && ended != Success)
                rc = ended;
        }
    } catch (const exception& error) {
        rc = error.code;
    } catch (...) {
        return 1;
    }
    if (rc != Success)
        return rc;
    if (step.toVersion() != m_target)
        rc = migrateFrom(stepIndex + 1, interruptor);
    return rc;
}

void DatabaseMigrationManagerSqlite::addProgress(float increment)
{
    m_progressDone += increment;
    notifyProgress();
}

void DatabaseMigrationManagerSqlite::addStepProgress(float increment)
{
    m_progressDone += increment;
    notifyProgress();
}

void DatabaseMigrationManagerSqlite::notifyProgress()
{
    if (!m_database)
        return;
    const std::shared_ptr<Librarian> librarian = m_database->getLibrarian();
    if (!librarian || !librarian->getNotifier())
        return;
    float progress = m_progressDone * (1.0f / m_progressTotal);
    if (std::isnan(progress))
        progress = 1.0f;
    progress = std::min(1.0f, std::max(0.0f, progress));
    librarian->getNotifier()->notify(
        DatabaseMigrationNotification::Progress{m_database.get(), progress});
}

} // namespace librarian
