// BeatGridControl: the beat grid of the track on a track deck, an unnamed child node of the
// deck's "Track" node. It holds the deck's current grid (never changed in place; an edit replaces
// it), which the transport uses to convert cue points and needle searches. This is the least
// form the track deck control needs (taking a grid with its reason); the grid editing comes
// later. Any thread: the grid is swapped under a mutex.
#pragma once

#include "statemap/base/refptr.h"
#include "statemap/tree/RefcountedStateNode.h"

#include <mutex>

class BeatGrid;
class BrellixTimer;

class BeatGridControl : public RefcountedStateNode
{
public:
    // Why a grid was handed over.
    enum Reason : int {
        AnalysisFinished = 2, // the analysis delivered the track's grid
        AnalysisStarted = 3,  // a provisional grid while the analysis runs
        TrackLoaded = 4,      // the stored grid of a newly loaded track
    };

    BeatGridControl(StateNode* trackNode, StateMap* map, int deckIndex, BrellixTimer* timer);
    ~BeatGridControl() override;

    // The current grid; the 120 BPM placeholder until a track's grid arrives (null never).
    zul::refptr<BeatGrid> beatGrid() const;
    void setBeatGrid(zul::refptr<BeatGrid> grid, int reason);
    // The reason given with the last grid (0 before any).
    int lastReason() const;
    // Back to the placeholder grid (the deck is empty).
    void clear();

private:
    mutable std::mutex m_mutex;
    zul::refptr<BeatGrid> m_grid;
    int m_lastReason = 0;
    const int m_deckIndex;
};
