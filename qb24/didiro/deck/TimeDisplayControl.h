// TimeDisplayControl: the time display of a track deck, an unnamed child of the deck's "Track"
// node: "SongPosition", "ElapsedTime", "RemainingTime", "BarsElapsed" and "BarsRemaining",
// recomputed at every didiro idle tick (it is one of the didiro timer's receivers) from what the
// deck reports (beat position, grid times, speed, play state), in track time or, with
// "TimeDisplayMode" off, in the time the deck takes at its speed; the times flash while a playing
// deck is within "TrackEndWarningTime" of the end. Idle thread (the setters only send requests,
// so any thread may call them).
#pragma once

#include "didiro/BrellixTimer.h"
#include "statemap/base/refptr.h"
#include "statemap/tree/RefcountedStateNode.h"

#include <functional>

#include <atomic>
#include <cmath>
#include <mutex>

class ITrackData;

class TimeDisplayControl : public RefcountedStateNode, public BrellixTimer::TimeReceiver
{
public:
    // What the deck reports at a tick.
    struct Reading
    {
        double beat = 0.0;         // the current beat position
        double beatSeconds = 0.0;  // its time on the beat grid
        double totalSeconds = 0.0; // the time of the track's end
        double lengthBeats = 0.0;  // the track's end as a beat position
        double downbeat = 0.0;     // the beat number at the first downbeat
        double speedFactor = 1.0;  // the deck's playback speed
        bool playing = false;
    };
    // What the display shows for a reading.
    struct Shown
    {
        double position = 0.0;
        double elapsed = 0.0;
        double remaining = 0.0;
        bool warning = false;
        int barsElapsed = 0;
        int barsRemaining = 0;
    };
    // The deck's report: false while it has no track or no grid.
    using Reader = std::function<bool(Reading&)>;

    static Shown compute(const Reading& reading, bool trackTime, int warningTime);
    // The warning time of a preference value: the nearest integer when the value lies within a
    // relative 2^-23 of it, else the value truncated.
    static int warningTimeOf(double seconds);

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
    // Idle thread: the deck's report and the timer whose ticks update the display; observes the
    // two display preferences.
    void attach(Reader reader, BrellixTimer* timer);
    // One update (the timer's tick).
    void update();
    void tick(BrellixTimer* timer, double time, double delta) override;
    void stateChanged(Property* property) override;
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
    Reader m_reader;
    zul::refptr<Property> m_modePreference, m_warningPreference;
    bool m_trackTime = true;
    int m_warningTime = 0;
    // What was shown last (idle thread).
    double m_lastElapsed = -1.0;
    double m_shownElapsed = -1.0;
    double m_shownTotal = -1.0;
    double m_lastBarBeat = NAN;
    double m_lastDownbeat = NAN;
};
