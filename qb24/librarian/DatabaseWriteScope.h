// librarian::DatabaseWriteScope: makes a group of writes to one library database all or
// nothing. It begins a Database::Transaction over both files of the database on the calling
// thread, or - when the thread has one open on that database already - a savepoint on both of
// its connections, so that scopes nest. Every library operation of the thread that asks the
// database for a connection meanwhile gets the scope's ones. Notifications posted through the
// scope reach the librarian's observers only once the outermost transaction has committed; a
// rolled back scope drops them. Lives on the stack of one thread.
#pragma once

#include "librarian/Database.h"
#include "librarian/Librarian.h"
#include "statemap/base/Notifier.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace librarian {

class DatabaseConnectionInterface;

class DatabaseWriteScope
{
public:
    // Begins the scope; status() tells whether it could (22 without a database, else the code of
    // the begin). A scope that did not begin writes nothing and finishes with its status.
    explicit DatabaseWriteScope(const std::shared_ptr<Database>& database);
    // Rolls back unless finish() ran.
    ~DatabaseWriteScope();
    DatabaseWriteScope(const DatabaseWriteScope&) = delete;
    DatabaseWriteScope& operator=(const DatabaseWriteScope&) = delete;

    int status() const { return m_status; }
    bool nested() const { return !m_transaction; }
    const std::shared_ptr<Database>& database() const { return m_database; }
    // The thread's connections to the two files while the scope is open.
    const std::shared_ptr<DatabaseConnectionInterface>& metaData() const { return m_metaData; }
    const std::shared_ptr<DatabaseConnectionInterface>& performanceData() const
    {
        return m_performanceData;
    }

    // Queues a notification for the librarian's notifier; it is delivered after the commit.
    template <class N>
    void post(const N& notification)
    {
        const std::shared_ptr<Librarian> librarian =
            m_database ? m_database->getLibrarian() : nullptr;
        if (!librarian || !librarian->getNotifier())
            return;
        std::weak_ptr<zul::Notifier> notifier = librarian->getNotifier();
        m_posts.push_back([notifier, notification](std::uint64_t key) {
            const std::shared_ptr<zul::Notifier> target = notifier.lock();
            if (!target)
                return;
            if (key)
                target->notifyDeferred(key, notification);
            else
                target->notify(notification);
        });
    }
    // Runs `action` once the outermost transaction has committed (dropped on a rollback).
    void afterCommit(std::function<void()> action);

    // With rc 0 commits (or releases the savepoint) and then delivers what was posted; any
    // other rc rolls back. The answer is rc, or the failure of the commit. A second call
    // answers the first result.
    int finish(int rc);

private:
    int rollBack();

    std::shared_ptr<Database> m_database;
    std::shared_ptr<Database::Transaction> m_transaction;
    std::shared_ptr<DatabaseConnectionInterface> m_metaData;
    std::shared_ptr<DatabaseConnectionInterface> m_performanceData;
    std::string m_savepoint;
    int m_status = 0;
    bool m_finished = false;
    int m_result = 0;
    std::vector<std::function<void(std::uint64_t)>> m_posts;
    std::vector<std::function<void()>> m_afterCommit;
};

} // namespace librarian
