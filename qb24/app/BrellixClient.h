// BrellixClient: the object between the application and the working parts. Owns the node
// "/Client" with its state file "BrellixClientState.json", the locations, the preferences, the
// client timer, the output-pair lists and the sample-rate handling, and builds the didiro. It is
// the host's audio-processing client: process and setSampleRate run on the audio thread; the
// change handler on the thread that changes an observed property; everything else (construction,
// init, initDidiro, idle, destruction) on the idle thread.
#pragma once

#include "didiro/BrellixAudioInfo.h"
#include "didiro/trackdata/ITrackDataFactory.h"
#include "statemap/base/refptr.h"
#include "statemap/base/weakptr.h"
#include "assignments/midi/Controller.h"
#include "statemap/tree/RefcountedStateNode.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>

class BrellixDidiro;
class BrellixTimer;
class HostInterface;
class IProgressInterface;
class JobController;
class KorvelConnectController;
class LibrarianController;
class LibraryImportControllers;
class LocationControl;
class MidiDeviceControl;
class PreferencesControl;
class StateMap;
class StateMapNetworkAdapter;
class zulAudioDevice;
class zulDeviceHotPlugger;
namespace librarian {
class Librarian;
}
namespace zulFreezeDetector {
class Probe;
}
namespace zulNetworkExchange {
class AbstractNetwork;
class NetworkHolder;
} // namespace zulNetworkExchange

class BrellixClient : public QObject, public RefcountedStateNode
{
    Q_OBJECT

public:
    // Name of the client's state file in the folder of "/Client/Locations/StatePath".
    static constexpr const char* kStateFileName = "BrellixClientState.json";
    // Memory figure above which a new peak is warned about (MB); raised by 100 per warning.
    static constexpr int kInitialMemoryThreshold = 1500;
    // Idle calls per pass of the idle work: a pass runs on every 101st call.
    static constexpr int kIdleCallsPerPass = 100;

    // host may be null (no device host), network null (networking off).
    BrellixClient(HostInterface* host, StateMap* stateMap, zulNetworkExchange::AbstractNetwork* network,
                  JobController* jobController);
    // Waits for the thread pools (the serial pool's queued library tasks run to the end), saves
    // "/Client/" into the state file and releases everything.
    ~BrellixClient() override;

    // Writes the client's state file ("/Client/") under the state path, making its folder when
    // missing; false, logged as an error, when it cannot be written.
    bool saveState();

    // The client initialisation: locations, state file, timer, preferences, remote-state adapter,
    // files, "/Client/..." properties, output lists. Once, right after construction.
    void init(IProgressInterface* progress);
    // Builds the didiro and the didiro-wide controls. Once, after init.
    void initDidiro();
    // Sets up the controller assignments once the main window is up.
    void initControllers();
    // Creates "/Client/Assignments" over the host's MIDI devices.
    void initAssignments();

    // ---- Audio processing (audio thread)
    // ---------------------------------------------------------- Most deck channels whose outputs
    // the audio entry hands to the didiro (the mixer's maximum).
    static constexpr int kMaxChannelPairs = 4;

    // The output pairs in force, chosen on the thread that changes the output lists and read by the
    // audio thread as one atomic word. An index below 0 selects no pair.
    struct OutputSelection
    {
        int master = 0;
        int cue = 0;
        bool zoneActive = false;
    };
    OutputSelection outputSelection() const;

    // One period of audio: pings the "Audio" freeze probe, stamps the didiro timer with the host's
    // block time and hands the device buffers to the didiro as its output pairs: the main pair at
    // the "MasterOutput" selection, the cue pair at the "CueOutput" selection (with a cue channel),
    // the first outputs as the channels' pairs and the zone pair (with a zone output). A mono
    // device gets its one output as left and right; a missing pair is passed as null pointers.
    // Neither allocates, locks nor throws.
    void process(int inputCount, float* const* inputs, int outputCount, float* const* outputs,
                 unsigned int frames);
    // True once the first period has been processed.
    bool audioStarted() const { return m_audioStarted.load(std::memory_order_relaxed); }
    // Periods in which the didiro threw (the exception is caught on the audio thread).
    quint64 failedPeriods() const { return m_failedPeriods.load(std::memory_order_relaxed); }
    // Stores the rate in the audio info; with a didiro hands it over and answers true, without one
    // answers false (the host asks again later).
    bool setSampleRate(int rate);

