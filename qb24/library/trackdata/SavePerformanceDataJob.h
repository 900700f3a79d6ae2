// SavePerformanceDataJob: the library job that writes one performance-data row into the
// performance-data file of its track's database and announces the change
// (TrackNotification::PerformanceDataChanged, not remote). Only the part that the track data
// needs is here: one queue of its own ("Saving track data"), run on one worker thread so that
// the saves of a track land in the order they were queued; the job framework takes it over
// later. Queue from any thread; the completion runs on the application's thread.
#pragma once

#include "librarian/PerformanceData.h"

#include <functional>
#include <memory>

namespace librarian {
class Database;
class Librarian;
} // namespace librarian

class SavePerformanceDataJob
{
public:
    // Queues the save of `row` (the job's own copy) into `database`. completion, when given,
    // receives the result: 0, or the code of the failure (which is also logged as a warning).
    static void enqueue(const std::shared_ptr<librarian::Librarian>& librarian,
                        const std::shared_ptr<librarian::Database>& database,
                        librarian::LibrarianPerformanceDataPointer row,
                        std::function<void(int)> completion = {});
    // Waits until every queued save has run; false when msecs passed first (-1: no limit).
    static bool waitForAll(int msecs = -1);

    // The save itself, on the calling thread: the row is inserted or updated through this
    // thread's performance-data lease of the database; on success the change is announced with
    // the remote flag clear. 0, 24 without a lease, or the save's code.
    static int saveAndAnnounce(librarian::Librarian* librarian, librarian::Database& database,
                               librarian::PerformanceData& row);
};
