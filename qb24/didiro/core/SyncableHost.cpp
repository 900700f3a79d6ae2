#include "didiro/core/SyncableHost.h"

SyncableHost::SyncableHost(
    const zul::refptr<zulNetworkExchange::Host>& host,
    std::function<void(const zul::refptr<SyncableHost>&, const SyncingMessage&)> deliver,
    int64_t createdAt)
    : roleTime(createdAt), m_host(host), m_uuid(host ? host->uuid() : QUuid()),
      m_deliver(std::move(deliver))
{
    if (m_host)
        m_service = m_host->getService(QStringLiteral("Syncing")).lock();
    if (m_service)
        connect(m_service.get(), &zulNetworkExchange::Service::readyRead, this,
                &SyncableHost::readyRead, Qt::DirectConnection);
}

SyncableHost::~SyncableHost()
{
    if (m_service)
        disconnect(m_service.get(), nullptr, this, nullptr);
}

void SyncableHost::detach()
{
    std::lock_guard<std::mutex> lock(m_deliverMutex);
    m_deliver = nullptr;
}

bool SyncableHost::isReady() const
{
    return m_service && m_service->isReady() && m_host && m_host->isConnected();
}

bool SyncableHost::send(const QByteArray& packet)
{
    if (!isReady())
        return false;
    m_service->write(packet, false);
    return true;
}

void SyncableHost::readyRead()
{
    if (!m_service)
        return;
    const zul::refptr<SyncableHost> self(this);
    m_service->takePackets([this, &self](const QByteArray& packet) {
        SyncingMessage message;
        if (!SyncingMessage::decode(packet, message)) {
            ++m_refused;
            return;
        }
        std::lock_guard<std::mutex> lock(m_deliverMutex);
        if (m_deliver)
            m_deliver(self, message);
    });
}
