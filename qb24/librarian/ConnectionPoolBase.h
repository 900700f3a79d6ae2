// librarian::ConnectionPoolBase<T>: a pool of library connections of interface T
// (DatabaseConnectionInterface or MultipleDatabaseConnectionInterface). Leases take a connection
// out and give it back; the pool reuses returned connections last in, first out, makes new ones
// lazily while fewer than kMaxConnections are out and lets further callers wait (no time-out)
// until one comes back or the pool is closed. Any thread; all state is guarded by the pool
// mutex, which is never held while a connection is made or prepared or while a caller waits.
#pragma once

#include "librarian/EErrorCode.h"
#include "librarian/LoggingObject.h"
#include "librarian/exception.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace librarian {

template <class T>
class ConnectionPoolBase : public LoggingObject
{
public:
    using ConnectionPointer = std::shared_ptr<T>;
    // Leases out plus creations in progress.
    static constexpr int kMaxConnections = 100;

    ConnectionPoolBase(LogCallback callback, std::string prefix, int backendType)
        : LoggingObject(std::move(callback), std::move(prefix)), m_backendType(backendType)
    {}
    ~ConnectionPoolBase() override = default;

    // A connection for a lease (only the lease constructors call this); null when the pool is
    // closed or no connection can be made. Blocks while kMaxConnections are out.
    virtual ConnectionPointer acquireConnection();
    // A new connection or null; may throw librarian::exception.
    virtual ConnectionPointer createConnection() = 0;
    // Brings a connection up to date before it is handed out again and when it comes back.
    // Runs without the pool mutex, on a connection that no lease and no close() reaches.
    virtual void prepareConnection(T& connection);

    // The lease's way back: keeps the connection for reuse (leaving `connection` empty) unless
    // it is closed or the pool is, in which case it stays with the caller (whose last reference
    // closes it). Wakes one waiter.
    void releaseConnection(ConnectionPointer& connection);
    // Closes the pool for good: no connection is lent any more and the waiters wake (they get
    // null). Every leased connection is interrupted; those leased by the calling thread (which
    // runs no statement on them meanwhile) are closed at once, those of other threads once their
    // statement has stopped and they came back (waited for at most kCloseWaitMs; a connection
    // still out then is left to its lease and reported). The idle connections are closed. True
    // when every interrupt and close succeeded and no connection stayed out.
    bool closeAll();
    // Interrupts every leased connection; true when none failed. The pool stays open.
    bool interruptAll();
    // The longest closeAll waits for connections of other threads to come back.
    static constexpr int kCloseWaitMs = 5000;
    static constexpr int kCloseRetryMs = 20;

    bool isClosed() const
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_closed;
    }
    int getBackendType() const
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_backendType;
    }
    int idleCount() const
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        return static_cast<int>(m_idle.size());
    }
    int leasedCount() const
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        return static_cast<int>(m_leased.size());
    }
    int outstandingCount() const
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_outstanding;
    }
    // Callers waiting for a free place.
    int waitingCount() const
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_waiting;
    }

protected:
    // Destroys the idle connections (outside the mutex).
    void dropIdleConnections()
    {
        std::vector<ConnectionPointer> dropped;
        {
            std::lock_guard<std::mutex> guard(m_mutex);
            dropped.swap(m_idle);
        }
    }

    int m_backendType;
    // Closes one connection, trying a second time; false (logged) when both fail.
    bool closeConnection(T& connection);
    // Interrupts one connection; false (logged) on failure.
    bool interruptConnection(T& connection);

    struct Leased
    {
        T* connection;
        std::thread::id thread; // the thread that leased it
    };
    std::vector<ConnectionPointer> m_idle; // owned; reused from the back
    std::vector<Leased> m_leased;          // owned by their leases
    int m_outstanding = 0;
    int m_waiting = 0;
    mutable std::mutex m_mutex;
    std::condition_variable m_placeFreed;
    // Signalled whenever a leased connection comes back (closeAll waits on it).
    std::condition_variable m_returned;
    bool m_closed = false;
};

template <class T>
typename ConnectionPoolBase<T>::ConnectionPointer ConnectionPoolBase<T>::acquireConnection()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        if (m_closed)
            return nullptr;
        if (!m_idle.empty()) {
            // Reused last in, first out. It is listed as leased only once it is prepared, so
            // that close() never reaches a connection that is being prepared.
            ConnectionPointer connection = std::move(m_idle.back());
            m_idle.pop_back();
            ++m_outstanding;
            lock.unlock();
            prepareConnection(*connection);
            lock.lock();
            if (m_closed) {
                --m_outstanding;
                lock.unlock();
                m_placeFreed.notify_one();
                return nullptr;
            }
            m_leased.push_back(Leased{connection.get(), std::this_thread::get_id()});
            return connection;
        }
        if (m_outstanding < kMaxConnections)
            break;
        ++m_waiting;
        m_placeFreed.wait(lock);
        --m_waiting;
    }

    // The place is reserved; the connection is made without the mutex.
    ++m_outstanding;
    lock.unlock();
    ConnectionPointer connection;
    try {
        connection = createConnection();
    } catch (const exception& error) {
        log<Critical>() << "Failed to create database connection. Exception (" << error.code
                        << "): " << error.what();
    } catch (const std::exception& error) {
        log<Critical>() << "Failed to create database connection. Exception: " << error.what();
    } catch (...) {
        log<Critical>() << "Failed to create database connection. Unknown exception";
    }
    lock.lock();
    if (connection) {
        m_leased.push_back(Leased{connection.get(), std::this_thread::get_id()});
        if (m_closed) {
            // Closed while it was being made: it is not handed out.
            m_leased.pop_back();
            --m_outstanding;
            lock.unlock();
            m_placeFreed.notify_one();
            m_returned.notify_all();
            return nullptr;
        }
        return connection;
    }
    --m_outstanding;
    lock.unlock();
    m_placeFreed.notify_one();
    return nullptr;
}

