#include "network/exchange/HostModel.h"

#include "network/exchange/NetworkExchangeService.h"

namespace zulNetworkExchange {

HostModel::HostModel(const zul::refptr<AbstractNetwork>& network) : m_network(network)
{
    if (!network)
        return;
    const zul::refptr<zulDiscoverer::AbstractDiscoverer> discoverer = network->discoverer().lock();
    if (discoverer) {
        m_localUuid = discoverer->uuid();
        setDiscoverer(discoverer.get());
    }
    m_exchangeHosts = network->hosts();
    for (const auto& host : qAsConst(m_exchangeHosts))
        watch(host.get());
    connect(network.get(), &AbstractNetwork::hostAdded, this,
            qOverload<zul::refptr<Host>>(&HostModel::onHostAdded));
    connect(network.get(), &AbstractNetwork::hostRemoved, this,
            qOverload<zul::refptr<Host>>(&HostModel::onHostRemoved));
}

HostModel::~HostModel()
{
    for (const auto& host : qAsConst(m_exchangeHosts))
        disconnect(host.get(), nullptr, this, nullptr);
}

void HostModel::watch(Host* host)
{
    connect(host, &Host::isConnectedChanged, this, &HostModel::onConnectedChanged);
    connect(host, &Host::pingChanged, this, &HostModel::onPingChanged);
    connect(host, &Host::servicesChanged, this, &HostModel::onServicesChanged);
    connect(host, &Host::numberOfDirectorySocketsChanged, this,
            &HostModel::onNumberOfDirectorySocketsChanged);
}

zul::refptr<Host> HostModel::exchangeHost(const QUuid& uuid) const
{
    for (const auto& host : m_exchangeHosts)
        if (host->uuid() == uuid)
            return host;
    return zul::refptr<Host>();
}

void HostModel::changed(const zul::refptr<Host>& host, int role)
{
    if (!host)
        return;
    const int row = rowOfUuid(host->uuid());
    const QModelIndex i = index(row < 0 ? rowCount() : row, 0);
    emit dataChanged(i, i, {role});
}

void HostModel::onConnectedChanged(zul::refptr<zulNetworkExchange::Host> host)
{
    changed(host, ConnectedRole);
}

void HostModel::onPingChanged(zul::refptr<zulNetworkExchange::Host> host)
{
    changed(host, PingRole);
}

void HostModel::onNumberOfDirectorySocketsChanged(zul::refptr<zulNetworkExchange::Host> host)
{
    changed(host, NumberOfDirectorySocketsRole);
}

void HostModel::onServicesChanged(zul::refptr<zulNetworkExchange::Host> host)
{
    changed(host, HostServicesRole);
}

void HostModel::onHostAdded(zul::refptr<zulNetworkExchange::Host> host)
{
    if (!host || m_exchangeHosts.contains(host))
        return;
    beginResetModel();
    watch(host.get());
    m_exchangeHosts.append(host);
    endResetModel();
}

void HostModel::onHostRemoved(zul::refptr<zulNetworkExchange::Host> host)
{
    if (!host)
        return;
    beginResetModel();
    disconnect(host.get(), nullptr, this, nullptr);
    m_exchangeHosts.removeOne(host);
    endResetModel();
}

QVariant HostModel::data(const QModelIndex& index, int role) const
{
    if (role < ConnectedRole || role > ServiceListRole)
        return zulDiscoverer::HostModel::data(index, role);
    if (!index.isValid())
        return QVariant();
    const zul::refptr<zulDiscoverer::Host> discovered = hostAt(index.row());
    if (!discovered)
        return QVariant();
    const zul::refptr<Host> host = exchangeHost(discovered->uuid());
    if (!host)
        return QVariant();
    switch (role) {
    case ConnectedRole: return host->isConnected() && discovered->isAlive();
    case PingRole: {
        qint64 best = -1;
        for (const auto& helper : discovered->addressHelpers())
            if (helper->ping() >= 0 && (best < 0 || helper->ping() < best))
                best = helper->ping();
        if (best < 0)
            return QStringLiteral("-0.00");
        return QString::asprintf("%.2f", double(best) / 1000000.0);
    }
    case IsServerRole: return m_localUuid < discovered->uuid();
    case CurrentConnectionRole: {
        const AddressPair pair = host->lowestPingConnection();
        return QStringLiteral("%1 => %2").arg(pair.local.toString(), pair.remote.toString());
    }
    case NumberOfDirectorySocketsRole: return host->directorySockets().size();
    case HostServicesRole:
    case ServiceListRole: {
        QStringList ids = host->services().keys(); // QMap keys come sorted
        if (role == ServiceListRole)
            return ids;
        return ids.join(QLatin1Char(','));
    }
    default: return QVariant();
    }
}

QHash<int, QByteArray> HostModel::roleNames() const
{
    QHash<int, QByteArray> names = zulDiscoverer::HostModel::roleNames();
    names.insert(ConnectedRole, "connected");
    names.insert(PingRole, "ping");
    names.insert(IsServerRole, "isServer");
    names.insert(CurrentConnectionRole, "currentConnection");
    names.insert(NumberOfDirectorySocketsRole, "numberOfDirectorySockets");
    names.insert(HostServicesRole, "hostServices");
    return names;
}

} // namespace zulNetworkExchange
