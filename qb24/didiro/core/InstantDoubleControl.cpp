#include "didiro/core/InstantDoubleControl.h"

#include "didiro/deck/TrackDeck.h"
#include "didiro/deck/TrackDeckControl.h"
#include "didiro/deckcontrol/DeckControl.h"
#include "didiro/events/BeatGridEvents.h"
#include "didiro/events/EventManager.h"
#include "didiro/trackdata/ITrackData.h"
#include "statemap/translators/TwoStateTranslator.h"
#include "statemap/tree/StateMap.h"

#include <algorithm>
#include <cstring>

namespace {

bool instantDoubleFlagOn(const zul::refptr<Property>& property)
{
    zul::refptr<TwoStateTranslator> t =
        property ? property->translatorAs<TwoStateTranslator>() : zul::refptr<TwoStateTranslator>();
    return t && t->state();
}

} // namespace

InstantDoubleControl::InstantDoubleControl(StateNode* deckNode, StateMap* stateMap, int deckIndex,
                                           BrellixTimer* timer,
                                           zulNetworkExchange::AbstractNetwork* network, zulDeviceManager*,
                                           BeatInfoSenderControl*)
    : RefcountedStateNode(deckNode, "InstantDouble", stateMap), BrellixTimer::TimeReceiver(timer),
      m_deckIndex(deckIndex), m_network(network), m_timer(timer)
{
    if (stateMap) {
        const std::string track = "/Didiro/Deck" + std::to_string(deckIndex + 1) + "/Track/";
        m_songLoading = zul::refptr<Property>(stateMap->getProperty(track + "SongLoading"));
        m_songAnalyzed = zul::refptr<Property>(stateMap->getProperty(track + "SongAnalyzed"));
    }
    if (auto* deck = dynamic_cast<DeckControl*>(deckNode)) {
        if (zul::refptr<TrackDeckControl> control = deck->getTrackDeckControl())
            m_trackDeck = control->getTrackDeck();
    }
    if (m_trackDeck)
        m_trackDeck->eventManager().addHandler(this, &InstantDoubleControl::onBeatGridUpdated);
    if (m_timer)
        m_timer->addReceiver(this);
}

InstantDoubleControl::~InstantDoubleControl()
{
    if (m_timer)
        m_timer->removeReceiver(this);
    if (m_trackDeck)
        m_trackDeck->eventManager().removeHandler(this, &InstantDoubleControl::onBeatGridUpdated);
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
    if (!matches || instantDoubleFlagOn(m_songLoading) || !instantDoubleFlagOn(m_songAnalyzed))
        return;
    setPendingTrack(QString(), QString());
    doPositionSync();
}

void InstantDoubleControl::doPositionSync()
{
    m_positionSyncs.fetch_add(1);
}

void InstantDoubleControl::tick(BrellixTimer*, double, double)
{
    checkPendingTrack();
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

void InstantDoubleControl::onTrackLoaded(const zul::refptr<ITrackData>&) {}

double InstantDoubleControl::positionOf(const RemoteRecord& record)
{
    static_assert(sizeof(RemoteRecord) == 4 * sizeof(double), "a record holds four doubles");
    double values[4];
    std::memcpy(values, record.data(), sizeof values);
    return values[3];
}
