#include "didiro/core/InstantDoubleControl.h"

#include "devices/UDisksDeviceWithMountCache.h"
#include "devices/zulDeviceHotPlugger.h"
#include "devices/zulDeviceManager.h"
#include "didiro/Configuration.h"
#include "didiro/core/BeatInfoHost.h"
#include "didiro/core/BeatInfoSenderControl.h"
#include "didiro/core/NetworkTimeController.h"
#include "didiro/deck/TrackDeck.h"
#include "didiro/deck/TrackDeckControl.h"
#include "didiro/deckcontrol/DeckControl.h"
#include "didiro/events/BeatGridEvents.h"
#include "didiro/events/EventManager.h"
#include "didiro/events/TimeStretchingEvents.h"
#include "didiro/deckparts/LoopControl.h"
#include "didiro/deckparts/SpeedSliderControl.h"
#include "didiro/mixer/PreferenceStates.h"
#include "didiro/trackdata/BeatGrid.h"
#include "didiro/trackdata/ITrackData.h"
#include "librarian/KeyIndex.h"
#include "network/exchange/NetworkExchangeHost.h"
#include "network/exchange/NetworkExchangeHostEnumerator.h"
#include "statemap/translators/DoubleTranslator.h"
#include "statemap/translators/IntegerTranslator.h"
#include "statemap/translators/NormalizedFloatTranslator.h"
#include "statemap/translators/StringListTranslator.h"
#include "statemap/translators/StringTranslator.h"
#include "statemap/translators/TwoStateTranslator.h"
#include "statemap/tree/State.h"
#include "statemap/tree/StateMap.h"
#include "tables/NetworkPathPrefixes.h"
#include "tables/StreamingIdentity.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStorageInfo>
#include <QThread>
#include <QTimer>
#include <QUuid>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

bool instantDoubleFlagOn(const zul::refptr<Property>& property)
{
    zul::refptr<TwoStateTranslator> t =
        property ? property->translatorAs<TwoStateTranslator>() : zul::refptr<TwoStateTranslator>();
    return t && t->state();
}

// The units whose remote properties this unit subscribed to, shared by the controls of every
// deck: changed by a registration run on the idle thread, read by the candidate search on the
// thread of the request.
std::mutex g_registeredMutex;
QStringList g_registeredUnits;

// Where a network path's unit id ends: "net://" or "/net:/" and the 38-character braced id.
constexpr int kUnitIdEnd = 44;
// Where the search for the end of a network path's device starts.
constexpr int kDeviceSearchStart = 10;

zul::refptr<Property> find(StateMap* map, const std::string& path)
{
    return map ? map->findProperty(path) : zul::refptr<Property>();
}

QString textAt(StateMap* map, const std::string& path)
{
    const zul::refptr<Property> p = find(map, path);
    if (!p)
        return QString();
    if (zul::refptr<StringTranslator> t = p->translatorAs<StringTranslator>())
        return t->string();
    if (zul::refptr<StringListTranslator> t = p->translatorAs<StringListTranslator>())
        return t->string();
    return QString();
}

bool onAt(StateMap* map, const std::string& path)
{
    return instantDoubleFlagOn(find(map, path));
}

void setOn(StateMap* map, const std::string& path, bool on)
{
    const zul::refptr<Property> p = find(map, path);
    if (zul::refptr<TwoStateTranslator> t = p ? p->translatorAs<TwoStateTranslator>() : nullptr)
        t->setState(on);
}

void press(StateMap* map, const std::string& path)
{
    setOn(map, path, true);
    setOn(map, path, false);
}

void setTextAt(StateMap* map, const std::string& path, const QString& text)
{
    const zul::refptr<Property> p = find(map, path);
    if (zul::refptr<StringTranslator> t = p ? p->translatorAs<StringTranslator>() : nullptr)
        t->setString(text);
}

// A Double property's value, or a NormalizedFloat's unnormalized value; 0 otherwise.
double doubleAt(StateMap* map, const std::string& path)
{
    const zul::refptr<Property> p = find(map, path);
    if (!p)
        return 0.0;
    if (const zul::refptr<DoubleTranslator> t = p->translatorAs<DoubleTranslator>())
        return t->value();
    if (const zul::refptr<NormalizedFloatTranslator> t =
            p->translatorAs<NormalizedFloatTranslator>())
        return t->unnormalized();
    return 0.0;
}

bool hasIntegerAt(StateMap* map, const std::string& path, int& value)
{
    const zul::refptr<Property> p = find(map, path);
    const zul::refptr<IntegerTranslator> t = p ? p->translatorAs<IntegerTranslator>() : nullptr;
    if (t)
        value = t->unnormalizedValue();
    return bool(t);
}

std::string deckPath(int deckNumber, const std::string& name)
{
    return "/Didiro/Deck" + std::to_string(deckNumber) + "/" + name;
}

// A decimal deck number written as text; 0 when the text is none.
int deckNumberOf(const QString& text)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok, 10);
    return ok ? n : 0;
}

// One mirrored value of another unit: the JSON object of
// "/RemoteState/<unit>/RemoteProperties<path>"; `exists` tells whether the mirror is there.
struct RemoteValue
{
    bool exists = false;
    QJsonObject object;

    bool state() const { return object.value(QStringLiteral("state")).toBool(false); }
    double number() const { return object.value(QStringLiteral("value")).toDouble(0.0); }
    int integer() const { return int(std::lround(number())); }
    QString text() const { return object.value(QStringLiteral("string")).toString(); }
};

RemoteValue remoteValue(StateMap* map, const QString& unit, const std::string& path)
{
    RemoteValue value;
    const zul::refptr<Property> p =
        find(map, "/RemoteState/" + unit.toStdString() + "/RemoteProperties" + path);
    const zul::refptr<StringTranslator> t = p ? p->translatorAs<StringTranslator>() : nullptr;
    if (!t)
        return value;
    value.exists = true;
    value.object = QJsonDocument::fromJson(t->string().toUtf8()).object();
    return value;
}

// A network path up to (not including) the first "/" at or after `from`; all of it when none.
QString networkPathUpTo(const QString& path, int from)
{
    const int slash = path.indexOf(QLatin1Char('/'), from);
    return slash < 0 ? path : path.left(slash);
}

// The network path's device: up to the second "/" found from index 10 on.
QString networkDeviceOf(const QString& path)
{
    const int first = path.indexOf(QLatin1Char('/'), kDeviceSearchStart);
    if (first < 0)
        return path;
    return networkPathUpTo(path, first + 1);
}

