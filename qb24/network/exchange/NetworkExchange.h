// zulNetworkExchange::NetworkExchange: the exchange as built on the network exchange thread: one
// service server per offered service and the directory server, whose host announcements it
// relays. Network exchange thread.
#pragma once

#include "network/discoverer/Discoverer.h"
#include "network/exchange/DirectoryServer.h"
#include "network/exchange/NetworkExchangeHost.h"
#include "network/exchange/ServiceServer.h"
#include "statemap/base/refcounted.h"
#include "statemap/base/refptr.h"
#include "statemap/base/weakptr.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

namespace zulNetworkExchange {

class NetworkExchange : public QObject, public zul::refcounted
{
    Q_OBJECT

public:
    // The exchange with a listening server per service and, while the discoverer exists, its
    // directory server (not yet listening).
    static zul::refptr<NetworkExchange>
    create(const zul::refptr<zulDiscoverer::AbstractDiscoverer>& discoverer,
           const QList<QPair<QString, bool>>& services);
    ~NetworkExchange() override;

    zul::refptr<DirectoryServer> directoryServer() const { return m_directoryServer; }
    QList<zul::refptr<ServiceServer>> serviceServers() const { return m_serviceServers; }
    zul::weakptr<zulDiscoverer::AbstractDiscoverer> discoverer() const { return m_discoverer; }

signals:
    void hostAdded(zul::refptr<zulNetworkExchange::Host> host);
    void hostRemoved(zul::refptr<zulNetworkExchange::Host> host);
    void numberOfDirectorySocketsChanged(int numberOfDirectorySockets);

private:
    NetworkExchange() = default;

    zul::weakptr<zulDiscoverer::AbstractDiscoverer> m_discoverer;
    zul::refptr<DirectoryServer> m_directoryServer;
    QList<zul::refptr<ServiceServer>> m_serviceServers;
};

} // namespace zulNetworkExchange
