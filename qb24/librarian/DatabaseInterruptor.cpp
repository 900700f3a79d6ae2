#include "librarian/DatabaseInterruptor.h"

#include "librarian/DatabaseConnectionBase.h"

namespace librarian {

DatabaseInterruptor::DatabaseInterruptor() : d(std::make_shared<DatabaseInterruptorPrivate>()) {}

void DatabaseInterruptor::interrupt()
{
    std::lock_guard<std::mutex> guard(d->mutex);
    d->interrupted = true;
    for (DatabaseInterruptorPrivate::Registration& registration : d->connections) {
        if (!registration.connection)
            continue;
        if (!registration.held) {
            registration.connection->setInterruptHeld(true);
            registration.held = true;
        }
        registration.connection->interrupt();
    }
}

bool DatabaseInterruptor::isInterrupted() const
{
    std::lock_guard<std::mutex> guard(d->mutex);
    return d->interrupted;
}

DatabaseInterruptorGuard::DatabaseInterruptorGuard(
    const DatabaseInterruptor& interruptor, std::shared_ptr<DatabaseConnectionBase> connection)
    : m_interruptor(interruptor)
{
    std::lock_guard<std::mutex> guard(m_interruptor.d->mutex);
    DatabaseInterruptorPrivate::Registration registration{std::move(connection), false};
    if (m_interruptor.d->interrupted && registration.connection) {
        registration.connection->setInterruptHeld(true);
        registration.held = true;
        registration.connection->interrupt();
    }
    m_interruptor.d->connections.push_back(std::move(registration));
}

DatabaseInterruptorGuard::~DatabaseInterruptorGuard()
{
    std::shared_ptr<DatabaseConnectionBase> removed;
    std::lock_guard<std::mutex> guard(m_interruptor.d->mutex);
    if (!m_interruptor.d->connections.empty()) {
        DatabaseInterruptorPrivate::Registration& last = m_interruptor.d->connections.back();
        if (last.held && last.connection)
            last.connection->setInterruptHeld(false);
        // Released after the mutex: it may be the last reference to a lease.
        removed = std::move(last.connection);
        m_interruptor.d->connections.pop_back();
    }
}

} // namespace librarian