QString storageRootOf(const QString& path)
{
    return QStorageInfo(path).rootPath();
}

// "Off", "TempoSync" or "BeatOrBarSync" against the sync-mode preference: a deck follows sync
// unless it is off, or tempo-synced while the unit's preference is not "Tempo".
bool followsSync(const QString& mode, const QString& preference)
{
    return !mode.isEmpty() && mode != QLatin1String("Off") &&
           !(mode == QLatin1String("TempoSync") && preference != QLatin1String("Tempo"));
}

bool isPadViewRefused(const QString& view)
{
    return view == QLatin1String("SLICER") || view == QLatin1String("FIXED");
}

} // namespace

InstantDoubleControl::InstantDoubleControl(StateNode* deckNode, StateMap* stateMap, int deckIndex,
                                           BrellixTimer* timer,
                                           zulNetworkExchange::AbstractNetwork* network,
                                           zulDeviceManager* deviceManager,
                                           BeatInfoSenderControl* beatInfoSenderControl)
    : RefcountedStateNode(deckNode, "InstantDouble", stateMap), BrellixTimer::TimeReceiver(timer),
      m_deckIndex(deckIndex), m_network(network), m_deviceManager(deviceManager),
      m_beatInfoSenderControl(beatInfoSenderControl), m_timer(timer)
{
    if (stateMap) {
        const std::string track = "/Didiro/Deck" + std::to_string(deckIndex + 1) + "/Track/";
        m_songLoading = zul::refptr<Property>(stateMap->getProperty(track + "SongLoading"));
        m_songAnalyzed = zul::refptr<Property>(stateMap->getProperty(track + "SongAnalyzed"));
        m_trackName = zul::refptr<Property>(stateMap->getProperty(track + "TrackName"));
        m_trackUri = zul::refptr<Property>(stateMap->getProperty(track + "TrackUri"));
        m_sync = createProperty("Sync", State::makeActionTrigger("Off", "On"), 0x1F);
        m_keySync = createProperty("KeySync", State::makeActionTrigger("Off", "On"), 0x1F);
        m_streamingQualityMismatch =
            createProperty("StreamingQualityMismatch", State::makeActionTrigger("Off", "On"), 0);
        m_pickerInformation = zul::refptr<Property>(
            stateMap->getProperty("/Client/Librarian/DevicesController/RemoteDeckPickerInformation"));
        if (m_pickerInformation)
            m_pickerInformation->addObserver(this);
    }
    if (network) {
        m_enumerator = new zulNetworkExchange::HostEnumerator(
            zul::refptr<zulNetworkExchange::AbstractNetwork>(network),
            {QStringLiteral("StateMap"), QStringLiteral("FileTransfer")}, false);
        // The reports arrive on the network thread; the control takes them on its own.
        QObject::connect(m_enumerator, &zulNetworkExchange::HostEnumerator::hostAdded, &m_context,
                         [this](zul::refptr<zulNetworkExchange::Host> host) { hostAdded(host); },
                         Qt::QueuedConnection);
        QObject::connect(m_enumerator, &zulNetworkExchange::HostEnumerator::hostRemoved,
                         &m_context,
                         [this](zul::refptr<zulNetworkExchange::Host> host) { hostRemoved(host); },
                         Qt::QueuedConnection);
        m_enumerator->start();
    }
    if (auto* deck = dynamic_cast<DeckControl*>(deckNode)) {
        const zul::refptr<TrackDeckControl> control = deck->getTrackDeckControl();
        m_trackDeckControl = zul::weakptr<TrackDeckControl>(control.get());
        if (control)
            m_trackDeck = control->getTrackDeck();
    }
    if (m_trackDeck) {
        m_trackDeck->eventManager().addHandler(this, &InstantDoubleControl::onBeatGridUpdated);
        // Completed on the idle thread: the handler reads properties and track data.
        m_trackDeck->eventManager().addCompletionHandler(this, &InstantDoubleControl::onKeySync);
    }
    if (m_timer)
        m_timer->addReceiver(this);
}

InstantDoubleControl::~InstantDoubleControl()
{
    if (m_pickerInformation)
        m_pickerInformation->removeObserver(this);
    if (m_enumerator) {
        m_enumerator->disconnect(&m_context);
        if (m_enumerator->thread() == QThread::currentThread())
            delete m_enumerator;
        else
            m_enumerator->deleteLater();
    }
    if (m_timer)
        m_timer->removeReceiver(this);
    if (m_trackDeck) {
        m_trackDeck->eventManager().removeHandler(this, &InstantDoubleControl::onBeatGridUpdated);
        m_trackDeck->eventManager().removeCompletionHandler(this, &InstantDoubleControl::onKeySync);
    }
}

void InstantDoubleControl::setPendingTrack(const QString& uri, const QString& path)
{
    if (uri.isEmpty() && path.isEmpty()) {
        m_pending.reset();
        m_waiting.store(false);
        return;
    }
    m_pending = std::make_shared<const PendingTrack>(PendingTrack{uri, path});
    m_waiting.store(true);
}

QString InstantDoubleControl::pendingUri() const
{
    return m_pending ? m_pending->uri : QString();
}

QString InstantDoubleControl::pendingPath() const
{
    return m_pending ? m_pending->path : QString();
}

void InstantDoubleControl::onBeatGridUpdated(BeatGridEvents::BeatGridUpdated& event)
{
    // Nothing awaited, or an update without track data: no effect.
    if (!m_waiting.load(std::memory_order_acquire) || !event.trackData)
        return;
    m_updatedTrack.store(event.trackData.get(), std::memory_order_release);
    m_checkDue.store(true, std::memory_order_release);
}

void InstantDoubleControl::checkPendingTrack()
{
    if (!m_checkDue.exchange(false))
        return;
    const void* updated = m_updatedTrack.exchange(nullptr);
    const std::shared_ptr<const PendingTrack> pending = m_pending;
    if (!pending || !updated || !m_trackDeck)
        return;
    // The update's track data is still the deck's: it is alive and may be asked for its texts.
    zul::refptr<ITrackData> track = m_trackDeck->trackData();
    if (!track || static_cast<const void*>(track.get()) != updated)
        return;
    const bool matches = (!pending->uri.isEmpty() && pending->uri == track->uri()) ||
                         (!pending->path.isEmpty() && pending->path == track->path());
    if (!matches)
        return;
    // The grid of the copy can come before its load has finished: look again at the next tick.
    if (instantDoubleFlagOn(m_songLoading) || !instantDoubleFlagOn(m_songAnalyzed)) {
        const void* expected = nullptr;
        m_updatedTrack.compare_exchange_strong(expected, updated);
        m_checkDue.store(true);
        return;
    }
    setPendingTrack(QString(), QString());
    doPositionSync();
}


