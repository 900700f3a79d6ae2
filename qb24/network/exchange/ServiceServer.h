// zulNetworkExchange::ServiceServer: the listener of one exchange service this unit offers; each
// accepted connection is handed on with newServiceRequest (its handshake names the service and
// the unit). Network exchange thread.
#pragma once

#include "network/exchange/Server.h"
#include "statemap/base/refcounted.h"

#include <QString>

namespace zulNetworkExchange {

class ServiceServer : public Server, public zul::refcounted
{
    Q_OBJECT

public:
    ServiceServer(const QString& serviceId, bool lowDelay);
    ~ServiceServer() override;

    QString serviceId() const { return m_serviceId; }
    bool lowDelay() const { return m_lowDelay; }

signals:
    void newServiceRequest(QString serviceId, QTcpSocket* tcpSocket);

public slots:
    void onNewConnection();

private:
    const QString m_serviceId;
    const bool m_lowDelay;
};

} // namespace zulNetworkExchange