    // ---- Idle work (idle thread) --------------------------------------------------------------
    // Reads the memory figures "/proc/self/status" into "/Client/MemoryUsed" and
    // "/Client/MemoryPeak" and warns about new peaks above the threshold.
    void updateMemoryMetrics();
    // Stores `used` (MB) as the memory figure and, when it is a new peak above the threshold, warns
    // and raises the threshold by 100; true when it warned.
    bool applyMemoryFigure(int used);
    // The memory figure of a status text ("VmSize:  1536 kB" gives 2); 0 without a "VmSize:" line
    // or with a unit other than "kB".
    static int memoryUsedFromStatus(const QByteArray& status);

    // The audio device the stream plays to, retained; null without a host or an output device.
    zul::refptr<zulAudioDevice> currentAudioDevice() const;

    // The output pair names for a device with `channels` output channels (-1: no device).
    static QStringList outputPairNames(int channels);
    // The strftime date format matching a Qt short date format ("%d/%m/%Y" or "%m/%d/%Y").
    static QString dateFormatFor(const QString& qtShortDateFormat);
    // A sample-rate entry as a rate: the text as an unsigned number, or the fallback when that
    // gives 0.
    static uint32_t sampleRateFromText(const QString& text);
    static constexpr uint32_t kFallbackSampleRate = 44100;

    // ---- Drive slots
    // ------------------------------------------------------------------------------ For a drive's
    // device id: the type ("/Configuration/USBSlot/<n>/Type", 0 when not a number) and the label
    // ("/Configuration/USBSlot/<n>/Label") of the first slot, n = 1, 2 ... while
    // "/Configuration/USBSlot/<n>/Id" exists, whose Id text occurs in the id; 0 and an empty
    // label when none does.
    int deviceTypeForId(const QString& id) const;
    QString labelForId(const QString& id) const;

    // ---- Property::Observer (through the node)
    // ----------------------------------------------------
    void stateChanged(Property* property) override;

    // ---- Accessors ------------------------------------------------------------------------------
    StateMap* stateMapPointer() const { return m_stateMap.get(); }
    BrellixDidiro* didiro() const { return m_didiro.get(); }
    BrellixTimer* timer() const { return m_timer.get(); }
    LocationControl* locationControl() const { return m_locationControl.get(); }
    PreferencesControl* preferencesControl() const { return m_preferencesControl.get(); }
    KorvelConnectController* mixerLinkController() const { return m_mixerLinkController.get(); }
    const BrellixAudioInfo& audioInfo() const { return *m_audioInfo; }
    int masterOutputIndex() const { return m_masterOutputIndex; }
    int cueOutputIndex() const { return m_cueOutputIndex; }
    int idleCount() const { return m_idleCount; }
    int memoryThreshold() const { return m_memoryThreshold; }
    int numberOfDecks() const { return m_numberOfDecks; }
    zulNetworkExchange::AbstractNetwork* network() const;
    zul::refptr<ITrackDataFactory> trackDataFactory() const { return m_trackDataFactory; }
    const std::shared_ptr<librarian::Librarian>& librarian() const { return m_librarian; }
    LibrarianController* librarianController() const { return m_librarianController.get(); }
    // The importers of other DJ programs' libraries, under the library controller's node.
    LibraryImportControllers* importControllers() const { return m_importControllers.get(); }
    zulDeviceHotPlugger* hotPlugger() const { return m_hotPlugger.get(); }
    std::shared_ptr<zulFreezeDetector::Probe> audioProbe() const { return m_audioProbe; }
    // Number of periods processed (audio thread counter, read anywhere).
    quint64 processedPeriods() const { return m_processedPeriods.load(); }

public slots:
    // The client's share of the application idle tick (every 40 ms): counts, and on every 101st
    // call runs one pass (page-cache statistics, memory figures).
    virtual void idle();

private:
    void initFiles();
    // Feeds the hot plugger the drives present now: UDisks' devices on the unit, else the drive
    // folders of the data root.
    void feedDrives();
    void createOutputLists();
    void onAudioDevicesChanged(Property* property);
    // Publishes the output indices and the zone-out state to the audio thread.
    void publishOutputSelection();
    // Idle thread: logs the first rendered didiro block and the first failed one.
    void reportAudioProgress();
    void updatePageCacheStatistics();
    zul::refptr<Property> hostProperty(const char* path);