void InstantDoubleControl::tick(BrellixTimer*, double, double)
{
    checkPendingTrack();
    if (m_armWhenPlaying.load() != None && onAt(stateMap().get(), ownPath("PlayState")))
        m_request.state.store(m_armWhenPlaying.exchange(None));
}

void InstantDoubleControl::setBeatInfoInterfaces(
    const std::vector<zul::refptr<networkService::BeatInfoInterface>>& decks)
{
    std::lock_guard<std::mutex> lock(m_tableMutex);
    m_decks = decks;
}

size_t InstantDoubleControl::beatInfoInterfaceCount() const
{
    std::lock_guard<std::mutex> lock(m_tableMutex);
    return m_decks.size();
}

void InstantDoubleControl::setLocalSources(
    const std::vector<zul::refptr<networkService::BeatInfoInterface>>& sources)
{
    std::vector<zul::refptr<networkService::BeatInfoInterface>> previous;
    {
        std::lock_guard<std::mutex> lock(m_tableMutex);
        previous.swap(m_localSources);
        m_localSources = sources;
    }
}

void InstantDoubleControl::setRemoteTable(const std::vector<RemoteRecord>& records,
                                          int64_t timeStamp)
{
    std::lock_guard<std::mutex> lock(m_tableMutex);
    m_remoteCount = int(std::min<size_t>(records.size(), kMaxRemoteRecords));
    std::copy_n(records.begin(), m_remoteCount, m_remoteRecords.begin());
    m_remoteTimeStamp = timeStamp;
}

void InstantDoubleControl::releaseLocalSources()
{
    std::vector<zul::refptr<networkService::BeatInfoInterface>> previous;
    std::lock_guard<std::mutex> lock(m_tableMutex);
    previous.swap(m_localSources);
}

size_t InstantDoubleControl::localSourceCount() const
{
    std::lock_guard<std::mutex> lock(m_tableMutex);
    return m_localSources.size();
}

bool InstantDoubleControl::localSourcePosition(int k, double& position) const
{
    std::unique_lock<std::mutex> lock(m_tableMutex, std::try_to_lock);
    if (!lock.owns_lock() || k < 0 || size_t(k) >= m_localSources.size() || !m_localSources[k])
        return false;
    position = positionOf(m_localSources[size_t(k)]->beatInfo());
    return true;
}

bool InstantDoubleControl::remoteRecord(int k, RemoteRecord& record, int64_t& timeStamp) const
{
    std::unique_lock<std::mutex> lock(m_tableMutex, std::try_to_lock);
    if (!lock.owns_lock() || k < 0 || k >= m_remoteCount)
        return false;
    record = m_remoteRecords[size_t(k)];
    timeStamp = m_remoteTimeStamp;
    return true;
}

void InstantDoubleControl::resetRequest()
{
    m_request.state.store(None);
    m_request.auxiliary.store(0.0);
    m_request.playRequested.store(false);
}

void InstantDoubleControl::onTrackLoaded(const zul::refptr<ITrackData>& trackData)
{
    checkLoadedStream(trackData);
}

void InstantDoubleControl::checkLoadedStream(const zul::refptr<ITrackData>& trackData)
{
    if (!trackData)
        return;
    const QString uri = trackData->uri();
    if (uri.isEmpty() || pendingUri() != uri)
        return;
    const int64_t length = int64_t(trackData->trackLength());
    const int doubling = m_doubling.load();
    QTimer::singleShot(0, &m_context, [this, uri, length, doubling] {
        // A newer doubling or a wait that has ended meanwhile is left alone.
        if (doubling != m_doubling.load() || pendingUri() != uri || m_sourceTrackLength == -1 ||
            length == m_sourceTrackLength)
            return;
        setOn(stateMap().get(), ownPath("InstantDouble/StreamingQualityMismatch"), true);
        m_sourceTrackLength = -1;
        setPendingTrack(QString(), QString());
        setSyncTrigger(false);
    });
}

double InstantDoubleControl::positionOf(const RemoteRecord& record)
{
    static_assert(sizeof(RemoteRecord) == 4 * sizeof(double), "a record holds four doubles");
    double values[4];
    std::memcpy(values, record.data(), sizeof values);
    return values[3];
}

// ---- Registration with the other units
// ------------------------------------------------------------

void InstantDoubleControl::setNetworkTimeController(
    networkService::NetworkTimeController* timeController)
{
    m_timeController = timeController;
}

QStringList InstantDoubleControl::remotePropertySet()
{
    static const char* const kDeckPaths[] = {
        "Track/TrackNetworkPath",     "Track/TrackUri",        "Track/TrackLength",
        "Track/CurrentLoopInPosition", "Track/CurrentLoopOutPosition", "Track/LoopEnableState",
        "Track/SongAnalyzed",         "Track/KeyLock",         "Track/CurrentKeyIndex",
        "Track/Bleep",                "CurrentBPM",            "PlayState",
        "Pads/View",                  "SyncMode"};
    QStringList paths;
    for (int deck = 1; deck <= kMaxRemoteDecks; ++deck) {
        for (const char* name : kDeckPaths)
            paths.append(QString::fromStdString(deckPath(deck, name)));
    }
    paths << QStringLiteral("/Didiro/DeckCount") << QStringLiteral("/GUI/Decks/Deck/ActiveDeck")
          << QStringLiteral("/Client/Librarian/DevicesController/CurrentDevice")
          << QStringLiteral("/Client/Preferences/Profile/Application/SyncMode");
    return paths;
}

QStringList InstantDoubleControl::registeredUnits()
{
    std::lock_guard<std::mutex> lock(g_registeredMutex);
    return g_registeredUnits;
}

void InstantDoubleControl::hostAdded(const zul::refptr<zulNetworkExchange::Host>& host)
{
    if (!host)
        return;
    noteUnitAdded(host->uuid().toString());
    QTimer::singleShot(kRegistrationDelayMs, &m_context, [this] { doRegistration(); });
}

