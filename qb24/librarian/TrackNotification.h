// The notifications about tracks that the library posts through the librarian's zul::Notifier:
// a track's values changed, a track got a new universal id, tracks were removed, a track moved
// to another database, a track's performance data changed. Plain records, delivered synchronously
// on the posting thread.
#pragma once

#include <memory>
#include <vector>

namespace librarian {

class Track;

namespace TrackNotification {

// The values of the track with this universal id changed; `track` is the written row when the
// poster has it (observing rows then take its values), else empty (they reload).
struct Changed
{
    std::shared_ptr<Track> track;
    bool flag = false;
    long long universalId = -1;
};

// The track that had `oldUniversalId` is now known as `newUniversalId`.
struct UniversalIdChanged
{
    long long oldUniversalId = -1;
    long long newUniversalId = -1;
};

// The tracks with these universal ids were removed from their databases.
struct Removed
{
    std::vector<long long> universalIds;
};

// The track that had `previousUniversalId` was moved to another library database, where it is
// known as `newUniversalId`.
struct MovedToLibrarian
{
    long long previousUniversalId = -1;
    long long newUniversalId = -1;
};

// The performance data of the track changed; `flag` true makes caches drop their copy.
struct PerformanceDataChanged
{
    long long universalId = -1;
    bool flag = false;
};

} // namespace TrackNotification
} // namespace librarian
