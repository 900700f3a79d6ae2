#include "importers/traktor/TraktorCollection.h"

#include <algorithm>

bool TraktorEntry::hasCues() const
{
    return std::any_of(cues.begin(), cues.end(), [](const TraktorMarker& m) { return m.set; });
}

bool TraktorEntry::hasLoops() const
{
    return std::any_of(loops.begin(), loops.end(), [](const TraktorMarker& m) { return m.set; });
}

std::optional<double> TraktorEntry::toSamples(double milliseconds, double sampleRate)
{
    if (!(sampleRate > 0))
        return std::nullopt;
    return milliseconds / 1000.0 * sampleRate;
}
