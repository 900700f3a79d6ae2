#include "statemap/base/SpinLock.h"

#include <QThread>

#include <stdexcept>

SpinLock::Locker::Locker(SpinLock& lock) noexcept : m_lock(lock), m_acquired(false)
{
    const Qt::HANDLE self = QThread::currentThreadId();
    for (;;) {
        int expected = 1;
        if (m_lock.m_word.compare_exchange_weak(expected, 0)) {
            m_lock.m_owner.store(self, std::memory_order_relaxed);
            m_acquired = true;
            return;
        }
        if (m_lock.m_owner.load(std::memory_order_relaxed) == self) {
            // Re-entry by the holder.
            return;
        }
    }
}

SpinLock::Locker::~Locker() noexcept(false)
{
    if (m_acquired)
        m_lock.unlock();
}

void SpinLock::unlock()
{
    m_owner.store(nullptr, std::memory_order_relaxed);
    int expected = 0;
    if (!m_word.compare_exchange_strong(expected, 1))
        throw std::runtime_error("testAndSetOrdered failed in SpinLock::unlock");
}
