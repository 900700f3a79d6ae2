// The track queries of lists: librarian::loadListIntoTrackCollection, the query of one list (a
// playlist, history list or prepare list, or a folder of them) over its ListTrackList entries,
// searched and sorted, on the list's own meta-data connection; and
// librarian::findListTracksWithOrder, the query of the lists of a type at a path (a list, a
// folder and the lists below it, a crate and the crates below it) over every attached database
// that takes part, sorted and filtered by the result collection's filter. Both fill a track
// collection with list entries. Run on the caller's thread with the caller's connection.
#pragma once

#include "librarian/DatabaseInterruptor.h"
#include "librarian/TrackOrder.h"

#include <memory>
#include <string>
#include <vector>

namespace librarian {

class DatabaseConnectionInterface;
class List;
class MultipleDatabaseConnectionInterface;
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

// The entries of every list of listType whose path is `path` (with matchBelow also of every list
// below it: an exact, case-sensitive prefix of the stored path) in the attached databases of
// `databases` (matched by their Database; file-system browsing databases never take part),
// numbered per database in list order, grouped per track for a folder or a crate, ordered by
// `sorting` and filtered by the result's filter map, into `result` in batches of 500; then the
// result's totals. 0 (also when no database takes part: the result is not touched), 86 without
// result, 115 for an invalid path, or the failing step's code.
int findListTracksWithOrder(
    MultipleDatabaseConnectionInterface& connection, int listType,
    const std::vector<std::string>& path, bool isFolder,
    const std::vector<std::shared_ptr<DatabaseConnectionInterface>>& databases,
    const TrackOrdering& sorting, bool matchBelow, const std::shared_ptr<TrackCollection>& result,
    const DatabaseInterruptor& interruptor);
// The same through a pointer to the connection (24 for none).
int findListTracksWithOrder(
    MultipleDatabaseConnectionInterface* connection, int listType,
    const std::vector<std::string>& path, bool isFolder,
    const std::vector<std::shared_ptr<DatabaseConnectionInterface>>& databases,
    const TrackOrdering& sorting, bool matchBelow, std::shared_ptr<TrackCollection> result,
    DatabaseInterruptor interruptor);

} // namespace librarian
