#include "app/BrellixDidiro.h"

#include "app/ApplicationProperties.h"
#include "app/AutoPlayControl.h"
#include "app/BeatInfoSender.h"
#include "app/BeatInfoSenderControl.h"
#include "app/BeatKeeperControl.h"
#include "didiro/Configuration.h"
#include "app/DeckAudibleTimeCalculator.h"
#include "app/DeckControl.h"
#include "app/DeckDoubleControl.h"
#include "app/GigTimerControl.h"
#include "app/ITrackDataFactory.h"
#include "app/LegacyControl.h"
#include "app/MasterControl.h"
#include "app/NetworkTimeController.h"
#include "app/SampleRateReceiver.h"
#include "app/SilenceControl.h"
#include "app/SyncControl.h"
#include "app/SyncUpdater.h"
#include "didiro/BrellixTimer.h"
#include "didiro/K7BrellixPathHandler.h"
#include "didiro/Mixer.h"
#include "didiro/MixerControl.h"
#include "statemap/io/StateDeSerializer.h"
#include "statemap/io/StateSerializer.h"
#include "statemap/translators/StringTranslator.h"
#include "statemap/translators/TwoStateTranslator.h"
#include "statemap/tree/StateMap.h"
#include "tables/LoggingCategories.h"

#include <QCoreApplication>
#include <QDir>

#include <thread>

namespace {
// Smoothed didiro time between idle ticks (seconds) from which the idle thread counts as stalled.
constexpr double kStallThreshold = 5.0;
// Buffer size the didiro works with once a stream is known.
constexpr uint32_t kDidiroBufferSize = 512;
} // namespace

BrellixDidiro::BrellixDidiro(StateMap* stateMap, BrellixTimer* timer,
                             zulDeviceManager* deviceManager, LocationControl* locationControl)
    : QObject(nullptr),
      RefcountedStateNode(nullptr, "Didiro", stateMap), BrellixTimer::TimeReceiver(timer),
      m_timer(timer), m_deviceManager(deviceManager), m_locationControl(locationControl),
      m_numberOfDecks(Configuration::numberOfDecks(stateMap))
{
    m_syncUpdater = new zul::SyncUpdater;
    m_syncUpdater->retain();

    // The timer observes the decks' and the master's tempo and play state under "/Didiro".
    if (m_timer)
        m_timer->attachToDidiro(this);
    connect(&m_idleTimer, &QTimer::timeout, this, &BrellixDidiro::idle);

    const QString path = stateFilePath();
    if (stateMap && !path.isEmpty()) {
        auto* reader = new StateDeSerializer(zul::refptr<StateMap>(stateMap), applicationVersion());
        zul::refptr<StateDeSerializerBase> keep(reader);
        // A missing file gives an empty document, which restores nothing.
        reader->setDocument(reader->readJsonFile(path));
        stateMap->setDeSerializer(keep);
        m_savedState = keep;
    }

    // The content paths of the instrument host resolve the location placeholders.
    K7BrellixPathHandler::installFactory(K7BrellixPathHandler::factory());

    // A state file saved under another configuration is never applied.
    const QString configuration = Configuration::name(stateMap);
    m_configurationProperty = createProperty("Configuration", State::makeString(configuration), 0);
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

    if (m_timer)
        m_timer->addReceiver(this);
}

void BrellixDidiro::tick(BrellixTimer*, double, double delta)
{
    m_smoothedTickInterval = 0.4 * delta + 0.6 * m_smoothedTickInterval;
    const bool stalled = m_smoothedTickInterval >= kStallThreshold;
    auto panic = m_midiPanicProperty ? m_midiPanicProperty->translatorAs<TwoStateTranslator>()
                                     : zul::refptr<TwoStateTranslator>();
    if (panic && panic->state() != stalled)
        panic->setState(stalled);
}

BrellixDidiro::~BrellixDidiro()
{
    m_idleTimer.stop();
    if (m_timer)
        m_timer->removeReceiver(this);
    saveState();
    detachSavedState();
    if (m_syncUpdater)
        m_syncUpdater->release();
}

QString BrellixDidiro::stateFilePath() const
{
    zul::refptr<StateMap> map = stateMap();
    if (!map)
        return QString();
    const QString folder = map->getValue("/Client/Locations/StatePath").toString();
    if (folder.isEmpty())
        return QString();
    return QDir(folder).filePath(QString::fromLatin1(kStateFileName));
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
    return writer.writeFile(path, {QStringLiteral("/Didiro/")}, applicationVersion());
}

void BrellixDidiro::setStreamInfo(const BrellixAudioInfo& info)
{
    const double rate = static_cast<double>(info.sampleRate);
    if (rate == m_sampleRate && m_bufferSize >= info.bufferSize)
        return;
    m_bufferSize = kDidiroBufferSize;
    m_sampleRate = rate;
    if (m_controlsCreated) {
        for (const auto& calculator : audibleTimeCalculators) {
            if (calculator)
                calculator->setSampleRate(rate);
        }
    }
    for (const auto& deck : deckControls) {
        if (!deck)
            continue;
        for (SampleRateReceiver* receiver : deck->sampleRateReceivers())
            receiver->setSampleRate(rate);
    }
    if (mixer)
        mixer->setSampleRate(rate);
}

void BrellixDidiro::runPendingWork()
{
    idle();
    QCoreApplication::processEvents();
}

void BrellixDidiro::process(float** mainOut, float** channelOuts, float** cueOut, float** zoneOut,
                            float** input, float** cueIn, float** spare, int frames)
{
    if (!m_controlsCreated || frames <= 0)
        return;
    m_processingStarted.store(true);
    if (m_timer)
        m_timer->runAudioTasks();
    if (mixer) {
        // The mixer's buffers were sized for the largest device block when it was built, so this
        // allocates nothing.
        if (uint32_t(frames) > m_bufferSize) {
            m_bufferSize = uint32_t(frames);
            mixer->setSampleRate(float(m_sampleRate));
        }
        mixer->process(mainOut, channelOuts, cueOut, zoneOut, input, cueIn, spare, frames);
    }
    // A device without outputs only drives the mixer (the main chain on the input).
    if (!channelOuts)
        return;
    if (!m_timer || m_sampleRate <= 0.0)
        return;
    const double seconds = double(frames) / m_sampleRate;
    if (!m_timer->fallbackRunning()) {
        if (seconds > double(BrellixTimer::kFallbackStep))
            m_timer->setFallbackRequested(true);
        m_timer->accountBlock(seconds);
    } else if (seconds <= double(BrellixTimer::kFallbackStep)) {
        m_timer->setFallbackRequested(false);
    }
}

void BrellixDidiro::idle()
{
    if (m_timer)
        m_timer->publishFlashStates();
    if (!m_controlsCreated)
        return;
    if (m_timer)
        m_timer->setIdleThreadId(std::this_thread::get_id());
    // The mixer chains' idle work (meters, deferred stage work), then the timer: deferred calls,
    // the fallback clock, registrations and the time receivers.
    if (mixer)
        mixer->idle();
    if (m_timer)
        m_timer->deliverTicks();
}

void BrellixDidiro::startIdleTimer(int intervalMs)
{
    m_idleTimer.setInterval(intervalMs);
    m_idleTimer.start();
}

void BrellixDidiro::stateChanged(Property* property)
{
    if (!property || !saveStateProperty || property != saveStateProperty.get())
        return;
    auto trigger = property->translatorAs<TwoStateTranslator>();
    if (trigger && trigger->state() && !saveState())
        qCWarning(lcBrellixDidiro) << "The didiro state could not be saved to" << stateFilePath();
}