template <class T>
void ConnectionPoolBase<T>::prepareConnection(T& /*connection*/)
{}

template <class T>
void ConnectionPoolBase<T>::releaseConnection(ConnectionPointer& connection)
{
    if (!connection) {
        log<Critical>() << "Null database connection returned to the connection pool";
        return;
    }
    bool keep = false;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        T* raw = connection.get();
        m_leased.erase(
            std::remove_if(m_leased.begin(), m_leased.end(),
                           [raw](const Leased& entry) { return entry.connection == raw; }),
            m_leased.end());
        keep = !m_closed && !connection->isClosed();
        if (keep) {
            const int rc = connection->checkConnection();
            if (rc == Interrupted)
                log<Critical>() << "Successfully cleared database connection before putting it "
                                   "back into the connection pool.";
            else if (rc == Success)
                log<Info>() << "Cleared database connection put back into connection pool";
            else
                log<Critical>() << "Failed to clear database before putting it back into the "
                                   "connection pool. Error code:"
                                << rc;
        }
    }
    // Preparing may attach or detach databases (and wait for their pools): no pool mutex held.
    if (keep)
        prepareConnection(*connection);
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        --m_outstanding;
        if (keep && !m_closed && !connection->isClosed())
            m_idle.push_back(std::move(connection));
    }
    m_placeFreed.notify_one();
    m_returned.notify_all();
}

template <class T>
bool ConnectionPoolBase<T>::interruptConnection(T& connection)
{
    const int rc = connection.interrupt();
    if (rc == Success)
        return true;
    log<Critical>() << "Failure while interrupting statement execution on database connection of "
                       "connection pool "
                    << connection.getDatabasePath() << " (error code: " << rc << ")";
    return false;
}

template <class T>
bool ConnectionPoolBase<T>::closeConnection(T& connection)
{
    int rc = connection.releaseDatabaseConnection();
    if (rc != Success)
        rc = connection.releaseDatabaseConnection();
    if (rc == Success)
        return true;
    log<Critical>() << "Failure while closing database connection of connection pool "
                    << connection.getDatabasePath() << " (error code: " << rc << ")";
    return false;
}

template <class T>
bool ConnectionPoolBase<T>::closeAll()
{
    bool ok = true;
    std::vector<ConnectionPointer> idle;
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_closed = true;
        const std::thread::id self = std::this_thread::get_id();
        for (const Leased& entry : m_leased)
            ok = interruptConnection(*entry.connection) && ok;
        // This thread runs nothing on its own leases now: they close at once.
        for (const Leased& entry : m_leased) {
            if (entry.thread == self)
                ok = closeConnection(*entry.connection) && ok;
        }
        m_placeFreed.notify_all();
        // A statement of another thread must have stopped before its connection is closed: its
        // lease closes it when it comes back.
        auto othersOut = [this, self] {
            return std::any_of(m_leased.begin(), m_leased.end(),
                               [self](const Leased& entry) { return entry.thread != self; });
        };
        // A statement that started just after the interrupt is stopped by the next one: the
        // others' connections are interrupted again while the pool waits for them.
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(kCloseWaitMs);
        while (othersOut() && std::chrono::steady_clock::now() < deadline) {
            m_returned.wait_for(lock, std::chrono::milliseconds(kCloseRetryMs));
            for (const Leased& entry : m_leased) {
                if (entry.thread != self)
                    entry.connection->interrupt();
            }
        }
        for (const Leased& entry : m_leased) {
            if (entry.thread == self)
                continue;
            ok = false;
            log<Critical>() << "Database connection of connection pool "
                            << entry.connection->getDatabasePath()
                            << " is still in use after closing its pool";
        }
        idle.swap(m_idle);
    }
    // No lease reaches the idle connections any more.
    for (const ConnectionPointer& connection : idle)
        ok = closeConnection(*connection) && ok;
    return ok;
}

template <class T>
bool ConnectionPoolBase<T>::interruptAll()
{
    bool ok = true;
    std::lock_guard<std::mutex> guard(m_mutex);
    for (const Leased& entry : m_leased)
        ok = interruptConnection(*entry.connection) && ok;
    return ok;
}

} // namespace librarian
