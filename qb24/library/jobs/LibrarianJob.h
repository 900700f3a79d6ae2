// LibrarianJob: a short piece of library work (a function answering 0 or a result code) run as a
// job: it ends Failed for a non-zero code, Aborted when asked to abort before it started, else
// Success. Created on the idle thread, run on a job-controller worker.
#pragma once

#include "library/jobs/Job.h"

#include <functional>

class LibrarianJob : public Job
{
public:
    explicit LibrarianJob(std::function<int()> work);
    ~LibrarianJob() override;

    // The work's answer; -1 before it ran.
    int resultCode() const { return m_resultCode.load(); }

protected:
    void runJob(ThreadWeaver::JobPointer self, ThreadWeaver::Thread* thread) override;

private:
    std::function<int()> m_work;
    std::atomic<int> m_resultCode{-1};
};
