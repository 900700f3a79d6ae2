// TrackDeckControl: the state-map face of one track deck, the node "/Didiro/Deck%1/Track". Its
// properties ("TrackName", "SongLoaded", "KeyLock" ...) are the deck's surface for the user
// interface, controller scripts and other units. It owns the deck's audio object (TrackDeck),
// the load worker thread, the deck's serial task queue and the per-deck controls that act on a
// loaded track (transport, quick cues, loops, beat grid, beat jump, loop roll, slicer, time
// display). Built and destroyed on the idle thread; property reactions run on the thread that
// changed the property (loading and unloading move themselves to the idle thread); its slots and
// event completions run on the idle thread; queued tasks run one at a time on the task queue.
#pragma once

#include "didiro/mixer/MixerChannelControl.h"
#include "didiro/deck/BeatGridControl.h"
#include "didiro/deck/BeatJumpControl.h"
#include "didiro/deck/Deck.h"
#include "didiro/deck/DeckDeviceHost.h"
#include "didiro/deck/DeckLoadListener.h"
#include "didiro/deck/LoopRollControl.h"
#include "didiro/deck/SlicerControl.h"
#include "didiro/deck/TimeDisplayControl.h"
#include "didiro/deck/TrackDeck.h"
#include "didiro/deck/TrackDeckControlInjection.h"
#include "didiro/deck/TrackDeckControlLoadWorker.h"
#include "didiro/deckparts/LoopControl.h"
#include "didiro/deckparts/QuickCueControl.h"
#include "didiro/deckparts/ScratchReceiver.h"
#include "didiro/deckparts/SpeedSliderControl.h"
#include "didiro/deckparts/SpeedSliderDeckInterface.h"
#include "didiro/trackdata/ITrackData.h"
#include "didiro/transport/PlayCueControl.h"
#include "didiro/transport/TrackDeckControlInterface.h"
#include "statemap/base/refptr.h"
#include "statemap/base/weakptr.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class AutoPlayControlInterface;
class BeatGrid;
class BeatGridControl;
class BeatJumpControl;
class BrellixTimer;
class DeckDeviceHost;
class DeckLoadListener;
class DeckSyncInterface;
class DeckTypeChecker;
class DummyScratchControlAudioInterface;
class ITrackData;
class ITrackDataFactory;
class LoopControl;
class LoopRollControl;
class MixerChannelControl;
class PlayCueControl;
class QuickCueControl;
class ScratchControlAudioInterface;
class SlicerControl;
class SpeedSliderControl;
class StateMap;
class TimeDisplayControl;
class TrackDeck;
struct Event;
namespace zul {
class TaskQueue;
}
namespace StackEvents {
struct ReachedEndEvent;
struct BeatChanged;
} // namespace StackEvents
namespace SlipModeEvents {
struct InActionChanged;
struct BeatChanged;
struct ActiveChangeEvent;
struct SlipModePause;
} // namespace SlipModeEvents
namespace BeatGridEvents {
struct BeatGridUpdated;
struct DeleteAnchorAtPlayPosition;
struct InsertAnchorAtPlayPosition;
} // namespace BeatGridEvents
namespace ScratchEvents {
struct Start;
struct Stop;
} // namespace ScratchEvents
namespace TimeStretchingEvents {
struct KeyLockActive;
}
namespace TrackDeckEvents {
struct Load;
struct UnLoad;
} // namespace TrackDeckEvents
namespace SyncEvents {
struct DeferredSyncEnable;
}

