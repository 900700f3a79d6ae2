#include "network/exchange/NetworkExchange.h"

#include "network/discoverer/Discoverer.h"
#include "tables/LoggingCategories.h"

#include <QLoggingCategory>

namespace zulNetworkExchange {

zul::refptr<NetworkExchange>
NetworkExchange::create(const zul::refptr<zulDiscoverer::AbstractDiscoverer>& discoverer,
                        const QList<QPair<QString, bool>>& services)
{
    zul::refptr<NetworkExchange> exchange(new NetworkExchange());
    exchange->m_discoverer = discoverer;
    for (const auto& service : services) {
        zul::refptr<ServiceServer> server(new ServiceServer(service.first, service.second));
        exchange->m_serviceServers.append(server);
        if (server->listen(QHostAddress::Any, 0))
            qCInfo(lcNetworkServer) << "ServiceServer" << service.first
                                    << "is listening on port:" << server->serverPort();
        else
            qCWarning(lcNetworkServer) << "Unable to start service:" << service.first;
    }
    if (!discoverer)
        return exchange;
    exchange->m_directoryServer =
        zul::refptr<DirectoryServer>(new DirectoryServer(discoverer->uuid(), exchange));
    DirectoryServer* directory = exchange->m_directoryServer.get();
    connect(discoverer.get(), &zulDiscoverer::AbstractDiscoverer::hostAdded, directory,
            &DirectoryServer::onHostAdded);
    connect(discoverer.get(), &zulDiscoverer::AbstractDiscoverer::hostRemoved, directory,
            &DirectoryServer::onHostRemoved);
    connect(directory, &DirectoryServer::hostAdded, exchange.get(), &NetworkExchange::hostAdded);
    connect(directory, &DirectoryServer::hostRemoved, exchange.get(),
            &NetworkExchange::hostRemoved);
    connect(directory, &DirectoryServer::numberOfDirectorySocketsChanged, exchange.get(),
            &NetworkExchange::numberOfDirectorySocketsChanged);
    for (const auto& server : qAsConst(exchange->m_serviceServers))
        connect(server.get(), &ServiceServer::newServiceRequest, directory,
                &DirectoryServer::onServiceRequest);
    return exchange;
}

NetworkExchange::~NetworkExchange()
{
    m_directoryServer.reset();
    m_serviceServers.clear();
}

} // namespace zulNetworkExchange
