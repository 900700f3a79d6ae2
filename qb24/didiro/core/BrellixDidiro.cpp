#include "didiro/core/BrellixDidiro.h"

#include "devices/zulDeviceManager.h"
#include "didiro/mixer/ChannelLimiter.h"
#include "didiro/mixer/ChannelRecorder.h"
#include "didiro/Configuration.h"
#include "didiro/K7BrellixPathHandler.h"
#include "didiro/mixer/LimiterControl.h"
#include "didiro/LocationControl.h"
#include "didiro/mixer/MainChannelControl.h"
#include "didiro/mixer/Mixer.h"
#include "didiro/mixer/MixerChannelControl.h"
#include "didiro/mixer/MixerControl.h"
#include "didiro/mixer/RecorderControl.h"
#include "didiro/core/AutoPlayControl.h"
#include "didiro/core/BeatInfoSender.h"
#include "didiro/core/BeatInfoSenderControl.h"
#include "didiro/core/BeatKeeperControl.h"
#include "didiro/core/DeckDoubleControl.h"
#include "didiro/core/GigTimerControl.h"
#include "didiro/core/InstantDoubleControl.h"
#include "didiro/core/LegacyControl.h"
#include "didiro/core/MasterControl.h"
#include "didiro/core/NetworkTimeController.h"
#include "didiro/core/SilenceControl.h"
#include "didiro/core/SilentBuffer.h"
#include "didiro/core/SyncControl.h"
#include "didiro/core/SyncUpdater.h"
#include "didiro/deck/TimeDisplayControl.h"
#include "didiro/deck/TrackDeck.h"
#include "didiro/deck/TrackDeckControl.h"
#include "didiro/deckcontrol/ConstructionHold.h"
#include "didiro/deckcontrol/DeckAudibleTimeCalculator.h"
#include "didiro/deckcontrol/DeckControl.h"
#include "didiro/deckparts/LoopControl.h"
#include "didiro/deckparts/ScratchControl.h"
#include "didiro/events/EventManager.h"
#include "didiro/events/JumpEvents.h"
#include "didiro/events/LoopRegion.h"
#include "didiro/events/PlaybackEvents.h"
#include "didiro/events/PositionModifierStack.h"
#include "didiro/players/SimplePlayer.h"
#include "didiro/players/ZonePlayer.h"
#include "didiro/trackdata/BeatGrid.h"
#include "didiro/trackdata/CueData.h"
#include "didiro/trackdata/ITrackData.h"
#include "didiro/trackdata/ITrackDataFactory.h"
#include "didiro/deck/DeckProperties.h"
#include "statemap/io/ConfigurationText.h"
#include "statemap/io/StateDeSerializer.h"
#include "statemap/io/StateSerializer.h"
#include "statemap/translators/IntegerTranslator.h"
#include "statemap/translators/MeterTranslator.h"
#include "statemap/translators/NormalizedFloatTranslator.h"
#include "statemap/translators/StringTranslator.h"
#include "statemap/translators/TimeTranslator.h"
#include "statemap/translators/TwoStateTranslator.h"
#include "statemap/tree/StateMap.h"
#include "tables/LoggingCategories.h"

#include <QCoreApplication>
#include <QDir>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <string>
#include <thread>

namespace {

using deckprops::isOn;

// The application version that stamps the didiro's state file (the application object's
// "Version", as the other state files of the program).
QString applicationVersionText()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app ? app->property("Version").toString() : QString();
}

void setTwoState(const zul::refptr<Property>& property, bool on)
{
    auto t =
        property ? property->translatorAs<TwoStateTranslator>() : zul::refptr<TwoStateTranslator>();
    if (t && t->state() != on)
        t->setState(on);
}

void setInteger(Property* property, int value)
{
    auto t =
        property ? property->translatorAs<IntegerTranslator>() : zul::refptr<IntegerTranslator>();
    if (t && t->unnormalizedValue() != value)
        t->setUnnormalized(value);
}

void setNormalized(Property* property, float value)
{
    auto t = property ? property->translatorAs<NormalizedFloatTranslator>()
                      : zul::refptr<NormalizedFloatTranslator>();
    if (t && t->value() != value)
        t->setValue(value, 0u, 0u);
}

// Hours, minutes, whole seconds and hundredths of a time in seconds, each cut toward zero.
void setTimeFromSeconds(Property* property, double seconds)
{
    auto t = property ? property->translatorAs<TimeTranslator>() : zul::refptr<TimeTranslator>();
    if (!t || !std::isfinite(seconds))
        return;
    const double hours = std::trunc(seconds / 3600.0);
    double rest = seconds - hours * 3600.0;
    const double minutes = std::trunc(rest / 60.0);
    rest -= minutes * 60.0;
    const double whole = std::trunc(rest);
    const double hundredths = std::trunc((rest - whole) * 100.0);
    t->setTime(int(hours), int(minutes), int(whole), int(hundredths));
}

