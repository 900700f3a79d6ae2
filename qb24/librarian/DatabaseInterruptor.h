// librarian::DatabaseInterruptor: a shared handle through which a long library query is
// stopped. The requester keeps a copy, the query code registers the connection it runs on with
// a DatabaseInterruptorGuard for the query's duration, and interrupt() interrupts every
// registered connection (the running step ends with 29); a connection registered after the
// interrupt is interrupted at once. Copies share one state; interrupt() may be called from any
// thread while query threads register and unregister.
#pragma once

#include <memory>
#include <mutex>
#include <vector>

namespace librarian {

class DatabaseConnectionBase;

class DatabaseInterruptorPrivate
{
public:
    std::mutex mutex;
    bool interrupted = false;
    struct Registration
    {
        std::shared_ptr<DatabaseConnectionBase> connection;
        bool held = false; // the interrupt hold was put on the connection
    };
    std::vector<Registration> connections;
};

class DatabaseInterruptor
{
public:
    // A new, not interrupted state.
    DatabaseInterruptor();

    // Sets the interrupted flag (for good), interrupts every registered connection and holds it
    // interrupted until its guard ends.
    void interrupt();
    bool isInterrupted() const;

private:
    friend class DatabaseInterruptorGuard;
    std::shared_ptr<DatabaseInterruptorPrivate> d;
};

// Registers a connection with an interruptor for the guard's lifetime. Guards of one interruptor
// end in the reverse order of their start (nested scopes on one thread).
class DatabaseInterruptorGuard
{
public:
    DatabaseInterruptorGuard(const DatabaseInterruptor& interruptor,
                             std::shared_ptr<DatabaseConnectionBase> connection);
    // Removes the most recently registered connection.
    ~DatabaseInterruptorGuard();
    DatabaseInterruptorGuard(const DatabaseInterruptorGuard&) = delete;
    DatabaseInterruptorGuard& operator=(const DatabaseInterruptorGuard&) = delete;

private:
    DatabaseInterruptor m_interruptor;
};

} // namespace librarian
