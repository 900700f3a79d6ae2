#include "network/discoverer/Receiver.h"

#include "network/discoverer/DiscoveryDatagram.h"
#include "tables/LoggingCategories.h"

#include <QLoggingCategory>
#include <QNetworkDatagram>
#include <QNetworkInterface>

namespace zulDiscoverer {

Receiver::Receiver(quint16 port) : m_socket(new QUdpSocket(this)), m_port(port)
{
    qRegisterMetaType<QHostAddress>();
    m_socket->bind(QHostAddress(QHostAddress::AnyIPv4), port,
                   QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint);
    connect(m_socket, &QUdpSocket::readyRead, this, &Receiver::processPendingDatagrams);
    connect(m_socket, SIGNAL(error(QAbstractSocket::SocketError)), this,
            SLOT(onError(QAbstractSocket::SocketError)));
}

Receiver::~Receiver() = default;

bool Receiver::isListening() const
{
    return m_socket->state() == QAbstractSocket::BoundState;
}

void Receiver::processPendingDatagrams()
{
    while (m_socket->hasPendingDatagrams()) {
        const QNetworkDatagram datagram =
            m_socket->receiveDatagram(m_socket->pendingDatagramSize());
        handleDatagram(datagram.data(), datagram.senderAddress(), int(datagram.interfaceIndex()));
    }
}

void Receiver::handleDatagram(const QByteArray& payload, const QHostAddress& sender,
                              int interfaceIndex)
{
    if (interfaceIndex != 0) {
        const QNetworkInterface interface = QNetworkInterface::interfaceFromIndex(interfaceIndex);
        if (!interface.isValid() || interface.type() != QNetworkInterface::Ethernet) {
            qCDebug(lcDiscoverer)
                << "Ignoring broadcast message received on non Ethernet interface.";
            return;
        }
    }
    if (sender.isLoopback())
        return;
    DiscoveryDatagram datagram;
    if (!DiscoveryDatagram::decode(payload, datagram)) {
        ++m_malformed;
        return;
    }
    if (datagram.type == DiscoveryGreetingKind)
        emit newHost(datagram.uuid, sender, datagram.name, datagram.port, datagram.appId,
                     datagram.appVersion);
    else if (datagram.type == DiscoveryFarewellKind)
        emit removeHost(datagram.uuid);
}

void Receiver::onError(QAbstractSocket::SocketError socketError)
{
    qCWarning(lcDiscoverer) << "Receiver UDP Socket error:" << socketError
                            << m_socket->errorString();
}

} // namespace zulDiscoverer
