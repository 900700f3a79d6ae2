#include "didiro/deck/TrackDeckControl.h"

#include "didiro/BrellixTimer.h"
#include "didiro/Configuration.h"
#include "didiro/mixer/MixerChannelControl.h"
#include "didiro/deck/BeatGridControl.h"
#include "didiro/deck/BeatJumpControl.h"
#include "didiro/deck/DeckDeviceHost.h"
#include "didiro/deck/DeckLoadListener.h"
#include "didiro/deck/DeckProperties.h"
#include "didiro/deckparts/DeckTypeChecker.h"
#include "didiro/deck/DummyScratchControlAudioInterface.h"
#include "didiro/deck/KeyNames.h"
#include "didiro/deck/LoopButtonAvailability.h"
#include "didiro/deck/LoopRollControl.h"
#include "didiro/deck/SlicerControl.h"
#include "didiro/deck/TimeDisplayControl.h"
#include "didiro/deck/TrackDeck.h"
#include "didiro/deckparts/LoopControl.h"
#include "didiro/deckparts/QuickCueControl.h"
#include "didiro/deckparts/SpeedSliderControl.h"
#include "statemap/base/ShutdownWaits.h"
#include "didiro/events/BeatGridEvents.h"
#include "didiro/events/DummyBeatAudioReader.h"
#include "didiro/events/EventManager.h"
#include "didiro/events/NudgeEvents.h"
#include "didiro/events/PlatterEvents.h"
#include "didiro/events/PlaybackEvents.h"
#include "didiro/events/PositionModifierStack.h"
#include "didiro/events/RampDownEvents.h"
#include "didiro/events/ScratchEvents.h"
#include "didiro/events/SeekEvents.h"
#include "didiro/events/SlipModeEvents.h"
#include "didiro/events/StackEvents.h"
#include "didiro/events/SyncEvents.h"
#include "didiro/events/TimeStretchingEvents.h"
#include "didiro/events/TrackDeckEvents.h"
#include "didiro/trackdata/BeatGrid.h"
#include "didiro/trackdata/ITrackData.h"
#include "didiro/trackdata/ITrackDataFactory.h"
#include "didiro/transport/AutoPlayControlInterface.h"
#include "didiro/transport/DeckSyncInterface.h"
#include "didiro/transport/PlayCueControl.h"
#include "librarian/DisplayFormatting.h"
#include "librarian/KeyIndex.h"
#include "librarian/PrivateUseCharacters.h"
#include "statemap/base/TaskQueue.h"
#include "statemap/translators/ExternalControllerTranslator.h"
#include "statemap/translators/StringTranslator.h"
#include "statemap/tree/State.h"
#include "statemap/tree/StateMap.h"
#include "tables/LoggingCategories.h"
#include "tables/NetworkPathPrefixes.h"
#include "tables/StreamingIdentity.h"

#include <QDateTime>
#include <QFileInfo>
#include <QMetaEnum>
#include <QStorageInfo>
#include <QThread>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>

using namespace deckprops;

namespace {

constexpr double kSemitone = 1.05946309435;
constexpr double kNudgeForward = 1.075;
constexpr double kNudgeBackward = 0.925;

State twoState(const char* off, const char* on, bool value = false)
{
    return State::makeTwoState(value, value, off, on, false);
}

State integer(int minimum, int maximum, int value = 0)
{
    return State::createIntegerWithValue(value, minimum, maximum);
}

State normalizedFloat(float value, float defaultValue, float minimum, float maximum, float grid,
                      const char* format)
{
    return State::makeNormalizedFloat(format, 0, nullptr, value, defaultValue, minimum, maximum,
                                      grid);
}

// Equal within 2^-52 absolutely or 1e-5 relative to the larger magnitude.
bool fuzzyEqual(double a, double b)
{
    const double diff = std::fabs(a - b);
    if (diff < 2.220446049250313e-16)
        return true;
    const double larger = std::max(std::fabs(a), std::fabs(b));
    return larger > 0.0 && diff / larger <= 1e-5;
}

void addAtomic(std::atomic<double>& target, double value)
{
    double current = target.load(std::memory_order_relaxed);
    while (!target.compare_exchange_weak(current, current + value, std::memory_order_relaxed)) {
    }
}

QString errorName(TrackDeckControlLoadWorker::PreparationError error)
{
    const QMetaEnum e = QMetaEnum::fromType<TrackDeckControlLoadWorker::PreparationError>();
    const char* name = e.valueToKey(error);
    return name ? QString::fromLatin1(name) : QString::number(int(error));
}

// The path of the ramp-down time preference this deck follows.
std::string rampDownPath(StateMap* map, int deckIndex, unsigned numberOfDecks)
{
    std::string path = "/Client/Preferences/RampDownTime";
    if (Configuration::rampDownTimePerLayer(map))
        return path + "/Deck" + std::to_string(deckIndex + 1);
    const unsigned divisor = Configuration::hasDeckLayers(map) ? 2u : 1u;
    if (Configuration::rampDownTimePerDeck(map) && numberOfDecks / divisor == 2u)
        return path + "/Deck" + ((deckIndex % 2) == 0 ? "Left" : "Right");
    return path;
}

} // namespace

// ---- Construction and destruction
// ----------------------------------------------------------------

