// BrellixDidiro: the audio didiro of the player, the node "/Didiro" of the property tree. It owns
// the didiro-wide controls that the client's didiro set-up creates and hands to it (mixer, master
// section, decks, sync, beat keeper, silence ...), keeps its own state file
// "BrellixDidiroState.json" (applied while the set-up creates the first controls, written when
// "SaveState" is triggered), publishes "Configuration", "BrellixInitialized", "MidiPanic" and
// "BlockEffectUpdates", prepares the decks for shutdown when "/Client/Quit" turns on, and is the
// entry of the two didiro threads: the audio block (process) and the idle tick (idle, every
// 35 ms).
//
// Threads: construction, destruction, idle, tick and the set-up calls on the idle thread; process
// on the audio thread (it neither allocates, locks nor throws; exceptions of the parts it drives
// are caught there and reported by the idle tick); setAudioInfo on the idle thread during set-up
// and on the audio thread when the device's rate changes; stateChanged on the thread that sets
// the property; deviceListChanged on the thread of the device enumerator.
#pragma once

#include "devices/zulDeviceEvents.h"
#include "didiro/BrellixAudioInfo.h"
#include "didiro/BrellixTimer.h"
#include "didiro/core/KeyTarget.h"
#include "statemap/base/refptr.h"
#include "statemap/tree/RefcountedStateNode.h"
#include "statemap/tree/StateDeSerializerBase.h"

#include <QMutex>
#include <QObject>
#include <QString>
#include <QTimer>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class AutoPlayControl;
class BeatInfoSenderControl;
class BeatKeeperControl;
class DeckAudibleTimeCalculator;
class DeckControl;
class DeckDoubleControl;
class GigTimerControl;
class ITrackDataFactory;
class InstantDoubleControl;
class LegacyControl;
class LocationControl;
class MasterControl;
class Mixer;
class MixerControl;
class Property;
class SilenceControl;
class SimplePlayer;
class StateMap;
class SyncControl;
class TrackDeck;
class TrackDeckControl;
class ZonePlayer;
class zulDeviceManager;
namespace networkService {
class BeatInfoSender;
class NetworkTimeController;
} // namespace networkService
namespace zul {
class SyncUpdater;
}

