// BeatListEntry: one beat of the list the scrolling waveform draws its beat lines and bar numbers
// from, and the building of that list from a beat grid. Built on the GUI thread, read by the
// render thread.
#pragma once

#include <cstdint>
#include <vector>

class BeatGrid;

struct BeatListEntry
{
    double samplePosition = 0.0;
    int beatIndex = 0;
    // The beat index modulo 4; 0 is a downbeat.
    int beatInBar = 0;
    // Counted from the bar that starts at the cue: 1, 2, ... after it, -1, -2, ... before it.
    int64_t barNumber = 1;
    // The first beat of an anchor after the grid's first anchor.
    bool anchor = false;

    // The beats of the grid from sample 0 to the track's end (`length` samples), past the last
    // anchor too at the last segment's tempo. Bars count from the beat nearest `cuePosition`.
    static std::vector<BeatListEntry> buildList(const BeatGrid& grid, double length,
                                                double cuePosition);
};