TrackDeckControl::TrackDeckControl(zul::refptr<ITrackDataFactory> trackDataFactory,
                                   StateNode* parent, int deckIndex, StateMap* stateMap,
                                   BrellixTimer* didiroTimer,
                                   zul::refptr<SpeedSliderControl> speedSlider,
                                   zul::refptr<MixerChannelControl> mixerChannel,
                                   zul::refptr<AutoPlayControlInterface> autoPlay,
                                   zul::refptr<DeckDeviceHost> deviceHost)
    : QObject(nullptr), Deck("Track", parent, stateMap), m_deckIndex(deckIndex)
{
    // Observers hold the control for the length of a notification, and observing a property
    // notifies at once: a count held through construction keeps that from releasing the control
    // before anybody owns it.
    incrementRefCount();

    // 2.-4.
    m_dummyScratch = zul::make_ref<DummyScratchControlAudioInterface>();
    m_scratchInterface.store(m_dummyScratch.get());
    m_timer = didiroTimer;
    m_speedSlider = std::move(speedSlider);
    m_mixerChannel = mixerChannel;
    m_timeDisplay = zul::make_ref<TimeDisplayControl>(this, stateMap, deckIndex);

    // 5. Deck type, load time-out and load worker.
    m_deckTypeChecker = zul::make_ref<DeckTypeChecker>(stateMap, deckIndex);
    m_trackDataFactory = std::move(trackDataFactory);
    qRegisterMetaType<zul::refptr<TrackDeckControlLoadWorker::ReaderPreparationInfo>>(
        "zul::refptr<ReaderPreparationInfo>");
    qRegisterMetaType<zul::refptr<TrackDeckControlLoadWorker::TrackDeckLoadInfo>>(
        "zul::refptr<TrackDeckLoadInfo>");
    m_loadWorker = std::make_unique<TrackDeckControlLoadWorker>(m_trackDataFactory);
    m_loadWorker->setObjectName(QStringLiteral("TrackDeckControlLoadWorker"));

    // 6. Task queue, device host, worker thread.
    m_taskQueue = std::make_unique<zul::TaskQueue>();
    m_deviceHost = std::move(deviceHost);
    m_loadWorker->start(QThread::InheritPriority);

    // 7. The deck's audio object.
    m_numberOfDecks = std::max(1u, Configuration::numberOfDecks(stateMap));
    m_trackDeck = zul::make_ref<TrackDeck>(deckIndex, static_cast<TrackDeckControlInjection*>(this),
                                           stateMap, didiroTimer, m_numberOfDecks);
    m_trackDeck->setScratchInterface(m_dummyScratch);

    // 8.
    m_quit = held("/Client/Quit", true);

    // 9. Slip mode and the child controls.
    const int o = Observe, f = Force, p = Persistent;
    m_slipMode = own("SlipMode", twoState("Off", "On"), o | f | p);
    m_slipModeActive = own("SlipModeActive", twoState("False", "True"), f | p);
    m_slipModePosition = own("SlipModePosition", integer(0, INT_MAX), f | p);
    m_beatGridControl = zul::make_ref<BeatGridControl>(this, stateMap, deckIndex, didiroTimer);
    // Every grid the control takes reaches the deck's beat-grid modifier, so the audio is played
    // through the same grid the controls convert positions with.
    m_beatGridControl->setDeck(
        BeatGridControl::Deck{[this](Event* event) { post(event); },
                              [this] { return m_speedSlider ? m_speedSlider->speed() : 1.0; },
                              [this] { return trackData(); }});
    m_playCueControl = zul::make_ref<PlayCueControl>(
        this, stateMap, deckIndex, zul::refptr<TrackDeckInterface>(m_trackDeck), autoPlay);
    setAutoPlayControl(autoPlay);
    m_trackWasPlayed = held(getPath() + "/TrackWasPlayed", true);
    m_quickCueControl = zul::make_ref<QuickCueControl>(this, stateMap, deckIndex);
    m_quickCueControl->setDeck(QuickCueControl::Deck{m_trackDeck->stackRef(), m_playCueControl,
                                                     [this] { return beatGridControlGrid(); }});
    m_loopControl =
        zul::make_ref<LoopControl>(this, stateMap, deckIndex, m_trackDeck->eventManager());
    m_loopControl->setPlayCueControl(m_playCueControl);
    m_loopControl->setQuantizer(&m_trackDeck->stack().quantizer());
    m_beatJumpControl =
        zul::make_ref<BeatJumpControl>(this, stateMap, deckIndex, m_trackDeck,
                                       [weakLoop = zul::weakptr<LoopControl>(m_loopControl.get())] {
                                           // Held weakly: the loop control must not live on through
                                           // the beat jump control.
                                           const zul::refptr<LoopControl> loop = weakLoop.lock();
                                           const zul::refptr<AutoLoopControl> sizes =
                                               loop ? loop->autoLoopControl() : nullptr;
                                           return sizes ? sizes->autoLoopIndex() : -1;
                                       });
    addChild(m_beatJumpControl.get());
    m_loopRollControl = zul::make_ref<LoopRollControl>(this, stateMap, deckIndex, m_trackDeck);
    addChild(m_loopRollControl.get());
    m_slicerControl = zul::make_ref<SlicerControl>(this, stateMap, m_trackDeck, deckIndex);
    addChild(m_slicerControl.get());
    m_timeDisplay->attach(
        [weak = zul::weakptr<TrackDeckControl>(this)](TimeDisplayControl::Reading& r) {
            const zul::refptr<TrackDeckControl> self = weak.lock();
            return self && self->readTimeDisplay(r);
        },
        m_timer.get());

    // 10. The remaining properties.
    const std::string deck = "/Didiro/Deck" + std::to_string(deckIndex + 1);
    m_buttonFlashState = own("ButtonFlashState", twoState("Off", "On"), f);
    m_showFileLoadError = own("ShowFileLoadError", integer(0, 8), p);
    m_trackLength = own("TrackLength", integer(-1, INT_MAX), f);
    m_trackLengthFormatted = own("TrackLengthFormatted", State::createEmptyString(), 0);
    m_trackName = own("TrackName", State::createEmptyString(), o | f | p);
    m_source = own("Source", State::createEmptyString(), 0);
    m_trackLoadSource = own("TrackLoadSource", integer(0, 4), 0); // 4: Manual (deck doubling)
    m_trackNetworkPath = own("TrackNetworkPath", State::createEmptyString(), o | f | p);
    m_trackUri = own("TrackUri", State::createEmptyString(), 0);
    m_downloadTrackUri = own("DownloadTrackUri", State::createEmptyString(), 0);
    m_artistName = own("ArtistName", State::createEmptyString(), 0);
    m_songName = own("SongName", State::createEmptyString(), 0);
    m_genre = own("Genre", State::createEmptyString(), 0);
    m_albumArtPath = own("AlbumArtPath", State::createEmptyString(), 0);
    m_albumArt = held(deck + "/AlbumArt", false);
    m_fileName = own("FileName", State::createEmptyString(), 0);
    m_lumarayGuid = own("LumarayGuid", State::createEmptyString(), 0);
    m_sampleRateProperty = own("SampleRate", State::makeDouble(44100.0), f);
    m_metaDataBpm = own("MetaDataBPM", State::createEmptyString(), 0);
    m_loadTrackToDeck = own("LoadTrackToDeck", State::makeActionTrigger("", "Load"), f);
    m_unload = own("Unload", State::makeActionTrigger("", "Unload"), o | f);
    m_showMultiChannelMixer =
        own("ShowMultiChannelMixer", twoState("Visible", "Invisible"), Listed | SecondAttribute);
    m_sendMidiBeatFlash = held("/Client/Preferences/SendMIDIBeatFlash", true);
    m_timeViewMode = own("TimeViewMode", twoState("RemainingTime", "ElapsedTime"), p);
    m_barViewMode = own("BarViewMode", twoState("BarsRemaining", "BarsElapsed"), p);
    m_nudgeForward = own("NudgeForward", twoState("Off", "On"), o | f);
    m_nudgeBackward = own("NudgeBackward", twoState("Off", "On"), o | f);
    m_showClock = own("ShowClock", twoState("Hide", "Show"), o | p);
    m_clockAngle = own("ClockAngle", normalizedFloat(0, 0, 0, 1, 0.01f, "%.2f"), f);
    m_trackPosition = own("TrackPosition", integer(INT_MIN, INT_MAX), f);
    m_keyLockProperty = own("KeyLock", twoState("Off", "On", true), o | p);
    m_ignoreNextKeyLockEvent = own("IgnoreNextKeyLockEvent", twoState("Off", "On", true), o | p);
    m_trackHasAnchors = own("TrackHasAnchors", twoState("Off", "On"), o | f);
    m_addAnchorAtNowLine =
        own("AddAnchorAtNowLine", State::makeActionTrigger("Do", "Do not"), o | f);
    m_tuneProperty = own("Tune", normalizedFloat(0.5f, 0.5f, -12, 12, 0.01f, "%.2f"), o | f);
    m_incrementKey = own("IncrementKey", twoState("Button Released", "Button Pressed"), o | f);
    m_incrementKeyByCent =
        own("IncrementKeyByCent", twoState("Button Released", "Button Pressed"), o | f);
    m_decrementKey = own("DecrementKey", twoState("Button Released", "Button Pressed"), o | f);
    m_decrementKeyByCent =
        own("DecrementKeyByCent", twoState("Button Released", "Button Pressed"), o | f);
    m_keyIsPitchedUp = own("KeyIsPitchedUp", twoState("Off", "On"), f);
    m_keyIsPitchedDown = own("KeyIsPitchedDown", twoState("Off", "On"), f);
    m_keyReset = own("KeyReset", State::makeActionTrigger("Button Down", "Button Released"), o | f);
    m_keyResetDecimal =
        own("KeyResetDecimal", State::makeActionTrigger("Button Down", "Button Released"), o | f);
    m_currentKey = own("CurrentKey", State::createEmptyString(), o);
    m_originalKey = own("OriginalKey", State::createEmptyString(), o);
    m_setOriginalKey = own("SetOriginalKey", State::createEmptyString(), o);
    m_nextKey = own("NextKey", State::createEmptyString(), o);
    m_prevKey = own("PrevKey", State::createEmptyString(), o);
    m_keyOffset = own("KeyOffset", integer(INT_MIN, INT_MAX), o | f);
    m_currentKeyIndex = own("CurrentKeyIndex", integer(0, 24), f);
    m_currentKeyCents =
        own("CurrentKeyCents", normalizedFloat(0.5f, 0.5f, -50, 50, 1, "%.f %%"), f);
    m_rating = own("Rating", integer(0, 100), o);
    m_direction = own("Direction", twoState("Forward", "Backward"), o);
    m_bleep = own("Bleep", twoState("Off", "On"), o);
    m_seekForward = own("SeekForward", twoState("", ""), o);
    m_seekBackward = own("SeekBackward", twoState("", ""), o);
    m_waveformStaticViewStart = own("WaveformStaticViewStart", State::makeDouble(0.0), f);
    m_waveformStaticViewLength = own("WaveformStaticViewLength", State::makeDouble(0.0), f);
    m_waveformStaticViewActive = own("WaveformStaticViewActive", twoState("Off", "On"), f);
    m_manualKeyMasterDeck = held("/Didiro/Sync/KeySync/ManualKeyMasterDeck", true);
    m_transportModePreference = held("/Client/Preferences/TransportMode", true);
    m_numberOfDecks = std::max(1u, Configuration::numberOfDecks(stateMap));
    m_rampDownTimePath = rampDownPath(stateMap, deckIndex, m_numberOfDecks);
    m_rampDownTime = held(m_rampDownTimePath, true);
    m_platterMotorOn = held(deck + "/ExternalPlatterMotorOn", false);
    m_platterLayerActive = held(deck + "/ExternalPlatterLayerActive", false);
    m_platterSpeedOutOfRange = held(deck + "/ExternalPlatterSpeedOutOfRange", false);
    for (const zul::refptr<Property>& platter :
         {m_platterMotorOn, m_platterLayerActive, m_platterSpeedOutOfRange}) {
        if (platter)
            platter->addObserver(this);
    }
    m_analysisMinTempo = held("/Client/Librarian/Analyzer/AnalysisRangeMinTempo", false);
    m_analysisMaxTempo = held("/Client/Librarian/Analyzer/AnalysisRangeMaxTempo", false);
    m_analysisKeyDetection = held("/Client/Librarian/Analyzer/AnalysisKeyDetection", false);
    m_importKeys = held("/Client/Librarian/Analyzer/ImportKeys", false);
    m_resetPlayedTracks = held("/Client/Librarian/ResetPlayedTracks", true);
    m_rejectedContentFlash = held(deck + "/RejectedContentFlash", false);
    m_playPosition = held(getPath() + "/PlayPosition", false);
    m_keyDisplayMode = held("/Client/Preferences/Profile/Application/KeyDisplayMode", true);
    m_trackDataTrigger = own("TrackData", State::makeActionTrigger("No", "Yes"), o | f);
    m_songLoaded = own("SongLoaded", twoState("No Song", "Song Loaded"), 0);
    m_songLoading = own("SongLoading", twoState("Pending", "Loading"), 0);
    m_loadButtonPressed = own("LoadButtonPressed", twoState("Pressed", "Unpressed"), 0);
    m_songLoadingComplete = own("SongLoadingComplete", State::makeActionTrigger("", "Complete"), 0);
    m_songLoadingFailed = own("SongLoadingFailed", State::makeActionTrigger("", "Failed"), 0);
    m_songAnalyzed = own("SongAnalyzed", twoState("Not Analyzed", "Song Analyzed"), 0);
    // The position rings are published by the deck's audio object (it attaches to these
    // properties when it is built); the control only holds them.
    m_samplePositionRing =
        held("/Private/Deck" + std::to_string(deckIndex + 1) + "/SamplePosition", false);
    m_midiSamplePositionRing =
        held("/Private/Deck" + std::to_string(deckIndex + 1) + "/MidiSamplePosition", false);
    m_supportedFileTypesProperty = held("/Client/SupportedFileTypes", true);
    m_quickCueControl->setQuickCuesEditable(false);
    m_needleAngle = own("NeedleAngle", normalizedFloat(0, 0, 0, 360, -1, "%.1f %%"), 0);
    m_slipModeAngle = own("SlipModeAngle", normalizedFloat(0, 0, 0, 360, -1, "%.1f %%"), 0);
    m_scratchingProperty = own("Scratching", twoState("", ""), 0);
    m_timestretchMode = held("/Client/Preferences/TimestretchMode", true);
    m_quantizeToGrid = held("/Client/Preferences/Profile/Application/QuantizeToGrid", true);
    if (!Configuration::quantizeIncludesOffState(stateMap))
        m_quantizeEnabled = held("/Didiro/Master/QuantizeEnabled", true);

    // The observed properties of other nodes told their state before their members were set:
    // take it over now.
    {
        std::lock_guard<std::mutex> lock(m_trackMutex);
        m_supportedFileTypes = entries(m_supportedFileTypesProperty);
    }
    m_transportMode.store(isOn(m_transportModePreference));
    m_midiBeatFlash.store(isOn(m_sendMidiBeatFlash));
    if (m_timestretchMode && m_trackDeck)
        m_trackDeck->setStretchMode(std::max(0, index(m_timestretchMode)));

    // 11. Event handlers.
    registerEventHandlers();

    // 12. Load time-out and the worker's results.
    m_loadTimeout.setInterval(LoadTimeoutMs);
    m_loadTimeout.setSingleShot(true);
    connect(&m_loadTimeout, &QTimer::timeout, this, &TrackDeckControl::onLoadTimeout,
            Qt::DirectConnection);
    connect(m_loadWorker.get(), &TrackDeckControlLoadWorker::finishedReaderCreation, this,
            &TrackDeckControl::onFinishedReaderCreation, Qt::QueuedConnection);
    connect(m_loadWorker.get(), &TrackDeckControlLoadWorker::finishedLoadTrackToTrackDeck, this,
            &TrackDeckControl::onFinishedLoadTrackToTrackDeck, Qt::QueuedConnection);

    decrementRefCount();
}

