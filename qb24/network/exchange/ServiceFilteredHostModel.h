// zulNetworkExchange::ServiceFilteredHostModel: a proxy for QML over an exchange HostModel that
// keeps only the units offering every required service, sorted by UUID. User-interface thread.
#pragma once

#include <QSortFilterProxyModel>
#include <QStringList>
#include <QVariantMap>

namespace zulNetworkExchange {

class ServiceFilteredHostModel : public QSortFilterProxyModel
{
    Q_OBJECT
    Q_PROPERTY(QStringList requiredServices READ requiredServices WRITE setRequiredServices NOTIFY
                   requiredServicesChanged)
    Q_PROPERTY(QVariantMap sortingData READ sortingData WRITE setSortingData)

public:
    explicit ServiceFilteredHostModel(QObject* parent = nullptr);
    ~ServiceFilteredHostModel() override;

    QStringList requiredServices() const { return m_requiredServices; }
    void setRequiredServices(const QStringList& services);
    QVariantMap sortingData() const { return m_sortingData; }
    void setSortingData(const QVariantMap& data);
    // Only an exchange HostModel is taken as the source; anything else is ignored.
    void setSourceModel(QAbstractItemModel* model) override;

signals:
    void requiredServicesChanged(QStringList requiredServices);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
    QStringList m_requiredServices;
    QVariantMap m_sortingData;
};

} // namespace zulNetworkExchange
