#include "network/exchange/ServiceServer.h"

namespace zulNetworkExchange {

ServiceServer::ServiceServer(const QString& serviceId, bool lowDelay)
    : m_serviceId(serviceId), m_lowDelay(lowDelay)
{
    qRegisterMetaType<QTcpSocket*>("QTcpSocket*");
    connect(this, &QTcpServer::newConnection, this, &ServiceServer::onNewConnection);
}

ServiceServer::~ServiceServer()
{
    close();
}

void ServiceServer::onNewConnection()
{
    while (QTcpSocket* socket = nextPendingConnection()) {
        if (m_lowDelay)
            socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        emit newServiceRequest(m_serviceId, socket);
    }
}

} // namespace zulNetworkExchange
