// BrellixDidiro: the audio didiro, the node "/Didiro" under which every didiro-wide control lives.
// It owns the controls built by the didiro initialisation (BrellixDidiroBuilder), its 35 ms idle
// timer and its saved state "BrellixDidiroState.json" (attached to the state map while the
// registered properties of the first controls are created; written when "SaveState" is triggered
// and when the didiro goes). Its idle tick drives the mixer chains' idle work and the didiro timer;
// its audio block renders the mixer and accounts the block on the timer. Built and idle-ticked on
// the idle thread; process runs on the audio thread.
#pragma once

#include "didiro/BrellixAudioInfo.h"
#include "didiro/BrellixTimer.h"
#include "statemap/base/refptr.h"
#include "statemap/tree/RefcountedStateNode.h"
#include "statemap/tree/StateDeSerializerBase.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <atomic>
#include <vector>

class AutoPlayControl;
class BeatKeeperControl;
class BeatInfoSenderControl;
class DeckAudibleTimeCalculator;
class DeckControl;
class DeckDoubleControl;
class GigTimerControl;
class ITrackDataFactory;
class LegacyControl;
class LocationControl;
class MasterControl;
class Mixer;
class MixerControl;
class Property;
class SilenceControl;
class StateMap;
class SyncControl;
class zulDeviceManager;
namespace networkService {
class BeatInfoSender;
class NetworkTimeController;
} // namespace networkService
namespace zul {
class SyncUpdater;
}

class BrellixDidiro : public QObject, public RefcountedStateNode, public BrellixTimer::TimeReceiver
{
    Q_OBJECT

public:
    // Name of the didiro's state file in the state folder ("/Client/Locations/StatePath").
    static constexpr const char* kStateFileName = "BrellixDidiroState.json";

    // Creates the node "/Didiro" and attaches the saved state file (when the state folder is known
    // and the file holds this application version) to the state map as its state reader.
    BrellixDidiro(StateMap* stateMap, BrellixTimer* timer, zulDeviceManager* deviceManager,
                  LocationControl* locationControl);
    ~BrellixDidiro() override;

    // Hands the stream's sample rate and buffer size to the didiro: nothing when the rate is the
    // same and the buffer is large enough; else buffer 512 and the new rate, passed on to the
    // audible-time calculators (once the controls exist), the decks' sample-rate receivers and the
    // mixer.
    void setStreamInfo(const BrellixAudioInfo& info);
    // The didiro's pending idle work, then one pass of the event loop.
    void runPendingWork();
    // The audio block (audio thread): nothing until the controls exist; then the audio-thread
    // calls, the mixer's stream settings when a longer block than before arrives, the mixer's
    // process routine on the device buffers (pairs as Mixer::process), and the block's duration
    // on the didiro timer (or the fallback clock's request for blocks above 0.1 s).
    void process(float** mainOut, float** channelOuts, float** cueOut, float** zoneOut,
                 float** input, float** cueIn, float** spare, int frames);
    bool processingStarted() const { return m_processingStarted.load(); }
    // The didiro idle tick (every 35 ms once the idle timer runs): flash states, then, once the
    // controls exist, the mixer chains' idle work and the timer's deferred calls and receivers.
    void idle();
    // Releases the state map's state reader when it is the didiro's.
    void detachSavedState();
    // Writes the registered properties under "/Didiro/" to the state file; false when the state
    // folder is unknown or the file cannot be written.
    bool saveState();
    // The state file's path; empty while "/Client/Locations/StatePath" is empty.
    QString stateFilePath() const;

    double sampleRate() const { return m_sampleRate; }
    uint32_t bufferSize() const { return m_bufferSize; }
    int numberOfDecks() const { return m_numberOfDecks; }
    void startIdleTimer(int intervalMs);
    QTimer* idleTimer() { return &m_idleTimer; }
    bool isRunning() const { return m_running.load(); }
    void setRunning(bool running) { m_running.store(running); }
    bool controlsCreated() const { return m_controlsCreated; }
    void setControlsCreated(bool created) { m_controlsCreated = created; }
    BrellixTimer* timer() const { return m_timer; }
    zulDeviceManager* deviceManager() const { return m_deviceManager; }
    zul::SyncUpdater* syncUpdater() const { return m_syncUpdater; }

    // ---- BrellixTimer::TimeReceiver -------------------------------------------------------------
    // Once per idle tick: "MidiPanic" is on while the smoothed interval between ticks
    // (0.4 x delta + 0.6 x the previous value) is 5 s of didiro time or more.
    void tick(BrellixTimer* timer, double time, double delta) override;
    double smoothedTickInterval() const { return m_smoothedTickInterval; }

    // ---- Property::Observer -------------------------------------------------------------------
    // "SaveState" writes the state file.
    void stateChanged(Property* property) override;

    // ---- Controls built by the didiro initialisation (held for the didiro's lifetime) ----------
    zul::refptr<RefcountedStateNode> controlStates;
    zul::refptr<RefcountedStateNode> faderControlStates;
    zul::refptr<ITrackDataFactory> trackDataFactory;
    zul::refptr<MixerControl> mixerControl;
    zul::refptr<Mixer> mixer;
    zul::refptr<AutoPlayControl> autoPlayControl;
    std::vector<zul::refptr<DeckControl>> deckControls;
    std::vector<zul::refptr<DeckAudibleTimeCalculator>> audibleTimeCalculators;
    zul::refptr<MasterControl> masterControl;
    zul::refptr<GigTimerControl> gigTimerControl;
    zul::refptr<Property> mixerModeProperty;
    zul::refptr<Property> saveStateProperty;
    zul::refptr<Property> deckCountProperty;
    zul::refptr<SyncControl> syncControl;
    zul::refptr<DeckDoubleControl> deckDoubleControl;
    zul::refptr<BeatKeeperControl> beatKeeperControl;
    zul::refptr<networkService::NetworkTimeController> networkTimeController;
    zul::refptr<networkService::BeatInfoSender> beatInfoSender;
    zul::refptr<BeatInfoSenderControl> beatInfoSenderControl;
    zul::refptr<SilenceControl> silenceControl;
    zul::refptr<LegacyControl> legacyControl;

private:
    BrellixTimer* m_timer;
    zulDeviceManager* m_deviceManager;
    LocationControl* m_locationControl;
    zul::SyncUpdater* m_syncUpdater = nullptr;
    zul::refptr<StateDeSerializerBase> m_savedState;
    QTimer m_idleTimer;
    double m_sampleRate = 44100.0;
    uint32_t m_bufferSize = 0;
    int m_numberOfDecks = 0;
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_processingStarted{false};
    zul::refptr<Property> m_configurationProperty;
    zul::refptr<Property> m_initializedProperty;
    zul::refptr<Property> m_midiPanicProperty;
    double m_smoothedTickInterval = 0.0;
    bool m_controlsCreated = false;
};
