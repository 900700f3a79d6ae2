// networkService::NetworkTimeController: time synchronisation between units over the exchange
// service "TimeSynchronization": every 125 ms a time request to every peer, answered at once; the
// replies give each peer's clock offset (local clock minus peer clock), filtered by the smallest
// round trip. Also carries the raw monotonic clock reading of the current audio block, which the
// network sync stamps its bar phase with. A reply counts only when its t0 is one this unit sent.
// Threads: built on the idle thread; requests, replies and the host table's changes run on the
// network exchange thread; offsets are read from any thread (the table under the mutex, the offset
// itself atomic); the audio time is written on the audio thread.
#pragma once

#include "network/exchange/AbstractNetwork.h"
#include "network/exchange/NetworkExchangeService.h"
#include "statemap/base/refcounted.h"
#include "statemap/base/refptr.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUuid>

#include <atomic>
#include <cstdint>
#include <limits>
#include <mutex>

namespace zulNetworkExchange {
class HostEnumerator;
}

namespace networkService {

class NetworkTimeController;

// One peer's side of the time synchronisation.
class HostTimeController : public QObject, public zul::refcounted
{
    Q_OBJECT

public:
    static constexpr int64_t kAgeingNs = 3152;
    // Requests remembered for their replies.
    static constexpr int kOutstandingRequests = 32;

    HostTimeController(const zul::refptr<zulNetworkExchange::Service>& service,
                       NetworkTimeController* owner);
    ~HostTimeController() override;

    int64_t clockOffset() const { return m_clockOffset.load(); }
    void setClockOffset(int64_t offset) { m_clockOffset.store(offset); }
    int64_t bestHalfRoundTrip() const { return m_bestHalfRoundTrip; }
    bool hasService() const { return bool(m_service); }
    // Sends a request stamped `t0` (network thread).
    void sendRequest(int64_t t0);
    // A reply to request `t0`, sent by the peer at its `t1`, handled at `t3`; false when `t0` is
    // not one this unit sent (the reply is dropped).
    bool takeReply(int64_t t0, int64_t t1, int64_t t3);
    // Replies dropped for an unknown t0, and packets that did not decode.
    int refusedReplies() const { return m_refused.load(); }

public slots:
    void readyRead();

private:
    zul::refptr<zulNetworkExchange::Service> m_service;
    NetworkTimeController* m_owner; // not owned: the owner's table holds this controller
    std::atomic<int64_t> m_clockOffset{0};
    int64_t m_bestHalfRoundTrip = std::numeric_limits<int64_t>::max();
    int64_t m_lastRemoteTime = std::numeric_limits<int64_t>::min();
    QList<int64_t> m_outstanding;
    std::atomic<int> m_refused{0};
};

class NetworkTimeController : public QObject, public zul::refcounted
{
    Q_OBJECT

public:
    enum MessageType : qint32 { eTimeRequest = 1, eTimeReply = 2 };
    static constexpr int kRequestIntervalMs = 125;

    // Without a network: no peers, offsets only as set by hand.
    explicit NetworkTimeController(zulNetworkExchange::AbstractNetwork* network);
    ~NetworkTimeController() override;

    zulNetworkExchange::AbstractNetwork* network() const { return m_network.get(); }

    // The raw monotonic clock at the start of the current audio block (nanoseconds).
    void setCurrentTime(double nanoseconds) { m_currentTime.store(nanoseconds); }
    double currentTime() const { return m_currentTime.load(); }
    // The current audio block's time when the audio runs, else the clock now.
    int64_t currentAudioTime() const;
    // Nanoseconds of the raw monotonic clock.
    static int64_t now();

    // The peer's clock offset: what to add to a time of its clock to read it on this unit's
    // clock; 0 while the peer is not synchronised or unknown. Any thread.
    int64_t clockOffset(const QUuid& unit) const;
    // Sets an offset by hand (an entry without service when the peer is unknown).
    void setClockOffset(const QUuid& unit, int64_t offset);
    void clearClockOffsets();
    zul::refptr<HostTimeController> hostController(const QUuid& unit) const;

    static QByteArray encode(qint32 type, int64_t t0, int64_t t1 = 0);
    // Type 0 for a packet that does not decode.
    static qint32 decode(const QByteArray& packet, int64_t& t0, int64_t& t1);

public slots:
    void updateConnectionMetrics();
    void hostAdded(zul::refptr<zulNetworkExchange::Host> host);
    void hostRemoved(zul::refptr<zulNetworkExchange::Host> host);

private:
    zul::refptr<zulNetworkExchange::AbstractNetwork> m_network;
    zulNetworkExchange::HostEnumerator* m_enumerator = nullptr;
    mutable std::mutex m_mutex;
    QMap<QUuid, zul::refptr<HostTimeController>> m_hosts;
    QPointer<QTimer> m_timer;
    std::atomic<double> m_currentTime{0.0};
};

} // namespace networkService
