#include "library/jobs/IdempotentJob.h"

#include "tables/LoggingCategories.h"

#include <forward_list>
#include <mutex>

namespace {

// The idempotent jobs running now (newest first).
std::mutex& registryMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::forward_list<IdempotentJob*>& registry()
{
    static std::forward_list<IdempotentJob*> jobs;
    return jobs;
}

} // namespace

IdempotentJob::IdempotentJob() = default;

IdempotentJob::~IdempotentJob() = default;

void IdempotentJob::runJob(ThreadWeaver::JobPointer self, ThreadWeaver::Thread* thread)
{
    std::unique_lock<std::mutex> lock(registryMutex());
    for (IdempotentJob* running : registry()) {
        if (isEquivalent(running)) {
            running->m_rerunRequested = true;
            lock.unlock();
            qCDebug(lcBrellixJobcontrollerIdempotent)
                << "[" << this << "] Job skipped to maintain idempotence.";
            reportProgress(self, 1.0f);
            return;
        }
    }
    registry().push_front(this);
    lock.unlock();
    // The entry leaves the registry however the work ends.
    struct Leave
    {
        IdempotentJob* job;
        std::unique_lock<std::mutex>& lock;
        ~Leave()
        {
            if (!lock.owns_lock())
                lock.lock();
            registry().remove(job);
        }
    } leave{this, lock};
    for (;;) {
        qCDebug(lcBrellixJobcontrollerIdempotent)
            << "[" << this << (m_rerunRequested ? "] Job re-running." : "] Job running.");
        m_rerunRequested = false;
        work(self, thread);
        lock.lock();
        if (!m_rerunRequested)
            break;
        lock.unlock();
    }
}