// Whole seconds and hundredths (the fraction x 100, rounded down) of a time in seconds, with
// hours and minutes 0, written when they differ.
void setPlayerTime(Property* property, double seconds)
{
    auto t = property ? property->translatorAs<TimeTranslator>() : zul::refptr<TimeTranslator>();
    if (!t)
        return;
    if (!std::isfinite(seconds) || seconds < 0.0)
        seconds = 0.0;
    const double whole = std::floor(seconds);
    const int hundredths = int(std::floor((seconds - whole) * 100.0));
    const int wholeSeconds = whole < 2147483647.0 ? int(whole) : 2147483647;
    int h = 0, m = 0, sec = 0, hs = 0;
    t->getTime(h, m, sec, hs);
    if (h != 0 || m != 0 || sec != wholeSeconds || hs != hundredths || !t->isValid())
        t->setTime(0, 0, wholeSeconds, hundredths);
}

// Differs by more than a relative 1e-5 (and more than the smallest step of a double).
bool differs(double a, double b)
{
    const double d = std::fabs(a - b);
    return d > std::max(1e-5 * std::max(std::fabs(a), std::fabs(b)), 0x1p-52);
}

float preferenceValue(const zul::refptr<Property>& property, float fallback)
{
    auto t = property ? property->translatorAs<NormalizedFloatTranslator>()
                      : zul::refptr<NormalizedFloatTranslator>();
    return t ? t->unnormalized() : fallback;
}

} // namespace

// ---- Construction ------------------------------------------------------------------------------

BrellixDidiro::BrellixDidiro(StateMap* stateMap, BrellixTimer* timer,
                             zulDeviceManager* deviceManager, LocationControl* locationControl)
    : QObject(nullptr),
      RefcountedStateNode(nullptr, "Didiro", stateMap), BrellixTimer::TimeReceiver(timer),
      m_deviceManager(deviceManager), m_timer(timer), m_syncUpdater(new zul::SyncUpdater()),
      m_idleTimer(new QTimer()), m_mutex(new QMutex()),
      m_numberOfDecks(stateMap ? Configuration::numberOfDecks(stateMap) : 0)
{
    // Observing reports the current state at once, and a notification holds the observer.
    ConstructionHold hold(*this);

    // The time-stretching kit (Rubber Band) needs no one-time set-up; the content paths of the
    // instrument host resolve the location placeholders.
    K7BrellixPathHandler::installFactory(K7BrellixPathHandler::factory());
    connect(m_idleTimer.get(), &QTimer::timeout, this, &BrellixDidiro::idle);
    m_locationControl = locationControl;

    // The saved "/Didiro/" values apply to the properties created from here on.
    const QString path = stateFilePath();
    if (stateMap && !path.isEmpty()) {
        zul::refptr<StateDeSerializer> reader(
            new StateDeSerializer(zul::refptr<StateMap>(stateMap), applicationVersionText()));
        // A missing file gives an empty document, which restores nothing; a document of another
        // version is refused.
        reader->setDocument(reader->readJsonFile(path));
        m_savedState = reader;
        stateMap->setDeSerializer(m_savedState);
    }

    // A state file saved under another configuration is never applied. The name is saved with
    // the state, so that the name stored in the file is the one compared here.
    const QString configuration = stateMap ? Configuration::name(stateMap) : QString();
    m_configurationProperty =
        createProperty("Configuration", State::makeString(configuration), Persistent);
    auto configurationText = m_configurationProperty
                                 ? m_configurationProperty->translatorAs<StringTranslator>()
                                 : zul::refptr<StringTranslator>();
    if (configurationText && configurationText->string() != configuration) {
        if (auto* reader = dynamic_cast<StateDeSerializer*>(m_savedState.get())) {
            reader->reset();
            if (stateMap)
                stateMap->setDeSerializer(m_savedState);
        }
        configurationText->setString(configuration);
    }

    // Two-state values whose off text is "Yes" and on text "No".
    m_initializedProperty =
        createProperty("BrellixInitialized", State::makeTwoState(false, false, "Yes", "No", true),
                       Observe | Persistent);
    m_midiPanicProperty =
        createProperty("MidiPanic", State::makeTwoState(false, false, "Yes", "No", true), 0);
    createProperty("BlockEffectUpdates", State::makeTwoState(false, false, "Yes", "No", true), 0);

    if (stateMap) {
        m_quitProperty = zul::refptr<Property>(stateMap->getProperty("/Client/Quit"));
        m_quitProperty->addObserver(this);
        m_restartAudioDeviceProperty =
            zul::refptr<Property>(stateMap->getProperty("/Host/RestartCurrentAudioDevice"));
    }

    // The timer observes the decks' and the master's tempo and play state under "/Didiro".
    if (m_timer)
        m_timer->attachToDidiro(this);

    if (stateMap)
        loadConstants(stateMap);

    if (m_timer)
        m_timer->addReceiver(this);
    if (m_deviceManager)
        m_deviceManager->addObserver(this);
}

