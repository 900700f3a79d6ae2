// RemoveTracksJob: takes tracks out of the library by their universal ids. Before the rows go,
// a copy of a removed track in a database of another kind becomes a standalone track (the other
// copies then refer to it), and the audio files that the unit itself packed onto the drive are
// queued; they are deleted after the rows, with the folders they leave empty (up to the drive's
// music folder). Files of type-2 tracks are deleted at once. An abort removes only the tracks
// handled so far. Created on the idle thread, run on a job-controller worker; removals share one
// policy so that at most one runs at a time.
#pragma once

#include "library/jobs/Job.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ThreadWeaver {
class QueuePolicy;
}
namespace librarian {
class Librarian;
class Track;
} // namespace librarian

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
    // A packed file to delete after the rows, with the folder where clearing empty folders stops.
    struct PackedFile
    {
        std::string path;
        QString stopFolder;
    };
    // Steps b to g for one id: files to delete, copies promoted.
    void prepareRemoval(long long universalId, std::vector<PackedFile>& files);
    void promoteCopies(const librarian::Track& track);
    static void deleteFile(const PackedFile& file);

    std::vector<long long> m_universalIds;
    std::shared_ptr<librarian::Librarian> m_librarian;
};