TrackDeckControl::~TrackDeckControl()
{
    // 1. The worker finishes a step in progress and stops.
    if (m_loadWorker) {
        m_loadWorker->setCancelled(true);
        m_loadWorker->quit();
        // A worker blocked in a step (a file that never answers) is left running.
        if (!zul::ShutdownWaits::waitForThread(*m_loadWorker, "A deck's track load worker"))
            (void)m_loadWorker.release();
    }
    // 2. Handlers off the deck's manager (the hot-cue control lets go of the deck too).
    removeEventHandlers();
    if (m_quickCueControl)
        m_quickCueControl->setDeck(QuickCueControl::Deck{});
    // 4. Waiting tasks are destroyed without running; a running one is waited for.
    m_taskQueue.reset();
    m_deviceHost = nullptr;
    // 5.
    m_loadTimeout.stop();
    m_loadWorker.reset();
    {
        std::lock_guard<std::mutex> lock(m_trackMutex);
        if (m_trackData)
            disconnectTrackData(m_trackData.get());
        m_trackData = nullptr;
        m_pendingTrackData = nullptr;
        m_currentReaderRequest = nullptr;
    }
    if (m_playCueControl)
        m_playCueControl->detachFromParent(false);
    if (m_trackDeck)
        m_trackDeck->setScratchInterface(zul::refptr<ScratchControlAudioInterface>());
}

void TrackDeckControl::registerEventHandlers()
{
    if (!m_trackDeck || m_handlersRegistered.exchange(true))
        return;
    EventManager& m = m_trackDeck->eventManager();
    m.addCompletionHandler(this, &TrackDeckControl::onReachedEnd);
    m.addCompletionHandler(this, &TrackDeckControl::onSlipInActionChanged);
    m.addCompletionHandler(this, &TrackDeckControl::onSlipBeatChanged);
    m.addCompletionHandler(this, &TrackDeckControl::onSlipActiveChanged);
    m.addCompletionHandler(this, &TrackDeckControl::onBeatGridUpdated);
    m.addCompletionHandler(this, &TrackDeckControl::onInsertAnchorAtPlayPosition);
    m.addCompletionHandler(this, &TrackDeckControl::onDeleteAnchorAtPlayPosition);
    m.addCompletionHandler(this, &TrackDeckControl::onScratchStart);
    m.addCompletionHandler(this, &TrackDeckControl::onScratchStop);
    m.addCompletionHandler(this, &TrackDeckControl::onKeyLockActive);
    m.addCompletionHandler(this, &TrackDeckControl::onLoad);
    m.addCompletionHandler(this, &TrackDeckControl::onUnLoad);
    m.postEvent(new StackEvents::SetDeckIndex(m_deckIndex));
    m.addCompletionHandler(this, &TrackDeckControl::onSlipModePause);
    m.addCompletionHandler(this, &TrackDeckControl::onDeferredSyncEnable);
}

void TrackDeckControl::removeEventHandlers()
{
    if (!m_trackDeck || !m_handlersRegistered.exchange(false))
        return;
    EventManager& m = m_trackDeck->eventManager();
    m.removeCompletionHandler(this, &TrackDeckControl::onReachedEnd);
    m.removeCompletionHandler(this, &TrackDeckControl::onSlipInActionChanged);
    m.removeCompletionHandler(this, &TrackDeckControl::onSlipBeatChanged);
    m.removeCompletionHandler(this, &TrackDeckControl::onSlipActiveChanged);
    m.removeCompletionHandler(this, &TrackDeckControl::onBeatGridUpdated);
    m.removeCompletionHandler(this, &TrackDeckControl::onInsertAnchorAtPlayPosition);
    m.removeCompletionHandler(this, &TrackDeckControl::onDeleteAnchorAtPlayPosition);
    m.removeCompletionHandler(this, &TrackDeckControl::onScratchStart);
    m.removeCompletionHandler(this, &TrackDeckControl::onScratchStop);
    m.removeCompletionHandler(this, &TrackDeckControl::onKeyLockActive);
    m.removeCompletionHandler(this, &TrackDeckControl::onLoad);
    m.removeCompletionHandler(this, &TrackDeckControl::onUnLoad);
    m.removeCompletionHandler(this, &TrackDeckControl::onSlipModePause);
    m.removeCompletionHandler(this, &TrackDeckControl::onDeferredSyncEnable);
}

zul::refptr<Property> TrackDeckControl::own(const char* name, const State& initial, int flags)
{
    return createProperty(name, initial, flags);
}

zul::refptr<Property> TrackDeckControl::held(const std::string& path, bool observe)
{
    zul::refptr<StateMap> map = stateMap();
    if (!map)
        return zul::refptr<Property>();
    zul::refptr<Property> property(map->getProperty(path));
    if (property && observe)
        property->addObserver(this);
    return property;
}

// ---- Small helpers
// --------------------------------------------------------------------------------

bool TrackDeckControl::onIdleThread() const
{
    return QThread::currentThread() == thread();
}

void TrackDeckControl::post(Event* event)
{
    if (!m_trackDeck) {
        delete event;
        return;
    }
    m_trackDeck->eventManager().postEvent(event);
}

void TrackDeckControl::send(Event& event)
{
    if (m_trackDeck)
        m_trackDeck->eventManager().sendEvent(event, EventManager::Registry::Completion);
}

void TrackDeckControl::enqueueTask(std::function<void(TrackDeckControl&)> body)
{
    if (!m_taskQueue)
        return;
    // A task holds the control weakly: destroying the control drops the tasks still waiting. Its
    // body runs on the idle thread, queued behind the bodies of the tasks before it, so the order
    // of the queue is the order in which the bodies run.
    zul::weakptr<TrackDeckControl> weak(this);
    m_taskQueue->enqueue(this, [weak, body]() {
        zul::refptr<TrackDeckControl> self = weak.lock();
        if (!self)
            return;
        QMetaObject::invokeMethod(
            self.get(),
            [weak, body]() {
                if (zul::refptr<TrackDeckControl> control = weak.lock())
                    body(*control);
            },
            Qt::QueuedConnection);
    });
}

zul::refptr<ITrackData> TrackDeckControl::trackData() const
{
    std::lock_guard<std::mutex> lock(m_trackMutex);
    return m_trackData;
}

zul::refptr<TrackDeck> TrackDeckControl::getTrackDeck() const
{
    return m_trackDeck;
}

QString TrackDeckControl::loadedPath() const
{
    std::lock_guard<std::mutex> lock(m_trackMutex);
    return m_loadedPath;
}

std::size_t TrackDeckControl::pendingTaskCount() const
{
    return m_taskQueue ? m_taskQueue->pendingCount() : 0;
}

ScratchControlAudioInterface* TrackDeckControl::scratchAudioInterface() const
{
    return m_scratchInterface.load();
}

void TrackDeckControl::setSyncControl(const zul::refptr<DeckSyncInterface>& syncControl)
{
    m_syncControl = syncControl;
    if (m_playCueControl)
        m_playCueControl->setDeckSyncControl(syncControl);
}

// ---- Deck
// -------------------------------------------------------------------------------------------

bool TrackDeckControl::hasTrackData() const
{
    return static_cast<bool>(trackData());
}

bool TrackDeckControl::isRunning() const
{
    return m_playCueControl && m_playCueControl->isRunning();
}

double TrackDeckControl::currentTempo() const
{
    return m_speedSlider ? m_speedSlider->currentTempo() : m_bpm.load();
}

void TrackDeckControl::setSpeedFromTempo(double tempo)
{
    if (!m_speedSlider)
        return;
    const double base = m_speedSlider->baseBpm();
    if (!(base > 0.0))
        return;
    const double v = tempo / base;
    if (!fuzzyEqual(v, m_speedSlider->speed()))
        m_speedSlider->setSpeed(false, v);
}

void TrackDeckControl::applyTempoChange(double minimum)
{
    if (m_timeDisplay)
        m_timeDisplay->refreshCachedValue();
    const double current = m_speedSlider ? m_speedSlider->currentTempo() : m_bpm.load();
    post(new PlaybackEvents::TempoChange(std::max(current * 0.00451688, minimum)));
    const double speed = m_speedSlider ? std::max(m_speedSlider->speed(), 0.0025) : 1.0;
    if (ScratchControlAudioInterface* scratch = m_scratchInterface.load())
        scratch->setTempo(speed);
}

zul::refptr<zul::SyncInfo> TrackDeckControl::syncInfo() const
{
    return zul::refptr<zul::SyncInfo>();
}

bool TrackDeckControl::isSlipModePaused() const
{
    return m_slipPaused.load();
}

Deck::BeatInfoRecord TrackDeckControl::beatInfo() const
{
    // Taken at the start of an audio block on the audio thread: the beat the deck stands on, the
    // length of a beat (ms) and the tempo, and the position as a sample position of the grid.
    BeatInfoRecord record{};
    if (!m_trackDeck)
        return record;
    const PositionModifierStack& stack = m_trackDeck->stack();
    const zul::refptr<BeatGrid> grid = stack.beatGrid();
    if (!grid || !m_trackDeck->trackData())
        return record;
    const double beat = stack.publishedPosition();
    const double tempo = currentTempo();
    const double values[4] = {beat, tempo > 0.0 ? 60000.0 / tempo : 0.0, tempo,
                              grid->getSamplePositionForBeatPosition(beat)};
    static_assert(sizeof(values) == sizeof(record), "a record holds four doubles");
    std::memcpy(record.data(), values, sizeof values);
    return record;
}

void TrackDeckControl::setOtherDecks(const std::vector<zul::weakptr<Deck>>& decks)
{
    Deck::setOtherDecks(decks);
}

void TrackDeckControl::setActive(bool active)
{
    if (active) {
        if (zul::refptr<DeckSyncInterface> sync = m_syncControl.lock()) {
            (void)sync; // the deck's sync is switched off by its sync control when it exists
        }
        if (m_playCueControl)
            m_playCueControl->setTransportEditable(!text(m_trackName).isEmpty());
    }
    Deck::setActive(active);
}

TrackDeckControl::DeckStatus TrackDeckControl::deckStatus() const
{
    DeckStatus status;
    if (m_trackDeck) {
        status.beatPosition = m_trackDeck->lastBeatPosition();
        status.beatRangeEnd = m_trackDeck->lastBeatRangeEnd();
        status.tempo = m_trackDeck->lastTempo();
        status.samplePosition = m_trackDeck->lastSamplePosition();
    }
    return status;
}

int TrackDeckControl::playState() const
{
    return m_playCueControl ? m_playCueControl->currentMachineState() : 0;
}

void TrackDeckControl::setScratchMovements(const float* movements, int count)
{
    m_scratchMovements.store(movements);
    m_scratchMovementCount.store(count);
}

// ---- TrackDeckControlInterface
// ----------------------------------------------------------------------

bool TrackDeckControl::isSlipModeOn() const
{
    return isOn(m_slipMode);
}

zul::refptr<BeatGrid> TrackDeckControl::beatGridControlGrid() const
{
    return m_beatGridControl ? m_beatGridControl->beatGrid() : zul::refptr<BeatGrid>();
}

// ---- TrackDeckControlInjection
// -----------------------------------------------------------------------

zul::refptr<PlayCueControlInjection> TrackDeckControl::playCueInjection()
{
    return zul::refptr<PlayCueControlInjection>(m_playCueControl.get());
}

void TrackDeckControl::scratchStart()
{
    // The deck's idle step turns the raised flag into ScratchEvents::Start on the deck's queue
    // (once), so the modifiers hear of it on the audio thread.
    if (m_trackDeck) {
        m_trackDeck->setScratchStarted(true);
        m_trackDeck->raiseScratchStart();
    }
}

