// Bodies of the library tasks the player runs off the main thread on the serial thread pool (one
// worker, so they run strictly one after the other): the track look-up, saving a track and the
// database clean-up. Each gets a weak reference to the librarian and its arguments by value, and
// answers its empty result at once when the librarian is gone. Each task holds a lock of its own
// kind for its whole body (the track tasks share one), so that two tasks of a kind never overlap
// even when started on other pools; the library's own locks nest inside. Any thread.
#pragma once

#include <QFuture>

#include <memory>

namespace librarian {
class Librarian;
class Track;
} // namespace librarian

namespace librarytasks {

// Flags of saveTrack.
enum SaveFlag : unsigned {
    SaveNotify = 1, // announce the change to the library's observers
};

// The track with the universal id in the librarian's databases; empty when none has it.
std::shared_ptr<librarian::Track> lookUpTrack(std::weak_ptr<librarian::Librarian> library,
                                              long long universalTrackId);

// Writes the track's changed values to its database. Answers the track when it was saved (the
// library's code 0, or 38 for a row removed meanwhile, which needs no saving); empty for an empty
// reference and on failure, which is logged with the path and the code. A track whose database is
// gone (its drive left the library) cannot be saved: that is a failure too, logged as such.
std::shared_ptr<librarian::Track> saveTrack(std::weak_ptr<librarian::Librarian> library,
                                            std::shared_ptr<librarian::Track> track,
                                            unsigned flags);

// Rebuilds every database file of every live device into the least space (meta-data file, then
// performance-data file, device by device). False at the first database that cannot be had or
// compacted (the rest are not compacted in that run) and when the librarian is gone; true when
// every database was compacted, also when there is none. Two clean-ups never run at once.
bool cleanUpDatabases(std::weak_ptr<librarian::Librarian> library);

// The same three started on the serial thread pool.
QFuture<std::shared_ptr<librarian::Track>>
startLookUpTrack(std::weak_ptr<librarian::Librarian> library, long long universalTrackId);
QFuture<std::shared_ptr<librarian::Track>>
startSaveTrack(std::weak_ptr<librarian::Librarian> library, std::shared_ptr<librarian::Track> track,
               unsigned flags);
QFuture<bool> startCleanUpDatabases(std::weak_ptr<librarian::Librarian> library);

} // namespace librarytasks