void BrellixDidiro::loadConstants(StateMap* map)
{
    const QString constantsPath = map->getValue("/Client/Locations/ConstantsPath").toString();
    if (!constantsPath.isEmpty() && loadConfigurationText(constantsPath, map, QString())) {
        qCInfo(lcBrellixDidiro) << "Constants file loaded from" << constantsPath;
    } else if (loadConfigurationText(QString::fromLatin1(kConstantsResource), map, QString())) {
        qCInfo(lcBrellixDidiro) << "Constants loaded from qrc";
    } else {
        qCInfo(lcBrellixDidiro).noquote() << "No constants file was loaded from " + constantsPath;
    }
}

// ---- Destruction -------------------------------------------------------------------------------

BrellixDidiro::~BrellixDidiro()
{
    // No property change or device event may reach the handlers once the members start to go.
    if (m_quitProperty)
        m_quitProperty->removeObserver(this);
    if (m_deviceManager)
        m_deviceManager->removeObserver(this);
    {
        QMutexLocker lock(m_mutex.get());
        m_idleTimer->stop();
        disconnect(m_idleTimer.get(), &QTimer::timeout, this, &BrellixDidiro::idle);
        controlStates.reset();
        faderControlStates.reset();
        if (m_timer)
            m_timer->removeReceiver(this);
    }
    m_initialized.store(false);

    // The decks let go of each other's event queues, then of their scratch connections.
    for (const zul::refptr<DeckControl>& deck : deckControls) {
        if (deck)
            deck->stopListeningToOtherDecks();
    }
    for (const zul::refptr<DeckControl>& deck : deckControls) {
        if (zul::refptr<ScratchControl> scratch = deck ? deck->scratchControl() : nullptr)
            scratch->setContent(zul::refptr<ScratchReceiver>());
    }
    zonePlayer.reset();
    previewPlayer.reset();

    legacyControl.reset();
    beatInfoSenderControl.reset();
    beatInfoSender.reset();
    networkTimeController.reset();
    m_mutex.reset();
    m_idleTimer.reset();

    numQuickCuesProperty.reset();
    audibleTimeCalculators.clear();
    autoPlayControl.reset();
    beatKeeperControl.reset();
    deckDoubleControl.reset();
    m_syncUpdater.reset();
    syncControl.reset();
    gigTimerControl.reset();
    masterControl.reset();
    mixerControl.reset();
    mixer.reset();
    instantDoubleControls.clear();
    deckControls.clear();
    silenceControl.reset();
    mixerModeProperty.reset();
    saveStateProperty.reset();
    deckCountProperty.reset();
    m_configurationProperty.reset();
    m_initializedProperty.reset();
    m_midiPanicProperty.reset();
    m_quitProperty.reset();
    m_restartAudioDeviceProperty.reset();
    m_timeDisplayMode.reset();
    m_trackEndWarningTime.reset();
    trackDataFactory.reset();
    detachSavedState();
    m_timer.reset();
    m_locationControl.reset();
}

// ---- Set-up ------------------------------------------------------------------------------------

QString BrellixDidiro::stateFilePath() const
{
    zul::refptr<StateMap> map = stateMap();
    if (!map || map->getValue("/Client/Locations/StatePath").toString().isEmpty())
        return QString();
    return locationDirectory(map.get(), QStringLiteral("StatePath"))
        .filePath(QString::fromLatin1(kStateFileName));
}

void BrellixDidiro::detachSavedState()
{
    zul::refptr<StateMap> map = stateMap();
    if (map && m_savedState && map->deSerializer().get() == m_savedState.get())
        map->setDeSerializer(zul::refptr<StateDeSerializerBase>());
    m_savedState.reset();
}

bool BrellixDidiro::saveState()
{
    zul::refptr<StateMap> map = stateMap();
    const QString path = stateFilePath();
    if (!map || path.isEmpty())
        return false;
    StateSerializer writer(map, nullptr);
    return writer.writeFile(path, {QStringLiteral("/Didiro/")}, applicationVersionText());
}

void BrellixDidiro::startIdleTimer(int intervalMs)
{
    m_idleTimer->setInterval(intervalMs);
    m_idleTimer->start();
}

void BrellixDidiro::setInitialized(bool initialized)
{
    if (!initialized) {
        m_initialized.store(false, std::memory_order_release);
        return;
    }
    if (isInitialized())
        return;
    // The audio thread's view of the decks: plain pointers to objects the controls hold for the
    // didiro's lifetime.
    const size_t n = deckControls.size();
    m_audioDecks.reset(new AudioDeck[n]);
    m_audioDeckCount = n;
    m_idleDecks.assign(n, IdleDeck());
    for (size_t i = 0; i < n; ++i) {
        AudioDeck& deck = m_audioDecks[i];
        if (deckControls[i]) {
            if (zul::refptr<TrackDeckControl> control = deckControls[i]->getTrackDeckControl())
                deck.trackDeck = control->getTrackDeck().get();
        }
        if (i < instantDoubleControls.size())
            deck.instantDouble = instantDoubleControls[i].get();
        if (i < audibleTimeCalculators.size())
            deck.calculator = audibleTimeCalculators[i].get();
    }
    if (zul::refptr<StateMap> map = stateMap()) {
        m_timeDisplayMode =
            map->findProperty("/Client/Preferences/Profile/Application/TimeDisplayMode");
        m_trackEndWarningTime =
            map->findProperty("/Client/Preferences/Profile/Application/TrackEndWarningTime");
    }
    m_initialized.store(true, std::memory_order_release);
}

