// networkService::BeatInfoSender: sends the decks' beat information to other units (service
// "BeatInfo"). Holds the decks' beat-information sources (the deck controls), one 32-byte record
// per deck, the enumerator of the units that offer the service and one BeatInfoHost per such unit.
// The didiro's audio block takes a snapshot of every record once per block under a try-lock
// (snapshot); the idle tick sends it (sendBeatInfo) to every unit that subscribed, without
// blocking. Built on the idle thread; the enumerator runs on the network thread once started, and
// hostAdded/hostRemoved with it (direct connections); the peer list is guarded by its own mutex.
#pragma once

#include "didiro/core/BeatInfoHost.h"
#include "didiro/deckcontrol/BeatInfoInterface.h"
#include "network/exchange/NetworkExchangeHost.h"
#include "statemap/base/refcounted.h"
#include "statemap/base/refptr.h"

#include <QList>
#include <QObject>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

namespace zulNetworkExchange {
class HostEnumerator;
class AbstractNetwork;
} // namespace zulNetworkExchange

namespace networkService {

class BeatInfoSender : public QObject, public zul::refcounted
{
    Q_OBJECT

public:
    // network may be null (no enumerator then).
    explicit BeatInfoSender(zulNetworkExchange::AbstractNetwork* network);
    ~BeatInfoSender() override;

    // Idle thread, at set-up: the sources in deck order.
    void setBeatInfoInterfaces(const std::vector<zul::refptr<BeatInfoInterface>>& decks);
    const std::vector<zul::refptr<BeatInfoInterface>>& beatInfoInterfaces() const
    {
        return m_decks;
    }
    // Idle thread, at set-up: room for `count` records (the snapshot never allocates).
    void resizeBeatRecords(size_t count);
    size_t beatRecordCount() const { return m_records.size(); }
    zulNetworkExchange::HostEnumerator* hostEnumerator() const { return m_hostEnumerator; }

    // Audio thread: when the record lock is free, stores the block time and asks every source
    // for its record, in registration order; answers false (and stores nothing) when it is busy.
    bool snapshot(int64_t nanoseconds);
    // Idle thread: sends the last snapshot to the listening units.
    void sendBeatInfo();

    // The last snapshot (idle thread; copies under the lock).
    std::vector<BeatInfoRecord> records() const;
    int64_t snapshotTime() const;
    // Snapshots taken and snapshots handed to sendBeatInfo.
    uint64_t snapshotCount() const { return m_snapshots.load(); }
    uint64_t sentCount() const { return m_sent.load(); }
    // A copy of the peer list.
    QList<zul::refptr<BeatInfoHost>> peers() const;

public slots:
    void hostAdded(zul::refptr<zulNetworkExchange::Host> host);
    void hostRemoved(zul::refptr<zulNetworkExchange::Host> host);

signals:
    void beatInfoHostAdded(zul::refptr<networkService::BeatInfoHost> host);
    void beatInfoHostRemoved(zul::refptr<networkService::BeatInfoHost> host);

private:
    std::vector<zul::refptr<BeatInfoInterface>> m_decks;
    mutable std::mutex m_recordMutex;
    std::vector<BeatInfoRecord> m_records;
    int64_t m_snapshotTime = 0;
    std::atomic<uint64_t> m_snapshots{0};
    std::atomic<uint64_t> m_sent{0};
    uint64_t m_lastSent = 0;
    mutable std::mutex m_peerMutex;
    QList<zul::refptr<BeatInfoHost>> m_peers;
    // Deleted later on its own thread (it moves to the network thread when started).
    zulNetworkExchange::HostEnumerator* m_hostEnumerator = nullptr;
};

} // namespace networkService
