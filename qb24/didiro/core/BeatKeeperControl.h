// BeatKeeperControl: publishes where each deck stands in its bar ("/Didiro/Deck%1/BeatNumber",
// 0 to 3), whether each deck is on the beat with the others ("/Didiro/Deck%1/OnBeatWithOtherDecks")
// and where the sync master stands in its bar ("/Didiro/BeatKeeper/SyncBeatNumber"). The didiro's
// audio block records the decks' and the master's beat positions every block (plain atomics, no
// lock); the didiro's idle tick publishes them (publish). Only track decks are recorded here; the
// beats of the sampler and pattern players come with those players. A deck is on the beat while
// its sync control syncs it in phase or it leads. Built and published on the idle thread.
#pragma once

#include "statemap/base/refptr.h"
#include "statemap/base/weakptr.h"
#include "statemap/tree/RefcountedStateNode.h"

#include <atomic>
#include <memory>
#include <vector>

class DeckControl;
class StateMap;
class SyncControl;

class BeatKeeperControl : public RefcountedStateNode
{
public:
    // What a deck shows while it is not running (and where every value starts).
    static constexpr double kNotShown = -1.0;
    // How far a deck's beat fraction may lag the master's and still be shown in its phase.
    static constexpr double kPhaseTolerance = 0.0002;

    BeatKeeperControl(StateNode* parent, StateMap* stateMap,
                      const std::vector<zul::refptr<DeckControl>>& decks, SyncControl* syncControl);
    ~BeatKeeperControl() override;

    int deckCount() const { return m_deckCount; }

    // ---- Audio thread -----------------------------------------------------------------------
    void recordDeckBeat(int deck, double beat);
    // The beat of the sync master's clock (0 when there is no master).
    void recordMasterBeat(double beat) { m_masterBeat.store(beat, std::memory_order_relaxed); }

    // ---- Idle thread ------------------------------------------------------------------------
    // masterRunning: the sync control has a running master (or the master deck plays).
    void publish(bool masterRunning);
    // A deck's beat number for a beat position: floor(beat) modulo 4, in 0..3.
    static int beatNumberOf(double beat);
    double recordedDeckBeat(int deck) const;
    double shownDeckBeat(int deck) const;
    double shownMasterBeat() const { return m_shownMasterBeat; }

protected:
    // Whether deck j is locked on the beat with the others (its sync control reports phase sync
    // or mastership).
    virtual bool isDeckOnBeat(int deck) const;

private:
    struct DeckEntry
    {
        std::atomic<double> beat{kNotShown};
        double shown = kNotShown;
        bool published = false;
        bool onBeat = false;
        bool onBeatPublished = false;
        zul::refptr<Property> beatNumber;
        zul::refptr<Property> onBeatWithOtherDecks;
        zul::refptr<Property> songAnalyzed;
    };

    int m_deckCount = 0;
    std::unique_ptr<DeckEntry[]> m_decks;
    std::atomic<double> m_masterBeat{0.0};
    double m_shownMasterBeat = kNotShown;
    bool m_masterPublished = false;
    zul::refptr<Property> m_syncBeatNumber;
    zul::weakptr<SyncControl> m_syncControl;
};
