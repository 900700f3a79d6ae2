// MasterControl: the didiro's master section, the node "/Didiro/Master": the didiro-wide settings
// and actions that belong to no single deck (master deck and master tempo with its tap and step
// actions, phase alignment, waveform zoom with its two hold-to-repeat buttons, the equaliser
// crossover and kill settings, meter mode, limiters, triplet mode, metronome, quantize, the
// visible deck count, MIDI clock actions and constant placeholders for the user interface).
//
// It reacts to its observed properties only once the didiro runs: the zoom buttons start and
// stop their repeaters on the didiro timer, the MIDI clock actions set "WaitingForDownbeat", the
// mixer mode decides whether "AutoMasterDeck" may change, and on RV14 and ZidedaZiz units
// showing two decks stops deck 2 and centres the crossfader. "AnchorEditMode" cannot be switched
// on: such a request is refused with a warning and the property goes back to Off.
//
// Threads: built on the idle thread; reactions run on the thread that sets the property
// ("WaveformZoom" notifies on the idle thread); setMasterTempo may come from any thread, the
// audio thread included (it only writes a double and a flag), and the didiro's idle tick applies
// it; the repeaters run on the idle thread with the didiro timer.
#pragma once

#include "didiro/TimedRepeater.h"
#include "statemap/base/refptr.h"
#include "statemap/base/weakptr.h"
#include "statemap/tree/RefcountedStateNode.h"

#include <atomic>
#include <memory>
#include <vector>

class BrellixDidiro;
class BrellixTimer;
class DeckControl;
class StateMap;

class MasterControl : public RefcountedStateNode
{
public:
    // Entries of "MasterDeck".
    static const QStringList& masterDeckEntries();

    // Builds the node "Master" under `parent` (the caller adds it as a child) with its properties
    // and its two zoom repeaters on `timer` (none: the zoom buttons do nothing).
    MasterControl(StateNode* parent, StateMap* stateMap, BrellixTimer* timer,
                  const std::vector<zul::refptr<DeckControl>>& decks);
    ~MasterControl() override;

    // ---- Master tempo ---------------------------------------------------------------------------
    // The unnormalised value of "MasterTempo".
    double masterTempoValue() const;
    // Any thread (the audio thread too): stores the applied master tempo and marks it pending for
    // the idle tick.
    void setMasterTempo(double bpm);
    double appliedMasterTempo() const { return m_appliedMasterTempo.load(); }
    bool isMasterTempoPending() const { return m_masterTempoPending.load(); }
    // Idle thread (the didiro idle tick): a pending tempo is written into "MasterTempo" and the
    // flag cleared. Answers whether it wrote.
    bool applyPendingMasterTempo();

    // ---- Master deck and MIDI clock -------------------------------------------------------------
    // Stores the index (a negative one: the number of decks, that is no deck) and selects that
    // entry of "MasterDeck"; an index outside the list leaves the list as it is.
    void setMasterDeck(int index);
    int masterDeck() const { return m_masterDeck.load(); }
    void setWaitingForDownbeat(int waiting);

    // ---- Waveform zoom --------------------------------------------------------------------------
    // One step of one second up or down while "WaveformZoom" is editable (the repeaters' call).
    void stepWaveformZoom(bool up);
    // The initial and default normalised zoom for minimum N, default D and maximum X seconds:
    // (D - N) / (X - N), within 0..1; 0 when X is not above N (a fixed zoom).
    static float defaultWaveformZoom(unsigned minimum, unsigned defaultZoom, unsigned maximum);

    bool cueExclusive() const { return m_cueExclusive.load() != 0; }
    zul::refptr<Property> property(const char* name) const;

    // ---- Property::Observer ---------------------------------------------------------------------
    void stateChanged(Property* property) override;

private:
    zul::refptr<Property> create(const char* name, const State& initial, int flags,
                                 bool held = true);
    void createProperties(StateMap* stateMap);
    bool isRunning() const;
    void onVisibleDeckCount(bool four);
    void setOn(const zul::refptr<Property>& property, bool on);

    std::vector<zul::refptr<DeckControl>> m_decks;
    std::unique_ptr<Brellix::Utils::TimedRepeater> m_zoomUpRepeater;
    std::unique_ptr<Brellix::Utils::TimedRepeater> m_zoomDownRepeater;
    int m_numberOfDecks;
    zul::weakptr<BrellixDidiro> m_didiro;
    // The held properties by name, in creation order.
    std::vector<std::pair<std::string, zul::refptr<Property>>> m_properties;
    zul::refptr<Property> m_masterDeckList, m_autoMasterDeck, m_sendMidiDownBeat, m_sendMidiStop,
        m_waitingForDownbeat, m_anchorEditMode, m_waveformZoom, m_incrementZoom, m_decrementZoom,
        m_defaultZoom, m_masterTempo, m_visibleDeckCount;
    zul::refptr<Property> m_cueExclusiveProperty, m_capsLock, m_mixerMode;
    std::atomic<int> m_masterDeck{0};
    std::atomic<double> m_appliedMasterTempo{-1.0};
    std::atomic<bool> m_masterTempoPending{false};
    std::atomic<int> m_cueExclusive{0};
};
