// zulDiscoverer::HostModel: the units discovery knows, one row per unit sorted by name, for the
// user interface (roles from 257: addresses, their texts, the address of the index's column, name,
// uuid, application version and id). Lives and is used on the user-interface thread; the
// discoverer's announcements arrive queued.
#pragma once

#include "network/discoverer/Discoverer.h"
#include "network/discoverer/Host.h"
#include "network/discoverer/Receiver.h" // the QHostAddress meta-type
#include "statemap/base/refcounted.h"
#include "statemap/base/weakptr.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QList>
#include <QPointer>

namespace zulDiscoverer {

class HostModel : public QAbstractItemModel, public zul::refcounted
{
    Q_OBJECT

public:
    enum Role {
        AddressesRole = Qt::UserRole + 1,
        AddressesStringRole,
        AddressRole,
        AddressStringRole,
        NameRole,
        UuidRole,
        AppVersionRole,
        AppIdRole,
    };

    // Without a discoverer the model stays empty.
    explicit HostModel(AbstractDiscoverer* discoverer = nullptr);
    ~HostModel() override;

    QModelIndex index(int row, int column,
                      const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

public slots:
    void onHostAdded(zul::refptr<zulDiscoverer::Host> host);
    void onHostRemoved(zul::refptr<zulDiscoverer::Host> host);
    void onHostAddressesChanged();
    void onHostNameChanged();

protected:
    // The host of a row, null when it is gone or the row is out of range.
    zul::refptr<Host> hostAt(int row) const;
    int rowOfUuid(const QUuid& uuid) const;
    void setDiscoverer(AbstractDiscoverer* discoverer);

private:
    QList<zul::weakptr<Host>> sortedHosts() const;
    void watch(Host* host);
    int rowOf(const Host* host) const;

    QPointer<AbstractDiscoverer> m_discoverer;
    QList<zul::weakptr<Host>> m_rows;
};

} // namespace zulDiscoverer
