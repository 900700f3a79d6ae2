#include "importers/jobs/ImportedLibrary.h"

#include <algorithm>

namespace {

bool anySet(const std::array<ImportedMarker, 8>& markers)
{
    return std::any_of(markers.begin(), markers.end(),
                       [](const ImportedMarker& marker) { return marker.isSet(); });
}

} // namespace

bool ImportedTrack::hasCues() const
{
    return anySet(cues);
}

bool ImportedTrack::hasLoops() const
{
    return anySet(loops);
}