void InstantDoubleControl::hostRemoved(const zul::refptr<zulNetworkExchange::Host>& host)
{
    if (!host)
        return;
    noteUnitRemoved(host->uuid().toString());
    QMetaObject::invokeMethod(&m_context, [this] { doRegistration(); }, Qt::QueuedConnection);
}

void InstantDoubleControl::noteUnitAdded(const QString& unitId)
{
    std::lock_guard<std::mutex> lock(m_registrationMutex);
    if (!m_pendingRegistrations.contains(unitId))
        m_pendingRegistrations.append(unitId);
}

void InstantDoubleControl::noteUnitRemoved(const QString& unitId)
{
    std::lock_guard<std::mutex> lock(m_registrationMutex);
    if (!m_pendingUnregistrations.contains(unitId))
        m_pendingUnregistrations.append(unitId);
}

void InstantDoubleControl::doRegistration()
{
    QStringList added, removed;
    {
        std::lock_guard<std::mutex> lock(m_registrationMutex);
        added.swap(m_pendingRegistrations);
        removed.swap(m_pendingUnregistrations);
    }
    if (added.isEmpty() && removed.isEmpty())
        return;
    zul::refptr<StateMap> map = stateMap();
    const QStringList paths = remotePropertySet();
    // A request per path to the remote-state adapter; false without the unit's property.
    auto request = [&](const QString& unit, const char* what) {
        const zul::refptr<Property> p = find(map.get(), "/RemoteState/" + unit.toStdString() + what);
        const zul::refptr<StringTranslator> t = p ? p->translatorAs<StringTranslator>() : nullptr;
        if (!t)
            return false;
        for (const QString& path : paths)
            t->setString(path);
        return true;
    };
    for (const QString& unit : removed) {
        if (added.contains(unit))
            continue;
        if (request(unit, "/Unregister")) {
            std::lock_guard<std::mutex> lock(g_registeredMutex);
            g_registeredUnits.removeAll(unit);
        }
    }
    for (const QString& unit : added) {
        if (removed.contains(unit))
            continue;
        {
            std::lock_guard<std::mutex> lock(g_registeredMutex);
            if (g_registeredUnits.contains(unit))
                continue;
        }
        if (request(unit, "/Register")) {
            std::lock_guard<std::mutex> lock(g_registeredMutex);
            if (!g_registeredUnits.contains(unit))
                g_registeredUnits.append(unit);
        }
    }
}

// ---- Source choice
// ----------------------------------------------------------------------------------

std::string InstantDoubleControl::ownPath(const std::string& name) const
{
    return deckPath(m_deckIndex + 1, name);
}

QString InstantDoubleControl::ownUnitId() const
{
    zul::refptr<StateMap> map = stateMap();
    return textAt(map.get(), "/Network/NetworkId");
}

void InstantDoubleControl::setSource(const QString& unitId, int deck)
{
    m_sourceUnitId = unitId;
    m_sourceDeck.store(deck);
}

void InstantDoubleControl::setSyncTrigger(bool on)
{
    if (zul::refptr<TwoStateTranslator> t =
            m_sync ? m_sync->translatorAs<TwoStateTranslator>() : nullptr)
        t->setState(on);
}

void InstantDoubleControl::stateChanged(Property* property)
{
    if (!property || PreferenceStates::isIgnoredControllerChange(property))
        return;
    if (property == m_sync.get()) {
        if (instantDoubleFlagOn(m_sync))
            startDoubling();
    } else if (property == m_keySync.get()) {
        if (instantDoubleFlagOn(m_keySync))
            startKeySync();
    } else if (property == m_pickerInformation.get()) {
        onPickerAnswer();
    }
}

QVector<InstantDoubleControl::SourceCandidate> InstantDoubleControl::candidateDecks() const
{
    QVector<SourceCandidate> list;
    zul::refptr<StateMap> map = stateMap();
    StateMap* m = map.get();
    const char* const kCurrentDevice = "/Client/Librarian/DevicesController/CurrentDevice";
    const char* const kCurrentNetworkPath =
        "/Client/Librarian/DevicesController/CurrentDeviceNetworkPath";
    if (!find(m, kCurrentDevice) || !find(m, kCurrentNetworkPath))
        return list;
    const QString own = ownUnitId();
    const QString currentDevice = textAt(m, kCurrentDevice);
    const QString currentNetworkPath = textAt(m, kCurrentNetworkPath);
    auto add = [&list](const QString& unit, int deck) {
        const SourceCandidate candidate{unit, deck};
        if (!list.contains(candidate))
            list.append(candidate);
    };

    // This unit's decks.
    const int decks = int(std::min(Configuration::numberOfDecks(m), 4u));
    for (int d = 1; d <= decks; ++d) {
        if (d == m_deckIndex + 1 || !onAt(m, deckPath(d, "Track/SongAnalyzed")))
            continue;
        const QString name = textAt(m, deckPath(d, "Track/TrackName"));
        if (!textAt(m, deckPath(d, "Track/TrackUri")).isEmpty() || !tables::isNetworkPath(name) ||
            networkPathUpTo(textAt(m, deckPath(d, "Track/TrackNetworkPath")), kUnitIdEnd) ==
                currentNetworkPath)
            add(own, d);
    }

    // The decks of the registered units.
    const QString provider = textAt(m, "/Client/Librarian/StreamingProviders/ActiveProvider");
    const QString currentRoot = currentDevice.isEmpty() ? QString() : storageRootOf(currentDevice);
    for (const QString& unit : registeredUnits()) {
        const RemoteValue count = remoteValue(m, unit, "/Didiro/DeckCount");
        int n = count.exists ? count.integer() : 0;
        if (n == 0)
            n = kMaxRemoteDecks;
        // A peer's count sizes nothing beyond the decks it can have.
        n = std::min(n, kMaxRemoteDecks);
        for (int d = 1; d <= n; ++d) {
            if (!remoteValue(m, unit, deckPath(d, "Track/SongAnalyzed")).state())
                continue;
            const QString uri = remoteValue(m, unit, deckPath(d, "Track/TrackUri")).text();
            if (!uri.isEmpty() && !provider.isEmpty() &&
                tables::streamingServiceName(uri) == provider) {
                add(unit, d);
                continue;
            }
            const QString path = remoteValue(m, unit, deckPath(d, "Track/TrackNetworkPath")).text();
            if (path.isEmpty())
                continue;
            const QString local = localPathForNetworkPath(path, own, m_deviceManager);
            const QString root = local.isEmpty() ? networkDeviceOf(path) : storageRootOf(local);
            if (root == currentDevice || (!local.isEmpty() && root == currentRoot))
                add(unit, d);
        }
    }
    return list;
}

