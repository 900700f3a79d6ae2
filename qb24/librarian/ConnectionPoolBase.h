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
#include <condition_variable>
#include <memory>
#include <mutex>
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
    // it is closed or the pool is, in which case it stays with the caller. Wakes one waiter.
    void releaseConnection(ConnectionPointer& connection);
    // Closes the pool for good: interrupts and closes every leased connection and wakes every
    // waiter (they get null). Idle connections stay. True when nothing failed.
    bool close();
    // Interrupts every leased connection; true when none failed. The pool stays open.
    bool interruptConnections();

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
    std::vector<ConnectionPointer> m_idle; // owned; reused from the back
    std::vector<T*> m_leased;              // owned by their leases
    int m_outstanding = 0;
    int m_waiting = 0;
    mutable std::mutex m_mutex;
    std::condition_variable m_placeFreed;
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
            m_leased.push_back(connection.get());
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
        m_leased.push_back(connection.get());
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
        m_leased.erase(std::remove(m_leased.begin(), m_leased.end(), raw), m_leased.end());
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
}

template <class T>
bool ConnectionPoolBase<T>::close()
{
    bool ok = true;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_closed = true;
        for (T* connection : m_leased) {
            int rc = connection->interrupt();
            if (rc != Success) {
                ok = false;
                log<Critical>() << "Failure while interrupting statement execution on database "
                                   "connection of connection pool "
                                << connection->getDatabasePath() << " (error code: " << rc << ")";
            }
            rc = connection->releaseDatabaseConnection();
            if (rc != Success) {
                rc = connection->releaseDatabaseConnection();
                if (rc != Success) {
                    ok = false;
                    log<Critical>()
                        << "Failure while closing database connection of connection pool "
                        << connection->getDatabasePath() << " (error code: " << rc << ")";
                }
            }
        }
    }
    m_placeFreed.notify_all();
    return ok;
}

template <class T>
bool ConnectionPoolBase<T>::interruptConnections()
{
    bool ok = true;
    std::lock_guard<std::mutex> guard(m_mutex);
    for (T* connection : m_leased) {
        const int rc = connection->interrupt();
        if (rc != Success) {
            ok = false;
            log<Critical>() << "Failure while interrupting statement execution on database "
                               "connection of connection pool "
                            << connection->getDatabasePath() << " (error code: " << rc << ")";
        }
    }
    return ok;
}

} // namespace librarian
