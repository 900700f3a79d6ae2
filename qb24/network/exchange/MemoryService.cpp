#include "network/exchange/MemoryService.h"

#include <QMetaObject>

namespace zulNetworkExchange {

MemoryService::MemoryService(const QString& name) : Service(name) {}

MemoryService::~MemoryService() = default;

void MemoryService::setPeer(const zul::refptr<MemoryService>& peer)
{
    QMutexLocker lock(&m_mutex);
    m_peer = zul::weakptr<MemoryService>(peer);
}

bool MemoryService::packetsAvailable() const
{
    QMutexLocker lock(&m_mutex);
    return !m_incoming.isEmpty();
}

QByteArray MemoryService::readPacket()
{
    QMutexLocker lock(&m_mutex);
    return m_incoming.isEmpty() ? QByteArray() : m_incoming.dequeue();
}

bool MemoryService::write(const QByteArray& packet, bool /*blocking*/)
{
    zul::refptr<MemoryService> peer;
    {
        QMutexLocker lock(&m_mutex);
        m_written.append(packet);
        peer = m_peer.lock();
    }
    emit packetWritten(packet);
    if (!peer)
        return false;
    peer->deliver(packet);
    return true;
}

void MemoryService::deliver(const QByteArray& packet)
{
    {
        QMutexLocker lock(&m_mutex);
        m_incoming.enqueue(packet);
    }
    // readyRead on the service's own thread, after the writer has returned.
    QMetaObject::invokeMethod(
        this, [this] { emit readyRead(); }, Qt::QueuedConnection);
}

QList<QByteArray> MemoryService::writtenPackets() const
{
    QMutexLocker lock(&m_mutex);
    return m_written;
}

} // namespace zulNetworkExchange