void TrackDeckControl::setStackScratchTarget(int target, int mode)
{
    (void)target;
    (void)mode;
}

void TrackDeckControl::scratchStop()
{
    if (m_trackDeck) {
        m_trackDeck->setScratchStopped(true);
        m_trackDeck->raiseScratchStop();
    }
}

void TrackDeckControl::rampUpStart()
{
    post(new ScratchEvents::RampUpStart);
}

void TrackDeckControl::rampUpStop()
{
    post(new ScratchEvents::RampUpStop);
}

void TrackDeckControl::rampDownStart()
{
    post(new ScratchEvents::RampDownStart);
}

void TrackDeckControl::rampDownStop()
{
    post(new ScratchEvents::RampDownStop);
}

void TrackDeckControl::nudgeStart()
{
    post(new NudgeEvents::Start);
}

void TrackDeckControl::nudgeStop()
{
    post(new NudgeEvents::Stop);
}

void TrackDeckControl::nudge(double factor)
{
    post(new NudgeEvents::Nudge(factor));
}

void TrackDeckControl::stopMovePaused()
{
    if (m_trackDeck)
        m_trackDeck->setMovePaused(false);
    post(new ScratchEvents::StopMovePaused);
}

void TrackDeckControl::startMovePaused()
{
    if (m_trackDeck)
        m_trackDeck->setMovePaused(true);
    post(new ScratchEvents::StartMovePaused);
}

void TrackDeckControl::addToFirstCounter(double value)
{
    addAtomic(m_counters[0], value);
}

void TrackDeckControl::addToSecondCounter(double value)
{
    addAtomic(m_counters[1], value);
}

void TrackDeckControl::addToThirdCounter(double value)
{
    addAtomic(m_counters[2], value);
}

void TrackDeckControl::forwardToScratchInterface(int64_t value)
{
    if (ScratchControlAudioInterface* scratch = m_scratchInterface.load()) {
        const double shared = static_cast<double>(value);
        scratch->setSharedValue(shared);
    }
}

void TrackDeckControl::setScratchInterface(ScratchControlAudioInterface* scratchInterface)
{
    setScratchAudioInterface(scratchInterface, 0);
}

ScratchControlAudioInterface* TrackDeckControl::defaultScratchInterface()
{
    return m_dummyScratch.get();
}

void TrackDeckControl::setScratchAudioInterface(ScratchControlAudioInterface* interface, int slot)
{
    (void)slot;
    // Without an interface the deck falls back to the control's dummy, so the audio thread always
    // has one to call.
    zul::refptr<ScratchControlAudioInterface> next(interface);
    if (!next)
        next = zul::refptr<ScratchControlAudioInterface>(m_dummyScratch.get());
    if (m_trackDeck)
        m_trackDeck->setScratchInterface(next);
    m_scratchInterface.store(next.get());
    m_attachedScratchInterface = next.get();
}

// ---- Property reactions
// -----------------------------------------------------------------------------

void TrackDeckControl::stateChanged(Property* property)
{
    if (!property)
        return;
    // 1. A controller change that changed no value is ignored.
    if (deckprops::onlyPresentationChanged(property))
        return;
    // 2. Only "Unload" and the supported types are heard while the deck is not a track deck.
    if (property != m_unload.get() && property != m_supportedFileTypesProperty.get() &&
        m_deckTypeChecker && !m_deckTypeChecker->isDeckType(0))
        return;

    // 3.
    if (property == m_nudgeForward.get()) {
        nudgeButton(false, isOn(m_nudgeForward));
    } else if (property == m_nudgeBackward.get()) {
        nudgeButton(true, isOn(m_nudgeBackward));
    } else if (property == m_transportModePreference.get()) {
        m_transportMode.store(isOn(m_transportModePreference));
    } else if (property == m_supportedFileTypesProperty.get()) {
        const QStringList types = entries(m_supportedFileTypesProperty);
        std::lock_guard<std::mutex> lock(m_trackMutex);
        m_supportedFileTypes = types;
    } else if (property == m_trackName.get()) {
        requestLoad();
    } else if (property == m_unload.get()) {
        unload();
    } else if (property == m_keyLockProperty.get()) {
        onKeyLockChanged();
    } else if (property == m_slipMode.get()) {
        post(new SlipModeEvents::ActiveChangeEvent(isOn(m_slipMode)));
    } else if (property == m_sendMidiBeatFlash.get()) {
        m_midiBeatFlash.store(isOn(m_sendMidiBeatFlash));
    } else if (property == m_trackWasPlayed.get()) {
        onTrackWasPlayed();
    } else if (property == m_resetPlayedTracks.get()) {
        m_playedMarked.store(false);
    } else if (property == m_direction.get()) {
        onDirectionChanged();
    } else if (property == m_bleep.get()) {
        onBleepChanged();
    } else if (property == m_incrementKey.get()) {
        if (isOn(m_incrementKey))
            if (ExternalControllerTranslator* t = external(m_tuneProperty))
                t->incValue(1.0f / 24.0f, 1.0f, -12.0f, false, false, 0);
    } else if (property == m_decrementKey.get()) {
        if (isOn(m_decrementKey))
            if (ExternalControllerTranslator* t = external(m_tuneProperty))
                t->decValue(1.0f / 24.0f, 0.0f, -12.0f, false, false, 0);
    } else if (property == m_incrementKeyByCent.get()) {
        if (isOn(m_incrementKeyByCent))
            if (ExternalControllerTranslator* t = external(m_tuneProperty))
                t->incValue(1.0f / 2400.0f, 1.0f, -12.0f, false, false, 0);
    } else if (property == m_decrementKeyByCent.get()) {
        if (isOn(m_decrementKeyByCent))
            if (ExternalControllerTranslator* t = external(m_tuneProperty))
                t->decValue(1.0f / 2400.0f, 0.0f, -12.0f, false, false, 0);
    } else if (property == m_keyReset.get()) {
        if (isOn(m_keyReset))
            setToDefault(m_tuneProperty);
    } else if (property == m_keyResetDecimal.get()) {
        if (isOn(m_keyResetDecimal))
            onKeyResetDecimal();
    } else if (property == m_tuneProperty.get()) {
        onTuneChanged();
    } else if (property == m_manualKeyMasterDeck.get()) {
        m_isManualKeyMaster.store(index(m_manualKeyMasterDeck) == m_deckIndex + 1);
    } else if (property == m_seekForward.get()) {
        if (m_playCueControl)
            m_playCueControl->leavePadSlicerView();
        if (isOn(m_seekForward))
            post(new SeekEvents::ForwardStart);
        else
            post(new SeekEvents::ForwardStop);
    } else if (property == m_seekBackward.get()) {
        if (m_playCueControl)
            m_playCueControl->leavePadSlicerView();
        if (isOn(m_seekBackward))
            post(new SeekEvents::BackwardStart);
        else
            post(new SeekEvents::BackwardStop);
    } else if (property == m_rampDownTime.get()) {
        updateRampTime();
    } else if (property == m_platterMotorOn.get() || property == m_platterLayerActive.get() ||
               property == m_platterSpeedOutOfRange.get()) {
        sendMotorState();
        updateRampTime();
    } else if (property == m_rating.get()) {
        onRatingChanged();
    } else if (property == m_originalKey.get()) {
        onOriginalKeyChanged();
    } else if (property == m_setOriginalKey.get()) {
        onSetOriginalKeyChanged();
    } else if (property == m_keyDisplayMode.get()) {
        onKeyDisplayModeChanged();
    } else if (property == m_timestretchMode.get()) {
        if (m_trackDeck)
            m_trackDeck->setStretchMode(std::max(0, index(m_timestretchMode)));
    } else if (property == m_quantizeToGrid.get()) {
        onQuantizeToGridChanged();
    } else if (property == m_quantizeEnabled.get()) {
        if (zul::refptr<StateMap> map = stateMap())
            setEditable(m_quantizeToGrid, isOn(m_quantizeEnabled));
        onQuantizeToGridChanged();
    } else if (property == m_quit.get()) {
        if (isOn(m_quit))
            if (zul::refptr<ITrackData> track = trackData())
                track->updateTrackFromAnalysis();
    }
}

void TrackDeckControl::nudgeButton(bool backward, bool pressed)
{
    if (pressed) {
        nudgeStart();
        nudge(backward ? kNudgeBackward : kNudgeForward);
        return;
    }
    if (isOn(m_nudgeForward)) {
        nudge(kNudgeForward);
    } else if (isOn(m_nudgeBackward)) {
        nudge(kNudgeBackward);
    } else {
        nudgeStop();
        nudge(1.0);
    }
}

bool TrackDeckControl::isPlatterDriving() const
{
    return isOn(m_platterMotorOn) && isOn(m_platterLayerActive) && !isOn(m_platterSpeedOutOfRange);
}

void TrackDeckControl::sendMotorState()
{
    post(new MotorStateChangeEvent(isPlatterDriving()));
}

void TrackDeckControl::updateRampTime()
{
    const double seconds = isPlatterDriving() ? 0.0 : double(unnormalized(m_rampDownTime));
    RampDownEvents::ChangeRampTime event(seconds);
    if (m_trackDeck)
        m_trackDeck->eventManager().sendEvent(event, EventManager::Registry::Completion);
}

void TrackDeckControl::onKeyLockChanged()
{
    if (isOn(m_ignoreNextKeyLockEvent)) {
        setOn(m_ignoreNextKeyLockEvent, false);
        return;
    }
    resetKeyOffsetAndPostKeyLock(isOn(m_keyLockProperty));
    setEditable(m_incrementKeyByCent, m_keyLock.load());
    setEditable(m_decrementKeyByCent, m_keyLock.load());
    setToDefault(m_tuneProperty);
}

void TrackDeckControl::resetKeyOffsetAndPostKeyLock(bool keyLock)
{
    setInteger(m_keyOffset, 0);
    post(new TimeStretchingEvents::KeyLockActive(keyLock));
}

void TrackDeckControl::onTuneChanged()
{
    const double t = unnormalized(m_tuneProperty);
    if (t == m_tune.load())
        return;
    m_tune.store(t);
    post(new TimeStretchingEvents::PitchChanged(std::pow(kSemitone, t)));
    updateKeyDisplay();
}

void TrackDeckControl::onKeyResetDecimal()
{
    double x = std::fmod(double(unnormalized(m_tuneProperty)), 1.0);
    if (x > 0.5)
        x -= 1.0;
    if (std::fabs(x) < 0.01)
        x = 0.0;
    setUnnormalized(m_tuneProperty, float(x));
}

void TrackDeckControl::onDirectionChanged()
{
    if (!editable(m_direction))
        return;
    const bool backward = isOn(m_direction);
    if (editable(m_bleep) != !backward)
        setEditable(m_bleep, !backward);
    post(new PlaybackEvents::DirectionChange(backward ? 1u : 0u, false));
    if (m_timeDisplay)
        m_timeDisplay->setDirection(backward);
}