double BrellixDidiro::audibleSeconds(int deck) const
{
    if (deck < 0 || size_t(deck) >= m_audioDeckCount)
        return 0.0;
    return m_audioDecks[size_t(deck)].audibleSeconds.load(std::memory_order_relaxed);
}

// ---- Stream ------------------------------------------------------------------------------------

void BrellixDidiro::setAudioInfo(const BrellixAudioInfo& info)
{
    const double rate = double(info.sampleRate);
    // A stream without a rate cannot be timed: the didiro keeps the rate it has.
    if (!(rate > 0.0))
        return;
    if (rate == m_sampleRate.load() && m_largestBlock.load() >= int(info.bufferSize))
        return;
    m_largestBlock.store(kAssumedBlock);
    m_sampleRate.store(rate);
    const size_t n = std::min<size_t>(m_numberOfDecks, deckControls.size());
    if (m_decksReady) {
        for (size_t i = 0; i < n; ++i) {
            if (i < audibleTimeCalculators.size() && audibleTimeCalculators[i])
                audibleTimeCalculators[i]->setAudioFormat(float(rate), float(kAssumedBlock));
            if (deckControls[i])
                deckControls[i]->setSampleRate(rate);
        }
    }
    for (size_t i = 0; i < n; ++i) {
        if (deckControls[i])
            deckControls[i]->setSampleRate(rate);
    }
    if (mixer)
        mixer->setSampleRate(float(rate));
}

// ---- Property reactions ------------------------------------------------------------------------

void BrellixDidiro::stateChanged(Property* property)
{
    if (!property)
        return;
    if (saveStateProperty && property == saveStateProperty.get()) {
        if (isOn(saveStateProperty) && !saveState())
            qCWarning(lcBrellixDidiro)
                << "The didiro state could not be saved to" << stateFilePath();
    } else if (m_quitProperty && property == m_quitProperty.get()) {
        if (isOn(m_quitProperty))
            prepareForQuit();
    }
}

void BrellixDidiro::prepareForQuit()
{
    for (size_t i = 0; i < deckControls.size(); ++i) {
        if (i < instantDoubleControls.size() && instantDoubleControls[i])
            instantDoubleControls[i]->releaseLocalSources();
        const zul::refptr<DeckControl>& deck = deckControls[i];
        if (!deck)
            continue;
        if (zul::refptr<TrackDeckControl> control = deck->getTrackDeckControl()) {
            if (zul::refptr<LoopControl> loops = control->loopControl())
                loops->unloadReset();
        }
        if (zul::refptr<ScratchControl> scratch = deck->scratchControl())
            scratch->setActiveMode(zul::refptr<ScratchControlBase>());
    }
    if (syncControl)
        syncControl->setQuitting(true); // and every deck's sync control
}

void BrellixDidiro::tick(BrellixTimer*, double, double delta)
{
    m_smoothedTickInterval = 0.4 * delta + 0.6 * m_smoothedTickInterval;
    const bool stalled = m_smoothedTickInterval >= kStallThreshold;
    setTwoState(m_midiPanicProperty, stalled);
}

void BrellixDidiro::deviceListChanged(zulDeviceListObserverEventType, zulDeviceListObservable*) {}

// ---- Idle tick ---------------------------------------------------------------------------------

void BrellixDidiro::idle()
{
    if (m_timer)
        m_timer->publishFlashStates();
    if (isInitialized())
        idleTick();
}

void BrellixDidiro::idleAndProcessEvents()
{
    idle();
    QCoreApplication::processEvents();
}

void BrellixDidiro::idleTick()
{
    // 1. The idle thread, as the timer knows it.
    if (m_timer)
        m_timer->setIdleThreadId(std::this_thread::get_id());

    // 2. The mixer chains' idle work (deck channels, preview, zone, cue, main); the decks' own
    // idle step (their event completions) runs from their channel chain.
    if (mixerControl) {
        if (zul::refptr<Mixer> chains = mixerControl->getMixer())
            chains->idle();
        // 3. and 5. Channel, cue and main meters.
        mixerControl->refreshMeters();
    }
    // 4. The main section: limiter meter and recorder time.
    idleMainSection();

    // 6. The zone and preview players' times.
    idlePlayers();

    // 7. The decks.
    for (size_t i = 0; i < deckControls.size() && i < m_idleDecks.size(); ++i)
        idleDeck(i);

    // 8. Property notifications deferred to the idle thread.
    if (zul::refptr<StateMap> map = stateMap()) {
        const Qt::HANDLE me = QThread::currentThreadId();
        if (map->idleThread() != me)
            map->setIdleThread(me);
        else
            map->addKnownThread(me);
        map->processDeferredNotifications();
    }

    // 9. A master tempo set from another thread.
    if (masterControl)
        masterControl->applyPendingMasterTempo();

    // 10. The didiro timer: idle tasks, fallback clock, registrations, receivers.
    if (m_timer)
        m_timer->deliverTicks();

    // 11. Sync.
    if (syncControl)
        syncControl->idle();

    // 12. Beat keeper: the master runs while the global group has a master.
    if (beatKeeperControl)
        beatKeeperControl->publish(m_syncUpdater && m_syncUpdater->group(0).hasMaster());

    // 13. Silence.
    publishSilence();

    // 14. Beat info for other units.
    if (beatInfoSender)
        beatInfoSender->sendBeatInfo();

    reportAudioFailures();
}

