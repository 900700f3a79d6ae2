// DeviceFilterModel: a view of the device model that keeps the drives whose role values equal
// the given criteria (all of them), for example the local or the ejectable drives. A change of
// a criterion's role re-evaluates the rows. Idle thread.
#pragma once

#include <QSortFilterProxyModel>
#include <QVariant>
#include <QVector>

#include <utility>

class DeviceFilterModel : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    using Criterion = std::pair<int, QVariant>;

    explicit DeviceFilterModel(QVector<Criterion> criteria, QObject* parent = nullptr);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    QVector<Criterion> m_criteria;
};