void TrackDeckControl::onBleepChanged()
{
    if (!editable(m_bleep))
        return;
    const bool bleep = isOn(m_bleep);
    if (editable(m_direction) != !bleep)
        setEditable(m_direction, !bleep);
    post(new PlaybackEvents::DirectionChange(bleep ? 1u : 0u, true));
}

bool TrackDeckControl::writeBackAllowed() const
{
    zul::refptr<ITrackData> track = trackData();
    if (!track || !m_trackLoaded.load())
        return false;
    const QString path = track->path();
    return !path.isEmpty() && path == text(m_trackName);
}

void TrackDeckControl::onRatingChanged()
{
    zul::refptr<ITrackData> track = trackData();
    if (!track || !writeBackAllowed())
        return;
    const int value = integer(m_rating);
    if (value != track->rating())
        track->setRating(value);
}

void TrackDeckControl::onOriginalKeyChanged()
{
    zul::refptr<ITrackData> track = trackData();
    if (!track || m_originalKeyGuard.load())
        return;
    const QString keyText = text(m_originalKey);
    const int key = deckkeys::getKeyIndex(keyText);
    if (writeBackAllowed() && key != track->trackKey())
        track->setTrackKey(key);
    setSetOriginalKeyQuietly(keyText);
    m_keyInfoDirty.store(true);
    updateKeyDisplay();
}

void TrackDeckControl::onSetOriginalKeyChanged()
{
    if (m_setOriginalKeyGuard.load())
        return;
    const QString entry = text(m_setOriginalKey);
    const QString original = text(m_originalKey);
    if (entry == original)
        return;
    if (entry.isEmpty()) {
        setText(m_originalKey, QString());
    } else if (deckkeys::getKeyIndex(entry) < 0) {
        setSetOriginalKeyQuietly(original);
    } else {
        setText(m_originalKey, entry);
    }
}

void TrackDeckControl::setOriginalKeyQuietly(const QString& value)
{
    m_originalKeyGuard.store(true);
    setText(m_originalKey, value);
    m_originalKeyGuard.store(false);
}

void TrackDeckControl::setSetOriginalKeyQuietly(const QString& value)
{
    m_setOriginalKeyGuard.store(true);
    setText(m_setOriginalKey, value);
    m_setOriginalKeyGuard.store(false);
}

void TrackDeckControl::onKeyDisplayModeChanged()
{
    m_lastKeyRatio.store(std::numeric_limits<double>::min());
    if (zul::refptr<ITrackData> track = trackData()) {
        const QString keyText = track->keyText();
        setOriginalKeyQuietly(keyText);
        setSetOriginalKeyQuietly(keyText);
    }
    updateKeyDisplay();
}

void TrackDeckControl::onQuantizeToGridChanged()
{
    static const double kGrid[] = {1.0, 2.0, 4.0, 8.0, 32.0};
    constexpr int kCount = int(sizeof(kGrid) / sizeof(kGrid[0]));
    const int selector = index(m_quantizeToGrid);
    int entry = -1;
    zul::refptr<StateMap> map = stateMap();
    if (Configuration::quantizeIncludesOffState(map.get())) {
        if (selector > 0)
            entry = selector - 1;
    } else if (isOn(m_quantizeEnabled)) {
        entry = selector;
    }
    const bool on = entry >= 0 && entry < kCount;
    if (m_trackDeck)
        m_trackDeck->stack().quantizer().value.store(on ? kGrid[entry] : 0.0);
    if (m_loopControl)
        m_loopControl->updateLoopEnableAvailability();
}

void TrackDeckControl::onTrackWasPlayed()
{
    if (!isOn(m_trackWasPlayed))
        return;
    zul::refptr<ITrackData> track = trackData();
    if (!track || m_playedMarked.load())
        return;
    track->setUserValue(static_cast<int>(QDateTime::currentSecsSinceEpoch()));
    m_playedMarked.store(true);
}

int TrackDeckControl::keyRoot() const
{
    const int key = m_lastKey.load();
    return key < 0 ? 0
                   : 1 + librarian::convertKeyIndex(key, librarian::KeyFormStoredIndex,
                                                    librarian::KeyFormChromatic);
}

int TrackDeckControl::keyInfo(int& record, double& factor) const
{
    record = 0;
    factor = 1.0;
    if (!trackData())
        return 0;
    const int root = keyRoot();
    if (root <= 0)
        return 0;
    record = m_keyMode.load();
    factor = m_tempoFactor.load();
    return root;
}

void TrackDeckControl::updateKeyDisplay()
{
    zul::refptr<ITrackData> track = trackData();
    if (!track || track->isDetecting())
        return;
    // 2. The track's key, re-read when the track data changed.
    if (m_keyInfoDirty.load()) {
        int key = track->trackKey();
        if (key < 0)
            key = track->keyIndex();
        if (key != m_lastKey.load()) {
            m_lastKey.store(key);
            const int wheel = librarian::convertKeyIndex(key, librarian::KeyFormStoredIndex,
                                                         librarian::KeyFormWheel);
            m_keyMode.store(wheel < 0 ? 0 : ((wheel % 2) == 1 ? 2 : 1));
        }
        m_keyInfoDirty.store(false);
    }
    const int mode = m_keyMode.load();
    const int root = keyRoot();
    // 3.
    const double e = root > 0 ? std::pow(kSemitone, root - 1) : 1.0;
    const double offset = m_tune.load();
    double pitch = std::pow(kSemitone, offset);
    if (!m_keyLock.load()) {
        const double base = m_bpm.load();
        pitch = base > 0.0 ? currentTempo() / base : 1.0;
    }
    m_tempoFactor.store(pitch);
    const double k = e * pitch;
    // 4.
    if (k == m_lastKeyRatio.load() && mode == m_lastShownMode.load())
        return;
    m_lastKeyRatio.store(k);
    m_lastShownMode.store(mode);
    const int display = std::max(0, index(m_keyDisplayMode));
    const QString prev =
        offset > -12.0
            ? deckkeys::keyNameForRatio(e * std::pow(kSemitone, offset - 1.0), mode, display).name
            : QString();
    const QString next =
        offset < 12.0
            ? deckkeys::keyNameForRatio(e * std::pow(kSemitone, offset + 1.0), mode, display).name
            : QString();
    const deckkeys::KeyName current = deckkeys::keyNameForRatio(k, mode, display);
    const int currentIndex = (mode == 1 || mode == 2) ? current.pitchClass + 12 * (mode - 1) : -1;
    setInteger(m_currentKeyIndex, currentIndex);
    setInteger(m_keyOffset, static_cast<int>(offset));
    setText(m_currentKey, current.name);
    setText(m_prevKey, prev);
    setText(m_nextKey, next);
    setUnnormalized(m_currentKeyCents, float(current.cents));
}

// ---- Loading
// ------------------------------------------------------------------------------------------

QString TrackDeckControl::networkPathFor(const QString& path) const
{
    zul::refptr<StateMap> map = stateMap();
    zul::refptr<Property> networkId =
        map ? zul::refptr<Property>(map->getProperty("/Network/NetworkId")) : nullptr;
    if (tables::isNetworkPath(path) || !hasString(networkId))
        return path;
    const QString id = text(networkId);
    const QString trimmed = id.size() >= 2 ? id.mid(1, id.size() - 2) : QString();
    const QStorageInfo storage(QFileInfo(path).absolutePath());
    QString root = storage.isValid() ? storage.rootPath() : QStringLiteral("/");
    QString drive = m_deviceHost ? m_deviceHost->driveNameForRoot(root) : QString();
    if (drive.isEmpty())
        drive = QStringLiteral("(Unknown)");
    QString rest = path;
    if (root != QLatin1String("/") && rest.startsWith(root))
        rest = rest.mid(root.size());
    if (!rest.startsWith(QLatin1Char('/')))
        rest.prepend(QLatin1Char('/'));
    return QStringLiteral("net://") + trimmed + QLatin1Char('/') + drive + QLatin1Char('/') + rest;
}

void TrackDeckControl::requestLoad()
{
    // 1. Continue on the idle thread.
    if (!onIdleThread()) {
        zul::weakptr<TrackDeckControl> weak(this);
        if (m_timer) {
            m_timer->pushDeferredTask([weak]() {
                if (zul::refptr<TrackDeckControl> self = weak.lock())
                    self->requestLoad();
            });
        }
        return;
    }
    // 2.-3.
    if (m_ignoreTrackName.load())
        return;
    const QString path = text(m_trackName);
    if (path.isEmpty())
        return;
    // 4.-6.
    qCInfo(lcBrellixDidiroTrackdeck).noquote()
        << "[ Deck" << (m_deckIndex + 1) << "] Track loading: " << path;
    m_loadTimeout.start(m_loadTimeoutMs);
    setOn(m_songLoading, true);
    m_loadCompleted.store(false);
    if (m_speedSlider)
        m_speedSlider->loadStarted();
    // 7.
    if (zul::refptr<StateMap> map = stateMap()) {
        zul::refptr<Property> menu(map->getProperty("/Qml/ShowLoadToDeckMenu"));
        if (hasTwoState(menu))
            setOn(menu, false);
    }
    // 8. The request goes to the worker; the previous request, if any, is superseded.
    if (zul::refptr<DeckSyncInterface> sync = m_syncControl.lock())
        m_syncWasOn.store(sync->isSyncOn());
    auto info = zul::make_ref<TrackDeckControlLoadWorker::ReaderPreparationInfo>(path);
    m_currentReaderRequest = info;
    m_loadWorker->setCancelled(false);
    emit m_loadWorker->notifyReaderCreation(info);
    // 9.-10.
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    setText(m_fileName, librarian::normalizePrivateUseCharacters(path.mid(slash + 1)));
    setText(m_trackNetworkPath, networkPathFor(path));
}

void TrackDeckControl::onLoadTimeout()
{
    qCWarning(lcBrellixDidiro) << "Could not get reader in appropriate time. Aborting loading!";
    // The worker may still finish the request; its result is dropped.
    m_currentReaderRequest = nullptr;
    handleFailedPreparation(TrackDeckControlLoadWorker::READER_CREATION_TIMEOUT);
}