class TrackDeckControl : public QObject,
                         public Deck,
                         public TrackDeckControlInterface,
                         public TrackDeckControlInjection,
                         public ScratchReceiver,
                         public SpeedSliderTrackDeckInterface
{
    Q_OBJECT

public:
    // The load time-out: a reader must be prepared within this time after a load request.
    static constexpr int LoadTimeoutMs = 30000;
    // Bytes of each position ring buffer published under "/Private/Deck%1/...".
    static constexpr int RingBufferBytes = 3600;

    // Builds the node "Track" under `parent` with its properties, child controls, audio object and
    // load worker. `trackDataFactory` hands out the track data of a path (kept and given to the
    // worker); `mixerChannel` is kept weakly; `autoPlay` goes to the play/cue control;
    // `deviceHost` names the drive of a loaded path (may be null).
    TrackDeckControl(zul::refptr<ITrackDataFactory> trackDataFactory, StateNode* parent,
                     int deckIndex, StateMap* stateMap, BrellixTimer* didiroTimer,
                     zul::refptr<SpeedSliderControl> speedSlider,
                     zul::refptr<MixerChannelControl> mixerChannel,
                     zul::refptr<AutoPlayControlInterface> autoPlay,
                     zul::refptr<DeckDeviceHost> deviceHost);
    ~TrackDeckControl() override;

    int deckIndex() const { return m_deckIndex; }

    // ---- Property::Observer ---------------------------------------------------------------------
    void stateChanged(Property* property) override;

    // ---- Deck (and the speed slider's view of the track deck) ---------------------------------
    void setActive(bool active) override;
    bool hasTrackData() const override;
    bool isRunning() const override;
    double currentTempo() const override;
    // The loaded track's key as key sync hands it on: returns the key root (1..12, 0 without a
    // track or key), fills its mode (1 major, 2 minor, 0) and the pitch factor it plays at.
    int keyInfo(int& record, double& factor) const;
    void setSpeedFromTempo(double tempo) override;
    void applyTempoChange(double minimum) override;
    zul::refptr<zul::SyncInfo> syncInfo() const override;
    bool isSlipModePaused() const override;
    BeatInfoRecord beatInfo() const override;
    void setOtherDecks(const std::vector<zul::weakptr<Deck>>& decks) override;

    // ---- TrackDeckControlInterface (read by the play/cue control) -----------------------------
    bool isSlipModeOn() const override;
    zul::refptr<BeatGrid> beatGridControlGrid() const override;

    // ---- TrackDeckControlInjection --------------------------------------------------------------
    zul::refptr<PlayCueControlInjection> playCueInjection() override;
    void scratchStart() override;
    void setStackScratchTarget(int target, int mode) override;
    void scratchStop() override;
    void rampUpStart() override;
    void rampUpStop() override;
    void rampDownStart() override;
    void rampDownStop() override;
    void nudgeStart() override;
    void nudgeStop() override;
    void nudge(double factor) override;
    void stopMovePaused() override;
    void startMovePaused() override;
    void addToFirstCounter(double value) override;
    void addToSecondCounter(double value) override;
    void addToThirdCounter(double value) override;
    void forwardToScratchInterface(int64_t value) override;
    void setScratchAudioInterface(ScratchControlAudioInterface* interface, int slot) override;
    // ScratchReceiver's content side: the scratch control's interface, or back to the dummy.
    void setScratchInterface(ScratchControlAudioInterface* scratchInterface) override;
    ScratchControlAudioInterface* defaultScratchInterface() override;

    // ---- Own operations -------------------------------------------------------------------------
    // The results of the deck's last audio block.
    struct DeckStatus
    {
        double beatPosition = 0.0;
        double beatRangeEnd = 0.0;
        double tempo = 0.0;
        double samplePosition = 0.0;
    };
    DeckStatus deckStatus() const;
    // The transport machine's state id.
    int playState() const;
    // The deck plays at the tempo (BPM): the speed slider takes tempo / base tempo.
    void setTempo(double bpm) { setSpeedFromTempo(bpm); }
    // Platter movements per frame (degrees) for the deck's scratch handling; kept until the next
    // call (the array belongs to the caller and must outlive the next audio block).
    void setScratchMovements(const float* movements, int count);
    // The loaded (or loading) track's data, or null.
    zul::refptr<ITrackData> trackData() const;
    // The deck's audio object (retained).
    zul::refptr<TrackDeck> getTrackDeck() const;
    zul::refptr<PlayCueControl> playCueControl() const { return m_playCueControl; }
    zul::refptr<SpeedSliderControl> speedSlider() const { return m_speedSlider; }
    // What the time display shows at an idle tick; false without a track or grid.
    bool readTimeDisplay(TimeDisplayControl::Reading& reading) const;
    zul::refptr<BeatGridControl> beatGridControl() const { return m_beatGridControl; }
    zul::refptr<TimeDisplayControl> timeDisplayControl() const { return m_timeDisplay; }
    zul::refptr<QuickCueControl> quickCueControl() const { return m_quickCueControl; }
    zul::refptr<LoopControl> loopControl() const { return m_loopControl; }
    zul::refptr<LoopRollControl> loopRollControl() const { return m_loopRollControl; }
    zul::refptr<SlicerControl> slicerControl() const { return m_slicerControl; }
    zul::refptr<BeatJumpControl> beatJumpControl() const { return m_beatJumpControl; }
    // The deck's sync control; set by the sync subsystem (kept weakly) and handed to the
    // play/cue control.
    void setSyncControl(const zul::refptr<DeckSyncInterface>& syncControl);
    // The path of the loaded track; empty when none.
    QString loadedPath() const;
    // Tasks waiting on the deck task queue (not counting a running one).
    std::size_t pendingTaskCount() const;
    // The cached key-lock state (from the last KeyLockActive completion).
    bool keyLockState() const { return m_keyLock.load(); }
    // The tune held by the control, in semitones.
    double tune() const { return m_tune.load(); }
    // The base tempo recorded from the beat grid (BPM).
    double bpm() const { return m_bpm.load(); }
    // Sample rate and length recorded from the track data.
    double recordedSampleRate() const { return m_sampleRate.load(); }
    int64_t recordedLengthInSamples() const { return m_lengthInSamples.load(); }
    bool isTrackLoaded() const { return m_trackLoaded.load(); }
    // The three accumulating counters.
    double firstCounter() const { return m_counters[0].load(); }
    double secondCounter() const { return m_counters[1].load(); }
    double thirdCounter() const { return m_counters[2].load(); }
    // The ramp-down time preference path this deck observes.
    std::string rampDownTimePath() const { return m_rampDownTimePath; }
    // The scratch-control audio interface in use (the control's dummy until another is attached).
    ScratchControlAudioInterface* scratchAudioInterface() const;

    // The time a reader may take after a load request (LoadTimeoutMs unless changed; tests and
    // slow network drives may change it). Idle thread.
    void setLoadTimeout(int milliseconds) { m_loadTimeoutMs = std::max(1, milliseconds); }
    int loadTimeout() const { return m_loadTimeoutMs; }

    // Load outcome handling (idle thread).
    void handleFailedPreparation(TrackDeckControlLoadWorker::PreparationError error);
    void markLoadFailed();
    void resetKeyOffsetAndPostKeyLock(bool keyLock);
    // The ramp-down time (0 while the external platter drives the deck) goes to the stack.
    void updateRampTime();
    // Re-reads the key and writes the key display properties.
    void updateKeyDisplay();
    // The key root (1..12) of the track's key, 0 without one.
    int keyRoot() const;
    // Nudge button press or release (direction backward or forward).
    virtual void nudgeButton(bool backward, bool pressed);
    // Whether the external platter may drive the deck.
    bool isPlatterDriving() const;

public slots:
    void onBeatDetectionStarted();
    void onTrackDataDetectionStopped();
    void onTrackDataDetectionFinished(double bpm);
    void onTrackDataDetectionError();
    void onTrackDataLoaded(QString path, zul::refptr<ITrackData> trackData);
    void onTrackDataChanged();
    void
    onFinishedLoadTrackToTrackDeck(zul::refptr<TrackDeckControlLoadWorker::TrackDeckLoadInfo> info);
    void
    onFinishedReaderCreation(zul::refptr<TrackDeckControlLoadWorker::ReaderPreparationInfo> info);

private:
    // Event completions (idle thread) and synchronous sends.
    void onReachedEnd(StackEvents::ReachedEndEvent& event);
    void onSlipInActionChanged(SlipModeEvents::InActionChanged& event);
    void onSlipBeatChanged(SlipModeEvents::BeatChanged& event);
    void onSlipActiveChanged(SlipModeEvents::ActiveChangeEvent& event);
    void onBeatGridUpdated(BeatGridEvents::BeatGridUpdated& event);
    // The play position the beat-grid modifier answered: the beat-grid control edits there.
    void onInsertAnchorAtPlayPosition(BeatGridEvents::InsertAnchorAtPlayPosition& event);
    void onDeleteAnchorAtPlayPosition(BeatGridEvents::DeleteAnchorAtPlayPosition& event);
    void onScratchStart(ScratchEvents::Start& event);
    void onScratchStop(ScratchEvents::Stop& event);
    void onKeyLockActive(TimeStretchingEvents::KeyLockActive& event);
    void onLoad(TrackDeckEvents::Load& event);
    void onUnLoad(TrackDeckEvents::UnLoad& event);
    void onSlipModePause(SlipModeEvents::SlipModePause& event);
    void onDeferredSyncEnable(SyncEvents::DeferredSyncEnable& event);
    void registerEventHandlers();
    void removeEventHandlers();

    // Loading and unloading (Part of the property reactions).
    void requestLoad();
    void unload();
    void onTrackDataLoadedStep(const QString& path, zul::refptr<ITrackData> trackData);
    void applyAnalysisAndKey(const zul::refptr<ITrackData>& trackData);
    void publishTrackFacts(const zul::refptr<ITrackData>& trackData);
    void announceLoadedTrack(const zul::refptr<ITrackData>& trackData);
    void announceLoadComplete();
    void distributeTrackData(const zul::refptr<ITrackData>& trackData);
    void failedLoadToTrackDeck(const zul::refptr<ITrackData>& trackData);
    void onLoadTimeout();
    void hideBrowser();
    void connectTrackData(ITrackData* trackData);
    void disconnectTrackData(ITrackData* trackData);
    void rearmLoopsAfterAnalysis();
    void clearTrackTexts();
    QString networkPathFor(const QString& path) const;

    // Property reactions.
    void onKeyLockChanged();
    void onTuneChanged();
    void onKeyResetDecimal();
    void onDirectionChanged();
    void onBleepChanged();
    void onRatingChanged();
    void onOriginalKeyChanged();
    void onSetOriginalKeyChanged();
    void onKeyDisplayModeChanged();
    void onQuantizeToGridChanged();
    void onTrackWasPlayed();
    void sendMotorState();
    void setOriginalKeyQuietly(const QString& text);
    void setSetOriginalKeyQuietly(const QString& text);
    bool writeBackAllowed() const;

    // Events to the deck.
    void post(Event* event);
    // Runs the deck's dispatch handlers and then the completion handlers at once on this thread.
    void send(Event& event);
    // Queues a task on the deck task queue whose body runs on the idle thread.
    void enqueueTask(std::function<void(TrackDeckControl&)> body);
    bool onIdleThread() const;

    zul::refptr<Property> own(const char* name, const State& initial, int flags);
    zul::refptr<Property> held(const std::string& path, bool observe);

    const int m_deckIndex;
    zul::refptr<DummyScratchControlAudioInterface> m_dummyScratch;
    std::atomic<ScratchControlAudioInterface*> m_scratchInterface{nullptr};
    ScratchControlAudioInterface* m_attachedScratchInterface = nullptr;
    zul::refptr<BrellixTimer> m_timer;
    zul::refptr<TrackDeck> m_trackDeck;
    zul::refptr<SpeedSliderControl> m_speedSlider;
    zul::refptr<TimeDisplayControl> m_timeDisplay;
    zul::refptr<BeatGridControl> m_beatGridControl;
    zul::refptr<PlayCueControl> m_playCueControl;
    zul::refptr<QuickCueControl> m_quickCueControl;
    zul::refptr<LoopControl> m_loopControl;
    zul::refptr<BeatJumpControl> m_beatJumpControl;
    zul::refptr<LoopRollControl> m_loopRollControl;
    zul::refptr<SlicerControl> m_slicerControl;
    zul::weakptr<MixerChannelControl> m_mixerChannel;
    zul::weakptr<DeckSyncInterface> m_syncControl;
    zul::refptr<DeckTypeChecker> m_deckTypeChecker;
    zul::refptr<ITrackDataFactory> m_trackDataFactory;
    zul::refptr<DeckDeviceHost> m_deviceHost;
    std::unique_ptr<TrackDeckControlLoadWorker> m_loadWorker;
    // The reader request the control waits for; results of older requests are dropped.
    zul::refptr<TrackDeckControlLoadWorker::ReaderPreparationInfo> m_currentReaderRequest;
    QTimer m_loadTimeout;
    int m_loadTimeoutMs = LoadTimeoutMs;
    std::unique_ptr<zul::TaskQueue> m_taskQueue;

    // Track state; guarded by m_trackMutex (tasks and reactions run on several threads).
    mutable std::mutex m_trackMutex;
    zul::refptr<ITrackData> m_trackData;
    zul::refptr<ITrackData> m_pendingTrackData;
    QString m_loadedPath;
    QStringList m_supportedFileTypes;

    unsigned m_numberOfDecks = 2;
    std::string m_rampDownTimePath;
    std::vector<uint8_t*> m_ringBuffers;

    // Flags.
    std::atomic<bool> m_ignoreTrackName{false};
    std::atomic<bool> m_trackLoaded{false};
    std::atomic<bool> m_loadCompleted{false};
    std::atomic<bool> m_playedMarked{false};
    std::atomic<bool> m_keyInfoDirty{false};
    std::atomic<bool> m_transportMode{false};
    std::atomic<bool> m_midiBeatFlash{false};
    std::atomic<bool> m_keyLock{true};
    std::atomic<bool> m_isManualKeyMaster{false};
    std::atomic<bool> m_syncWasOn{false};
    std::atomic<bool> m_originalKeyGuard{false};
    std::atomic<bool> m_setOriginalKeyGuard{false};
    std::atomic<bool> m_scratching{false};
    std::atomic<bool> m_slipPaused{false};
    std::atomic<bool> m_slipActive{false};
    std::atomic<bool> m_slipInAction{false};
    std::atomic<bool> m_analysing{false};
    std::atomic<bool> m_handlersRegistered{false};

    // Tempo and key state.
    std::atomic<double> m_bpm{120.0};
    std::atomic<double> m_sampleRate{44100.0};
    std::atomic<int64_t> m_lengthInSamples{0};
    std::atomic<double> m_tune{0.0};
    std::atomic<int> m_lastKey{-1};
    std::atomic<int> m_keyMode{0};
    std::atomic<double> m_lastKeyRatio{-99.0};
    std::atomic<int> m_lastShownMode{-1};
    std::atomic<double> m_tempoFactor{1.0};
    std::atomic<double> m_counters[3] = {{0.0}, {0.0}, {0.0}};
    std::atomic<const float*> m_scratchMovements{nullptr};
    std::atomic<int> m_scratchMovementCount{0};

    // Properties of the node.
    zul::refptr<Property> m_slipMode, m_slipModeActive, m_slipModePosition, m_buttonFlashState,
        m_showFileLoadError, m_trackLength, m_trackLengthFormatted, m_trackName, m_source,
        m_trackLoadSource, m_trackNetworkPath, m_trackUri, m_downloadTrackUri, m_artistName,
        m_songName, m_genre, m_albumArtPath, m_fileName, m_lumarayGuid, m_sampleRateProperty,
        m_metaDataBpm, m_loadTrackToDeck, m_unload, m_showMultiChannelMixer, m_timeViewMode,
        m_barViewMode, m_nudgeForward, m_nudgeBackward, m_showClock, m_clockAngle, m_trackPosition,
        m_keyLockProperty, m_ignoreNextKeyLockEvent, m_trackHasAnchors, m_addAnchorAtNowLine,
        m_tuneProperty, m_incrementKey, m_incrementKeyByCent, m_decrementKey, m_decrementKeyByCent,
        m_keyIsPitchedUp, m_keyIsPitchedDown, m_keyReset, m_keyResetDecimal, m_currentKey,
        m_originalKey, m_setOriginalKey, m_nextKey, m_prevKey, m_keyOffset, m_currentKeyIndex,
        m_currentKeyCents, m_rating, m_direction, m_bleep, m_seekForward, m_seekBackward,
        m_waveformStaticViewStart, m_waveformStaticViewLength, m_waveformStaticViewActive,
        m_trackDataTrigger, m_songLoaded, m_songLoading, m_loadButtonPressed, m_songLoadingComplete,
        m_songLoadingFailed, m_songAnalyzed, m_needleAngle, m_slipModeAngle, m_scratchingProperty;
    // Properties of other nodes.
    zul::refptr<Property> m_quit, m_albumArt, m_trackWasPlayed, m_sendMidiBeatFlash,
        m_manualKeyMasterDeck, m_transportModePreference, m_rampDownTime, m_platterMotorOn,
        m_platterLayerActive, m_platterSpeedOutOfRange, m_analysisMinTempo, m_analysisMaxTempo,
        m_analysisKeyDetection, m_importKeys, m_resetPlayedTracks, m_rejectedContentFlash,
        m_playPosition, m_keyDisplayMode, m_samplePositionRing, m_midiSamplePositionRing,
        m_supportedFileTypesProperty, m_timestretchMode, m_quantizeToGrid, m_quantizeEnabled;
};
