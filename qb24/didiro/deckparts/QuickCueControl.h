// QuickCueControl: the hot-cue control of a track deck, a nameless node under the deck's track
// node that publishes the eight hot cues ("QuickCue%1", "DeleteQuickCue%1", "QuickCue%1Exists",
// "QuickCue%1Position", "QuickCue%1SetPosition", "QuickCue%1Name", "QuickCue%1Color",
// "QuickCue%1Icon", and "QuickCueMoveSource", "QuickCueMoveDestination", "QuickCueMove",
// "ResetQuickCues"). It keeps them in step with the loaded track's cue data (which the library
// saves), stores a hot cue at the quantised play position when an empty one is pressed (asking
// the deck's quick-cue modifier where), feeds presses and releases of stored ones to the deck's
// transport machine, and deletes, renames, recolours, places, swaps and resets them.
//
// Threads: built and run on the idle thread; property changes from other threads are handed over
// to it first; the completion handler runs in the deck's completion step on the idle thread.
#pragma once

#include "didiro/trackdata/ITrackData.h"
#include "didiro/transport/PlayCueControl.h"
#include "statemap/base/refptr.h"
#include "statemap/tree/RefcountedStateNode.h"

#include <QColor>
#include <QObject>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>

class BeatGrid;
class PositionModifierStack;
namespace CueEvents {
struct RequestQuickCue;
}

class QuickCueControl : public QObject, public RefcountedStateNode
{
    Q_OBJECT

public:
    static const int CueCount = 8;

    // What the control reaches of its deck: the deck's stack (its events), the transport control
    // and the beat grid the deck's controls convert positions with.
    struct Deck
    {
        zul::refptr<PositionModifierStack> stack;
        zul::refptr<PlayCueControl> playCue;
        std::function<zul::refptr<BeatGrid>()> beatGrid;
    };

    // `parent` is the deck's track node; `deckIndex` is 0-based (the mixer channel of the deck is
    // "/Didiro/Mixer/Channel<deckIndex + 1>").
    QuickCueControl(StateNode* parent, StateMap* map, int deckIndex);
    ~QuickCueControl() override;

    // Connects the control to its deck (once, after construction): registers the completion
    // handler of the quick-cue requests with the deck's events.
    void setDeck(Deck deck);

    // The editable flag of "QuickCue%1" and "DeleteQuickCue%1" for the eight cues.
    void setQuickCuesEditable(bool editable);
    // Disconnects the cue data of `trackData` (when both exist) from the three cue-data slots:
    // its changed(), nameChanged() and colorChanged() signals and its changedRemotely() from each.
    void disconnectCueData(const zul::refptr<ITrackData>& trackData);
    // A loaded track: follows its cue data (the slots show its quick cues at once), takes its
    // length and unlocks the hot-cue buttons.
    void setTrackData(const zul::refptr<ITrackData>& trackData);
    // The unload reset: buttons locked, no track, cue data let go, every "QuickCue%1Exists" off
    // and, unless the deck's mixer channel plays a track deck, names emptied and icons "quickcue".
    void resetForUnload();

    zul::refptr<ITrackData> trackData() const { return m_trackData; }
    bool hasTrack() const { return m_hasTrack.load(); }
    // The deck's mixer channel plays a track deck ("DSPType" index 0, or no such property).
    bool isTrackDeck() const;
    // How many cue-data notices reached the control.
    int cueDataNotices() const { return m_cueDataNotices.load(); }
    // The slot of the last stored hot cue pressed, -1 before any.
    int heldIndex() const { return m_heldIndex; }

    // Observer reaction: presses, deletions, names, colours, positions, moves and the reset.
    Q_INVOKABLE void stateChanged(Property* p) override;

public slots:
    void onCueDataChanged();
    void onCueDataNameChanged();
    void onCueDataColorChanged();

private:
    struct Cue
    {
        zul::refptr<Property> trigger, remove, exists, position, setPosition, name, color, icon;
    };

    void onRequestQuickCueCompleted(CueEvents::RequestQuickCue& event);
    void press(int n);
    void release(int n);
    void remove(int n);
    void existsChanged(int n);
    void move();
    bool exists(int n) const;
    zul::refptr<BeatGrid> beatGrid() const;
    zul::refptr<CueData> cueData() const;
    // The beat position of slot n's stored sample position; false when there is none.
    bool storedBeat(int n, double& beat) const;
    void feedTransport(int n, double beat, bool down);
    // The cue data's positions, names and colours into the slots.
    void applyCuePositions();
    void applyCueNames();
    void applyCueColors();

    std::array<Cue, CueCount> m_cues;
    zul::refptr<Property> m_moveSource, m_moveDestination, m_move, m_reset;
    zul::refptr<Property> m_dspType;
    Deck m_deck;
    zul::refptr<ITrackData> m_trackData;
    std::atomic<bool> m_hasTrack{false};
    std::atomic<int> m_cueDataNotices{0};
    bool m_applySchemeColour = true;
    bool m_unloading = false;
    int64_t m_trackLength = 0;
    int m_heldIndex = -1;
    const int m_deckIndex;
};
