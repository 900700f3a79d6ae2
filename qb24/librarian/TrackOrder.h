// The vocabulary of track orderings: librarian::ETrackColumn names a sortable or filterable
// track value (0 to 33), librarian::EOrder a direction (0 ascending, other values descending).
// Plain constants; any thread.
#pragma once

#include <utility>
#include <vector>

namespace librarian {

enum ETrackColumn : int {
    TrackColumnTitle = 0,
    TrackColumnArtist = 1,
    TrackColumnAlbum = 2,
    TrackColumnLength = 3,
    TrackColumnKey = 4,
    TrackColumnRating = 5,
    TrackColumnComment = 6,
    TrackColumnBpm = 7,
    TrackColumnBpmAnalyzed = 8,
    TrackColumnAnalyzed = 9,
    TrackColumnFileFound = 10,
    TrackColumnTrackPlayOrder = 11, // the Track table's own playOrder column
    TrackColumnGenre = 12,
    TrackColumnYear = 13,
    TrackColumnLabel = 14,
    TrackColumnComposer = 15,
    TrackColumnRemixer = 16,
    TrackColumnFilename = 17,
    TrackColumnLastPlayed = 18,
    TrackColumnFurtherText14 = 19,
    TrackColumnPlayed = 20,
    TrackColumnTrackTypeText = 21,
    TrackColumnDateCreated = 22,
    TrackColumnDateAdded = 23,
    TrackColumnPlayOrder = 24,            // position in a playlist
    TrackColumnPrepareListPlayOrder = 25, // position in a prepare list
    TrackColumnId = 26,
    TrackColumnPacked = 27,
    TrackColumnPackedMetaDataChanged = 28,
    TrackColumnPackedPerformanceDataChanged = 29,
    TrackColumnDrive = 30,
    TrackColumnControllerCompatibility = 31,
    TrackColumnFileBytes = 32,
    TrackColumnHighest = 33, // 33 and every larger number select the id as well
};

enum EOrder : int {
    OrderAscending = 0,
    OrderDescending = 1,
};

using TrackOrdering = std::vector<std::pair<ETrackColumn, EOrder>>;

} // namespace librarian