void BrellixDidiro::idlePlayers()
{
    zul::refptr<StateMap> map = stateMap();
    if (!map)
        return;
    const auto lookUp = [&map](zul::refptr<Property>& cached, const char* path) {
        if (!cached)
            cached = zul::refptr<Property>(map->getProperty(path));
        return cached.get();
    };
    if (zonePlayer) {
        const double rate = zonePlayer->outputSampleRate();
        double elapsed = 0.0, remaining = 0.0;
        if (rate > 0.0) {
            elapsed = zonePlayer->position() / rate;
            remaining = double(zonePlayer->trackLength()) / rate - elapsed;
        }
        setPlayerTime(lookUp(m_zoneCurrentTime, kZoneCurrentTimePath), elapsed);
        setPlayerTime(lookUp(m_zoneRemainingTime, kZoneRemainingTimePath), remaining);
    }
    if (previewPlayer) {
        const double rate = previewPlayer->outputSampleRate();
        const double length = double(previewPlayer->trackLength());
        const double elapsed = rate > 0.0 ? previewPlayer->position() / rate : 0.0;
        setPlayerTime(lookUp(m_previewCurrentTime, kPreviewCurrentTimePath), elapsed);
        // The share played goes to "PercentageComplete"; the controller's "Position" is its seek
        // request and is not written back.
        const double share = rate > 0.0 && length > 0.0 ? elapsed / (length / rate) : 0.0;
        setNormalized(lookUp(m_previewPercentage, kPreviewPercentagePath),
                      float(std::clamp(share, 0.0, 1.0)));
    }
}

void BrellixDidiro::idleMainSection()
{
    MainChannelControl* main = mixerControl ? mixerControl->mainControl() : nullptr;
    if (!main)
        return;

    // Limiter gain reduction: 0 dB shows 0, 8 dB or more of reduction shows full scale; a rising
    // value shows at once, a falling one decays by 0.08 per tick.
    if (LimiterControl* limiterControl = main->limiterControl()) {
        if (ChannelLimiter* limiter = limiterControl->limiter()) {
            const double db = ChannelLimiter::dbOfLevel(limiter->gain());
            const double g = std::clamp(-0.125 * db, 0.0, 1.0);
            const double shown =
                g >= m_shownGainReduction ? g : std::max(0.0, m_shownGainReduction - 0.08);
            m_shownGainReduction = shown;
            if (Property* meter = limiterControl->gainReduction()) {
                if (auto t = meter->translatorAs<MeterTranslator>())
                    t->setValue(float(2.0 * shown - shown * shown));
            }
        }
    }

    // Recorder time.
    if (RecorderControl* recorderControl = main->recorderControl()) {
        ChannelRecorder* recorder = recorderControl->recorder();
        if (recorder && recorder->state() == ChannelRecorder::Recording) {
            const double rate = double(recorder->recordingSampleRate());
            int hours = 0, minutes = 0, seconds = 0, tenths = 0;
            // A rate that is 0, subnormal, infinite or not a number shows zero time.
            if (std::isnormal(rate) && rate > 0.0) {
                const double total = double(recorder->recordedFrames()) / rate;
                const double whole = std::floor(total);
                hours = int(whole / 3600.0);
                minutes = int((whole - hours * 3600.0) / 60.0);
                seconds = int(whole - hours * 3600.0 - minutes * 60.0);
                tenths = int(std::floor((total - whole) * 10.0));
            }
            zul::refptr<StateMap> map = stateMap();
            const std::string node = recorderControl->getPath();
            if (map) {
                const QString text = QStringLiteral("%1:%2:%3")
                                         .arg(hours, 2, 10, QLatin1Char('0'))
                                         .arg(minutes, 2, 10, QLatin1Char('0'))
                                         .arg(seconds, 2, 10, QLatin1Char('0'));
                if (auto t = zul::refptr<Property>(map->getProperty(node + "/RecordTime"))
                                 ->translatorAs<StringTranslator>()) {
                    if (t->string() != text)
                        t->setString(text);
                }
                setInteger(map->getProperty(node + "/RecordTimeDecimals"), tenths);
            }
            recorderControl->checkFreeSpace();
        }
    }
}

void BrellixDidiro::idleDeck(size_t index)
{
    zul::refptr<TrackDeckControl> control = deckControls[index]
                                                ? deckControls[index]->getTrackDeckControl()
                                                : zul::refptr<TrackDeckControl>();
    if (!control)
        return;
    updatePlatterAngles(index, *control);
    updateTimeDisplay(index, *control);
}

