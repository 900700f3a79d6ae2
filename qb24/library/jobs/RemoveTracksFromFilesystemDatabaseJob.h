// RemoveTracksFromFilesystemDatabaseJob: when a drive goes away, deletes every track of the
// file-system browsing database whose path lies on that drive (the path starts with the drive's
// root followed by "/", compared exactly). Created on the idle thread, run on a job-controller
// worker.
#pragma once

#include "library/jobs/Job.h"

#include <memory>
#include <string>

namespace librarian {
class Librarian;
}

class RemoveTracksFromFilesystemDatabaseJob : public Job
{
public:
    RemoveTracksFromFilesystemDatabaseJob(std::weak_ptr<librarian::Librarian> librarian,
                                          std::string drivePath);
    ~RemoveTracksFromFilesystemDatabaseJob() override;

protected:
    void runJob(ThreadWeaver::JobPointer self, ThreadWeaver::Thread* thread) override;

private:
    std::weak_ptr<librarian::Librarian> m_librarian;
    std::string m_drivePath;
};