void InstantDoubleControl::startDoubling()
{
    m_doubling.fetch_add(1);
    m_sourceDeck.store(-1);
    m_sourceUnitId = ownUnitId();
    m_sourceTrackLength = -1;
    setPendingTrack(QString(), QString());
    zul::refptr<StateMap> map = stateMap();
    const QVector<SourceCandidate> candidates = candidateDecks();

    if (Configuration::flag(map.get(), "SimplifiedInstantDouble")) {
        const zul::refptr<Property> shown = find(map.get(), "/GUI/Decks/ActiveDecks");
        const zul::refptr<StringListTranslator> list =
            shown ? shown->translatorAs<StringListTranslator>() : nullptr;
        const QStringList entries = list ? list->entries() : QStringList();
        for (const SourceCandidate& c : candidates) {
            if (c.unitId == m_sourceUnitId && entries.contains(QString::number(c.deck))) {
                m_sourceDeck.store(c.deck);
                doLoad();
                return;
            }
        }
        setSyncTrigger(false);
        return;
    }
    if (candidates.size() == 1) {
        setSource(candidates.first().unitId, candidates.first().deck);
        doLoad();
        setSyncTrigger(false);
        return;
    }
    if (const zul::refptr<Property> context =
            find(map.get(), "/Client/Librarian/DevicesController/RemoteDeckPickerContext")) {
        if (zul::refptr<IntegerTranslator> t = context->translatorAs<IntegerTranslator>())
            t->setUnnormalized(1);
    }
    setOn(map.get(), "/GUI/ShowRemoteDeckPicker", true);
    setSyncTrigger(false);
}

void InstantDoubleControl::onPickerAnswer()
{
    zul::refptr<StateMap> map = stateMap();
    // Only the active deck's control answers; the deck is named by its number as text.
    if (!find(map.get(), "/GUI/Decks/Deck/ActiveDeck") ||
        deckNumberOf(textAt(map.get(), "/GUI/Decks/Deck/ActiveDeck")) != m_deckIndex + 1)
        return;
    const zul::refptr<StringTranslator> picker =
        m_pickerInformation ? m_pickerInformation->translatorAs<StringTranslator>() : nullptr;
    const QString answer = picker ? picker->string() : QString();
    if (answer.isEmpty())
        return;
    picker->setString(QString()); // the answer is taken once
    const QJsonObject object = QJsonDocument::fromJson(answer.toUtf8()).object();
    if (object.isEmpty() || !object.value(QStringLiteral("uuid")).isString() ||
        !object.contains(QStringLiteral("deckIndex")))
        return;
    const QJsonValue index = object.value(QStringLiteral("deckIndex"));
    const int deck = index.isDouble() ? index.toInt(-1) : -1;
    if (deck == -1)
        return;
    const QString unit = object.value(QStringLiteral("uuid")).toString();
    int context = 0;
    hasIntegerAt(map.get(), "/Client/Librarian/DevicesController/RemoteDeckPickerContext", context);
    if (context == 2) {
        doKeySync(unit, deck, m_deckIndex + 1);
        setOn(map.get(), "/GUI/ShowRemoteDeckPicker", false);
        return;
    }
    if (context != 1)
        return;
    m_doubling.fetch_add(1);
    setSource(unit, deck);
    m_sourceTrackLength = -1;
    doLoad();
    setOn(map.get(), "/GUI/ShowRemoteDeckPicker", false);
}

// ---- Loading the source's track
// ---------------------------------------------------------------------

QString InstantDoubleControl::localPathForNetworkPath(const QString& path, const QString& ownId,
                                                      zulDeviceManager* deviceManager)
{
    if (ownId.size() < 3)
        return QString();
    const QString id = ownId.mid(1, ownId.size() - 2);
    // The unit's id right after the network prefix, braced or not.
    if (!tables::isNetworkPath(path))
        return QString();
    const int prefix = int(sizeof(tables::kNetworkPathPrefix)) - 1;
    const int at = path.midRef(prefix).startsWith(QLatin1Char('{')) ? prefix + 1 : prefix;
    if (path.midRef(at, id.size()) != id)
        return QString();
    // The id stands with or without its braces; then "/<device name>/<path in the device>".
    QString rest = path.mid(at + id.size());
    if (rest.startsWith(QLatin1Char('}')))
        rest.remove(0, 1);
    if (!rest.startsWith(QLatin1Char('/')))
        return QString();
    const QString inside = rest.mid(1);
    // A path that climbs out of its device is never followed.
    for (const QString& part : inside.split(QLatin1Char('/'))) {
        if (part == QLatin1String(".."))
            return QString();
    }
    const zul::refptr<zulDeviceHotPlugger> plugger =
        deviceManager ? deviceManager->hotPlugger() : nullptr;
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        QString name = QStringLiteral("(Unknown)");
        if (plugger) {
            if (const UDisksDevicePointer device = plugger->deviceForPath(volume.rootPath()))
                name = device->displayName;
        }
        if (name.isEmpty() || !inside.startsWith(name + QLatin1Char('/')))
            continue;
        const QString root = QDir(volume.rootPath()).canonicalPath();
        const QString candidate = QDir::cleanPath(root + QLatin1Char('/') + inside.mid(name.size() + 1));
        const QFileInfo file(candidate);
        if (!file.isFile())
            continue;
        // Links may not lead out of the volume either.
        const QString canonical = file.canonicalFilePath();
        const QString prefix = root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/');
        if (!canonical.isEmpty() && canonical.startsWith(prefix))
            return canonical;
    }
    return QString();
}

