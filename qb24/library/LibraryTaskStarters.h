// LibraryTaskStarters: how the library's objects start the program's background library tasks
// (saving a track row, recording a play in a history list, removing a track's stored analysis,
// compacting the databases) and on which pool their own short library work runs, so that all of
// it keeps one order. The program installs its starters once at start-up, before any library
// object exists; without them the objects do the work on their own worker (the clean-up then
// reports failure). Read from any thread.
#pragma once

#include <QFuture>
#include <QPointer>

#include <functional>
#include <memory>

class QObject;
class QThreadPool;

namespace librarian {
class Librarian;
class Track;
} // namespace librarian

struct LibraryTaskStarters
{
    using Library = std::weak_ptr<librarian::Librarian>;
    using TrackPointer = std::shared_ptr<librarian::Track>;

    // Writes the track's values with the save flags: the track when saved, empty on failure.
    std::function<QFuture<TrackPointer>(Library, TrackPointer, unsigned flags)> saveTrack;
    // Adds the track with the played time to the current history list of its own drive.
    std::function<QFuture<bool>(Library, TrackPointer, long long played)> addHistoryEntry;
    // Adds the track with the played time to the unit's current history list; with a creator, a
    // new history list is made when there is none.
    std::function<QFuture<bool>(Library, TrackPointer, long long played, QPointer<QObject>)>
        addToHistoryList;
    // Removes the stored analysis of the track (its performance data and analysed flag) before
    // it is analysed again: the track when both were written, empty otherwise.
    std::function<QFuture<TrackPointer>(Library, TrackPointer)> savePerformanceAndMetaData;
    // Compacts every database file of every drive: whether every file was compacted.
    std::function<QFuture<bool>(Library)> cleanUpDatabases;
    // The pool the tasks above run on (the library's own short work joins it); null: its own.
    std::function<QThreadPool*()> pool;

    // Replaces the installed starters (an empty table uninstalls them).
    static void install(LibraryTaskStarters starters);
    // A copy of the installed starters.
    static LibraryTaskStarters installed();
};
