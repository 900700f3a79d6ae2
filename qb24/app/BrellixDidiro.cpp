#include "app/BrellixDidiro.h"

#include "app/ApplicationProperties.h"
#include "app/AutoPlayControl.h"
#include "app/BeatInfoSender.h"
#include "app/BeatInfoSenderControl.h"
#include "app/BeatKeeperControl.h"
#include "app/Configuration.h"
#include "app/DeckAudibleTimeCalculator.h"
#include "app/DeckControl.h"
#include "app/DeckDoubleControl.h"
#include "app/GigTimerControl.h"
#include "app/ITrackDataFactory.h"
#include "app/LegacyControl.h"
#include "app/MasterControl.h"
#include "app/Mixer.h"
#include "app/MixerControl.h"
#include "app/NetworkTimeController.h"
#include "app/SampleRateReceiver.h"
#include "app/SilenceControl.h"
#include "app/SyncControl.h"
#include "app/SyncUpdater.h"
#include "statemap/io/StateDeSerializer.h"
#include "statemap/io/StateSerializer.h"
#include "statemap/translators/TwoStateTranslator.h"
#include "statemap/tree/StateMap.h"
#include "tables/LoggingCategories.h"

#include <QCoreApplication>
#include <QDir>

namespace {
// Buffer size the didiro works with once a stream is known.
constexpr uint32_t kDidiroBufferSize = 512;
}  // namespace

BrellixDidiro::BrellixDidiro(StateMap* stateMap, BrellixTimer* timer, zulDeviceManager* deviceManager,
                             LocationControl* locationControl)
    : QObject(nullptr),
      RefcountedStateNode(nullptr, "Didiro", stateMap),
      m_timer(timer),
      m_deviceManager(deviceManager),
      m_locationControl(locationControl),
      m_numberOfDecks(Configuration::numberOfDecks(stateMap))
{
    m_syncUpdater = new zul::SyncUpdater;
    m_syncUpdater->retain();

    const QString path = stateFilePath();
    if (stateMap && !path.isEmpty()) {
        auto* reader = new StateDeSerializer(zul::refptr<StateMap>(stateMap), applicationVersion());
        zul::refptr<StateDeSerializerBase> keep(reader);
        // A missing file gives an empty document, which restores nothing.
        reader->setDocument(reader->readJsonFile(path));
        stateMap->setDeSerializer(keep);
        m_savedState = keep;
    }
}

BrellixDidiro::~BrellixDidiro()
{
    m_idleTimer.stop();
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
    QCoreApplication::processEvents();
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
