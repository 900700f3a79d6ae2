// librarian::DatabaseMigrationManagerSqlite: the migration manager of a SQLite library database
// pair. Made per opening by createDatabaseMigrationManager, filled with the steps, used once on
// the opening thread and released with the opening; it holds the database by a shared
// reference and takes no lock of its own.
#pragma once

#include "librarian/DatabaseMigrationManagerInterface.h"

#include <map>
#include <memory>

namespace librarian {

class Database;

class DatabaseMigrationManagerSqlite : public DatabaseMigrationManagerInterface
{
public:
    explicit DatabaseMigrationManagerSqlite(std::shared_ptr<Database> database)
        : m_database(std::move(database))
    {}

    bool isDatabaseUpToDate(DatabaseInterruptor interruptor) override;
    bool isDatabaseCompatible(DatabaseInterruptor interruptor) override;
    int migrateDatabase(DatabaseInterruptor interruptor) override;
    DatabaseVersion targetVersion() const override { return m_target; }
    bool addMigration(const std::shared_ptr<DatabaseMigrationBase>& step) override;
    void addProgress(float increment) override;
    void addStepProgress(float increment) override;
    int migrateFrom(unsigned stepIndex, DatabaseInterruptor interruptor) override;

    // Result codes of the chain.
    static constexpr int kNoStepForVersion = 68;
    static constexpr int kNoDatabase = 73;
    static constexpr int kUnreadableVersion = 123;

    // The stored version of the meta database (-1.-1.-1 without a meta connection).
    DatabaseVersion storedVersion(const DatabaseInterruptor& interruptor);
    float progressTotal() const { return m_progressTotal; }
    float progressDone() const { return m_progressDone; }

private:
    void notifyProgress();

    std::map<DatabaseVersion, std::shared_ptr<DatabaseMigrationBase>> m_steps;
    DatabaseVersion m_target{0, 0, 0};
    std::shared_ptr<Database> m_database;
    float m_progressTotal = 0.0f;
    float m_progressDone = 0.0f;
};

// A manager for the database of backend kind `kind`: for kind 1 (SQLite) a
// DatabaseMigrationManagerSqlite with the built-in steps from 1.2.0 onward; null otherwise.
std::shared_ptr<DatabaseMigrationManagerInterface>
createDatabaseMigrationManager(const std::shared_ptr<Database>& database, int kind);

// Writes the version into the meta database, then the performance database: 0, the first
// failure, or 1 when the database has neither connection.
int setDatabaseVersion(Database& database, const DatabaseVersion& version);

} // namespace librarian
