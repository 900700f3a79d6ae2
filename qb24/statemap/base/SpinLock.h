// SpinLock: a busy-waiting lock for very short sections that its owner thread may re-enter
// (through nested SpinLock::Locker scopes). Used on paths that real-time threads take, e.g. the
// observer and filter lists of properties. Any thread may lock it.
#pragma once

#include <QtCore/qnamespace.h>

#include <atomic>

class SpinLock
{
public:
    SpinLock() noexcept = default;
    SpinLock(const SpinLock&) = delete;
    SpinLock& operator=(const SpinLock&) = delete;

    // Scoped acquirer. A nested locker on the owner thread neither blocks nor releases; only the
    // locker that acquired the lock releases it.
    class Locker
    {
    public:
        explicit Locker(SpinLock& lock) noexcept;
        ~Locker() noexcept(false);
        Locker(const Locker&) = delete;
        Locker& operator=(const Locker&) = delete;

        bool acquiredHere() const noexcept { return m_acquired; }

    private:
        SpinLock& m_lock;
        bool m_acquired;
    };

    // Releases the lock; throws std::runtime_error when it was not held.
    void unlock();

    bool isLocked() const noexcept { return m_word.load() == 0; }
    Qt::HANDLE owner() const noexcept { return m_owner.load(std::memory_order_relaxed); }

private:
    friend class Locker;

    // 1 = free, 0 = held.
    std::atomic<int> m_word{1};
    // Thread id of the holder, null when free; written only by the holder.
    std::atomic<Qt::HANDLE> m_owner{nullptr};
};
