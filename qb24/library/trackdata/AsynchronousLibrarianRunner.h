// AsynchronousLibrarianRunner: short library operations that the track data starts on the idle
// thread and that run on a worker with its own leased connection: writing a track row, fetching
// or creating a track's performance data. They run one at a time in the order they were started,
// so that a later write of a row is never overtaken by an earlier one. When the program installed
// its library tasks (LibraryTaskStarters), rows are written by its save task and all of this work
// runs on its task pool, in the same one order. Completions are handed
// back to the idle thread as calls that the caller guards itself (the track data captures a weak
// pointer, so that a reply only ever reaches a live object). Start from any thread.
#pragma once

#include "librarian/PerformanceData.h"

#include <functional>
#include <memory>

namespace librarian {
class Librarian;
class Track;
} // namespace librarian

class AsynchronousLibrarianRunner
{
public:
    // Writes a copy of the track (taken now, on the calling thread) on a worker; a failure is
    // logged as a warning. completion, when given, then runs on the application's thread with
    // the update's result code (-1 for a failure of the program's save task).
    static void updateTrack(const std::shared_ptr<librarian::Track>& track,
                            std::function<void(int)> completion = {});
    // Gets or creates the performance data of the universal id on a worker and hands it (null
    // when no database knows the id) to completion on the application's thread.
    static void fetchPerformanceData(
        const std::shared_ptr<librarian::Librarian>& librarian, long long universalTrackId,
        std::function<void(librarian::LibrarianPerformanceDataPointer)> completion);
    // Runs work on the worker and then completion on the application's thread.
    static void run(std::function<void()> work, std::function<void()> completion);
    // Waits until every started operation has run; false when msecs passed first (-1: none).
    static bool waitForAll(int msecs = -1);
};
