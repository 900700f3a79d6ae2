#include "library/jobs/GlobalPolicy.h"

#include "library/jobs/ProgressCarrier.h"

#include <algorithm>

GlobalPolicy::GlobalPolicy() = default;

GlobalPolicy::~GlobalPolicy() = default;

void GlobalPolicy::registerBlockingJob(ThreadWeaver::JobInterface* job)
{
    job = innermostJob(job);
    if (!job)
        return;
    std::lock_guard<std::mutex> lock(m_lock);
    m_blockingJobs.push_back(job);
}

void GlobalPolicy::forgetWaitingJob(ThreadWeaver::JobInterface* job)
{
    job = innermostJob(job);
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_admitted.count(job) != 0)
        return;
    auto found = std::find(m_blockingJobs.begin(), m_blockingJobs.end(), job);
    if (found != m_blockingJobs.end())
        m_blockingJobs.erase(found);
}

bool GlobalPolicy::isAdmitted(ThreadWeaver::JobInterface* job) const
{
    job = innermostJob(job);
    std::lock_guard<std::mutex> lock(m_lock);
    return m_admitted.count(job) != 0;
}

int GlobalPolicy::runningCount() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return int(m_admitted.size());
}

int GlobalPolicy::blockingJobCount() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return int(m_blockingJobs.size());
}

bool GlobalPolicy::canRun(ThreadWeaver::JobPointer job)
{
    ThreadWeaver::JobInterface* inner = innermostJob(job.data());
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_admitted.count(inner) != 0)
        return true;
    const bool blocking =
        std::find(m_blockingJobs.begin(), m_blockingJobs.end(), inner) != m_blockingJobs.end();
    if (blocking) {
        // Alone: no other blocking job, and the jobs admitted before it have ended.
        if (m_blockingJobRunning || !m_admitted.empty())
            return false;
        m_blockingJobRunning = true;
    } else if (!m_blockingJobs.empty()) {
        return false;
    }
    m_admitted.insert(inner);
    return true;
}

void GlobalPolicy::free(ThreadWeaver::JobPointer job)
{
    ThreadWeaver::JobInterface* inner = innermostJob(job.data());
    std::lock_guard<std::mutex> lock(m_lock);
    auto found = std::find(m_blockingJobs.begin(), m_blockingJobs.end(), inner);
    if (found != m_blockingJobs.end()) {
        m_blockingJobs.erase(found);
        m_blockingJobRunning = false;
    }
    m_admitted.erase(inner);
}

void GlobalPolicy::release(ThreadWeaver::JobPointer job)
{
    // Another policy refused the job after this one admitted it: it waits again, and a blocking
    // job stays registered, so it still holds the others back and still runs alone later.
    ThreadWeaver::JobInterface* inner = innermostJob(job.data());
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_admitted.erase(inner) != 0 &&
        std::find(m_blockingJobs.begin(), m_blockingJobs.end(), inner) != m_blockingJobs.end())
        m_blockingJobRunning = false;
}

void GlobalPolicy::destructed(ThreadWeaver::JobInterface*) {}
