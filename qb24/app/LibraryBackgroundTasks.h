// Bodies of the library tasks the player runs off the main thread on the serial thread pool (one
// worker, so they run strictly one after the other): the track look-up, saving a track, recording
// a play in a history list, removing a track's stored analysis before it is analysed again, renaming a list on one drive or on
// all of them, emptying the list a collection view shows, moving entries inside a list, and the
// database clean-up. Each gets a weak reference to the librarian and its
// arguments by value, and answers its empty result at once when the librarian is gone. Each task
// holds a lock of its own kind for its whole body (the track tasks share one), so that two tasks of
// a kind never overlap even when started on other pools; the library's own locks nest inside. Any
// thread.
#pragma once

#include "app/ListInformation.h"
#include "library/LibraryTaskStarters.h"

#include <QFuture>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>

namespace librarian {
class Librarian;
class List;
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

// Adds the track with the played value (the time of the play) to the current history list of the
// track's own database. False, with a warning naming the library's code, when the database is
// gone (12), has no current history list (60) or the entry cannot be written; false without a
// message for an empty track and when the librarian is gone.
bool addHistoryEntry(std::weak_ptr<librarian::Librarian> library,
                     std::shared_ptr<librarian::Track> track, long long played);

// Adds the track with the played value to the librarian's current history list. When there is
// none and a creator is given, a list "%%%TITLE_NOT_EDITED%%%<seconds since 1970 UTC>" is made
// first (a failure is logged) and the track added to it; without a creator that case answers
// false, as does every other failure (without a message).
bool addToHistoryList(std::weak_ptr<librarian::Librarian> library,
                      std::shared_ptr<librarian::Track> track, long long played,
                      QPointer<QObject> creator);

// Removes the stored analysis of a track that is to be analysed again: the stored
// performance-data row of the track loses its analysed flag, track data, beat grid and overview
// waveform, then the track's own values are written with its analysed flag cleared. Answers the
// track; empty when the librarian, the stored row or the track's database is gone, or a write
// failed (logged with the file's path and the library's code).
std::shared_ptr<librarian::Track>
savePerformanceAndMetaData(std::weak_ptr<librarian::Librarian> library,
                           std::shared_ptr<librarian::Track> track);

// Renames the list of listType at listPath (titles from the root down) to newTitle in the
// databases of the drive at devicePath whose kind is in databaseMask. Success with the drive,
// the path and the title; the empty result when the path is empty, no drive has that root, or
// the library refused.
ListInformation renameListOnDevice(std::weak_ptr<librarian::Librarian> library, int listType,
                                   QStringList listPath, QString devicePath, QString newTitle,
                                   int databaseMask);
// The same on every drive of the library, in the librarian's order. When one fails, the drives
// renamed before it get the old title back and the result is the empty one; on success the
// device path is ListInformation::allDevicesPath().
ListInformation renameListOnAllDevices(std::weak_ptr<librarian::Librarian> library, int listType,
                                       QStringList listPath, QString newTitle, int databaseMask);

// Deletes every entry of the list a collection view shows. True when the list was emptied; false
// with no list and when the library refused (its code is logged).
bool clearList(std::shared_ptr<librarian::List> list);
// Moves the entries of the index ranges (first and last index into the list's collection, both
// included) behind the destination index. The destination, or -1 with no list, a negative
// destination or when the library refused (its code is logged).
int moveTracksByIndex(std::shared_ptr<librarian::List> list, QVector<QPair<int, int>> ranges,
                      int destination);

// Rebuilds every database file of every live device into the least space (meta-data file, then
// performance-data file, device by device). False at the first database that cannot be had or
// compacted (the rest are not compacted in that run) and when the librarian is gone; true when
// every database was compacted, also when there is none. Two clean-ups never run at once.
bool cleanUpDatabases(std::weak_ptr<librarian::Librarian> library);

// The same started on the serial thread pool.
QFuture<std::shared_ptr<librarian::Track>>
startLookUpTrack(std::weak_ptr<librarian::Librarian> library, long long universalTrackId);
QFuture<std::shared_ptr<librarian::Track>>
startSaveTrack(std::weak_ptr<librarian::Librarian> library, std::shared_ptr<librarian::Track> track,
               unsigned flags);
QFuture<bool> startCleanUpDatabases(std::weak_ptr<librarian::Librarian> library);
QFuture<bool> startClearList(std::shared_ptr<librarian::List> list);
QFuture<int> startMoveTracksByIndex(std::shared_ptr<librarian::List> list,
                                    QVector<QPair<int, int>> ranges, int destination);
QFuture<bool> startAddHistoryEntry(std::weak_ptr<librarian::Librarian> library,
                                   std::shared_ptr<librarian::Track> track, long long played);
QFuture<bool> startAddToHistoryList(std::weak_ptr<librarian::Librarian> library,
                                    std::shared_ptr<librarian::Track> track, long long played,
                                    QPointer<QObject> creator);
QFuture<std::shared_ptr<librarian::Track>>
startSavePerformanceAndMetaData(std::weak_ptr<librarian::Librarian> library,
                                std::shared_ptr<librarian::Track> track);
QFuture<ListInformation> startRenameListOnDevice(std::weak_ptr<librarian::Librarian> library,
                                                 int listType, QStringList listPath,
                                                 QString devicePath, QString newTitle,
                                                 int databaseMask);
QFuture<ListInformation> startRenameListOnAllDevices(std::weak_ptr<librarian::Librarian> library,
                                                     int listType, QStringList listPath,
                                                     QString newTitle, int databaseMask);

// The starters of the tasks above that the library's objects start themselves (track saves and
// history entries of the track data, the analysis queue's removal of stored analyses, the library
// controller's clean-up), all on the serial thread pool, which also runs the track data's own
// short library work. The client installs them at start-up (LibraryTaskStarters::install).
LibraryTaskStarters programStarters();

} // namespace librarytasks
