// zulDiscoverer::Receiver: listens on the discovery port and reports every greeting (newHost) and
// farewell (removeHost) heard on an Ethernet interface from another machine. Datagrams from a
// loopback address, from another kind of interface, with a wrong magic, an unknown kind or fields
// that do not fit the datagram are dropped (and counted). Lives on the discovery thread.
#pragma once

#include <QHostAddress>
#include <QObject>
#include <QUdpSocket>
#include <QUuid>

namespace zulDiscoverer {

class Receiver : public QObject
{
    Q_OBJECT

public:
    // Binds to the port on every local address (shared, address reuse hinted).
    explicit Receiver(quint16 port);
    ~Receiver() override;

    bool isListening() const;
    quint16 port() const { return m_port; }
    // Datagrams dropped because they could not be read (since construction).
    int malformedDatagrams() const { return m_malformed; }
    // The decision on one datagram, as processPendingDatagrams takes it (interfaceIndex 0:
    // unknown).
    void handleDatagram(const QByteArray& payload, const QHostAddress& sender, int interfaceIndex);

signals:
    void newHost(QUuid uuid, QHostAddress address, QString name, ushort port, QString appId,
                 QString appVersion);
    void removeHost(QUuid uuid);

public slots:
    void processPendingDatagrams();
    void onError(QAbstractSocket::SocketError socketError);

private:
    QUdpSocket* m_socket;
    quint16 m_port;
    int m_malformed = 0;
};

} // namespace zulDiscoverer

Q_DECLARE_METATYPE(QHostAddress)
