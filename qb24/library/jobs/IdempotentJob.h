// IdempotentJob: the base of jobs whose equivalent requests collapse. A job that finds an
// equivalent job running does no work and asks the running one to work once more when it is
// done, so the last request always wins and no two equivalent writes run side by side. The
// running jobs are kept in one process-wide registry under one mutex. Subclasses implement
// isEquivalent and work; run on job-controller workers.
#pragma once

#include "library/jobs/Job.h"

#include <atomic>

class IdempotentJob : public Job
{
public:
    IdempotentJob();
    ~IdempotentJob() override;

    // Whether `other` asks for the same work as this job.
    virtual bool isEquivalent(const IdempotentJob* other) const = 0;

protected:
    // The job's actual work (run once, and once more for each burst of equivalent requests that
    // came while it worked).
    virtual void work(ThreadWeaver::JobPointer self, ThreadWeaver::Thread* thread) = 0;

private:
    void runJob(ThreadWeaver::JobPointer self, ThreadWeaver::Thread* thread) final;

    std::atomic<bool> m_rerunRequested{false};
};
