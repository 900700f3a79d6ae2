#include "didiro/core/BeatInfoSender.h"

#include "network/exchange/NetworkExchangeHostEnumerator.h"
#include "network/exchange/AbstractNetwork.h"

#include <QThread>

#include <algorithm>

namespace networkService {

BeatInfoSender::BeatInfoSender(zulNetworkExchange::AbstractNetwork* network)
{
    qRegisterMetaType<zul::refptr<BeatInfoHost>>();
    qRegisterMetaType<zul::refptr<BeatInfoHost>>("zul::refptr<networkService::BeatInfoHost>");
    if (network) {
        m_hostEnumerator = new zulNetworkExchange::HostEnumerator(
            zul::refptr<zulNetworkExchange::AbstractNetwork>(network), {QStringLiteral("BeatInfo")},
            0);
        connect(m_hostEnumerator, &zulNetworkExchange::HostEnumerator::hostAdded, this,
                &BeatInfoSender::hostAdded, Qt::DirectConnection);
        connect(m_hostEnumerator, &zulNetworkExchange::HostEnumerator::hostRemoved, this,
                &BeatInfoSender::hostRemoved, Qt::DirectConnection);
    }
}

BeatInfoSender::~BeatInfoSender()
{
    // The enumerator may live on the network thread by now.
    if (m_hostEnumerator) {
        m_hostEnumerator->disconnect(this);
        if (m_hostEnumerator->thread() == QThread::currentThread())
            delete m_hostEnumerator;
        else
            m_hostEnumerator->deleteLater();
    }
    QList<zul::refptr<BeatInfoHost>> dropped; // released after the lock
    std::lock_guard<std::mutex> lock(m_peerMutex);
    dropped.swap(m_peers);
}

QList<zul::refptr<BeatInfoHost>> BeatInfoSender::peers() const
{
    std::lock_guard<std::mutex> lock(m_peerMutex);
    return m_peers;
}

void BeatInfoSender::hostAdded(zul::refptr<zulNetworkExchange::Host> host)
{
    if (!host)
        return;
    // A unit reported again replaces its earlier peer.
    hostRemoved(host);
    zul::refptr<BeatInfoHost> peer(new BeatInfoHost(host));
    {
        std::lock_guard<std::mutex> lock(m_peerMutex);
        m_peers.append(peer);
    }
    emit beatInfoHostAdded(peer);
}

void BeatInfoSender::hostRemoved(zul::refptr<zulNetworkExchange::Host> host)
{
    if (!host)
        return;
    zul::refptr<BeatInfoHost> peer;
    {
        std::lock_guard<std::mutex> lock(m_peerMutex);
        for (int i = 0; i < m_peers.size(); ++i) {
            if (m_peers[i]->uuid() == host->uuid()) {
                peer = m_peers.takeAt(i);
                break;
            }
        }
    }
    if (peer)
        emit beatInfoHostRemoved(peer);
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
    BeatInfoMessage message;
    {
        std::lock_guard<std::mutex> lock(m_recordMutex);
        message.time = m_snapshotTime;
        message.records = m_records;
    }
    const QByteArray packet = message.encode();
    for (const zul::refptr<BeatInfoHost>& peer : peers()) {
        if (peer->isSubscribed())
            peer->send(packet);
    }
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
