#include "library/browser/DeviceFilterModel.h"

DeviceFilterModel::DeviceFilterModel(QVector<Criterion> criteria, QObject* parent)
    : QSortFilterProxyModel(parent), m_criteria(std::move(criteria))
{
    // Changes of a row's values re-run the filter on that row.
    setDynamicSortFilter(true);
}

bool DeviceFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    const QModelIndex index = sourceModel()->index(sourceRow, 0, sourceParent);
    for (const Criterion& criterion : m_criteria) {
        if (sourceModel()->data(index, criterion.first) != criterion.second)
            return false;
    }
    return true;
}
