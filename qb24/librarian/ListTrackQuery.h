// librarian::loadListIntoTrackCollection: the track query of one list (a playlist, history list
// or prepare list, or a folder of them) over its ListTrackList entries, searched and sorted,
// whose entries fill a track collection. It is the part of the list operations that the track
// query needs when a request stays inside a list; the rest of the list operations comes later.
// Runs on the caller's thread with a connection to the list's meta-data file.
#pragma once

#include "librarian/DatabaseInterruptor.h"
#include "librarian/TrackOrder.h"

#include <memory>
#include <string>
#include <vector>

namespace librarian {

class DatabaseConnectionInterface;
class List;
class TrackCollection;
class ValueBase;

// Result code: the source collection does not show a stored list.
constexpr int kNotListSourced = 62;

// Reads the entries of `list` (the source collection's list; with its isFolder flag also of the
// lists below it) whose tracks match every word of allWords and one word of anyWords (empty
// vectors impose nothing; columns named by excludedColumns are not searched), ordered by
// `sorting` (list position when empty), into `target` as list entries, 500 at a time; then
// makes `list` the target's source list and computes its totals. 0; 22 without database; 62
// when the source collection does not show a list with an id; 86 without target; else the
// failing step's code.
int loadListIntoTrackCollection(const std::shared_ptr<List>& list,
                                DatabaseConnectionInterface& connection,
                                const std::vector<std::string>& allWords,
                                const std::vector<std::string>& anyWords,
                                const std::vector<ValueBase*>& excludedColumns,
                                const TrackOrdering& sorting, const TrackCollection& source,
                                const std::shared_ptr<TrackCollection>& target,
                                const DatabaseInterruptor& interruptor);

} // namespace librarian
