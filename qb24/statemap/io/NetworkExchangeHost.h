// A peer unit seen on the network exchange, with the services it offers. Owned by the network;
// the service table may be read and changed from any thread (it is guarded by the host's mutex),
// the signals are emitted on the thread that made the change.
#pragma once

#include "statemap/base/refcounted.h"
#include "statemap/base/refptr.h"
#include "statemap/base/weakptr.h"

#include <QMap>
#include <QMetaType>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QUuid>

namespace zulNetworkExchange {

class Service;

class Host : public QObject, public zul::refcounted
{
    Q_OBJECT
public:
    explicit Host(const QUuid& uuid);
    ~Host() override;

    QUuid uuid() const { return m_uuid; }

    // The host's service of that name, empty when it has none.
    virtual zul::weakptr<Service> getService(const QString& name) const;

    // Adds or replaces (null: removes) a service and announces the change with servicesChanged.
    void setService(const QString& name, const zul::refptr<Service>& service);
    // Announces the host's services again (serviceBroadcast), as an answer to a broadcast request.
    void broadcastServices();

signals:
    void servicesChanged(zul::refptr<zulNetworkExchange::Host> host);
    void serviceBroadcast(zul::refptr<zulNetworkExchange::Host> host);

private:
    const QUuid m_uuid;
    mutable QMutex m_mutex;
    QMap<QString, zul::refptr<Service>> m_services;
};

} // namespace zulNetworkExchange

Q_DECLARE_METATYPE(zul::refptr<zulNetworkExchange::Host>)