void BrellixDidiro::updatePlatterAngles(size_t, TrackDeckControl& control)
{
    zul::refptr<BeatGrid> grid = control.beatGridControlGrid();
    zul::refptr<ITrackData> track = control.trackData();
    double beatsPerDegree = 0.01;
    double cue = 0.0;
    if (grid && control.isTrackLoaded()) {
        // One platter turn is 1.8 s of track time at the grid's average tempo.
        const double perDegree = grid->averageBpm() / 60.0 / (1.0 / 1.8) / 360.0;
        if (std::isfinite(perDegree) && perDegree > 0.0) {
            beatsPerDegree = perDegree;
            if (track && track->cueData())
                cue = grid->getBeatPositionForSamplePosition(track->cueData()->mainCuePosition());
            if (!std::isfinite(cue))
                cue = 0.0;
        }
    }
    const auto angle = [&](double beat) {
        double a = std::fmod((beat - cue) / beatsPerDegree + 30.0, 360.0) / 360.0;
        if (a < 0.0)
            a += 1.0;
        return std::isfinite(a) ? a : 0.0;
    };
    const std::string node = control.getPath();
    zul::refptr<StateMap> map = stateMap();
    if (!map)
        return;
    setNormalized(map->getProperty(node + "/NeedleAngle"),
                  float(angle(control.deckStatus().beatPosition)));
    if (grid) {
        Property* slip = map->getProperty(node + "/SlipModePosition");
        auto slipSample = slip->translatorAs<IntegerTranslator>();
        if (slipSample) {
            const double beat =
                grid->getBeatPositionForSamplePosition(double(slipSample->unnormalizedValue()));
            setNormalized(map->getProperty(node + "/SlipModeAngle"), float(angle(beat)));
        }
    }
}

void BrellixDidiro::updateTimeDisplay(size_t index, TrackDeckControl& control)
{
    IdleDeck& state = m_idleDecks[index];
    zul::refptr<TimeDisplayControl> display = control.timeDisplayControl();
    if (!display)
        return;
    // Two ticks out of three.
    if (++state.timeTicks % 3 == 0)
        return;
    zul::refptr<ITrackData> track = display->trackData();
    if (!track) {
        state.shownTrack = nullptr;
        return;
    }
    if (track.get() != state.shownTrack) {
        state.shownTrack = track.get();
        state.forceTimeUpdate = true;
        state.barsShown = false;
    }
    zul::refptr<BeatGrid> grid = control.beatGridControlGrid();
    zul::refptr<StateMap> map = stateMap();
    if (!grid || !map || !(grid->sampleRate() > 0.0))
        return;
    const std::string node = control.getPath();

    // The position: the slip position while slip mode runs, else the deck's play position.
    double p = control.deckStatus().beatPosition;
    if (isOn(zul::refptr<Property>(map->getProperty(node + "/SlipModeActive")))) {
        if (auto slip = zul::refptr<Property>(map->getProperty(node + "/SlipModePosition"))
                            ->translatorAs<IntegerTranslator>())
            p = grid->getBeatPositionForSamplePosition(double(slip->unnormalizedValue()));
    }
    if (!std::isfinite(p))
        return;

    // Track time, or real time at the deck's speed (never divided by less than 0.0025).
    double r = 1.0;
    auto trackTime = m_timeDisplayMode ? m_timeDisplayMode->translatorAs<TwoStateTranslator>()
                                       : zul::refptr<TwoStateTranslator>();
    if (trackTime && !trackTime->state()) {
        const double base = control.bpm();
        const double ratio = base > 0.0 ? control.currentTempo() / base : 1.0;
        r = std::isfinite(ratio) ? std::max(ratio, 0.0025) : 1.0;
    }
    const double rate = grid->sampleRate();
    const double elapsed = grid->getSamplePositionForBeatPosition(p) / rate / r;
    if (std::isfinite(elapsed) && (elapsed != state.storedElapsed || state.forceTimeUpdate)) {
        state.storedElapsed = elapsed;
        state.forceTimeUpdate = false;
        const double lengthRate = control.recordedSampleRate();
        const double length =
            lengthRate > 0.0 ? double(control.recordedLengthInSamples()) / lengthRate / r : 0.0;
        if (length > 0.0) {
            setNormalized(map->getProperty(node + "/SongPosition"),
                          float(std::clamp(elapsed / length, 0.0, 1.0)));
        }
        if (length > 0.0 &&
            (differs(elapsed, state.shownElapsed) || differs(length, state.shownLength))) {
            const int warningTime = int(preferenceValue(m_trackEndWarningTime, 0.0f));
            const double remaining = length - elapsed;
            const bool warning = warningTime >= 1 && control.isRunning() &&
                                 length > 2.0 * warningTime && remaining > 0.0 &&
                                 remaining < warningTime;
            display->setWarning(warning);
            setTimeFromSeconds(map->getProperty(node + "/ElapsedTime"), elapsed);
            setTimeFromSeconds(map->getProperty(node + "/RemainingTime"), elapsed - length);
            state.shownElapsed = elapsed;
            state.shownLength = length;
        }
    }

    // Bars from the first downbeat (beat 0 of the grid).
    const double downbeat = grid->getSamplePositionForBeatPosition(0.0);
    const double u = 0.0;
    if (!state.barsShown || downbeat != state.shownDownbeat || u != state.shownFirstBeat ||
        p != state.shownBarPosition) {
        state.barsShown = true;
        state.shownDownbeat = downbeat;
        state.shownFirstBeat = u;
        state.shownBarPosition = p;
        const double f = (u / 4.0 - std::floor(u / 4.0)) * 4.0;
        const double x = p - u + f;
        const double bars = x >= 0.0 ? std::floor((x + 4.0) / 4.0) : std::ceil((x - 4.0) / 4.0);
        setInteger(map->getProperty(node + "/BarsElapsed"), int(bars));
        const double lastBeat =
            grid->getBeatPositionForSamplePosition(double(control.recordedLengthInSamples()));
        if (std::isfinite(lastBeat))
            setInteger(map->getProperty(node + "/BarsRemaining"), int(1.0 + (lastBeat - p) / 4.0));
    }
}

