// zulNetworkExchange::HostModel: the discovered units with what the network exchange knows of each
// (roles 265 to 271: connected, ping, which side accepts, the best directory connection, the
// number of directory sockets and the services), for the user interface. Without a network it
// stays empty. Lives and is used on the user-interface thread; host announcements arrive queued.
#pragma once

#include "network/discoverer/HostModel.h"
#include "network/exchange/AbstractNetwork.h"
#include "network/exchange/NetworkExchangeHost.h"

#include <QList>

namespace zulNetworkExchange {

class HostModel : public zulDiscoverer::HostModel
{
    Q_OBJECT

public:
    enum ExchangeRole {
        ConnectedRole = Qt::UserRole + 9,
        PingRole,
        IsServerRole,
        CurrentConnectionRole,
        NumberOfDirectorySocketsRole,
        HostServicesRole,
        ServiceListRole,
    };

    explicit HostModel(
        const zul::refptr<AbstractNetwork>& network = zul::refptr<AbstractNetwork>());
    ~HostModel() override;

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

public slots:
    void onConnectedChanged(zul::refptr<zulNetworkExchange::Host> host);
    void onPingChanged(zul::refptr<zulNetworkExchange::Host> host);
    void onHostAdded(zul::refptr<zulNetworkExchange::Host> host);
    void onHostRemoved(zul::refptr<zulNetworkExchange::Host> host);
    void onNumberOfDirectorySocketsChanged(zul::refptr<zulNetworkExchange::Host> host);
    void onServicesChanged(zul::refptr<zulNetworkExchange::Host> host);

private:
    void watch(Host* host);
    void changed(const zul::refptr<Host>& host, int role);
    zul::refptr<Host> exchangeHost(const QUuid& uuid) const;

    zul::refptr<AbstractNetwork> m_network;
    QUuid m_localUuid;
    QList<zul::refptr<Host>> m_exchangeHosts;
};

} // namespace zulNetworkExchange
