// FileExistsUpdateJob: walks a track collection, checks whether each track's audio file is still
// there (a network path always counts as there) and writes the changed availabilities into the
// library in batches of up to 256 tracks, so that the browser can show missing files (a track
// that cannot be read is skipped). Registered
// for the collection's drive, or for all drives when the collection spans them. Created on the
// idle thread, run once on a job-controller worker.
#pragma once

#include "library/jobs/Job.h"

#include <memory>
#include <vector>

namespace librarian {
class Librarian;
class TrackCollection;
} // namespace librarian

class FileExistsUpdateJob : public Job
{
public:
    FileExistsUpdateJob(std::shared_ptr<librarian::TrackCollection> collection,
                        std::shared_ptr<librarian::Librarian> librarian);
    ~FileExistsUpdateJob() override;

    void requestAbort() override;

    // Progress is reported, and the batches written, every this many tracks.
    static constexpr unsigned kBatch = 256;

protected:
    void runJob(ThreadWeaver::JobPointer self, ThreadWeaver::Thread* thread) override;

private:
    void flush(std::vector<qint64>& batch, bool available);

    std::shared_ptr<librarian::TrackCollection> m_collection;
    std::shared_ptr<librarian::Librarian> m_librarian;
};