class BrellixDidiro : public QObject,
                      public RefcountedStateNode,
                      public BrellixTimer::TimeReceiver,
                      public zulDeviceListObserver
{
    Q_OBJECT

public:
    // Name of the didiro's state file in the state folder ("/Client/Locations/StatePath").
    static constexpr const char* kStateFileName = "BrellixDidiroState.json";
    // Fallback of the constants file named by "/Client/Locations/ConstantsPath".
    static constexpr const char* kConstantsResource = ":/Constants/Constants.txt";
    // Smoothed didiro time between idle ticks (seconds) from which the idle thread counts as
    // stalled ("MidiPanic").
    static constexpr double kStallThreshold = 5.0;
    // Interval of the idle timer that the set-up starts (ms).
    static constexpr int kIdleInterval = 35;
    // The block size the didiro assumes once a stream is known; longer blocks raise it.
    static constexpr int kAssumedBlock = 512;
    // Level at or below which every sample of a block counts as silence.
    static constexpr float kSilenceThreshold = 0.001f;
    // Blocks longer than this (seconds) ask for the timer's fallback clock.
    static constexpr double kFallbackBlockSeconds = 0.1;

    // Creates "/Didiro" with its properties, applies the didiro state file to the properties
    // created from now on (until detachSavedState), completes the timer's set-up, loads the
    // constants and registers with the timer and the device manager (both may be null).
    BrellixDidiro(StateMap* stateMap, BrellixTimer* timer, zulDeviceManager* deviceManager,
                  LocationControl* locationControl);
    ~BrellixDidiro() override;

    // ---- Virtual operations -------------------------------------------------------------------
    // The stream's rate and block size: nothing when the rate is unchanged and the largest block
    // already covers the block size; otherwise the largest block becomes 512 and the rate goes to
    // the audible-time calculators (once the decks are ready), the decks' scratch inputs and the
    // mixer.
    virtual void setAudioInfo(const BrellixAudioInfo& info);
    // "SaveState" on: writes the state file. "/Client/Quit" on: prepares the decks for shutdown
    // and flags the sync controls.
    void stateChanged(Property* property) override;
    // Once per idle tick: "MidiPanic" is on while the smoothed interval between ticks
    // (0.4 x delta + 0.6 x the previous value) is 5 s of didiro time or more.
    void tick(BrellixTimer* timer, double time, double delta) override;
    // Device-list events are heard but not acted on.
    void deviceListChanged(zulDeviceListObserverEventType type,
                           zulDeviceListObservable* observable) override;

public slots:
    // The idle timer's slot: the timer's flash states, then, once initialised, idleTick.
    virtual void idle();

public:
    // idle() followed by one pass of the event loop (the set-up calls it between its steps).
    void idleAndProcessEvents();
    // The didiro idle tick (idle thread): mixer chains, meters, main section, players, decks,
    // deferred notifications, master tempo, timer, sync, beat keeper, silence, beat info.
    void idleTick();

    // The audio block (audio thread). Pairs as Mixer::process; channelOuts null: a device
    // without outputs (only the mixer runs).
    void process(float** mainOut, float** channelOuts, float** cueOut, float** zoneOut,
                 float** input, float** cueIn, float** spare, int frames);

    // ---- Set-up (idle thread, by the client's didiro set-up) ----------------------------------
    // Releases the state map's state reader when it is the didiro's: properties created from now
    // on keep their initial values.
    void detachSavedState();
    // Writes the registered properties under "/Didiro/" to the state file; false when the state
    // folder is unknown or the file cannot be written.
    bool saveState();
    // The state file's path; empty while "/Client/Locations/StatePath" is empty.
    QString stateFilePath() const;
    void startIdleTimer(int intervalMs = kIdleInterval);
    QTimer* idleTimer() { return m_idleTimer.get(); }
    // The decks-ready flag: the audible-time calculators exist.
    void setDecksReady(bool ready) { m_decksReady = ready; }
    bool decksReady() const { return m_decksReady; }
    // The initialised flag (the set-up is complete). Setting it builds the audio thread's table
    // of the decks from the installed controls first; audio blocks and the idle tick do nothing
    // before.
    void setInitialized(bool initialized);
    bool isInitialized() const { return m_initialized.load(std::memory_order_acquire); }
    // The running flag the master section waits for: the same as the initialised flag.
    bool isRunning() const { return isInitialized(); }

    // ---- State --------------------------------------------------------------------------------
    bool processingStarted() const { return m_processingStarted.load(); }
    double sampleRate() const { return m_sampleRate.load(); }
    int largestBlock() const { return m_largestBlock.load(); }
    unsigned numberOfDecks() const { return m_numberOfDecks; }
    BrellixTimer* timer() const { return m_timer.get(); }
    zulDeviceManager* deviceManager() const { return m_deviceManager; }
    LocationControl* locationControl() const { return m_locationControl.get(); }
    zul::SyncUpdater* syncUpdater() const { return m_syncUpdater.get(); }
    double smoothedTickInterval() const { return m_smoothedTickInterval; }
    // Seconds deck i has been audible without interruption (0 when none).
    double audibleSeconds(int deck) const;
    // Blocks in which a part driven by the audio block threw (caught on the audio thread).
    uint64_t failedBlocks() const { return m_failedBlocks.load(); }

    // ---- Members installed by the didiro set-up, held for the didiro's lifetime --------------
    zul::refptr<RefcountedStateNode> controlStates;
    zul::refptr<RefcountedStateNode> faderControlStates;
    zul::refptr<Property> numQuickCuesProperty;
    zul::refptr<ITrackDataFactory> trackDataFactory;
    zul::refptr<MixerControl> mixerControl;
    zul::refptr<Mixer> mixer;
    zul::refptr<AutoPlayControl> autoPlayControl;
    std::vector<zul::refptr<DeckControl>> deckControls;
    std::vector<zul::refptr<DeckAudibleTimeCalculator>> audibleTimeCalculators;
    std::vector<zul::refptr<InstantDoubleControl>> instantDoubleControls;
    zul::refptr<MasterControl> masterControl;
    zul::refptr<Property> mixerModeProperty;
    zul::refptr<Property> saveStateProperty;
    zul::refptr<GigTimerControl> gigTimerControl;
    zul::refptr<SyncControl> syncControl;
    // The two receivers of the key master's key (key sync hands it on every sync tick).
    std::array<zul::refptr<KeyTarget>, 2> keyTargets = {zul::make_ref<KeyTarget>(),
                                                        zul::make_ref<KeyTarget>()};
    zul::refptr<DeckDoubleControl> deckDoubleControl;
    zul::refptr<BeatKeeperControl> beatKeeperControl;
    zul::refptr<Property> deckCountProperty;
    zul::refptr<networkService::NetworkTimeController> networkTimeController;
    zul::refptr<networkService::BeatInfoSender> beatInfoSender;
    zul::refptr<BeatInfoSenderControl> beatInfoSenderControl;
    zul::refptr<SilenceControl> silenceControl;
    zul::refptr<LegacyControl> legacyControl;
    // The zone-out and preview players of the library's player controllers (null while there is
    // none); the idle tick shows their times.
    zul::refptr<ZonePlayer> zonePlayer;
    zul::refptr<SimplePlayer> previewPlayer;

    // Paths of the player times the idle tick writes (the controllers' properties).
    static constexpr const char* kZoneCurrentTimePath = "/Client/Librarian/ZoneOut/CurrentTime";
    static constexpr const char* kZoneRemainingTimePath = "/Client/Librarian/ZoneOut/RemainingTime";
    static constexpr const char* kPreviewCurrentTimePath = "/Client/Librarian/Preview/CurrentTime";
    static constexpr const char* kPreviewPercentagePath =
        "/Client/Librarian/Preview/PercentageComplete";

private:
    // What the audio block needs of one deck, as plain pointers (the controls above hold them).
    struct AudioDeck
    {
        TrackDeck* trackDeck = nullptr;
        InstantDoubleControl* instantDouble = nullptr;
        DeckAudibleTimeCalculator* calculator = nullptr;
        std::atomic<double> audibleSeconds{0.0};
    };
    // What the idle tick keeps per deck.
    struct IdleDeck
    {
        int timeTicks = 0;
        const void* shownTrack = nullptr;
        bool forceTimeUpdate = true;
        double storedElapsed = -1.0;
        double shownElapsed = -1.0;
        double shownLength = -1.0;
        double shownFirstBeat = 0.0;
        double shownDownbeat = 0.0;
        double shownBarPosition = 0.0;
        bool barsShown = false;
    };

    // Idle tick steps.
    void idleMainSection();
    void idlePlayers();
    void idleDeck(size_t index);
    void updatePlatterAngles(size_t index, TrackDeckControl& control);
    void updateTimeDisplay(size_t index, TrackDeckControl& control);
    void reportAudioFailures();
    void publishSilence();
    // Audio block steps.
    void networkStamp(int64_t now);
    void runDoubling(AudioDeck& deck, int64_t now);
    void recordBeats();
    void accountAudibleTime(int frames);
    void accountTime(int frames);
    // Quit.
    void prepareForQuit();
    // Constants from "ConstantsPath" or the resource.
    void loadConstants(StateMap* map);

    zulDeviceManager* m_deviceManager;
    zul::refptr<LocationControl> m_locationControl;
    zul::refptr<BrellixTimer> m_timer;
    zul::refptr<zul::SyncUpdater> m_syncUpdater;
    zul::refptr<StateDeSerializerBase> m_savedState;
    std::unique_ptr<QTimer> m_idleTimer;
    std::unique_ptr<QMutex> m_mutex;
    const unsigned m_numberOfDecks;

    zul::refptr<Property> m_configurationProperty;
    zul::refptr<Property> m_initializedProperty;
    zul::refptr<Property> m_midiPanicProperty;
    zul::refptr<Property> m_quitProperty;
    zul::refptr<Property> m_restartAudioDeviceProperty;

    std::atomic<double> m_sampleRate{44100.0};
    std::atomic<int> m_largestBlock{32};
    std::atomic<bool> m_processingStarted{false};
    std::atomic<bool> m_initialized{false};
    bool m_decksReady = false;
    double m_smoothedTickInterval = 0.0;

    // The audio thread's deck table (built by setInitialized, never changed afterwards).
    std::unique_ptr<AudioDeck[]> m_audioDecks;
    size_t m_audioDeckCount = 0;
    std::vector<IdleDeck> m_idleDecks;
    double m_shownGainReduction = 0.0;
    // Preferences the time display reads (null when the unit has none).
    zul::refptr<Property> m_timeDisplayMode;
    zul::refptr<Property> m_trackEndWarningTime;
    // The player times (looked up once a player is there).
    zul::refptr<Property> m_zoneCurrentTime, m_zoneRemainingTime, m_previewCurrentTime,
        m_previewPercentage;

    std::atomic<uint64_t> m_failedBlocks{0};
    uint64_t m_reportedFailedBlocks = 0;
};
