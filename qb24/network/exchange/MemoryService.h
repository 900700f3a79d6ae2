// In-memory stand-in for a network-exchange service: packets written to one end are queued at
// its peer end, which announces them with readyRead on its own thread. Thread-safe; used where
// two units run in one process (tests, a unit talking to itself).
#pragma once

#include "statemap/base/weakptr.h"
#include "network/exchange/NetworkExchangeService.h"

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QQueue>

namespace zulNetworkExchange {

class MemoryService : public Service
{
    Q_OBJECT
public:
    explicit MemoryService(const QString& name);
    ~MemoryService() override;

    // The other end; held weakly, so two linked ends do not keep each other alive.
    void setPeer(const zul::refptr<MemoryService>& peer);

    // Always ready: the stand-in has no connections to lose.
    bool isReady() const override { return true; }
    bool packetsAvailable() const override;
    QByteArray readPacket() override;
    bool write(const QByteArray& packet, bool blocking) override;

    // Queues a packet as if the peer had written it.
    void deliver(const QByteArray& packet);
    // Every packet written through this end, in order (for inspection).
    QList<QByteArray> writtenPackets() const;

signals:
    void packetWritten(QByteArray packet);

private:
    mutable QMutex m_mutex;
    zul::weakptr<MemoryService> m_peer;
    QQueue<QByteArray> m_incoming;
    QList<QByteArray> m_written;
};

} // namespace zulNetworkExchange
