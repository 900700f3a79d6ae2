// CollectionJob: fills a track collection in the background for a track list view: the tracks of
// a playlist or history list, of a crate (the crate without path stands for a whole library), a
// folder listing sorted anew, and the result of a text search within any of these. It fills the
// very collection the view already shows (the request's collectionForResult), so the list grows
// on screen, and ends Success only when that collection is complete (Aborted otherwise). Made and
// queued by the collection controller on the idle thread; runs on a job-controller worker;
// requestAbort from any thread interrupts the database statement in progress.
#pragma once

#include "librarian/DatabaseInterruptor.h"
#include "library/controllers/CollectionJobSettings.h"
#include "library/jobs/Job.h"

#include <memory>
#include <string>
#include <vector>

namespace ThreadWeaver {
class QueuePolicy;
}
namespace librarian {
class TrackCollection;
}

class CollectionJob : public Job
{
public:
    using Settings = CollectionJobSettings;

    // The source bits the job fills from: crate, file system, playlist, history list.
    static constexpr int kSourceMask = 4 | 8 | 16 | 64;

    explicit CollectionJob(Settings settings);
    ~CollectionJob() override;

    // The request; its collectionForResult holds the result once the job has ended.
    const Settings& settings() const { return m_settings; }

    // Interrupts the running statement, then sets the abort flag.
    void requestAbort() override;

    // The policy every collection job is given: at most one runs at a time (process-wide).
    static ThreadWeaver::QueuePolicy* queuePolicy();

    // The words of a search text: split at spaces, empty parts dropped, UTF-8.
    static std::vector<std::string> searchWords(const QString& searchString);

protected:
    void runJob(ThreadWeaver::JobPointer self, ThreadWeaver::Thread* thread) override;

private:
    // Fills the working collection from the source; false on a failure.
    bool fillFromSource(const std::shared_ptr<librarian::TrackCollection>& working,
                        bool& searchAfterwards);
    bool processList(const std::shared_ptr<librarian::TrackCollection>& working);
    bool processCrate(const std::shared_ptr<librarian::TrackCollection>& working);
    void search(const std::shared_ptr<librarian::TrackCollection>& working);

    Settings m_settings;
    std::shared_ptr<librarian::TrackCollection> m_workingCollection;
    librarian::DatabaseInterruptor m_interruptor;
};