void BrellixDidiro::publishSilence()
{
    if (!silenceControl || !silenceControl->silentProperty())
        return;
    setTwoState(silenceControl->silentProperty(), silenceControl->isSilent());
}

void BrellixDidiro::reportAudioFailures()
{
    const uint64_t failed = m_failedBlocks.load();
    const uint32_t syncFailures = m_syncUpdater ? m_syncUpdater->takeFailedBlocks() : 0u;
    if (syncFailures > 0)
        qCWarning(lcBrellixDidiro) << "The sync groups could not advance their clocks in"
                                   << syncFailures << "blocks (a beat that is not finite)";
    if (failed != m_reportedFailedBlocks) {
        qCWarning(lcBrellixDidiro)
            << "A part of the audio block failed in" << (failed - m_reportedFailedBlocks)
            << "blocks; the failure was caught on the audio thread";
        m_reportedFailedBlocks = failed;
    }
}

// ---- Audio block -------------------------------------------------------------------------------

void BrellixDidiro::process(float** mainOut, float** channelOuts, float** cueOut, float** zoneOut,
                            float** input, float** cueIn, float** spare, int frames)
{
    // 1. Nothing before the set-up is complete.
    if (!m_initialized.load(std::memory_order_acquire))
        return;
    // 2.
    m_processingStarted.store(true, std::memory_order_relaxed);
    if (frames <= 0)
        return;
    const int64_t now = m_timer ? int64_t(m_timer->streamTime()) : 0;

    // 3. A device without outputs only drives the mixer (the main chain on the input).
    if (!channelOuts) {
        try {
            if (mixer)
                mixer->process(mainOut, channelOuts, cueOut, zoneOut, input, cueIn, spare, frames);
        } catch (...) {
            m_failedBlocks.fetch_add(1, std::memory_order_relaxed);
        }
        return;
    }

    const double rate = m_sampleRate.load(std::memory_order_relaxed);
    try {
        // 4. The network services' stamp.
        networkStamp(now);
        // 5. Tasks queued for the audio thread.
        if (m_timer)
            m_timer->runAudioTasks();
        // 6. A longer block than any before.
        if (frames > m_largestBlock.load(std::memory_order_relaxed)) {
            m_largestBlock.store(frames, std::memory_order_relaxed);
            if (mixer)
                mixer->setSampleRate(float(rate));
        }
        // 7. Doubling requests, then each deck's queued events.
        for (size_t i = 0; i < m_audioDeckCount; ++i) {
            AudioDeck& deck = m_audioDecks[i];
            runDoubling(deck, now);
            if (deck.trackDeck)
                deck.trackDeck->eventManager().tryProcessEvents();
        }
        // 8. Sync groups (the global clock advances at the stream's rate).
        if (SyncControl* sync = syncControl.get())
            sync->setSampleRate(rate);
        if (m_syncUpdater && rate > 0.0)
            m_syncUpdater->syncBlock(rate, uint32_t(frames));
        // 9. Beat keeper.
        recordBeats();
        // 10. Audible time.
        accountAudibleTime(frames);
    } catch (...) {
        // Nothing may unwind into the device host; the idle tick reports the failure.
        m_failedBlocks.fetch_add(1, std::memory_order_relaxed);
    }

    // 12. The mixer.
    try {
        if (mixer)
            mixer->process(mainOut, channelOuts, cueOut, zoneOut, input, cueIn, spare, frames);
    } catch (...) {
        m_failedBlocks.fetch_add(1, std::memory_order_relaxed);
    }

    // 13. Silence on the main output, unless a deck plays.
    if (SilenceControl* silence = silenceControl.get())
        silence->setSilent(!silence->anyPlaying() &&
                           isSilentBuffer(mainOut, frames, kSilenceThreshold));

    // 14. Sync groups after the mixer.
    if (m_syncUpdater)
        m_syncUpdater->syncBlockDone(uint32_t(frames));
    // 16. Time accounting.
    accountTime(frames);
}

