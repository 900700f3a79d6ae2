#include "network/discoverer/Sender.h"

#include "tables/LoggingCategories.h"

#include <QHostInfo>
#include <QLoggingCategory>
#include <QNetworkConfigurationManager>
#include <QNetworkInterface>
#include <QUdpSocket>

namespace zulDiscoverer {

Sender::Sender(quint16 udpPort, const QUuid& uuid, const QString& appId, const QString& appVersion,
               quint16 servicePort)
    : m_udpPort(udpPort), m_uuid(uuid), m_appId(appId), m_appVersion(appVersion),
      m_servicePort(servicePort)
{
    m_greetingTimer.setParent(this);
    m_greetingTimer.setInterval(1000);
    connect(&m_greetingTimer, &QTimer::timeout, this, &Sender::sendGreeting);
    m_configurationManager = new QNetworkConfigurationManager(this);
    connect(m_configurationManager, &QNetworkConfigurationManager::configurationAdded, this,
            &Sender::configurationChanged);
    connect(m_configurationManager, &QNetworkConfigurationManager::configurationChanged, this,
            &Sender::configurationChanged);
    connect(m_configurationManager, &QNetworkConfigurationManager::configurationRemoved, this,
            &Sender::configurationChanged);
}

Sender::~Sender()
{
    m_greetingTimer.stop();
}

QByteArray Sender::datagram(const QString& type) const
{
    DiscoveryDatagram datagram;
    datagram.uuid = m_uuid;
    datagram.name = QHostInfo::localHostName();
    datagram.type = type;
    datagram.appId = m_appId;
    datagram.appVersion = m_appVersion;
    datagram.port = m_servicePort;
    return datagram.encode();
}

qint64 Sender::sendMessage(const QString& type)
{
    const QByteArray bytes = datagram(type);
    if (bytes.size() > DiscoveryDatagram::kMaximumSize)
        return 0;
    qint64 total = 0;
    for (const QNetworkInterface& interface : QNetworkInterface::allInterfaces()) {
        if (interface.type() != QNetworkInterface::Ethernet)
            continue;
        for (const QNetworkAddressEntry& entry : interface.addressEntries()) {
            if (entry.ip().isLoopback())
                continue;
            QUdpSocket socket;
            if (!socket.bind(entry.ip(), 0)) {
                qCDebug(lcDiscoverer) << "Sender was unable to bind any port" << socket.error()
                                      << socket.errorString() << entry.ip();
                continue;
            }
            socket.setMulticastInterface(interface);
            const qint64 written =
                socket.writeDatagram(bytes, QHostAddress(QHostAddress::Broadcast), m_udpPort);
            if (written != -1)
                total += written;
            socket.waitForBytesWritten(30000);
        }
    }
    return total;
}

void Sender::start()
{
    m_greetingClock.start();
    m_greetingTimer.start();
    sendGreeting();
}

void Sender::stop()
{
    sendMessage(DiscoveryFarewellKind);
    m_greetingTimer.stop();
}

qlonglong Sender::sendGreeting()
{
    const qint64 sent = sendMessage(DiscoveryGreetingKind);
    ++m_greetings;
    const qint64 since = m_greetingClock.isValid() ? m_greetingClock.restart() : 0;
    if (since > 2000)
        qCWarning(lcDiscoverer) << "Late Greeting:" << since;
    return sent;
}

void Sender::greetNewHost()
{
    if (m_answerClock.isValid() && m_answerClock.elapsed() < 1000)
        return;
    m_answerClock.start();
    sendGreeting();
}

qlonglong Sender::sendFarewell()
{
    return sendMessage(DiscoveryFarewellKind);
}

void Sender::configurationChanged(QNetworkConfiguration)
{
    sendGreeting();
}

} // namespace zulDiscoverer
