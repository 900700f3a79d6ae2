// PlayCueControl: the transport control of one track deck. Publishes the transport buttons and
// lamps under the deck's track node, turns their changes into events of the deck's transport
// state machine, lends the machine the operations it acts through, keeps the main cue point in
// step with the track's cue data and beat grid, and follows the completions of the deck events
// its machine posts. Built on the idle thread; property reactions run on the thread that changed
// the property; completions, timers and track-data slots on the idle thread. The machine's state
// (isRunning, currentMachineState, isMachineStarting/Stopping) may be read on any thread: other
// threads than the one feeding the machine read the state it published after its last event.
#pragma once

#include "didiro/trackdata/ITrackData.h"
#include "didiro/transport/AutoPlayControlInterface.h"
#include "didiro/transport/DeckSyncInterface.h"
#include "didiro/transport/PlayCueControlFSMAccess.h"
#include "didiro/transport/PlayCueControlInjection.h"
#include "didiro/transport/PlayPauseCueStutterMachine.h"
#include "didiro/transport/TrackDeckControlInterface.h"
#include "didiro/transport/TrackDeckInterface.h"
#include "didiro/transport/TrackSkipFilter.h"
#include "didiro/transport/TransportStateMachine.h"
#include "statemap/base/refptr.h"
#include "statemap/base/weakptr.h"
#include "statemap/tree/RefcountedStateNode.h"
#include "tables/LoggingCategories.h"

#include <QDebug>
#include <QMutex>
#include <QObject>
#include <QTimer>

#include <atomic>
#include <memory>
#include <thread>
#include <typeinfo>

class AutoPlayControlInterface;
class EventManager;
struct Event;
class DeckSyncInterface;
class ITrackData;
class TrackDeckControlInterface;
class TrackDeckInterface;
class TrackSkipFilter;
namespace CueEvents {
struct RequestCue;
struct TriggerQuickCue;
struct StateChanged;
} // namespace CueEvents
namespace PlaybackEvents {
struct Play;
struct Stop;
struct StopImmediately;
} // namespace PlaybackEvents
namespace TrackDeckEvents {
struct Load;
struct UnLoad;
} // namespace TrackDeckEvents

