// zulDiscoverer::Sender: announces this unit on the local network: a greeting datagram once per
// second (and at once on a network configuration change or when asked) and a farewell on stop,
// each broadcast to 255.255.255.255 at the discovery port from every non-loopback address of every
// Ethernet interface. Lives on the discovery thread; every slot runs there.
#pragma once

#include "network/discoverer/DiscoveryDatagram.h"

#include <QElapsedTimer>
#include <QNetworkConfiguration>
#include <QObject>
#include <QTimer>
#include <QUuid>

class QNetworkConfigurationManager;

namespace zulDiscoverer {

class Sender : public QObject
{
    Q_OBJECT

public:
    Sender(quint16 udpPort, const QUuid& uuid, const QString& appId, const QString& appVersion,
           quint16 servicePort = 0);
    ~Sender() override;

    quint16 udpPort() const { return m_udpPort; }
    void setServicePort(quint16 port) { m_servicePort = port; }
    quint16 servicePort() const { return m_servicePort; }
    // Greetings sent since construction.
    int greetingCount() const { return m_greetings; }
    // The datagram of the kind as it would leave now.
    QByteArray datagram(const QString& type) const;
    // Builds one datagram of the kind and sends it on every usable address; the bytes written.
    qint64 sendMessage(const QString& type);

signals:
    void stopPingThread();

public slots:
    void start();
    void stop();
    qlonglong sendGreeting();
    // A new unit was seen: it is greeted at once, but not more than once a second.
    void greetNewHost();
    qlonglong sendFarewell();
    void configurationChanged(QNetworkConfiguration config);

private:
    quint16 m_udpPort;
    QTimer m_greetingTimer;
    QUuid m_uuid;
    QString m_appId;
    QString m_appVersion;
    quint16 m_servicePort;
    QNetworkConfigurationManager* m_configurationManager = nullptr;
    QElapsedTimer m_greetingClock;
    QElapsedTimer m_answerClock;
    int m_greetings = 0;
};

} // namespace zulDiscoverer
