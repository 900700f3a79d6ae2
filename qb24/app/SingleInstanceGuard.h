// SingleInstanceGuard: keeps a second copy of the player from running at the same time. A system
// semaphore serialises the check against other processes starting at once; the running instance
// holds an 8-byte shared-memory segment, which a second start finds. A segment left behind by a
// crashed instance is removed when the guard is built. Main thread, for the whole of main().
#pragma once

#include <QSharedMemory>
#include <QString>
#include <QSystemSemaphore>

// The SHA-1 of the UTF-8 bytes of base followed by those of salt, as 40 lower-case hex digits.
QString deriveInstanceKey(const QString& base, const QString& salt);

class SingleInstanceGuard
{
public:
    // Keys derived from baseKey with the semaphore and shared-memory suffixes; clears a segment
    // left behind by a crashed instance.
    explicit SingleInstanceGuard(const QString& baseKey);
    ~SingleInstanceGuard();

    SingleInstanceGuard(const SingleInstanceGuard&) = delete;
    SingleInstanceGuard& operator=(const SingleInstanceGuard&) = delete;

    // Whether another process holds the segment (false when this guard holds it).
    bool isAnotherInstanceRunning();
    // Creates the segment; false when another instance runs or the segment cannot be created.
    bool claim();
    // Gives the segment up.
    void release();

    QString semaphoreKey() const { return m_semaphoreKey; }
    QString sharedMemoryKey() const { return m_sharedMemoryKey; }

private:
    QString m_baseKey;
    QString m_semaphoreKey;
    QString m_sharedMemoryKey;
    QSharedMemory m_sharedMemory;
    QSystemSemaphore m_semaphore;
};