void InstantDoubleControl::doLoad()
{
    zul::refptr<StateMap> map = stateMap();
    StateMap* m = map.get();
    const QString own = ownUnitId();
    const bool local = m_sourceUnitId == own;
    QString uri, path;
    bool keyLock = false;
    if (local) {
        if (m_sourceDeck.load() == -1)
            m_sourceDeck.store((m_deckIndex ^ 1) + 1);
        const int d = m_sourceDeck.load();
        const zul::refptr<Property> mode = find(m, deckPath(d, "SyncMode"));
        const zul::refptr<StringListTranslator> modeList =
            mode ? mode->translatorAs<StringListTranslator>() : nullptr;
        m_sourceSynced =
            modeList && modeList->index() > 0 &&
            followsSync(modeList->string(),
                        textAt(m, "/Client/Preferences/Profile/Application/SyncMode"));
        path = textAt(m, deckPath(d, "Track/TrackNetworkPath"));
        keyLock = onAt(m, deckPath(d, "Track/KeyLock"));
        if (path.isEmpty() || onAt(m, deckPath(d, "Track/Bleep")) ||
            isPadViewRefused(textAt(m, deckPath(d, "Pads/View")))) {
            setSyncTrigger(false);
            return;
        }
        m_sourcePlaying.store(onAt(m, deckPath(d, "PlayState")));
        m_sourceBpm = doubleAt(m, deckPath(d, "CurrentBPM"));
    } else {
        const QString unit = m_sourceUnitId;
        auto remote = [&](const std::string& p, RemoteValue& into) {
            into = remoteValue(m, unit, p);
            return into.exists;
        };
        RemoteValue v;
        if (m_sourceDeck.load() == -1) {
            // The unit's active deck, a deck number as text.
            if (!remote("/GUI/Decks/Deck/ActiveDeck", v))
                return;
            const int active = deckNumberOf(v.text());
            if (active < 1 || active > kMaxRemoteDecks)
                return;
            m_sourceDeck.store(active);
        }
        const int d = m_sourceDeck.load();
        if (d < 1 || d > kMaxRemoteDecks)
            return;
        RemoteValue preference, mode, length, networkPath, lock, bleep, view, play, bpm;
        if (!remote("/Client/Preferences/Profile/Application/SyncMode", preference) ||
            !remote(deckPath(d, "SyncMode"), mode) ||
            !remote(deckPath(d, "Track/TrackLength"), length) ||
            !remote(deckPath(d, "Track/TrackNetworkPath"), networkPath) ||
            !remote(deckPath(d, "Track/KeyLock"), lock) ||
            !remote(deckPath(d, "Track/Bleep"), bleep) || !remote(deckPath(d, "Pads/View"), view) ||
            !remote(deckPath(d, "PlayState"), play) || !remote(deckPath(d, "CurrentBPM"), bpm))
            return;
        m_sourceSynced = followsSync(mode.text(), preference.text());
        uri = remoteValue(m, unit, deckPath(d, "Track/TrackUri")).text();
        if (!uri.isEmpty() &&
            tables::streamingServiceName(uri) !=
                textAt(m, "/Client/Librarian/StreamingProviders/ActiveProvider"))
            uri.clear();
        m_sourceTrackLength = length.integer();
        path = networkPath.text();
        keyLock = lock.state();
        if (path.isEmpty() || bleep.state() || isPadViewRefused(view.text())) {
            setSyncTrigger(false);
            return;
        }
        m_sourcePlaying.store(play.state());
        m_sourceBpm = bpm.number();
    }

    auto followKeyLock = [&] {
        if (onAt(m, ownPath("Track/KeyLock")) != keyLock)
            setOn(m, ownPath("Track/KeyLock"), keyLock);
    };

    if (!uri.isEmpty()) {
        int ownLength = 0;
        hasIntegerAt(m, ownPath("Track/TrackLength"), ownLength);
        if (textAt(m, ownPath("Track/TrackUri")) == uri &&
            (m_sourceTrackLength == -1 || ownLength == m_sourceTrackLength)) {
            postPositionSync();
        } else {
            press(m, ownPath("Track/Unload"));
            setTextAt(m, ownPath("Track/TrackUri"), QString());
            setPendingTrack(uri, QString());
            setTextAt(m, ownPath("Track/DownloadTrackUri"), uri);
        }
        beatInfoStep();
        followKeyLock();
        return;
    }

    const QString localPath = localPathForNetworkPath(path, own, m_deviceManager);
    if (!localPath.isEmpty())
        path = localPath;
    const char* const kCurrentDevice = "/Client/Librarian/DevicesController/CurrentDevice";
    if (!find(m, kCurrentDevice))
        return;
    const QString root = localPath.isEmpty() ? networkDeviceOf(path) : storageRootOf(localPath);
    if (root != textAt(m, kCurrentDevice) && localPath.isEmpty())
        return;
    if (textAt(m, ownPath("Track/TrackName")) != path) {
        setPendingTrack(QString(), path);
        // What the deck's load task does: the source of the load, then the file.
        int source = 0;
        if (hasIntegerAt(m, ownPath("Track/TrackLoadSource"), source)) {
            const zul::refptr<Property> p = find(m, ownPath("Track/TrackLoadSource"));
            p->translatorAs<IntegerTranslator>()->setUnnormalized(3);
        }
        setTextAt(m, ownPath("Track/TrackName"), path);
        if (onAt(m, "/Client/Preferences/EnableAutoPFLSelect")) {
            int ignored = 0;
            if (hasIntegerAt(m, "/Didiro/Mixer/AutoPFLDeckIndex", ignored))
                find(m, "/Didiro/Mixer/AutoPFLDeckIndex")
                    ->translatorAs<IntegerTranslator>()
                    ->setUnnormalized(m_deckIndex);
        }
    }
    followKeyLock();
    if (pendingPath().isEmpty() && pendingUri().isEmpty())
        postPositionSync();
    if (!local)
        beatInfoStep();
}

void InstantDoubleControl::beatInfoStep()
{
    zul::refptr<StateMap> map = stateMap();
    setOn(map.get(), "/Didiro/BeatInfoSenderControl/" + m_sourceUnitId.toStdString() + "/Enabled",
          true);
    m_sourceBeatInfoHost = m_beatInfoSenderControl
                               ? m_beatInfoSenderControl->beatInfoHostForUuid(QUuid(m_sourceUnitId))
                               : nullptr;
}

// ---- Position sync
// ----------------------------------------------------------------------------------

void InstantDoubleControl::postPositionSync()
{
    m_positionSyncTries = 0;
    const int doubling = m_doubling.load();
    QTimer::singleShot(0, &m_context, [this, doubling] {
        if (doubling == m_doubling.load())
            doPositionSync();
    });
}

void InstantDoubleControl::retryPositionSync()
{
    if (++m_positionSyncTries > kPositionSyncRetries) {
        // Waited long enough: the doubling ends where it is.
        setSyncTrigger(false);
        return;
    }
    const int doubling = m_doubling.load();
    QTimer::singleShot(kPositionSyncRetryMs, &m_context, [this, doubling] {
        if (doubling == m_doubling.load())
            doPositionSync();
    });
}

