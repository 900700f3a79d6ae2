#include "app/SingleInstanceGuard.h"

#include "tables/ShellConstants.h"

#include <QCryptographicHash>

QString deriveInstanceKey(const QString& base, const QString& salt)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(base.toUtf8());
    hash.addData(salt.toUtf8());
    return QString::fromLatin1(hash.result().toHex());
}

SingleInstanceGuard::SingleInstanceGuard(const QString& baseKey)
    : m_baseKey(baseKey), m_semaphoreKey(deriveInstanceKey(
                              baseKey, QString::fromLatin1(tables::kInstanceSemaphoreKeySuffix))),
      m_sharedMemoryKey(
          deriveInstanceKey(baseKey, QString::fromLatin1(tables::kInstanceSharedMemoryKeySuffix))),
      m_sharedMemory(m_sharedMemoryKey), m_semaphore(m_semaphoreKey, 1, QSystemSemaphore::Open)
{
    // A segment whose last user died is removed when the last attachment goes: attaching and
    // detaching at once clears it (a live instance keeps its own attachment, so it survives).
    m_semaphore.acquire();
    {
        QSharedMemory leftover(m_sharedMemoryKey);
        leftover.attach(QSharedMemory::ReadWrite);
    }
    m_semaphore.release();
}

SingleInstanceGuard::~SingleInstanceGuard()
{
    release();
}

bool SingleInstanceGuard::isAnotherInstanceRunning()
{
    if (m_sharedMemory.isAttached())
        return false;
    m_semaphore.acquire();
    const bool attached = m_sharedMemory.attach(QSharedMemory::ReadWrite);
    if (attached)
        m_sharedMemory.detach();
    m_semaphore.release();
    return attached;
}

bool SingleInstanceGuard::claim()
{
    if (isAnotherInstanceRunning())
        return false;
    m_semaphore.acquire();
    const bool created = m_sharedMemory.create(8, QSharedMemory::ReadWrite);
    m_semaphore.release();
    if (!created) {
        release();
        return false;
    }
    return true;
}

void SingleInstanceGuard::release()
{
    m_semaphore.acquire();
    if (m_sharedMemory.isAttached())
        m_sharedMemory.detach();
    m_semaphore.release();
}
