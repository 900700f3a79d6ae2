#include "didiro/core/BeatInfoHost.h"

namespace networkService {

BeatInfoHost::BeatInfoHost(const zul::refptr<zulNetworkExchange::Host>& host)
    : m_host(host), m_uuid(host ? host->uuid() : QUuid())
{
    if (m_host)
        m_service = m_host->getService(QStringLiteral("BeatInfo")).lock();
    if (m_service)
        connect(m_service.get(), &zulNetworkExchange::Service::readyRead, this,
                &BeatInfoHost::readyRead, Qt::DirectConnection);
}

BeatInfoHost::~BeatInfoHost()
{
    if (m_service)
        disconnect(m_service.get(), nullptr, this, nullptr);
}

QString BeatInfoHost::name() const
{
    return m_host ? m_host->name() : QString();
}

BeatInfoMessage BeatInfoHost::lastMessage() const
{
    std::lock_guard<std::mutex> lock(m_messageMutex);
    return m_lastMessage;
}

bool BeatInfoHost::send(const QByteArray& packet)
{
    if (!m_service || !m_service->isReady() || !m_host || !m_host->isConnected())
        return false;
    m_service->write(packet, false);
    return true;
}

void BeatInfoHost::readyRead()
{
    if (!m_service)
        return;
    m_service->takePackets([this](const QByteArray& packet) {
        BeatInfoMessage message;
        if (!BeatInfoMessage::decode(packet, message)) {
            ++m_refused;
            return;
        }
        if (message.type == BeatInfoMessage::eSubscribe)
            m_subscribed.store(true);
        else if (message.type == BeatInfoMessage::eUnsubscribe)
            m_subscribed.store(false);
        {
            std::lock_guard<std::mutex> lock(m_messageMutex);
            m_lastMessage = std::move(message);
        }
        emit beatInfoChanged();
    });
}

} // namespace networkService