void InstantDoubleControl::doPositionSync()
{
    m_positionSyncs.fetch_add(1);
    zul::refptr<StateMap> map = stateMap();
    StateMap* m = map.get();
    const QString own = ownUnitId();
    const bool local = m_sourceUnitId == own;
    const int d = m_sourceDeck.load();

    const QString ownUri = textAt(m, ownPath("Track/TrackUri"));
    if (!ownUri.isEmpty()) {
        if (textAt(m, ownPath("Track/TrackName")).isEmpty()) {
            setSyncTrigger(false);
            return;
        }
        if (!onAt(m, ownPath("Track/SongAnalyzed"))) {
            setPendingTrack(ownUri, QString());
            return;
        }
    }
    const zul::refptr<TrackDeckControl> trackDeckControl = m_trackDeckControl.lock();
    const zul::refptr<BeatGrid> grid =
        trackDeckControl ? trackDeckControl->beatGridControlGrid() : nullptr;
    if (onAt(m, ownPath("Track/SongLoading"))) {
        retryPositionSync();
        return;
    }
    if (m_sourceTrackLength != -1) {
        const zul::refptr<ITrackData> track =
            trackDeckControl ? trackDeckControl->trackData() : nullptr;
        if (!track || int64_t(track->trackLength()) != m_sourceTrackLength) {
            setOn(m, ownPath("InstantDouble/StreamingQualityMismatch"), true);
            m_sourceTrackLength = -1;
            setSyncTrigger(false);
            return;
        }
    }

    // Tempo.
    if (grid && grid->averageBpm() > 0.0 && m_sourceBpm > 0.0 && trackDeckControl &&
        trackDeckControl->speedSlider())
        trackDeckControl->speedSlider()->setSpeed(false, m_sourceBpm / grid->averageBpm());

    // Loop (sample positions).
    double loopIn = 0.0, loopOut = 0.0;
    bool loopOn = false;
    bool haveLoop = true;
    if (local) {
        loopIn = doubleAt(m, deckPath(d, "Track/CurrentLoopInPosition"));
        loopOut = doubleAt(m, deckPath(d, "Track/CurrentLoopOutPosition"));
        loopOn = onAt(m, deckPath(d, "Track/LoopEnableState"));
    } else {
        const RemoteValue in = remoteValue(m, m_sourceUnitId, deckPath(d, "Track/CurrentLoopInPosition"));
        const RemoteValue out =
            remoteValue(m, m_sourceUnitId, deckPath(d, "Track/CurrentLoopOutPosition"));
        const RemoteValue on = remoteValue(m, m_sourceUnitId, deckPath(d, "Track/LoopEnableState"));
        haveLoop = in.exists && out.exists && on.exists;
        loopIn = in.number();
        loopOut = out.number();
        loopOn = on.state();
    }
    const zul::refptr<LoopControl> loops = trackDeckControl ? trackDeckControl->loopControl() : nullptr;
    if (haveLoop && loops) {
        if (grid && loopOn)
            loops->createLoop(grid->getBeatPositionForSamplePosition(loopIn),
                              grid->getBeatPositionForSamplePosition(loopOut), true);
        else if (loops->activeLoop().active)
            loops->deleteLoop();
    }
    const bool loopWindow = haveLoop && loopOn && loopOut > loopIn;

    // Position: the audio block moves the deck to the source's position at its start.
    const std::string positionPath = "/Didiro/BeatInfoSenderControl/" +
                                     m_sourceUnitId.toStdString() + "/PositionInSamples" +
                                     std::to_string(d);
    if (!local) {
        if (!find(m, positionPath)) {
            setSyncTrigger(false);
            return;
        }
        if (!(doubleAt(m, positionPath) > 0.0)) {
            retryPositionSync();
            return;
        }
    }
    int armState = None;
    if (grid) {
        m_request.loopStart.store(loopWindow ? loopIn : 0.0);
        m_request.loopEnd.store(loopWindow ? loopOut : 0.0);
        m_request.tolerance.store(0.0);
        m_request.playRequested.store(false);
        if (local) {
            std::vector<zul::refptr<networkService::BeatInfoInterface>> decks;
            {
                std::lock_guard<std::mutex> lock(m_tableMutex);
                decks = m_decks;
            }
            setLocalSources(decks);
            m_request.clockOffset.store(0);
            m_request.sourceIndex.store(d);
            armState = Local;
        } else if (m_sourceBeatInfoHost) {
            const networkService::BeatInfoMessage message = m_sourceBeatInfoHost->lastMessage();
            setRemoteTable(message.records, message.time);
            const int64_t offset =
                m_timeController ? m_timeController->clockOffset(QUuid(m_sourceUnitId)) : 0;
            m_request.clockOffset.store(offset);
            prebufferRemotePosition(doubleAt(m, positionPath), message.time, offset,
                                    networkService::NetworkTimeController::now());
            m_request.sourceIndex.store(d);
            armState = Remote;
        }
    }

    // Transport and sync. A deck that is to play is moved once it plays: the audio block then
    // puts it where the source is at that block, whenever the transport started it.
    m_armWhenPlaying.store(None);
    if (m_sourcePlaying.load()) {
        if (!onAt(m, "/Client/Preferences/Profile/Application/PlatterMode") &&
            !onAt(m, ownPath("Play")))
            setOn(m, ownPath("ExternalPlatterIgnoreNextRamp"), true);
        m_armWhenPlaying.store(armState);
        setOn(m, ownPath("Play"), true);
    } else {
        m_request.state.store(armState);
        press(m, ownPath("Track/PlayPauseImmediately"));
    }
    setSyncTrigger(false);
    press(m, ownPath(m_sourceSynced ? "Sync" : "UnSync"));
}

double InstantDoubleControl::prebufferRemotePosition(double position, int64_t stamp, int64_t offset,
                                                     int64_t now)
{
    const double none = std::nan("");
    const zul::refptr<TrackDeckControl> trackDeckControl = m_trackDeckControl.lock();
    const zul::refptr<BeatGrid> grid =
        trackDeckControl ? trackDeckControl->beatGridControlGrid() : nullptr;
    if (!grid || !m_trackDeck || !std::isfinite(position) || !(position > 0.0) ||
        !(grid->sampleRate() > 0.0))
        return none;
    // A peer's stamp may be anything: no sum or difference may overflow.
    const int64_t stamped = offset + stamp;
    if ((offset > 0 && stamp > INT64_MAX - offset) || (offset < 0 && stamp < INT64_MIN - offset))
        return none;
    if ((stamped < 0 && now > INT64_MAX + stamped) || (stamped > 0 && now < INT64_MIN + stamped))
        return none;
    const int64_t elapsed = now - stamped;
    if (elapsed > kMaxRemoteAgeNs || elapsed < -kMaxRemoteAheadNs)
        return none;
    // The time passed is counted in samples first, then the sample position becomes a beat.
    const double samples = std::ceil(double(elapsed) * grid->sampleRate() / 1e9);
    const double target = grid->getBeatPositionForSamplePosition(position + samples);
    if (!std::isfinite(target))
        return none;
    TimeStretchingEvents::CreatePreBufferAt prebuffer(target, kRemotePositionPrebuffer);
    m_trackDeck->eventManager().sendEvent(prebuffer, EventManager::Registry::Completion);
    return target;
}

