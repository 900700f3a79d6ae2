// librarian::DatabaseMigrationBase: one schema migration step of a library database pair, from
// one version to the next, in two passes that run inside the step's transaction over both
// databases. Steps keep no state between runs, so one object may run for several databases in
// turn; they run on the migrating thread.
#pragma once

#include "librarian/Database.h"
#include "librarian/DatabaseInterruptor.h"
#include "librarian/DatabaseVersion.h"

#include <memory>

namespace librarian {

class DatabaseMigrationManagerInterface;

class DatabaseMigrationBase
{
public:
    DatabaseMigrationBase(const DatabaseVersion& from, const DatabaseVersion& to)
        : m_from(from), m_to(to)
    {}
    virtual ~DatabaseMigrationBase() = default;

    // A transaction over both databases of `database`, pinned to the calling thread. Throws
    // std::bad_weak_ptr when the database is going away, librarian::exception when a connection
    // refuses to begin.
    virtual std::shared_ptr<Database::Transaction> beginTransaction(Database& database);
    virtual DatabaseVersion fromVersion() const { return m_from; }
    virtual DatabaseVersion toVersion() const { return m_to; }
    // 0 on success, else a librarian status; may throw librarian::exception.
    virtual int runFirstPass(Database& database, DatabaseInterruptor interruptor,
                             DatabaseMigrationManagerInterface& manager) = 0;
    virtual int runSecondPass(Database& database, DatabaseInterruptor interruptor,
                              DatabaseMigrationManagerInterface& manager) = 0;

protected:
    // The pass a step does not need.
    static int noPass() { return 0; }

private:
    const DatabaseVersion m_from;
    const DatabaseVersion m_to;
};

} // namespace librarian
