// LibrarianJob: the general-purpose library job. It runs one callback against the library on a
// job-controller worker: the callback gets the Librarian, locked from a weak reference when the
// job starts (the job never keeps the library alive while it waits), and the job itself (to poll
// the abort flag, report progress or set the status). A subclass may override runWithLibrarian
// instead. The short form runs a function answering 0 or a result code: it ends Failed for a
// non-zero code. Either form ends Aborted when asked to abort before it started, else Success.
// Created on the idle thread, run on a job-controller worker.
#pragma once

#include "library/jobs/Job.h"

#include <functional>
#include <memory>

namespace librarian {
class Librarian;
}

class LibrarianJob : public Job
{
public:
    using Callback = std::function<void(librarian::Librarian&, LibrarianJob&)>;

    LibrarianJob(std::weak_ptr<librarian::Librarian> librarian, Callback callback);
    explicit LibrarianJob(std::function<int()> work);
    ~LibrarianJob() override;

    // The short form's answer; -1 before it ran.
    int resultCode() const { return m_resultCode.load(); }

    // Sets the job's status from inside the callback (kept after the run unless it is still
    // Running, which ends as Success).
    void setJobStatus(Status status) { setStatus(status); }

protected:
    void runJob(ThreadWeaver::JobPointer self, ThreadWeaver::Thread* thread) override;
    // Called with the locked Librarian: calls the callback when there is one.
    virtual void runWithLibrarian(librarian::Librarian& librarian);

private:
    const bool m_needsLibrarian;
    std::weak_ptr<librarian::Librarian> m_librarian;
    Callback m_callback;
    std::function<int()> m_work;
    std::atomic<int> m_resultCode{-1};
};
