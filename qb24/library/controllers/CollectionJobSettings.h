// CollectionJobSettings: the collection request of the library browser (what a track list view
// shows: a list, a crate, a drive's library or a folder, searched, sorted and filtered), the
// value that the collection job is started with and the key of the track-collection cache. The
// collection job names it CollectionJob::Settings. A plain value; copied between threads.
#pragma once

#include "librarian/LibrarianOperations.h"
#include "librarian/TrackOrder.h"
#include "librarian/ValueVariant.h"

#include <QHashFunctions>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

namespace librarian {
class Device;
class Librarian;
class TrackCollection;
} // namespace librarian

struct CollectionJobSettings
{
    // Words to search for, separated by spaces.
    QString searchString;
    // The librarian's search-constraint columns at request time.
    std::vector<int> searchConstraint;
    // Sort keys, most significant first.
    librarian::TrackOrdering sorting;
    // Type of the list shown (1 playlist, 2 history list, 3 prepare list, 4 crate).
    int listType = 0;
    // Universal id of the list shown; -1 for none.
    int64_t listId = -1;
    // The drive the list lives on; null for the internal library or all drives. Part of the
    // key: one list path on two drives names two collections.
    std::shared_ptr<librarian::Device> device;
    // A collection a search may narrow, or a folder listing to re-sort (not part of the key).
    std::shared_ptr<librarian::TrackCollection> collectionToSearchWithin;
    // The collection to fill (not part of the key).
    std::shared_ptr<librarian::TrackCollection> collectionForResult;
    // The library (not part of the key).
    std::shared_ptr<librarian::Librarian> librarian;
    // What kind of source the request shows (flags); 0 for none.
    int trackCollectionType = 0;
    // Kind of the database that holds the list (librarian::EDatabaseType); 0 for none.
    int databaseType = 0;
    // The filter box's chosen values per track column (a column with no values filters
    // nothing, as an absent one).
    librarian::FilterMap filterCriteria;
    // Path of a crate: the names from the top crate down.
    QStringList listPath;

    // A request that names a source: a collection type and either a database type or a list.
    bool isValid() const;

    bool operator==(const CollectionJobSettings& other) const;
    bool operator!=(const CollectionJobSettings& other) const { return !(*this == other); }
};

// The hash of one filter value: its alternative and its value.
uint qHash(const librarian::ValueVariant& value, uint seed = 0);
// Consistent with operator==: equal requests hash alike under the same seed.
uint qHash(const CollectionJobSettings& settings, uint seed = 0);
