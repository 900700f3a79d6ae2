// TimeDisplayControl: the time display of a track deck, an unnamed child of the deck's "Track"
// node: "SongPosition", "ElapsedTime", "RemainingTime", "BarsElapsed" and "BarsRemaining". This is
// the least form the track deck control needs: the hand-over of a loaded track, its clearing on
// unload, the warning flash, the play direction and the refresh of its cached value; the per-tick
// update comes later. Idle thread (the setters only send requests, so any thread may call them).
#pragma once

#include "statemap/base/refptr.h"
#include "statemap/tree/RefcountedStateNode.h"

#include <atomic>
#include <mutex>

class ITrackData;

class TimeDisplayControl : public RefcountedStateNode
{
public:
    TimeDisplayControl(StateNode* trackNode, StateMap* map, int deckIndex);
    ~TimeDisplayControl() override;

    // A track was loaded: keeps it and marks the display for a full refresh.
    void setTrackData(const zul::refptr<ITrackData>& trackData);
    zul::refptr<ITrackData> trackData() const;
    // The deck was unloaded: the warning flags go off on both time values and the held track is
    // released.
    void clear();
    // Sets the flashing of both time values and of the position (only when it differs).
    void setWarning(bool on);
    bool isWarning() const;
    // The deck plays backwards (true) or forwards.
    void setDirection(bool backward) { m_backward.store(backward); }
    bool isBackward() const { return m_backward.load(); }
    // Re-reads the cached track length from the held track.
    void refreshCachedValue();
    double trackLengthSeconds() const { return m_trackLength.load(); }
    bool needsRefresh() const { return m_refresh.load(); }

private:
    mutable std::mutex m_mutex;
    zul::refptr<ITrackData> m_trackData;
    zul::refptr<Property> m_songPosition, m_elapsedTime, m_remainingTime, m_barsElapsed,
        m_barsRemaining;
    std::atomic<bool> m_backward{false};
    std::atomic<bool> m_refresh{false};
    std::atomic<double> m_trackLength{0.0};
    const int m_deckIndex;
};
