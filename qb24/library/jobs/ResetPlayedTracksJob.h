// ResetPlayedTracksJob: clears the played mark of every track of the main, file-system and
// iTunes databases of every connected drive (an external-track entry clears the track it stands
// for), so that the browser shows all tracks as not played again. Registered as using all
// drives. Created on the idle thread, run once on a job-controller worker.
#pragma once

#include "library/jobs/Job.h"

#include <memory>

namespace librarian {
class Librarian;
}

class ResetPlayedTracksJob : public Job
{
public:
    explicit ResetPlayedTracksJob(std::shared_ptr<librarian::Librarian> librarian);
    ~ResetPlayedTracksJob() override;

    // Progress is reported every this many tracks.
    static constexpr unsigned kProgressStep = 256;

protected:
    void runJob(ThreadWeaver::JobPointer self, ThreadWeaver::Thread* thread) override;

private:
    std::shared_ptr<librarian::Librarian> m_librarian;
};
