// GlobalPolicy: the job controller's queue policy, carried last by every job it queues. It makes
// a job enqueued as blocking all other jobs run alone: from its registration until it has ended,
// no ordinary job starts; it starts itself once the jobs already admitted have ended, and
// blocking jobs run one at a time. Jobs are compared by their innermost job, whichever decorator
// ThreadWeaver hands in. ThreadWeaver calls canRun/free/release on its threads under the job's
// mutex; registration runs on the controller's thread. One lock guards everything; it is taken
// after a job's mutex and never held while another lock is taken.
#pragma once

#include <mutex>
#include <set>
#include <vector>

#include <threadweaver/jobpointer.h>
#include <threadweaver/queuepolicy.h>

class GlobalPolicy : public ThreadWeaver::QueuePolicy
{
public:
    GlobalPolicy();
    ~GlobalPolicy() override;

    // The job (its innermost job) blocks all others from now until it has ended or left.
    void registerBlockingJob(ThreadWeaver::JobInterface* job);
    // A blocking job that leaves without having been admitted (taken out of the queue). A job
    // already admitted stays until ThreadWeaver frees it, so others keep waiting for its end.
    void forgetWaitingJob(ThreadWeaver::JobInterface* job);
    // Whether the policy has admitted the job and not yet freed it.
    bool isAdmitted(ThreadWeaver::JobInterface* job) const;
    // The jobs admitted and not yet freed.
    int runningCount() const;
    // The blocking jobs registered that have not ended.
    int blockingJobCount() const;

    bool canRun(ThreadWeaver::JobPointer job) override;
    void free(ThreadWeaver::JobPointer job) override;
    void release(ThreadWeaver::JobPointer job) override;
    void destructed(ThreadWeaver::JobInterface* job) override;

private:
    mutable std::mutex m_lock;
    std::vector<ThreadWeaver::JobInterface*> m_blockingJobs;
    std::set<ThreadWeaver::JobInterface*> m_admitted;
    bool m_blockingJobRunning = false;
};
