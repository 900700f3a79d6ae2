// Small operations that several library parts share: the test for paths on other units
// ("net://"), the database kind that a track collection's source flags name, the column values
// of a sort specification and of search criteria, the comparison and editing of filter maps
// (the accepted values per track column of a collection), and the library lookups and readers
// that jobs, importers and controllers call. Run on the caller's thread; the lookups lease their
// connections for the call.
#pragma once

#include "librarian/DatabaseInterruptor.h"
#include "librarian/ValueVariant.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace librarian {

class Database;
class DatabaseConnectionInterface;
class Device;
class Librarian;
class List;
class MultipleDatabaseConnectionInterface;
class StatementInterface;
class Track;
class TrackCollection;
class ValueBase;

// The ordering of column-value variants in filter sets: first by the alternative, then by the
// value within it (texts and byte vectors byte by byte; every null marker is equal).
struct ColumnVariantLess
{
    bool operator()(const ValueVariant& left, const ValueVariant& right) const;
};

// A filter: per track column (ETrackColumn), the values accepted for it. A column with an
// empty set filters nothing, the same as an absent one.
using FilterValueSet = std::set<ValueVariant, ColumnVariantLess>;
using FilterMap = std::map<int, FilterValueSet>;

// True when the path begins with the six characters "net://" (case-sensitive).
bool startsWithNetScheme(const std::string& path);

// The database kind (EDatabaseType) named by a track collection's source flags: 0x800 gives 64,
// 0x100 16, 0x080 8, 0x020 4, 0x008 2 (the first that is set wins), otherwise 1.
int databaseTypeOfSourceFlags(int sourceFlags);

// For each (ETrackColumn, EOrder) pair, in order, the prototype's column value for the column
// with the same order.
std::vector<std::pair<ValueBase*, int>>
columnValuesForSortKeys(Track& prototype, const std::vector<std::pair<int, int>>& sortKeys);

// Equal when every column has equal value sets in both (a missing column equals an empty set).
bool columnSettingsEqual(const FilterMap& left, const FilterMap& right);
// Leaves the column in the map with an empty set.
void clearFilterColumn(FilterMap& filter, int column);
// Adds the value to the column's set (the column is added when absent); an equal value is kept
// once.
void addFilterValue(FilterMap& filter, int column, const ValueVariant& value);

// Search criteria (track column number, value) bound to the list a collection shows: for a
// collection of a numbered list (0x010) the list-position criteria (24, 25; in a prepare list
// the first 24 becomes 25) name that list's id as their category; for a history list (0x040)
// the criteria of column 26. The prototype's column values are changed accordingly. Empty for
// any other collection and when the list is gone.
std::vector<std::pair<ValueBase*, ValueVariant>>
buildListCriteria(Track& prototype, const std::vector<std::pair<int, ValueVariant>>& criteria,
                  const TrackCollection& collection);

// ---- Lookups for jobs.
// The tracks of a crate over the meta-data connections of the databases to search, for the
// packing jobs: the collection gets the crate source flag, the crate as its source list and the
// default list order, and is filled through the librarian's getTracksOfListFromConnections (an
// interruption is logged at level 1, other failures at level 2). The collection is returned as
// far as it was filled; a null collection is reported on the standard error and returned.
std::shared_ptr<TrackCollection>
collectTracksOfCrate(Librarian& librarian, const std::shared_ptr<List>& crate,
                     const std::vector<std::shared_ptr<DatabaseConnectionInterface>>& databases,
                     std::shared_ptr<TrackCollection> collection,
                     const DatabaseInterruptor& interruptor);
// The entries of the lists of listType at exactly this path (a folder's with the lists below it
// as the list query groups them) in the given databases, in the default list order, into
// collection: findListTracksWithOrder's status.
int queryTracksOfList(MultipleDatabaseConnectionInterface& connection, int listType,
                      const std::vector<std::string>& path, bool isFolder,
                      const std::vector<std::shared_ptr<DatabaseConnectionInterface>>& databases,
                      const std::shared_ptr<TrackCollection>& collection,
                      const DatabaseInterruptor& interruptor);
// The unanalysed tracks of the device's main databases (an empty collection for a device
// without them); null when the device's librarian is gone.
std::shared_ptr<TrackCollection>
getUnanalyzedTracksOfDevice(const std::shared_ptr<Device>& device,
                            const DatabaseInterruptor& interruptor);
// The track of `target` recorded (CopiedTrack) as the copy of `source`; null when none.
std::shared_ptr<Track> findCopyOfTrack(const Track& source,
                                       const std::shared_ptr<Database>& target);
// The tracks that still use the placeholder picture (idAlbumArt 1), bound to the connection's
// database: 0, 22 without database, or the failure.
int selectTracksWithPlaceholderAlbumArt(DatabaseConnectionInterface& connection,
                                        std::vector<std::shared_ptr<Track>>& tracks);
// Prepares and binds (not steps) the selection of the tracks of earlier Rekordbox imports
// (pdbImportKey neither the current key nor 0); the statement stays locked in `lock` (a lock
// held before is released first).
int createStatementToFindAllTracksImported(DatabaseConnectionInterface& connection,
                                           int currentImportKey,
                                           std::shared_ptr<StatementInterface>& statement,
                                           std::unique_lock<StatementInterface>& lock);
// The playlists (list type 1) of every database of every device, database by database.
std::vector<std::shared_ptr<List>> collectAllListsOfType1(Librarian& librarian);
// The id of the AlbumArt row of the hash in the holder's database: 9 when the holder has no
// database (id untouched), 14 without connection, else the lookup's code.
int findAlbumArtIdForImport(const Track& holder, const std::string& hash, long long& id);
// The position of an equal record in records; otherwise a copy is appended and the new end is
// returned (the caller tells a found record by comparing with end()).
template <class Record>
typename std::vector<Record>::iterator findOrAppendPackingRecord(const Record& record,
                                                                 std::vector<Record>& records)
{
    auto found = std::find(records.begin(), records.end(), record);
    if (found != records.end())
        return found;
    records.push_back(record);
    return records.end();
}

} // namespace librarian
