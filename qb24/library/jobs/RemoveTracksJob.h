// RemoveTracksJob: takes tracks out of the library by their universal ids (with the references
// other databases keep to them). Ends Failed with an error report when a database refused.
// Created on the idle thread, run on a job-controller worker; removals share one policy so that
// at most one runs at a time.
#pragma once

#include "library/jobs/Job.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace ThreadWeaver {
class QueuePolicy;
}
namespace librarian {
class Librarian;
}

class RemoveTracksJob : public Job
{
public:
    RemoveTracksJob(std::vector<long long> universalIds,
                    std::shared_ptr<librarian::Librarian> librarian);
    ~RemoveTracksJob() override;

    const std::vector<long long>& universalIds() const { return m_universalIds; }
    // The policy every removal is given (capacity 1, process-wide).
    static ThreadWeaver::QueuePolicy* queuePolicy();

protected:
    void runJob(ThreadWeaver::JobPointer self, ThreadWeaver::Thread* thread) override;

private:
    std::vector<long long> m_universalIds;
    std::shared_ptr<librarian::Librarian> m_librarian;
};