void TrackDeckControl::onFinishedReaderCreation(
    zul::refptr<TrackDeckControlLoadWorker::ReaderPreparationInfo> info)
{
    if (!info)
        return;
    // A result of a request that a newer request or the time-out superseded changes nothing.
    if (info != m_currentReaderRequest) {
        if (info->status == TrackDeckControlLoadWorker::Succeeded)
            qCWarning(lcBrellixDidiro) << "_pTrackName was cleared before TrackData got received.";
        return;
    }
    m_currentReaderRequest = nullptr;
    // 1.
    if (info->status == TrackDeckControlLoadWorker::Failed) {
        handleFailedPreparation(
            static_cast<TrackDeckControlLoadWorker::PreparationError>(info->error));
        return;
    }
    if (info->status != TrackDeckControlLoadWorker::Succeeded)
        return;
    // 2.
    m_loadTimeout.stop();
    zul::refptr<ITrackData> track = info->trackData;
    if (!track)
        return;
    // 3.-4.
    const bool hasDecoder = static_cast<bool>(track->audioReader());
    if (!hasDecoder) {
        qCWarning(lcBrellixDidiroTrackdeck).noquote()
            << "Failed to create a reader in the reader for " + info->path +
                   " in the reader creation thread.";
    }
    const QString suffix = QStringLiteral(".%1").arg(QFileInfo(info->path).suffix());
    QStringList supported;
    {
        std::lock_guard<std::mutex> lock(m_trackMutex);
        supported = m_supportedFileTypes;
    }
    if (!hasDecoder || !supported.contains(suffix, Qt::CaseSensitive)) {
        markLoadFailed();
        if (m_playCueControl)
            m_playCueControl->onTrackLoadFailed(!loadedPath().isEmpty());
        return;
    }
    // 5.
    zul::refptr<StateMap> map = stateMap();
    if (Configuration::hideBrowserOnTrackLoad(map.get()) && !tables::isStreamingUri(track->uri())) {
        enqueueTask([](TrackDeckControl& self) { self.hideBrowser(); });
    }
    // 6. A loaded track goes first, through the unload path (the new request stays). The track
    // to unload is the one loaded now, whatever the control holds when the task runs.
    if (!loadedPath().isEmpty()) {
        zul::refptr<ITrackData> loaded = trackData();
        enqueueTask([loaded](TrackDeckControl& self) {
            {
                std::lock_guard<std::mutex> lock(self.m_trackMutex);
                self.m_pendingTrackData = loaded;
            }
            setOn(self.m_unload, true);
        });
    }
    // 7.
    {
        std::lock_guard<std::mutex> lock(m_trackMutex);
        m_trackData = track;
    }
    setText(m_source, track->metaDataText17());
    // 8.
    const QString path = info->path;
    enqueueTask([path, track](TrackDeckControl& self) { self.onTrackDataLoaded(path, track); });
    // 9.
    if (isOn(m_direction))
        setOn(m_direction, false);
}

void TrackDeckControl::hideBrowser()
{
    zul::refptr<StateMap> map = stateMap();
    if (!map)
        return;
    zul::refptr<Property> browser(map->getProperty("/GUI/ShowBrowseView"));
    if (hasTwoState(browser))
        setOn(browser, false);
}

void TrackDeckControl::onTrackDataLoaded(QString path, zul::refptr<ITrackData> track)
{
    onTrackDataLoadedStep(path, std::move(track));
}

void TrackDeckControl::onTrackDataLoadedStep(const QString& path, zul::refptr<ITrackData> track)
{
    // 1.
    {
        std::lock_guard<std::mutex> lock(m_trackMutex);
        m_trackData = track;
    }
    m_playedMarked.store(false);
    m_trackLoaded.store(false);
    // 2.
    if (!track || text(m_trackName) != path) {
        qCWarning(lcBrellixDidiro) << "_pTrackName was cleared before TrackData got received.";
        zul::refptr<AutoPlayControlInterface> autoPlay = autoPlayControl();
        if (autoPlay && autoPlay->isAutoPlayActive(m_deckIndex))
            autoPlay->clearEntries(m_deckIndex);
        return;
    }
    // 3.
    setToDefault(m_tuneProperty);
    track->setLoadedOnDeck(true);
    // 4.-5.
    connectTrackData(track.get());
    onTrackDataChanged();
    // 6.
    m_lastKeyRatio.store(-99.0);
    // 7.
    auto info = zul::make_ref<TrackDeckControlLoadWorker::TrackDeckLoadInfo>(m_trackDeck, track);
    m_loadWorker->setCancelled(false);
    emit m_loadWorker->notifyLoadTrackToTrackDeck(info);
}

void TrackDeckControl::connectTrackData(ITrackData* track)
{
    connect(track, &ITrackData::detectionStopped, this,
            &TrackDeckControl::onTrackDataDetectionStopped, Qt::UniqueConnection);
    connect(track, &ITrackData::detectionFinished, this,
            &TrackDeckControl::onTrackDataDetectionFinished, Qt::UniqueConnection);
    connect(track, &ITrackData::detectionStarted, this, &TrackDeckControl::onBeatDetectionStarted,
            Qt::UniqueConnection);
    connect(track, &ITrackData::detectionError, this, &TrackDeckControl::onTrackDataDetectionError,
            Qt::UniqueConnection);
    connect(track, &ITrackData::trackChanged, this, &TrackDeckControl::onTrackDataChanged,
            Qt::UniqueConnection);
}

void TrackDeckControl::disconnectTrackData(ITrackData* track)
{
    disconnect(track, &ITrackData::detectionStopped, this,
               &TrackDeckControl::onTrackDataDetectionStopped);
    disconnect(track, &ITrackData::detectionFinished, this,
               &TrackDeckControl::onTrackDataDetectionFinished);
    disconnect(track, &ITrackData::detectionStarted, this,
               &TrackDeckControl::onBeatDetectionStarted);
    disconnect(track, &ITrackData::detectionError, this,
               &TrackDeckControl::onTrackDataDetectionError);
    disconnect(track, &ITrackData::trackChanged, this, &TrackDeckControl::onTrackDataChanged);
}

void TrackDeckControl::onTrackDataChanged()
{
    zul::refptr<ITrackData> track = trackData();
    if (!track)
        return;
    // 1.-3.
    const QString path = track->path();
    setText(m_fileName,
            librarian::normalizePrivateUseCharacters(path.mid(path.lastIndexOf('/') + 1)));
    setText(m_artistName, track->artist());
    setText(m_songName, librarian::normalizePrivateUseCharacters(track->title()));
    setText(m_genre, track->genre());
    setText(m_lumarayGuid, track->lumarayId());
    const double bpm = track->bpm();
    setText(m_metaDataBpm, bpm < 0.0 ? QString() : QString::number(bpm, 'f', 1));
    // 4. Album art.
    if (track->hasAlbumArt()) {
        if (bytes(m_albumArt).isEmpty()) {
            setText(m_albumArtPath, QStringLiteral("image://brellix/%1").arg(track->universalId()));
            setBytes(m_albumArt, track->albumArt());
        }
    } else {
        setBytes(m_albumArt, QByteArray());
        setText(m_albumArtPath, QStringLiteral("qrc:/AlbumArtPlaceholder.png"));
    }
    // 5.-7.
    const QString key = track->keyText();
    setOriginalKeyQuietly(key);
    setSetOriginalKeyQuietly(key);
    setInteger(m_rating, track->rating());
    m_keyInfoDirty.store(true);
    m_lengthInSamples.store(track->lengthInSamples());
    m_sampleRate.store(track->sampleRate());
    updateKeyDisplay();
}

void TrackDeckControl::onBeatDetectionStarted()
{
    zul::refptr<ITrackData> track = trackData();
    if (!track)
        return;
    zul::refptr<BeatGrid> grid = track->beatGrid();
    if (!grid)
        return;
    m_analysing.store(true);
    if (m_speedSlider)
        m_speedSlider->setBaseBpm(120.0);
    if (m_beatGridControl)
        m_beatGridControl->setBeatGrid(grid, BeatGridControl::AnalysisStarted);
}

void TrackDeckControl::onTrackDataDetectionStopped()
{
    m_analysing.store(false);
    qCDebug(lcBrellixDidiroTrackdeck) << "[TrackDeckControl]: detection stopped";
}

void TrackDeckControl::onTrackDataDetectionError()
{
    m_analysing.store(false);
    qCWarning(lcBrellixDidiroTrackdeck) << "Analysis failed!";
}

void TrackDeckControl::onTrackDataDetectionFinished(double)
{
    zul::refptr<ITrackData> track = trackData();
    zul::refptr<BeatGrid> grid = track ? track->beatGrid() : zul::refptr<BeatGrid>();
    if (track && grid) {
        if (m_beatGridControl)
            m_beatGridControl->setBeatGrid(grid, BeatGridControl::AnalysisFinished);
        m_bpm.store(grid->averageBpm());
    } else {
        m_bpm.store(120.0);
    }
    // The tempo shown and followed by the slider is the analysed one from now on.
    if (m_speedSlider)
        m_speedSlider->setBaseBpm(m_bpm.load());
    int mode = 0;
    if (track)
        track->keyCode(mode);
    m_analysing.store(false);
    setOn(m_songAnalyzed, true);
    rearmLoopsAfterAnalysis();
    auto* keyInfo = new TimeStretchingEvents::KeyInfoChanged;
    keyInfo->key = -1;
    keyInfo->mode = mode;
    post(keyInfo);
}

void TrackDeckControl::rearmLoopsAfterAnalysis()
{
    if (!m_loopControl)
        return;
    // The track's beat data is ready: loops from the cue point, stored loops and auto loops.
    m_loopControl->setTrackReady(true);
    m_loopControl->updateLoopInOut(m_loopControl->playbackPosition());
    m_loopControl->updateLoopEnableAvailability();
    m_loopControl->loopRegionsControl()->setAllRegionsEnabled(true);
    if (const zul::refptr<AutoLoopControl> autoLoops = m_loopControl->autoLoopControl()) {
        autoLoops->setGridReady();
        autoLoops->setAutoLoopStates(true);
    }
}

void TrackDeckControl::onFinishedLoadTrackToTrackDeck(
    zul::refptr<TrackDeckControlLoadWorker::TrackDeckLoadInfo> info)
{
    if (!info)
        return;
    zul::refptr<ITrackData> track = info->trackData;
    if (info->status == TrackDeckControlLoadWorker::Succeeded && track) {
        enqueueTask([track](TrackDeckControl& self) { self.applyAnalysisAndKey(track); });
        enqueueTask([track](TrackDeckControl& self) { self.publishTrackFacts(track); });
        enqueueTask([track](TrackDeckControl& self) { self.announceLoadedTrack(track); });
        // The transport and the other controls have the track before "SongLoaded" says so: a
        // play pressed once the deck shows its track is never dropped (until then the load is
        // pending and the transport waits to play).
        enqueueTask([track](TrackDeckControl& self) { self.distributeTrackData(track); });
        enqueueTask([](TrackDeckControl& self) { self.announceLoadComplete(); });
        return;
    }
    // A success without track data, or a status that is neither, is an internal error of the
    // worker: it is reported and the load ends as failed instead of ending the program.
    if (info->status == TrackDeckControlLoadWorker::Succeeded)
        qCCritical(lcBrellixDidiro) << "No trackdata given from preparation!";
    else if (info->status != TrackDeckControlLoadWorker::Failed)
        qCCritical(lcBrellixDidiro) << "Unexpected state in onFinishedLoadTrackToTrackDeck";
    failedLoadToTrackDeck(track);
}

