// zulNetworkExchange::Server: the TCP listener of the network exchange's directory and service
// servers, with the outgoing directory sockets still connecting (only the directory server uses
// them). Network exchange thread.
#pragma once

#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

namespace zulNetworkExchange {

class Server : public QTcpServer
{
    Q_OBJECT

public:
    using QTcpServer::QTcpServer;

    // An outgoing directory socket on its way to `address`:`port`.
    struct ConnectingSocket
    {
        QPointer<QTcpSocket> socket;
        QHostAddress address;
        quint16 port = 0;
    };
    QList<ConnectingSocket> connectingSockets;
};

} // namespace zulNetworkExchange
