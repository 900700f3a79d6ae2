#include "views/BeatListEntry.h"

#include "didiro/trackdata/BeatGrid.h"

#include <cmath>
#include <set>

std::vector<BeatListEntry> BeatListEntry::buildList(const BeatGrid& grid, double length,
                                                    double cuePosition)
{
    std::vector<BeatListEntry> list;
    if (!(length > 0.0) || !std::isfinite(length))
        return list;
    const double firstBeat = std::ceil(grid.getBeatPositionForSamplePosition(0.0) - 1e-9);
    const double lastBeat = std::floor(grid.getBeatPositionForSamplePosition(length) + 1e-9);
    if (!std::isfinite(firstBeat) || !std::isfinite(lastBeat) || lastBeat < firstBeat)
        return list;
    // A grid far off its track (a broken tempo) would give millions of lines: none is drawn.
    constexpr double maxBeats = 1 << 20;
    if (lastBeat - firstBeat + 1 > maxBeats)
        return list;
    std::set<int64_t> anchorBeats;
    const auto& anchors = grid.anchorCollection().anchors();
    for (size_t i = 1; i < anchors.size(); ++i)
        anchorBeats.insert(anchors[i].beatIndex);
    const double cueBeat =
        std::round(grid.getBeatPositionForSamplePosition(std::isfinite(cuePosition) ? cuePosition
                                                                                   : 0.0));
    list.reserve(size_t(lastBeat - firstBeat + 1));
    for (double beat = firstBeat; beat <= lastBeat; beat += 1.0) {
        BeatListEntry entry;
        entry.samplePosition = grid.getSamplePositionForBeatPosition(beat);
        entry.beatIndex = int(beat);
        entry.beatInBar = ((entry.beatIndex % 4) + 4) % 4;
        const auto bar = int64_t(std::floor((beat - cueBeat) / 4.0));
        entry.barNumber = bar >= 0 ? bar + 1 : bar;
        entry.anchor = anchorBeats.count(int64_t(beat)) > 0;
        list.push_back(entry);
    }
    return list;
}
