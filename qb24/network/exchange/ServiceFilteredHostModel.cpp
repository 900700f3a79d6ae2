#include "network/exchange/ServiceFilteredHostModel.h"

#include "network/exchange/HostModel.h"

namespace zulNetworkExchange {

ServiceFilteredHostModel::ServiceFilteredHostModel(QObject* parent) : QSortFilterProxyModel(parent)
{
    setDynamicSortFilter(true);
    sort(0, Qt::AscendingOrder);
}

ServiceFilteredHostModel::~ServiceFilteredHostModel() = default;

void ServiceFilteredHostModel::setSourceModel(QAbstractItemModel* model)
{
    if (qobject_cast<HostModel*>(model))
        QSortFilterProxyModel::setSourceModel(model);
}

void ServiceFilteredHostModel::setRequiredServices(const QStringList& services)
{
    beginResetModel();
    if (services != m_requiredServices)
        m_requiredServices = services;
    endResetModel();
    invalidateFilter();
    emit requiredServicesChanged(m_requiredServices);
}

void ServiceFilteredHostModel::setSortingData(const QVariantMap& data)
{
    if (data == m_sortingData)
        return;
    m_sortingData = data;
    sort(0, Qt::AscendingOrder);
}

bool ServiceFilteredHostModel::filterAcceptsRow(int sourceRow,
                                                const QModelIndex& sourceParent) const
{
    if (!sourceModel())
        return false;
    const QVariant value = sourceModel()->data(sourceModel()->index(sourceRow, 0, sourceParent),
                                               HostModel::ServiceListRole);
    if (!value.canConvert<QStringList>())
        return false;
    const QStringList offered = value.toStringList();
    for (const QString& id : m_requiredServices)
        if (!offered.contains(id))
            return false;
    return true;
}

bool ServiceFilteredHostModel::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    return left.data(HostModel::UuidRole).toString() < right.data(HostModel::UuidRole).toString();
}

} // namespace zulNetworkExchange
