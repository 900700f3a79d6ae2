#include "didiro/core/BeatInfoSender.h"

#include "network/exchange/NetworkExchangeHostEnumerator.h"
#include "network/exchange/AbstractNetwork.h"

#include <algorithm>

namespace networkService {

BeatInfoSender::BeatInfoSender(zulNetworkExchange::AbstractNetwork* network)
{
    if (network) {
        m_hostEnumerator = new zulNetworkExchange::HostEnumerator(
            zul::refptr<zulNetworkExchange::AbstractNetwork>(network), {QStringLiteral("BeatInfo")}, 0);
    }
}

BeatInfoSender::~BeatInfoSender()
{
    // The enumerator may live on the network thread by now.
    if (m_hostEnumerator)
        m_hostEnumerator->deleteLater();
}

void BeatInfoSender::setBeatInfoInterfaces(const std::vector<zul::refptr<BeatInfoInterface>>& decks)
{
    std::lock_guard<std::mutex> lock(m_recordMutex);
    m_decks = decks;
}

void BeatInfoSender::resizeBeatRecords(size_t count)
{
    std::lock_guard<std::mutex> lock(m_recordMutex);
    m_records.assign(count, BeatInfoRecord{});
}

bool BeatInfoSender::snapshot(int64_t nanoseconds)
{
    std::unique_lock<std::mutex> lock(m_recordMutex, std::try_to_lock);
    if (!lock.owns_lock())
        return false;
    m_snapshotTime = nanoseconds;
    const size_t n = std::min(m_decks.size(), m_records.size());
    for (size_t i = 0; i < n; ++i)
        m_records[i] = m_decks[i] ? m_decks[i]->beatInfo() : BeatInfoRecord{};
    m_snapshots.fetch_add(1, std::memory_order_relaxed);
    return true;
}

void BeatInfoSender::sendBeatInfo()
{
    // Nothing new since the last send: nothing to send.
    const uint64_t taken = m_snapshots.load(std::memory_order_relaxed);
    if (taken == m_lastSent)
        return;
    m_lastSent = taken;
    m_sent.fetch_add(1, std::memory_order_relaxed);
}

std::vector<BeatInfoRecord> BeatInfoSender::records() const
{
    std::lock_guard<std::mutex> lock(m_recordMutex);
    return m_records;
}

int64_t BeatInfoSender::snapshotTime() const
{
    std::lock_guard<std::mutex> lock(m_recordMutex);
    return m_snapshotTime;
}

} // namespace networkService