    HostInterface* m_host;
    zul::refptr<BrellixDidiro> m_didiro;
    zul::refptr<StateMap> m_stateMap;
    zul::refptr<Property> m_quit;
    zul::refptr<Property> m_memoryUsed;
    zul::refptr<Property> m_memoryPeak;
    zul::refptr<Property> m_enablePageCacheStatistics;
    zul::refptr<Property> m_pageCacheStatistics;
    zul::refptr<BrellixTimer> m_timer;
    int m_idleCount = 0;
    int m_memoryThreshold = kInitialMemoryThreshold;
    zul::refptr<Property> m_audioDevices;
    zul::refptr<Property> m_masterOutput;
    zul::refptr<Property> m_cueOutput;
    zul::refptr<Property> m_sampleRates;
    zul::refptr<Property> m_upSampleRates;
    zul::refptr<Property> m_bufferSizes;
    zul::refptr<Property> m_supportedFileTypes;
    zul::refptr<Property> m_zoneOutActiveProperty;
    BrellixAudioInfo* m_audioInfo;
    QString m_audioDeviceText;
    int m_masterOutputIndex = 0;
    int m_cueOutputIndex = 0;
    zul::refptr<zulNetworkExchange::NetworkHolder> m_networkHolder;
    zul::refptr<StateMapNetworkAdapter> m_remoteStateAdapter;
    zul::refptr<KorvelConnectController> m_mixerLinkController;
    zul::refptr<MidiDeviceControl> m_midiDeviceControl;
    // "/Client/Assignments": the controllers' scripts.
    zul::refptr<zulAssignments::Controller> m_assignments;
    // The LT05 mixer's node "Mixer" and its FX slots, when the unit works with that mixer.
    std::vector<zul::refptr<RefcountedStateNode>> m_mixerFxNodes;
    zul::refptr<LocationControl> m_locationControl;
    zul::refptr<PreferencesControl> m_preferencesControl;
    zul::refptr<ITrackDataFactory> m_trackDataFactory;
    zul::weakptr<JobController> m_jobController;
    zul::refptr<zulDeviceHotPlugger> m_hotPlugger;
    std::shared_ptr<librarian::Librarian> m_librarian;
    zul::refptr<LibrarianController> m_librarianController;
    std::unique_ptr<LibraryImportControllers> m_importControllers;
    bool m_cueChannel = false;
    bool m_zoneOut = false;
    bool m_zoneOutActive = false;
    bool m_recorderWithoutInternalMixer = false;
    int m_numberOfDecks = 0;
    std::shared_ptr<zulFreezeDetector::Probe> m_audioProbe;
    std::atomic<quint64> m_processedPeriods{0};
    // The didiro as the audio thread sees it: set by initDidiro, cleared before the didiro goes.
    std::atomic<BrellixDidiro*> m_audioDidiro{nullptr};
    // OutputSelection packed into one word (see publishOutputSelection).
    std::atomic<quint64> m_outputSelection{0};
    std::atomic<bool> m_audioStarted{false};
    std::atomic<quint64> m_failedPeriods{0};
    bool m_renderReported = false;
    bool m_failureReported = false;
};
