// BeatGridControl: the beat grid of the track on a track deck, an unnamed child node of the
// deck's "Track" node. It holds the deck's current grid (never changed in place; an edit replaces
// it), which the transport uses to convert cue points and needle searches, and announces every
// new grid to the deck (BeatGridEvents::BeatGridUpdated), whose beat-grid modifier installs it
// where the audio is played. This is the form the track deck control needs (taking a grid with
// its reason); the grid editing comes later. Any thread: the grid is swapped under a mutex.
#pragma once

#include "statemap/base/refptr.h"
#include "statemap/tree/RefcountedStateNode.h"

#include <functional>
#include <mutex>

class BeatGrid;
class BrellixTimer;
class Event;
class ITrackData;

class BeatGridControl : public RefcountedStateNode
{
public:
    // Why a grid was handed over.
    enum Reason : int {
        AnalysisFinished = 2, // the analysis delivered the track's grid
        AnalysisStarted = 3,  // a provisional grid while the analysis runs
        TrackLoaded = 4,      // the stored grid of a newly loaded track
    };

    // What the control needs of its deck to announce a grid: posting an event to the deck's
    // queue, the deck's speed factor and the deck's track data.
    struct Deck
    {
        std::function<void(Event*)> post;
        std::function<double()> speedFactor;
        std::function<zul::refptr<ITrackData>()> trackData;
    };

    BeatGridControl(StateNode* trackNode, StateMap* map, int deckIndex, BrellixTimer* timer);
    ~BeatGridControl() override;

    // Without a deck grids are only held (not announced).
    void setDeck(Deck deck);

    // The current grid; the 120 BPM placeholder until a track's grid arrives (null never).
    zul::refptr<BeatGrid> beatGrid() const;
    // Announces the grid to the deck with the reason as option bits (the deck keeps its pitch
    // for AnalysisStarted and AnalysisFinished; TrackLoaded sets the grid's tempo times the
    // deck's speed), then makes it current.
    void setBeatGrid(zul::refptr<BeatGrid> grid, int reason);
    // The reason given with the last grid (0 before any).
    int lastReason() const;
    // Back to the placeholder grid (the deck is empty).
    void clear();

private:
    mutable std::mutex m_mutex;
    zul::refptr<BeatGrid> m_grid;
    zul::refptr<BeatGrid> m_lastPostedGrid;
    int m_lastReason = 0;
    Deck m_deck;
    const int m_deckIndex;
};
