// QuickCueControl: the hot-cue control of a track deck, a nameless node under the deck's track
// node that publishes the eight hot cues ("QuickCue%1", "DeleteQuickCue%1", "QuickCue%1Exists",
// "QuickCue%1Name", "QuickCue%1Icon"). This class holds what the rest of the deck relies on when a
// track goes away: locking and unlocking the hot-cue buttons, letting go of the track's cue data
// and the unload reset. The hot-cue presses, the hand-over of a new track's cues and the other
// per-cue properties come later. Built on the idle thread; the reset runs as a task of the deck's
// task queue; the cue-data slots run on the idle thread.
#pragma once

#include "didiro/trackdata/ITrackData.h"
#include "statemap/base/refptr.h"
#include "statemap/tree/RefcountedStateNode.h"

#include <QObject>

#include <array>
#include <atomic>

class QuickCueControl : public QObject, public RefcountedStateNode
{
    Q_OBJECT

public:
    static const int CueCount = 8;

    // `parent` is the deck's track node; `deckIndex` is 0-based (the mixer channel of the deck is
    // "/Didiro/Mixer/Channel<deckIndex + 1>").
    QuickCueControl(StateNode* parent, StateMap* map, int deckIndex);
    ~QuickCueControl() override;

    // The editable flag of "QuickCue%1" and "DeleteQuickCue%1" for the eight cues.
    void setQuickCuesEditable(bool editable);
    // Disconnects the cue data of `trackData` (when both exist) from the three cue-data slots:
    // its changed(), nameChanged() and colorChanged() signals and its changedRemotely() from each.
    void disconnectCueData(const zul::refptr<ITrackData>& trackData);
    // Takes the track's data and follows its cue data (the least of the hand-over of a new track;
    // the cue properties are filled later).
    void setTrackData(const zul::refptr<ITrackData>& trackData);
    // The unload reset: buttons locked, no track, cue data let go, every "QuickCue%1Exists" off
    // and, unless the deck's mixer channel plays a track deck, names emptied and icons "quickcue".
    void resetForUnload();

    zul::refptr<ITrackData> trackData() const { return m_trackData; }
    bool hasTrack() const { return m_hasTrack.load(); }
    // The deck's mixer channel plays a track deck ("DSPType" index 0, or no such property).
    bool isTrackDeck() const;
    // How many cue-data notices reached the control (the cue properties follow them later).
    int cueDataNotices() const { return m_cueDataNotices.load(); }

    // Observer reaction (the hot-cue presses come later).
    Q_INVOKABLE void stateChanged(Property* p) override;

public slots:
    void onCueDataChanged();
    void onCueDataNameChanged();
    void onCueDataColorChanged();

private:
    struct Cue
    {
        zul::refptr<Property> trigger, remove, exists, name, icon;
    };
    std::array<Cue, CueCount> m_cues;
    zul::refptr<Property> m_dspType;
    zul::refptr<ITrackData> m_trackData;
    std::atomic<bool> m_hasTrack{false};
    std::atomic<int> m_cueDataNotices{0};
    const int m_deckIndex;
};
