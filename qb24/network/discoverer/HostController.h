// zulDiscoverer::HostController: the live table of the other units, one Host per UUID, fed by the
// receiver's greetings and farewells: a new unit is announced with hostAdded, a unit that says
// farewell or whose last address fell silent with hostRemoved. The table is bounded: a greeting of
// a new unit beyond the bound is dropped (and counted) until a unit leaves. Greetings carrying this
// unit's own UUID are ignored. Lives on the discovery thread; the table is read from other threads
// under its mutex.
#pragma once

#include "network/discoverer/Host.h"

#include <QMap>
#include <QMutex>
#include <QObject>

namespace zulDiscoverer {

class HostController : public QObject
{
    Q_OBJECT

public:
    static constexpr int kMaximumHosts = 64;

    explicit HostController(const QUuid& ownUuid, int lifespanMs = Host::kDefaultLifespanMs);
    // Every known host is announced as removed first.
    ~HostController() override;

    QList<zul::refptr<Host>> hosts() const;
    zul::refptr<Host> host(const QUuid& uuid) const;
    int refusedHosts() const { return m_refusedHosts; }

signals:
    void hostAdded(zul::refptr<zulDiscoverer::Host> host);
    void hostRemoved(zul::refptr<zulDiscoverer::Host> host);

public slots:
    bool addHost(QUuid uuid, QHostAddress address, QString name, ushort port, QString appId,
                 QString appVersion);
    bool addHost(QUuid uuid, QHostAddress address, QString name, ushort port, QString appId);
    bool removeHost(QUuid uuid);

private:
    const QUuid m_ownUuid;
    const int m_lifespanMs;
    QMap<QUuid, zul::refptr<Host>> m_hosts;
    mutable QMutex m_mutex;
    int m_refusedHosts = 0;
};

} // namespace zulDiscoverer
