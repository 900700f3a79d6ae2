// BeatGridControl: the beat grid of the track on a track deck, an unnamed child node of the
// deck's "Track" node. It holds the deck's current grid (never changed in place; an edit replaces
// it), which the transport uses to convert cue points and needle searches, and announces every
// new grid to the deck (BeatGridEvents::BeatGridUpdated), whose beat-grid modifier installs it
// where the audio is played. Its properties let the user correct the grid of a loaded track:
// shift the phase by a beat ("OffsetPhaseForward", "OffsetPhaseBackward"), set the tempo
// ("OriginalTempoProxy", "DoubleTempo", "HalveTempo", "IncrementTempo", "DecrementTempo",
// "TapTempo"), move its phase while a nudge is held ("NudgePhaseForward", "NudgePhaseBackward":
// 0.2 beats per second of didiro time, on the timer's idle ticks), restore the analysed grid
// ("ResetTempo") and store it ("SaveState"); an edited grid goes to the deck's track data, which
// stores it with the track. "OriginalTempo" shows the grid's tempo. "InsertAnchorAtPlayPosition"
// pins the whole beat nearest the play position to it (the tempo before and after changes), and
// "DeleteAnchorAtPlayPosition" removes the inner anchor near it: the deck's beat-grid modifier
// fills in the play position, and the track deck control hands the answered events back here.
// Any thread: the grid is swapped under a mutex; property reactions run on the setter's thread.
#pragma once

#include "statemap/base/refptr.h"
#include "statemap/tree/RefcountedStateNode.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

class BeatGrid;
class BrellixTimer;
class Event;
class ITrackData;
class Property;

namespace Brellix {
namespace Utils {
class TimedRepeater;
}
} // namespace Brellix

class BeatGridControl : public RefcountedStateNode
{
public:
    // Why a grid was handed over.
    enum Reason : int {
        AnalysisFinished = 2, // the analysis delivered the track's grid
        AnalysisStarted = 3,  // a provisional grid while the analysis runs
        TrackLoaded = 4,      // the stored grid of a newly loaded track
    };
    // Options of the grids of edits: a phase shift by a trigger and tempo edits announce with
    // Edited, a nudge or the jog wheel with Nudged.
    static constexpr int Nudged = 2;
    static constexpr int Edited = 3;
    // The smallest speed factor a tempo is computed with.
    static constexpr double kMinimumSpeedFactor = 0.0025;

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
    // Back to the placeholder grid (the deck is empty); every editing property becomes not
    // editable.
    void clear();

    // ---- Editing (each edit works on a copy and announces it).
    // A deep copy of the current grid (the placeholder without one); null when the current grid
    // cannot be copied, and then no edit is made.
    zul::refptr<BeatGrid> copyBeatGrid() const;
    // Moves the phase of a constant-tempo grid (exactly two anchors) by a signed number of
    // beats; the copy is announced with options | 2. Other grids are left alone.
    void shiftGridPhase(int options, double beats);
    // Gives the grid one constant tempo (beat 0 keeps its place); announced with Edited. A
    // tempo that is not positive and finite is ignored.
    void setGridTempo(double bpm);
    void incrementGridTempo();
    void decrementGridTempo();
    // Pins the whole beat nearest to the beat position to its place: an anchor there, the
    // tempo of the segments before and after it changed (announced with Edited). Nothing before
    // sample 0 or on an anchor's own beat.
    void insertAnchorAtBeat(double beat);
    // Removes the inner anchor nearest to the beat position when it lies within four beats
    // (the one before it takes over its beats; announced with Edited). Only for grids of more
    // than two anchors; the first and the last anchor stay.
    void deleteAnchorAtBeat(double beat);
    // Restores the analysed anchors (announced with Edited) and returns the main cue of the
    // track data to its automatic place.
    void resetGrid();
    // Which editing properties may be used now, and the tempo "OriginalTempo" shows (when above
    // 0.0001).
    void updateEditability(bool variableTempo, double bpm);
    // "TapTempo" may be used (sync off) or not (sync on), as far as the grid allows.
    void setTapTempoEditable(bool allowed);
    // The held phase nudge: 0 when none is held, else +1 or -1.
    double nudgeDirection() const { return m_nudgeDirection.load(); }
    // What a timer tick does while a nudge is held: shifts the phase by 0.2 beats per second of
    // didiro time in the nudge's direction (announced with Nudged). Nothing without a nudge.
    void applyNudge(double seconds);
    double minimumBpm() const { return m_minimumBpm; }
    double maximumBpm() const { return m_maximumBpm; }
    // The clock of the tap tempo in milliseconds (a monotonic clock unless replaced).
    void setTapClock(std::function<int64_t()> clock) { m_tapClock = std::move(clock); }

    // Property::Observer: the editing properties.
    void stateChanged(Property* property) override;

private:
    class NudgeReceiver;

    // Announces an edited grid and hands it to the deck's track data, which stores it.
    void applyEdit(zul::refptr<BeatGrid> grid, int options);
    void tap();
    double speedFactor() const;
    // The grid is editable and of constant tempo.
    bool constantAndEditable() const;

    zul::refptr<Property> m_offsetPhaseForward;
    zul::refptr<Property> m_offsetPhaseBackward;
    zul::refptr<Property> m_nudgePhaseForward;
    zul::refptr<Property> m_nudgePhaseBackward;
    zul::refptr<Property> m_originalTempo;
    zul::refptr<Property> m_originalTempoProxy;
    zul::refptr<Property> m_resetTempo;
    zul::refptr<Property> m_doubleTempo;
    zul::refptr<Property> m_halveTempo;
    zul::refptr<Property> m_decrementTempo;
    zul::refptr<Property> m_incrementTempo;
    zul::refptr<Property> m_tapTempo;
    zul::refptr<Property> m_saveState;
    zul::refptr<Property> m_insertAnchor;
    zul::refptr<Property> m_deleteAnchor;
    std::unique_ptr<Brellix::Utils::TimedRepeater> m_decrementRepeater;
    std::unique_ptr<Brellix::Utils::TimedRepeater> m_incrementRepeater;
    BrellixTimer* m_timer = nullptr;
    std::unique_ptr<NudgeReceiver> m_nudgeReceiver;
    double m_minimumBpm = 30.0;
    double m_maximumBpm = 250.0;
    std::atomic<double> m_nudgeDirection{0.0};
    // Tap tempo: the clock, the time of the last tap (-1: no sequence), the sum of the tapped
    // intervals in track time and the taps counted.
    std::function<int64_t()> m_tapClock;
    int64_t m_lastTap = -1;
    double m_tapSum = 0.0;
    unsigned m_tapCount = 0;
    std::mutex m_tapMutex;

    mutable std::mutex m_mutex;
    zul::refptr<BeatGrid> m_grid;
    zul::refptr<BeatGrid> m_lastPostedGrid;
    int m_lastReason = 0;
    Deck m_deck;
    const int m_deckIndex;
};