void BrellixDidiro::networkStamp(int64_t now)
{
    networkService::NetworkTimeController* time = networkTimeController.get();
    if (!time)
        return;
    time->setCurrentTime(double(now));
    if (networkService::BeatInfoSender* sender = beatInfoSender.get())
        sender->snapshot(now);
}

void BrellixDidiro::runDoubling(AudioDeck& deck, int64_t now)
{
    InstantDoubleControl* doubling = deck.instantDouble;
    TrackDeck* trackDeck = deck.trackDeck;
    if (!doubling || !trackDeck)
        return;
    InstantDoubleControl::DoublingRequest& request = doubling->request();
    const int state = request.state.load();
    if (state == InstantDoubleControl::None)
        return;
    const int k = request.sourceIndex.load() - 1;
    double source = 0.0;
    double elapsedNs = 0.0;
    if (state == InstantDoubleControl::Local && k >= 0) {
        if (!doubling->localSourcePosition(k, source))
            return;
    } else if (state == InstantDoubleControl::Remote && k >= 0) {
        InstantDoubleControl::RemoteRecord record;
        int64_t stamp = 0;
        if (!doubling->remoteRecord(k, record, stamp))
            return;
        source = InstantDoubleControl::positionOf(record);
        elapsedNs = double(now - (stamp + request.clockOffset.load()));
    } else {
        return;
    }

    const zul::refptr<BeatGrid>& grid = trackDeck->stack().beatGrid();
    if (!(source > 0.0) || !grid || grid->anchorCollection().anchors().empty())
        return;
    double target = source + std::ceil(elapsedNs * grid->sampleRate() / 1e9);
    const double loopStart = request.loopStart.load();
    const double loopEnd = request.loopEnd.load();
    if (loopEnd > 0.0) {
        const double tolerance = request.tolerance.load();
        if (target > loopEnd && loopEnd > loopStart)
            target = loopStart + std::fmod(target - loopEnd, loopEnd - loopStart);
        // Too close to an edge of the loop: try again at a later block.
        if (!(loopStart + tolerance < target && target < loopEnd - tolerance))
            return;
    }
    if (!std::isfinite(target))
        return;
    InstantDoubleEvents::Jump jump(grid->getBeatPositionForSamplePosition(target));
    EventManager& events = trackDeck->eventManager();
    events.dispatchEvent(jump);
    if (request.playRequested.load()) {
        PlaybackEvents::Play play;
        events.dispatchEvent(play);
    }
    doubling->resetRequest();
}

void BrellixDidiro::recordBeats()
{
    BeatKeeperControl* keeper = beatKeeperControl.get();
    if (!keeper)
        return;
    for (size_t i = 0; i < m_audioDeckCount; ++i) {
        if (TrackDeck* deck = m_audioDecks[i].trackDeck)
            keeper->recordDeckBeat(int(i), deck->lastBeatPosition());
    }
    const zul::SyncUpdater::Group* global = m_syncUpdater ? &m_syncUpdater->group(0) : nullptr;
    keeper->recordMasterBeat(global && global->hasMaster() ? global->currentBeat() : 0.0);
}

void BrellixDidiro::accountAudibleTime(int frames)
{
    if (!m_decksReady || m_audioDeckCount == 0 || frames <= 0)
        return;
    for (size_t i = 0; i < m_audioDeckCount; ++i) {
        AudioDeck& deck = m_audioDecks[i];
        DeckAudibleTimeCalculator* calculator = deck.calculator;
        if (!calculator)
            continue;
        const double rate = double(calculator->sampleRate());
        if (!(rate > 0.0))
            continue;
        // A deck is heard while it moves through a loaded track.
        TrackDeck* trackDeck = deck.trackDeck;
        const bool audible = trackDeck && trackDeck->isTrackLoaded() &&
                             trackDeck->lastBeatRangeEnd() != trackDeck->lastBeatPosition();
        const double seconds =
            audible ? deck.audibleSeconds.load(std::memory_order_relaxed) + double(frames) / rate
                    : 0.0;
        deck.audibleSeconds.store(seconds, std::memory_order_relaxed);
        // The sync control reads the audible time in whole milliseconds from the first word.
        calculator->setWord(0, int32_t(std::min(seconds * 1000.0, 2147483647.0)));
    }
}

void BrellixDidiro::accountTime(int frames)
{
    BrellixTimer* timer = m_timer.get();
    const double rate = m_sampleRate.load(std::memory_order_relaxed);
    if (!timer || !(rate > 0.0))
        return;
    const double seconds = double(frames) / rate;
    if (!timer->fallbackRunning()) {
        if (seconds > kFallbackBlockSeconds)
            timer->setFallbackRequested(true);
        timer->accountBlock(seconds);
    } else if (seconds <= kFallbackBlockSeconds) {
        timer->setFallbackRequested(false);
    }
}