void TrackDeckControl::failedLoadToTrackDeck(const zul::refptr<ITrackData>& track)
{
    if (!track)
        qCWarning(lcBrellixDidiro) << "No trackdata given from preparation!";
    m_loadCompleted.store(true);
    if (m_speedSlider)
        m_speedSlider->loadEnded();
    m_loadTimeout.stop();
    m_analysing.store(false);
    m_trackLoaded.store(false);
    {
        std::lock_guard<std::mutex> lock(m_trackMutex);
        if (m_trackData) {
            disconnectTrackData(m_trackData.get());
            m_trackData->setLoadedOnDeck(false);
        }
        m_trackData = nullptr;
        m_loadedPath.clear();
    }
    // The deck holds no track now (a track it held was unloaded for this one): its decoder
    // goes and the track name is emptied without starting a load.
    if (m_trackDeck)
        m_trackDeck->source().setSource(nullptr);
    clearTrackTexts();
    m_ignoreTrackName.store(true);
    setText(m_trackName, QString());
    m_ignoreTrackName.store(false);
    setOn(m_songLoaded, false);
    setOn(m_songLoading, false);
    setOn(m_songLoadingComplete, false);
    setOn(m_songLoadingFailed, true);
    // The transport learns of the failure first: a play request that waited for this load is
    // dropped, so the next track does not start by itself.
    zul::refptr<AutoPlayControlInterface> autoPlay = autoPlayControl();
    const bool autoPlayActive = autoPlay && autoPlay->isAutoPlayActive(m_deckIndex);
    if (m_playCueControl)
        m_playCueControl->onTrackLoadFailed(false);
    if (autoPlayActive) {
        // The unusable track's load is over: auto play moves on to the next one.
        autoPlay->clearEntries(m_deckIndex);
        autoPlay->advance(m_deckIndex, true, false);
    }
    setInteger(m_showFileLoadError, TrackDeckControlLoadWorker::FAILED_TO_CREATE_READER);
}

void TrackDeckControl::clearTrackTexts()
{
    setText(m_source, QString());
    setText(m_artistName, QString());
    setText(m_songName, QString());
    setText(m_fileName, QString());
    setText(m_genre, QString());
    setText(m_albumArtPath, QString());
    setBytes(m_albumArt, QByteArray());
    setText(m_lumarayGuid, QString());
    setText(m_currentKey, QString());
    setOriginalKeyQuietly(QString());
    setSetOriginalKeyQuietly(QString());
    setText(m_prevKey, QString());
    setText(m_nextKey, QString());
    setInteger(m_keyOffset, 0);
    setInteger(m_rating, 0);
    setText(m_metaDataBpm, QString());
}

void TrackDeckControl::applyAnalysisAndKey(const zul::refptr<ITrackData>& track)
{
    // 1.
    if (zul::refptr<BeatGrid> grid = track->beatGrid()) {
        if (m_beatGridControl)
            m_beatGridControl->setBeatGrid(grid, BeatGridControl::TrackLoaded);
        m_bpm.store(grid->averageBpm());
        auto* keyInfo = new TimeStretchingEvents::KeyInfoChanged;
        int mode = 0;
        keyInfo->key = track->keyCode(mode);
        keyInfo->mode = mode;
        post(keyInfo);
    }
    // 2.
    AnalysisOptions options;
    options.minimumTempo = 58;
    options.maximumTempo = 195;
    if (m_analysisMinTempo && external(m_analysisMinTempo))
        options.minimumTempo = static_cast<int32_t>(unnormalized(m_analysisMinTempo));
    if (m_analysisMaxTempo && external(m_analysisMaxTempo))
        options.maximumTempo = static_cast<int32_t>(unnormalized(m_analysisMaxTempo));
    const bool importKeys = m_importKeys ? index(m_importKeys) > 0 : true;
    options.keepExistingKey = importKeys ? 1 : 0;
    if (importKeys && track->trackKey() != -1 && track->keyIndex() != -1)
        options.keyDetection = 0;
    else
        options.keyDetection =
            (m_analysisKeyDetection ? index(m_analysisKeyDetection) > 0 : true) ? 1 : 0;
    // 3.
    const bool started = track->startDetection(options);
    if (started || track->isDetecting()) {
        m_analysing.store(true);
        if (m_speedSlider)
            m_speedSlider->setBaseBpm(120.0);
    } else {
        // An analysed track: its grid's tempo is the deck's.
        if (m_speedSlider)
            m_speedSlider->setBaseBpm(m_bpm.load());
        setOn(m_songAnalyzed, true);
        rearmLoopsAfterAnalysis();
        if (m_quickCueControl)
            m_quickCueControl->setQuickCuesEditable(true);
    }
    // 4.
    m_trackLoaded.store(true);
    std::lock_guard<std::mutex> lock(m_trackMutex);
    m_loadedPath = track->path();
}

void TrackDeckControl::publishTrackFacts(const zul::refptr<ITrackData>& track)
{
    setOn(m_trackDataTrigger, true);
    const int64_t length = m_lengthInSamples.load();
    setInteger(m_trackLength, static_cast<int>(std::min<int64_t>(length, INT_MAX)));
    const double rate = m_sampleRate.load();
    const int seconds = rate > 0.0 ? static_cast<int>(double(length) / rate) : 0;
    setText(m_trackLengthFormatted, librarian::formatDurationSeconds(seconds));
    setDouble(m_sampleRateProperty, rate);
    const double bpm = track->bpm();
    setText(m_metaDataBpm, bpm < 0.0 ? QString() : QString::number(bpm, 'f', 1));
}

void TrackDeckControl::announceLoadedTrack(const zul::refptr<ITrackData>& track)
{
    // 1.
    zul::refptr<StateMap> map = stateMap();
    if (Configuration::hideBrowserOnTrackLoad(map.get()) && !tables::isStreamingUri(track->uri()))
        hideBrowser();
    // 2. Decks holding the same track follow each other.
    for (const zul::weakptr<Deck>& weak : otherDecks()) {
        zul::refptr<Deck> other = weak.lock();
        auto* otherControl = dynamic_cast<TrackDeckControl*>(other.get());
        if (!otherControl || otherControl == this || !otherControl->m_trackDeck)
            continue;
        if (otherControl->trackData() != track)
            continue;
        StackEvents::StartListeningToOtherDeck toOther(m_deckIndex);
        otherControl->m_trackDeck->eventManager().sendEvent(toOther,
                                                            EventManager::Registry::Completion);
        StackEvents::StartListeningToOtherDeck toSelf(otherControl->m_deckIndex);
        send(toSelf);
    }
    // 3.
    resetKeyOffsetAndPostKeyLock(m_keyLock.load());
}

void TrackDeckControl::announceLoadComplete()
{
    m_loadCompleted.store(true);
    setOn(m_songLoaded, true);
    setOn(m_songLoadingComplete, true);
    setOn(m_songLoading, false);
    setOn(m_songLoadingFailed, false);
}

void TrackDeckControl::distributeTrackData(const zul::refptr<ITrackData>& track)
{
    // The track may have been replaced or unloaded meanwhile.
    if (trackData() != track)
        return;
    // 2.
    if (m_playCueControl) {
        m_playCueControl->reconnectTrackData(track);
        m_playCueControl->onTrackLoaded(track);
    }
    if (m_quickCueControl)
        m_quickCueControl->setTrackData(track);
    if (m_loopControl) {
        zulDj::LoopRegion empty;
        m_loopControl->setActiveLoop(empty);
        m_loopControl->setTrackData(track);
        if (zul::refptr<Property> loopIn = m_loopControl->getProperty("LoopIn"))
            setEditable(loopIn, true);
    }
    if (m_timeDisplay)
        m_timeDisplay->setTrackData(track);
    if (m_slicerControl)
        m_slicerControl->setTrackLoaded(true);
    if (const zul::refptr<AutoLoopControl> autoLoops =
            m_loopControl ? m_loopControl->autoLoopControl() : nullptr)
        autoLoops->setGridReady();
    if (m_loopRollControl)
        m_loopRollControl->setPadsEditable(true);
    // 3. Automatic gain from the track's level (the channel checks the preference and its trim).
    if (zul::refptr<MixerChannelControl> channel = m_mixerChannel.lock())
        channel->applyAutoGain(track->level());
    // 4.
    if (zul::refptr<DeckLoadListener> instantDouble = instantDoubleControl())
        instantDouble->onTrackLoaded(track);
}

void TrackDeckControl::markLoadFailed()
{
    m_loadCompleted.store(true);
    if (m_speedSlider)
        m_speedSlider->loadEnded();
    if (m_loadWorker)
        m_loadWorker->setCancelled(true);
    m_loadTimeout.stop();
    setOn(m_rejectedContentFlash, true);
    setOn(m_songLoading, false);
    setOn(m_songLoadingComplete, false);
    setOn(m_songLoadingFailed, true);
    const QString previous = loadedPath();
    m_ignoreTrackName.store(true);
    setText(m_trackName, previous);
    m_ignoreTrackName.store(false);
}

void TrackDeckControl::handleFailedPreparation(TrackDeckControlLoadWorker::PreparationError error)
{
    qCWarning(lcBrellixDidiroTrackdeck)
        << "void TrackDeckControl::handleFailedPreparation(TrackDeckControlLoadWorker::"
           "PreparationError)"
        << "preparation failed";
    zul::refptr<AutoPlayControlInterface> autoPlay = autoPlayControl();
    const bool showError = !(autoPlay && autoPlay->isAutoPlayActive(m_deckIndex));
    qCWarning(lcBrellixDidiroTrackdeck) << "LOADING FAILED. will show warning:" << showError;
    m_currentReaderRequest = nullptr;
    markLoadFailed();
    // The transport drops a play request that waited for this load.
    if (m_playCueControl)
        m_playCueControl->onTrackLoadFailed(!loadedPath().isEmpty());
    if (showError) {
        qCWarning(lcBrellixDidiroTrackdeck).noquote() << "Loading error code: " << errorName(error);
        setInteger(m_showFileLoadError, int(error));
    }
}

// ---- Unloading
// ----------------------------------------------------------------------------------------

