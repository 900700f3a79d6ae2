#include "didiro/core/InstantDoubleControl.h"

#include <algorithm>
#include <cstring>

InstantDoubleControl::InstantDoubleControl(StateNode* deckNode, StateMap* stateMap, int deckIndex,
                                           BrellixTimer*, zulNetworkExchange::Network* network,
                                           zulDeviceManager*, BeatInfoSenderControl*)
    : RefcountedStateNode(deckNode, "InstantDouble", stateMap), m_deckIndex(deckIndex),
      m_network(network)
{}

InstantDoubleControl::~InstantDoubleControl() = default;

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
