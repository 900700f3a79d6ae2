// The vocabulary of track orderings: librarian::ETrackColumn names a sortable or filterable
// track value (0 to 33), librarian::EOrder a direction (0 ascending, other values descending).
// Only the entries the table layer itself uses are named here. Plain constants; any thread.
#pragma once

#include <utility>
#include <vector>

namespace librarian {

enum ETrackColumn : int {
    TrackColumnPlayOrder = 24,
};

enum EOrder : int {
    OrderAscending = 0,
    OrderDescending = 1,
};

using TrackOrdering = std::vector<std::pair<ETrackColumn, EOrder>>;

} // namespace librarian