void TrackDeckControl::unload()
{
    // 1.
    if (!onIdleThread()) {
        zul::weakptr<TrackDeckControl> weak(this);
        if (m_timer) {
            m_timer->pushDeferredTask([weak]() {
                if (zul::refptr<TrackDeckControl> self = weak.lock())
                    self->unload();
            });
        }
        return;
    }
    // 2.
    if (!isOn(m_unload) || text(m_trackName).isEmpty())
        return;
    // 3.
    for (const zul::weakptr<Deck>& weak : otherDecks()) {
        zul::refptr<Deck> other = weak.lock();
        auto* otherControl = dynamic_cast<TrackDeckControl*>(other.get());
        if (!otherControl || otherControl == this || !otherControl->m_trackDeck)
            continue;
        StackEvents::StopListeningToOtherDeck toOther(m_deckIndex);
        otherControl->m_trackDeck->eventManager().sendEvent(toOther,
                                                            EventManager::Registry::Completion);
        StackEvents::StopListeningToOtherDeck toSelf(otherControl->m_deckIndex);
        send(toSelf);
    }
    // 4.
    if (zul::refptr<DeckSyncInterface> sync = m_syncControl.lock())
        m_syncWasOn.store(sync->isSyncOn());
    // 5.
    if (m_slicerControl && isOn(m_slicerControl->active()))
        setOn(m_slicerControl->active(), false);
    if (zul::refptr<StateMap> map = stateMap()) {
        for (const char* word : {"In", "Out"}) {
            zul::refptr<Property> edit(map->getProperty(std::string("/GUI/TrackDeckEditLoop") +
                                                        word + std::to_string(m_deckIndex + 1)));
            if (isOn(edit))
                setOn(edit, false);
        }
    }
    // 6.
    setOn(m_unload, false);
    // 7.
    zul::refptr<ITrackData> toUnload;
    QString oldPath;
    bool replaced = false;
    {
        std::lock_guard<std::mutex> lock(m_trackMutex);
        if (m_pendingTrackData) {
            toUnload = m_pendingTrackData;
            m_pendingTrackData = nullptr;
            replaced = true;
        } else {
            toUnload = m_trackData;
        }
        oldPath = m_loadedPath;
        m_loadedPath.clear();
    }
    if (!replaced) {
        setOn(m_songLoading, false);
        m_ignoreTrackName.store(true);
        setText(m_trackName, QString());
        m_ignoreTrackName.store(false);
    }
    // 8.
    setText(m_source, QString());
    setText(m_artistName, QString());
    setText(m_songName, QString());
    setText(m_fileName, QString());
    setText(m_genre, QString());
    setText(m_albumArtPath, QString());
    setBytes(m_albumArt, QByteArray());
    setText(m_lumarayGuid, QString());
    setOn(m_songLoaded, false);
    setOn(m_songLoadingComplete, false);
    setOn(m_songLoadingFailed, false);
    setOn(m_songAnalyzed, false);
    // 9. The loops go, then the stored-loop pads (their reset), here on the idle thread.
    if (m_loopControl) {
        m_loopControl->setTrackReady(false);
        m_loopControl->updateLoopInOut(m_loopControl->playbackPosition());
        m_loopControl->setTrackData(nullptr);
        m_loopControl->unloadReset();
    }
    setOn(m_slipMode, false);
    setOn(m_slipModeActive, false);
    setOn(m_showMultiChannelMixer, false);
    setToDefault(m_tuneProperty);
    // 10.
    setText(m_currentKey, QString());
    setOriginalKeyQuietly(QString());
    setSetOriginalKeyQuietly(QString());
    setText(m_prevKey, QString());
    setText(m_nextKey, QString());
    setInteger(m_keyOffset, 0);
    setNormalized(m_currentKeyCents, 0.5f);
    setInteger(m_rating, 0);
    setText(m_metaDataBpm, QString());
    m_lastKey.store(-1);
    m_keyMode.store(0);
    m_tempoFactor.store(1.0);
    if (m_isManualKeyMaster.load()) {
        if (zul::refptr<StateMap> map = stateMap()) {
            zul::refptr<Property> master(
                map->getProperty("/Didiro/Sync/KeySync/ManualKeyMasterDeck"));
            if (ExternalControllerTranslator* t = external(master))
                t->setValue(0.0f, 0, 0);
        }
    }
    // 11.
    if (!toUnload)
        return;
    toUnload->updateTrackFromAnalysis();
    toUnload->setLoadedOnDeck(false);
    if (!replaced) {
        std::lock_guard<std::mutex> lock(m_trackMutex);
        if (m_trackData) {
            disconnectTrackData(m_trackData.get());
            m_trackData = nullptr;
        }
    } else {
        disconnectTrackData(toUnload.get());
    }
    m_trackLoaded.store(false);
    m_loadCompleted.store(false);
    auto* event = new TrackDeckEvents::UnLoad;
    event->reader = DummyBeatAudioReader::shared();
    post(event);
    if (m_trackDeck)
        m_trackDeck->source().setSource(nullptr);
    m_playedMarked.store(false);
    setOn(m_trackDataTrigger, true);
    qCInfo(lcBrellixDidiroTrackdeck).noquote()
        << "[ Deck" << (m_deckIndex + 1) << "] Track unloaded: " << oldPath;
    // The unload steps, in order, on the deck task queue.
    zul::refptr<ITrackData> unloaded = toUnload;
    enqueueTask([](TrackDeckControl& self) {
        if (self.m_slicerControl)
            self.m_slicerControl->resetForUnload();
    });
    enqueueTask([](TrackDeckControl& self) {
        if (self.m_loopRollControl)
            self.m_loopRollControl->setPadsEditable(false);
    });
    enqueueTask([](TrackDeckControl& self) {
        if (self.m_timeDisplay)
            self.m_timeDisplay->clear();
    });
    enqueueTask([unloaded](TrackDeckControl& self) {
        if (self.m_quickCueControl) {
            self.m_quickCueControl->disconnectCueData(unloaded);
            self.m_quickCueControl->resetForUnload();
        }
    });
    enqueueTask([](TrackDeckControl& self) {
        if (self.m_playCueControl)
            self.m_playCueControl->onTrackUnloaded();
    });
    enqueueTask([](TrackDeckControl& self) {
        if (self.m_beatGridControl && !self.hasTrackData())
            self.m_beatGridControl->clear();
    });
    enqueueTask([](TrackDeckControl& self) {
        if (self.m_slicerControl)
            self.m_slicerControl->setTrackLoaded(false);
    });
    resetKeyOffsetAndPostKeyLock(m_keyLock.load());
}

// ---- Event completions
// ----------------------------------------------------------------------------------

void TrackDeckControl::onReachedEnd(StackEvents::ReachedEndEvent&)
{
    if (m_playCueControl)
        m_playCueControl->processEventOnStateMachine(PlayPauseCueStutterMachine::EndOfFile());
}

void TrackDeckControl::onSlipInActionChanged(SlipModeEvents::InActionChanged& event)
{
    m_slipInAction.store(event.value);
    setOn(m_slipModeActive, event.value);
}

void TrackDeckControl::onSlipBeatChanged(SlipModeEvents::BeatChanged& event)
{
    zul::refptr<ITrackData> track = trackData();
    zul::refptr<BeatGrid> grid = track ? track->beatGrid() : zul::refptr<BeatGrid>();
    if (!grid)
        return;
    const double sample = grid->getSamplePositionForBeatPosition(event.value);
    if (!std::isfinite(sample))
        return;
    setInteger(m_slipModePosition,
               static_cast<int>(std::max(0.0, std::min(sample, double(INT_MAX)))));
}

void TrackDeckControl::onSlipActiveChanged(SlipModeEvents::ActiveChangeEvent& event)
{
    m_slipActive.store(event.value);
}

void TrackDeckControl::onBeatGridUpdated(BeatGridEvents::BeatGridUpdated& event)
{
    if (event.deckIndex != m_deckIndex && (event.options & 4u) != 0)
        return;
    zul::refptr<ITrackData> track = trackData();
    if (!track || event.trackData != track)
        return;
    if (m_playCueControl)
        m_playCueControl->reconnectTrackData(track);
    if (m_loopRollControl)
        m_loopRollControl->refreshPads();
    if (m_slicerControl)
        m_slicerControl->resetSlices();
    if (event.newGrid)
        m_bpm.store(event.newGrid->averageBpm());
    if (m_syncControl.lock() && (event.options & 4u) != 0 && m_syncWasOn.load())
        post(new SyncEvents::DeferredSyncEnable);
}

void TrackDeckControl::onInsertAnchorAtPlayPosition(
    BeatGridEvents::InsertAnchorAtPlayPosition& event)
{
    // Unanswered (no track in range): the position was never filled in.
    if (event.accepted && m_beatGridControl)
        m_beatGridControl->insertAnchorAtBeat(event.value);
}

void TrackDeckControl::onDeleteAnchorAtPlayPosition(
    BeatGridEvents::DeleteAnchorAtPlayPosition& event)
{
    if (event.accepted && m_beatGridControl)
        m_beatGridControl->deleteAnchorAtBeat(event.value);
}

void TrackDeckControl::onScratchStart(ScratchEvents::Start&)
{
    m_scratching.store(true);
    setOn(m_scratchingProperty, true);
    if (m_playCueControl)
        m_playCueControl->setScratching(true);
}

void TrackDeckControl::onScratchStop(ScratchEvents::Stop&)
{
    m_scratching.store(false);
    setOn(m_scratchingProperty, false);
    if (m_playCueControl)
        m_playCueControl->setScratching(false);
}

void TrackDeckControl::onKeyLockActive(TimeStretchingEvents::KeyLockActive& event)
{
    m_keyLock.store(event.keyLockActive);
    const bool editableKeys = event.keyLockActive && m_trackLoaded.load();
    for (const zul::refptr<Property>& p :
         {m_currentKey, m_currentKeyCents, m_incrementKey, m_decrementKey, m_incrementKeyByCent,
          m_decrementKeyByCent})
        setEditable(p, editableKeys);
    m_lastKeyRatio.store(-99.0);
    updateKeyDisplay();
}

void TrackDeckControl::onLoad(TrackDeckEvents::Load&)
{
    setInteger(m_keyOffset, 0);
    post(new TimeStretchingEvents::KeyLockActive(m_keyLock.load()));
    // A speed the user set while the track was loading is kept.
    if (!m_syncWasOn.load() && m_speedSlider)
        m_speedSlider->resetSpeedForLoad(true);
}

void TrackDeckControl::onUnLoad(TrackDeckEvents::UnLoad&)
{
    if (m_timeDisplay)
        m_timeDisplay->setWarning(false);
    if (!m_syncWasOn.load() && m_speedSlider)
        m_speedSlider->resetSpeedForLoad(false);
}

void TrackDeckControl::onSlipModePause(SlipModeEvents::SlipModePause& event)
{
    m_slipPaused.store(event.value);
}

void TrackDeckControl::onDeferredSyncEnable(SyncEvents::DeferredSyncEnable&)
{
    if (zul::refptr<DeckSyncInterface> sync = m_syncControl.lock())
        sync->enableSync();
}

bool TrackDeckControl::readTimeDisplay(TimeDisplayControl::Reading& r) const
{
    const zul::refptr<BeatGrid> grid = beatGridControlGrid();
    const double length = m_timeDisplay ? m_timeDisplay->trackLengthSeconds() : 0.0;
    if (!m_trackDeck || !grid || !(length > 0.0) || !(grid->sampleRate() > 0.0))
        return false;
    const double rate = grid->sampleRate();
    r.beat = m_trackDeck->lastBeatPosition();
    r.beatSeconds = grid->getSamplePositionForBeatPosition(r.beat) / rate;
    r.totalSeconds = length;
    r.lengthBeats = grid->getBeatPositionForSamplePosition(length * rate);
    // The grid's beat 0 is the first downbeat.
    r.downbeat = 0.0;
    const double tempo = m_trackDeck->lastTempo();
    const double bpm = grid->bpmAtBeatPosition(r.beat);
    r.speedFactor = tempo > 0.0 && bpm > 0.0 ? tempo / bpm : 1.0;
    r.playing = isRunning();
    return std::isfinite(r.beatSeconds) && std::isfinite(r.lengthBeats);
}
