// ProgressCarrier: the progress extension of a job (ThreadWeaver's job interface has none): the
// job keeps the ProgressInterface it reports to. Program jobs and weighted sequences carry one.
// setJobProgressInterface and jobProgressInterface look through ThreadWeaver's decorators to the
// innermost job, so setting the interface on any decorator of a chain sets it on the job.
// The interface is set before the job is queued (idle thread) and read on the worker thread.
#pragma once

#include <atomic>

namespace ThreadWeaver {
class JobInterface;
}
class ProgressInterface;

class ProgressCarrier
{
public:
    virtual void setProgressInterface(ProgressInterface* progress)
    {
        m_progressInterface.store(progress);
    }
    virtual ProgressInterface* progressInterface() const { return m_progressInterface.load(); }

protected:
    ~ProgressCarrier() = default;

private:
    std::atomic<ProgressInterface*> m_progressInterface{nullptr};
};

// The innermost job below ThreadWeaver's IdDecorators (null for null).
ThreadWeaver::JobInterface* innermostJob(ThreadWeaver::JobInterface* job);
// Sets the interface on the innermost job when it carries one; false otherwise.
bool setJobProgressInterface(ThreadWeaver::JobInterface* job, ProgressInterface* progress);
// The innermost job's interface, null when it carries none.
ProgressInterface* jobProgressInterface(ThreadWeaver::JobInterface* job);