class PlayCueControl : public QObject,
                       public RefcountedStateNode,
                       public PlayCueControlFSMAccess,
                       public PlayCueControlInjection
{
    Q_OBJECT

public:
    // Transport states reported to the scratch interface.
    enum DeckPlayState : int {
        StateStopped = 0,
        StateStoppedImmediately = 1,
        StateSlip = 2,
        StateCueing = 3,
        StatePlaying = 4
    };

    PlayCueControl(StateNode* parent, StateMap* map, int deckIndex,
                   zul::refptr<TrackDeckInterface> trackDeck,
                   zul::refptr<AutoPlayControlInterface> autoPlayControl);
    ~PlayCueControl() override;

    // ---- Property observer ----------------------------------------------------------------------
    void stateChanged(Property* property) override;

    // ---- PlayCueControlFSMAccess
    // ------------------------------------------------------------------
    int deckIndex() const override { return m_deckIndex; }
    void startPlayback(bool playEventAlreadySent) override;
    void startPlaybackInSync(bool playEventAlreadySent) override;
    void stopPlayback(bool immediately) override;
    void jumpToTrackStart() override;
    void triggerCue(bool stutter) override;
    void stutterRestart() override;
    void returnToCue() override;
    void stutterPlay() override;
    void stopAndReleaseQuickCue(int index, double position) override;
    void triggerQuickCue(int index, double position) override;
    void releaseQuickCue(int index, double position) override;
    void requestCue() override;
    void setTransportEditable(bool editable) override;
    void clearLEDs() override;
    void setPlayStutterLED(bool on) override;
    void setPauseLED(bool on) override;
    void setPlayLED(bool on) override;
    void setCueLED(bool on) override;
    void setCueLEDFlashing(bool flashing) override;
    void enableSyncIfAlone() override;
    bool isCuePositionDefault() override;
    bool isRunning() override;
    bool isLoadPending() override;
    void triggerQuickCueAgain(int index, double position) override;
    void leaveSlicerAndReleaseQuickCue(int index, double position) override;
    bool isScratching() override { return m_scratching; }
    bool wasRunningOnQuickCueDown() override { return m_runningOnQuickCueDown; }

    // ---- Own operations -----------------------------------------------------------------------
    // Feeds one event to the machine unless another one is being processed for this deck (then
    // the event is dropped with a debug line).
    template <class E>
    void processEventOnStateMachine(const E& event)
    {
        if (!m_machineMutex.tryLock()) {
            qCDebug(lcPlayStateMachine).nospace()
                << "void PlayCueControl::processEventOnStateMachine(const EventType&) [with "
                   "EventType = "
                   "PlayPauseCueStutterMachine::"
                << E::name << "] Prevented recursive FSM call! Ignoring event.";
            return;
        }
        qCDebug(lcPlayStateMachine) << "[ Deck" << (m_deckIndex + 1) << "]"
                                    << "Firing event:" << typeid(E).name();
        MachineDispatch dispatch(*this);
        dispatch.machine->process(event);
        afterMachineEvent();
    }

    // Called by the track deck control after a track finished loading (after reconnectTrackData).
    void onTrackLoaded(zul::refptr<ITrackData> trackData);
    // Called by the track deck control when a load failed; `trackKept`: the previous track stays
    // on the deck. A play request that waited for the load is dropped.
    void onTrackLoadFailed(bool trackKept);
    // Called by the track deck control on unload: drops the track and sends UnloadTrack.
    void onTrackUnloaded();

    void applyCuePoint(bool setByUser, double samplePosition);
    void initialiseCuePoint();
    double cuePointSamplePosition() const;
    double cuePointBeatPosition() const;
    void updateDeckPlayState();
    bool cancelReverse();
    void pressPlayIfStopped();
    // Leaves a slicer pad view ("SLICER" or "FIXED") of this deck.
    void leavePadSlicerView();

    void setDeckSyncControl(zul::refptr<DeckSyncInterface> deckSyncControl);
    void setScratching(bool scratching) { m_scratching = scratching; }
    void setRunningOnQuickCueDown(bool running) { m_runningOnQuickCueDown = running; }
    bool playing() const { return m_playing; }
    bool audible() const { return m_audible; }
    bool cueActive() const { return m_cueActive; }
    zul::refptr<ITrackData> trackData() const { return m_trackData; }
    double sampleRate() const { return m_sampleRate; }
    int64_t trackLengthSamples() const { return m_trackLengthSamples; }
    void setTrackLengthSamples(int64_t length) { m_trackLengthSamples = length; }
    // The machine's current state id: on the thread feeding the machine the live state, on any
    // other thread the state after the last completed event.
    int currentMachineState() const;
    bool isMachineStarting() const;
    bool isMachineStopping() const;

public slots:
    void reconnectTrackData(zul::refptr<ITrackData> trackData);
    void onPlayedTimerTimeout();
    void onTrackDataDetectionFinished();
    void onCueDataChanged(int deckIndex);
    void onCueChangedRemotely();

private:
    friend class TransportMachineSnapshot;

    // Completion handlers of the deck events.
    void onRequestCueDone(CueEvents::RequestCue& event);
    void onTriggerQuickCueDone(CueEvents::TriggerQuickCue& event);
    void onPlayDone(PlaybackEvents::Play& event);
    void onStopDone(PlaybackEvents::Stop& event);
    void onStopImmediatelyDone(PlaybackEvents::StopImmediately& event);
    void onUnloadDone(TrackDeckEvents::UnLoad& event);
    void onLoadDone(TrackDeckEvents::Load& event);
    void onCueStateChanged(CueEvents::StateChanged& event);
    void transportStopped();

    // Holds the machine for one dispatch on the calling thread, which has locked the mutex: the
    // control's own reads on this thread see the live machine meanwhile. At the end the state is
    // published for the other threads and the mutex is unlocked.
    class MachineDispatch
    {
    public:
        explicit MachineDispatch(PlayCueControl& control);
        ~MachineDispatch();
        MachineDispatch(const MachineDispatch&) = delete;
        MachineDispatch& operator=(const MachineDispatch&) = delete;

        PlayCueControl& control;
        std::shared_ptr<TransportStateMachine> machine;
    };

    // The calling thread is the one feeding the machine now.
    bool onDispatchThread() const
    {
        return m_dispatchThread.load(std::memory_order_relaxed) == std::this_thread::get_id();
    }
    // Stores the machine's state and running flag for the other threads (mutex held).
    void publishMachineState();

    // Steps 4 and 5 after every machine event (mutex held).
    void afterMachineEvent();
    void needleSearch(double value);
    void nextTrack();
    void previousTrack();
    void syncOnPlay();
    bool pausedHotCueIgnoresStoppedDeck() const;
    EventManager& events();
    void post(Event* event);

    zul::refptr<Property> own(const char* name, const State& initial, int flags);
    zul::refptr<Property> watched(const std::string& path, bool observe = false);

    zul::refptr<TrackDeckInterface> m_trackDeck;
    zul::refptr<Property> m_playPause, m_playPauseLed, m_playStutter, m_playStutterLed, m_pause,
        m_pauseLed;
    zul::refptr<Property> m_cueAction, m_cueLed, m_setCuePoint, m_cuePosition,
        m_playPauseImmediately;
    zul::refptr<Property> m_setSongPosition, m_playPosition, m_trackWasPlayed, m_nextTrack,
        m_previousTrack;
    zul::refptr<Property> m_trackEndReached;
    zul::refptr<Property> m_sync, m_syncLed, m_slipModeActive, m_direction, m_songLoading,
        m_loadButtonPressed;
    zul::refptr<Property> m_lockPlayingDeck, m_pausedHotCueBehaviour, m_deckPlay;
    zul::refptr<TrackSkipFilter> m_trackSkipFilter;
    const int m_deckIndex;
    double m_sampleRate = 44100.0;
    int64_t m_trackLengthSamples = 0;
    zul::weakptr<DeckSyncInterface> m_deckSyncControl;
    zul::weakptr<TrackDeckControlInterface> m_trackDeckControl;
    zul::weakptr<AutoPlayControlInterface> m_autoPlayControl;
    zul::refptr<ITrackData> m_trackData;
    // Replaced only under the mutex (snapshot restore), read elsewhere with std::atomic_load.
    std::shared_ptr<TransportStateMachine> m_machine;
    QMutex m_machineMutex;
    // The thread inside a dispatch, or none.
    std::atomic<std::thread::id> m_dispatchThread{};
    // State id and running flag after the last dispatch, for readers on other threads.
    std::atomic<int> m_publishedState{PlayPauseCueStutterMachine::UnloadedId};
    std::atomic<bool> m_publishedRunning{false};
    bool m_ready = false;
    bool m_scratching = false;
    bool m_playing = false;
    bool m_cueActive = false;
    bool m_audible = false;
    bool m_runningOnQuickCueDown = false;
    QTimer m_playedTimer;
    std::atomic<int> m_lastPlayState{0};
};
