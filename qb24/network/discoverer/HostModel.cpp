#include "network/discoverer/HostModel.h"

#include <algorithm>

namespace zulDiscoverer {

HostModel::HostModel(AbstractDiscoverer* discoverer)
{
    qRegisterMetaType<QList<QHostAddress>>("QList<QHostAddress>");
    setDiscoverer(discoverer);
}

HostModel::~HostModel() = default;

void HostModel::setDiscoverer(AbstractDiscoverer* discoverer)
{
    if (!discoverer)
        return;
    m_discoverer = discoverer;
    connect(discoverer, &AbstractDiscoverer::hostAdded, this, &HostModel::onHostAdded);
    connect(discoverer, &AbstractDiscoverer::hostRemoved, this, &HostModel::onHostRemoved);
    beginResetModel();
    m_rows = sortedHosts();
    for (const auto& weak : qAsConst(m_rows))
        if (Host* host = weak.get())
            watch(host);
    endResetModel();
}

QList<zul::weakptr<Host>> HostModel::sortedHosts() const
{
    QList<zul::weakptr<Host>> hosts =
        m_discoverer ? m_discoverer->hosts() : QList<zul::weakptr<Host>>();
    std::sort(hosts.begin(), hosts.end(),
              [](const zul::weakptr<Host>& a, const zul::weakptr<Host>& b) {
                  const zul::refptr<Host> ha = a.lock();
                  const zul::refptr<Host> hb = b.lock();
                  if (!ha || !hb)
                      return false;
                  return ha->name() < hb->name();
              });
    return hosts;
}

void HostModel::watch(Host* host)
{
    connect(host, &Host::addressesChanged, this, &HostModel::onHostAddressesChanged,
            Qt::UniqueConnection);
    connect(host, &Host::nameChanged, this, &HostModel::onHostNameChanged, Qt::UniqueConnection);
}

int HostModel::rowOf(const Host* host) const
{
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows.at(i).get() == host)
            return i;
    return -1;
}

int HostModel::rowOfUuid(const QUuid& uuid) const
{
    for (int i = 0; i < m_rows.size(); ++i)
        if (const zul::refptr<Host> h = m_rows.at(i).lock(); h && h->uuid() == uuid)
            return i;
    return -1;
}

zul::refptr<Host> HostModel::hostAt(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows.at(row).lock() : zul::refptr<Host>();
}

void HostModel::onHostAdded(zul::refptr<zulDiscoverer::Host> host)
{
    if (!host || rowOf(host.get()) >= 0)
        return;
    const QList<zul::weakptr<Host>> sorted = sortedHosts();
    int position = -1;
    for (int i = 0; i < sorted.size(); ++i)
        if (sorted.at(i).get() == host.get())
            position = i;
    if (position < 0)
        return;
    watch(host.get());
    // Rows other than the new one keep their order in the snapshot only when nothing else
    // changed meanwhile; otherwise the whole model is reset.
    QList<zul::weakptr<Host>> without = sorted;
    without.removeAt(position);
    if (without == m_rows) {
        beginInsertRows(QModelIndex(), position, position);
        m_rows = sorted;
        endInsertRows();
    } else {
        beginResetModel();
        m_rows = sorted;
        endResetModel();
    }
}

void HostModel::onHostRemoved(zul::refptr<zulDiscoverer::Host> host)
{
    if (!host)
        return;
    const int row = rowOf(host.get());
    if (row < 0)
        return;
    disconnect(host.get(), nullptr, this, nullptr);
    beginRemoveRows(QModelIndex(), row, row);
    m_rows.removeAt(row);
    endRemoveRows();
}

void HostModel::onHostAddressesChanged()
{
    const int row = rowOf(qobject_cast<Host*>(sender()));
    const QModelIndex i = index(row < 0 ? m_rows.size() : row, 0);
    emit dataChanged(i, i, {AddressesRole});
}

void HostModel::onHostNameChanged()
{
    const int row = rowOf(qobject_cast<Host*>(sender()));
    const QModelIndex i = index(row < 0 ? m_rows.size() : row, 0);
    emit dataChanged(i, i, {NameRole});
}

QModelIndex HostModel::index(int row, int column, const QModelIndex& parent) const
{
    if (!hasIndex(row, column, parent))
        return QModelIndex();
    Host* host = m_rows.at(row).get();
    return host ? createIndex(row, column, host) : QModelIndex();
}

QModelIndex HostModel::parent(const QModelIndex&) const
{
    return QModelIndex();
}

int HostModel::rowCount(const QModelIndex&) const
{
    return m_rows.size();
}

int HostModel::columnCount(const QModelIndex&) const
{
    int columns = 0;
    for (const auto& weak : m_rows)
        if (const zul::refptr<Host> h = weak.lock())
            columns = std::max(columns, h->addresses().size());
    return columns;
}

QVariant HostModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return QVariant();
    const zul::refptr<Host> host = hostAt(index.row());
    if (!host)
        return QVariant();
    const QList<QHostAddress> addresses = host->addresses();
    const QHostAddress address =
        index.column() < addresses.size() ? addresses.at(index.column()) : QHostAddress();
    switch (role) {
    case AddressesRole: return QVariant::fromValue(addresses);
    case AddressesStringRole: {
        QStringList texts;
        for (const QHostAddress& a : addresses)
            texts.append(a.toString());
        return texts.join(QLatin1Char(','));
    }
    case AddressRole: return QVariant::fromValue(address);
    case AddressStringRole: return address.isNull() ? QString() : address.toString();
    case NameRole: return host->name();
    case UuidRole: return host->uuid().toString();
    case AppVersionRole: return host->appVersion();
    case AppIdRole: return host->appId();
    default: return QVariant();
    }
}

QHash<int, QByteArray> HostModel::roleNames() const
{
    return {{AddressesRole, "addresses"},
            {AddressesStringRole, "addressesString"},
            {AddressRole, "address"},
            {AddressStringRole, "addressString"},
            {NameRole, "name"},
            {UuidRole, "uuid"},
            {AppVersionRole, "appVersion"},
            {AppIdRole, "appId"}};
}

} // namespace zulDiscoverer