// ---- Key sync
// ---------------------------------------------------------------------------------------

void InstantDoubleControl::startKeySync()
{
    zul::refptr<StateMap> map = stateMap();
    StateMap* m = map.get();
    const int ownDeck = m_deckIndex + 1;
    QVector<SourceCandidate> candidates;
    if (!Configuration::flag(m, "Console")) {
        if (!find(m, "/GUI/Decks/Deck/ActiveDeck") ||
            deckNumberOf(textAt(m, "/GUI/Decks/Deck/ActiveDeck")) != ownDeck)
            return;
        candidates = candidateDecks();
    } else {
        const zul::refptr<Property> shown = find(m, "/GUI/Decks/ActiveDecks");
        const zul::refptr<StringListTranslator> list =
            shown ? shown->translatorAs<StringListTranslator>() : nullptr;
        const QString own = ownUnitId();
        for (const QString& entry : list ? list->entries() : QStringList()) {
            const int d = deckNumberOf(entry);
            if (d < 1 || d == ownDeck)
                continue;
            if (onAt(m, deckPath(d, "PlayState")) && onAt(m, deckPath(d, "Track/SongAnalyzed")))
                candidates.append({own, d});
        }
    }
    if (candidates.size() > 1) {
        if (!find(m, "/GUI/ShowRemoteDeckPicker"))
            return;
        if (const zul::refptr<Property> context =
                find(m, "/Client/Librarian/DevicesController/RemoteDeckPickerContext")) {
            if (zul::refptr<IntegerTranslator> t = context->translatorAs<IntegerTranslator>())
                t->setUnnormalized(2);
        }
        setOn(m, "/GUI/ShowRemoteDeckPicker", true);
    } else if (candidates.size() == 1) {
        doKeySync(candidates.first().unitId, candidates.first().deck, ownDeck);
    }
}

void InstantDoubleControl::doKeySync(const QString& unitId, int sourceDeck, int targetDeck)
{
    zul::refptr<StateMap> map = stateMap();
    StateMap* m = map.get();
    int key = -1;
    if (unitId == ownUnitId()) {
        if (!hasIntegerAt(m, deckPath(sourceDeck, "Track/CurrentKeyIndex"), key))
            return;
    } else {
        if (sourceDeck < 1 || sourceDeck > kMaxRemoteDecks ||
            !remoteValue(m, unitId, "/GUI/Decks/Deck/ActiveDeck").exists)
            return;
        const RemoteValue value = remoteValue(m, unitId, deckPath(sourceDeck, "Track/CurrentKeyIndex"));
        if (!value.exists)
            return;
        key = value.integer();
    }
    // Only a key: a peer's value outside the table changes nothing.
    if (key < 0 || key >= librarian::kKeyCount || !m_trackDeck)
        return;
    auto* sync = new TimeStretchingEvents::KeySync;
    sync->key = key;
    sync->mode = targetDeck;
    m_trackDeck->eventManager().postEvent(sync);
    m_trackDeck->eventManager().postEvent(new TimeStretchingEvents::KeyLockActive(true));
}

float InstantDoubleControl::tuneForKey(int targetKey, int ownKey, float tune)
{
    int f = targetKey;
    if (targetKey < 12 && ownKey > 11)
        f = 12 + ((targetKey + 9) % 12);
    else if (targetKey > 11 && ownKey < 12)
        f = (targetKey - 12 + 3) % 12;
    const int d = f - ownKey;
    const int g = d > 6 ? d - 12 : (d < -6 ? d + 12 : d);
    float result = float(g) + tune;
    if (result < -6.0f)
        result += 12.0f;
    else if (result > 6.0f)
        result -= 12.0f;
    return result;
}

void InstantDoubleControl::onKeySync(TimeStretchingEvents::KeySync& event)
{
    zul::refptr<StateMap> map = stateMap();
    StateMap* m = map.get();
    const int n = event.mode;
    int current = -1;
    if (n < 1 || !hasIntegerAt(m, deckPath(n, "Track/CurrentKeyIndex"), current))
        return;
    int own = current;
    if (!onAt(m, deckPath(n, "Track/KeyLock"))) {
        own = -1;
        const zul::refptr<TrackDeckControl> control = m_trackDeckControl.lock();
        const zul::refptr<ITrackData> track = control ? control->trackData() : nullptr;
        if (track && track->trackKey() >= 0) {
            const int stored = track->trackKey();
            own = librarian::convertKeyIndex(stored, librarian::KeyFormStoredIndex,
                                             librarian::KeyFormChromatic);
            if (own >= 0 &&
                librarian::convertKeyIndex(stored, librarian::KeyFormStoredIndex,
                                           librarian::KeyFormWheel) % 2 == 1)
                own += 12;
        }
    }
    const float tune = tuneForKey(event.key, own, float(doubleAt(m, deckPath(n, "Track/Tune"))));
    QMetaObject::invokeMethod(
        &m_context, [this, n, tune] { setTuneTarget(n, tune); }, Qt::QueuedConnection);
}

void InstantDoubleControl::setTuneTarget(int targetDeck, float value)
{
    zul::refptr<StateMap> map = stateMap();
    StateMap* m = map.get();
    const zul::refptr<Property> tune = find(m, deckPath(targetDeck, "Track/Tune"));
    if (const zul::refptr<NormalizedFloatTranslator> t =
            tune ? tune->translatorAs<NormalizedFloatTranslator>() : nullptr)
        t->setUnnormalized(value);
    if (!onAt(m, deckPath(targetDeck, "Track/KeyLock"))) {
        setOn(m, deckPath(targetDeck, "Track/IgnoreNextKeyLockEvent"), true);
        setOn(m, deckPath(targetDeck, "Track/KeyLock"), true);
    }
}
