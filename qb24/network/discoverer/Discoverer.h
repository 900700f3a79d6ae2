// zulDiscoverer::Discoverer: unit discovery as the rest of the program holds it: the unit's UUID
// (kept in the settings key "NetworkUuid", saved as soon as it is made) and the "Network
// Discovery Thread" on which the sender, the receiver and the table of units live. It passes the
// table's hostAdded and hostRemoved on to its own thread and answers the known hosts and the UUID
// from any thread. Built, started and stopped on the application's main thread.
#pragma once

#include "network/discoverer/Host.h"
#include "statemap/base/refcounted.h"
#include "statemap/base/weakptr.h"

#include <QList>
#include <QObject>
#include <QThread>
#include <QUuid>

#include <condition_variable>
#include <memory>
#include <mutex>

namespace zulDiscoverer {

class HostController;
class Receiver;
class Sender;
class Discoverer;

class AbstractDiscoverer : public QObject, public zul::refcounted
{
    Q_OBJECT

public:
    ~AbstractDiscoverer() override = default;

    virtual QList<zul::weakptr<Host>> hosts() = 0;
    virtual void start(quint16 servicePort) = 0;
    virtual void stop() = 0;
    virtual QUuid uuid() = 0;
    virtual void setDiscoveryPort(quint16 port) = 0;

signals:
    void hostAdded(zul::refptr<zulDiscoverer::Host> host);
    void hostRemoved(zul::refptr<zulDiscoverer::Host> host);
};

class DiscovererThread : public QThread
{
    Q_OBJECT

public:
    explicit DiscovererThread(Discoverer* discoverer);
    ~DiscovererThread() override;

    quint16 port = 51337;
    std::shared_ptr<HostController> controller() const;
    // Waits until init has run.
    void waitForInit();

public slots:
    void init();
    void deinit();

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_initDone;
    bool m_initialised = false;
    std::shared_ptr<HostController> m_controller;
    std::unique_ptr<Receiver> m_receiver;
    std::unique_ptr<Sender> m_sender;
    Discoverer* m_discoverer;
};

class Discoverer : public AbstractDiscoverer
{
    Q_OBJECT

public:
    Discoverer(const QString& organizationName, const QString& applicationName,
               const QString& appVersion, const QString& appId);
    ~Discoverer() override;

    QList<zul::weakptr<Host>> hosts() override;
    // Starts the discovery thread and returns once it greets; a second start is refused.
    void start(quint16 servicePort) override;
    void stop() override;
    QUuid uuid() override { return m_uuid; }
    void setDiscoveryPort(quint16 port) override;
    quint16 discoveryPort() const;
    quint16 servicePort() const { return m_servicePort; }
    QString appVersion() const { return m_appVersion; }
    QString appId() const { return m_appId; }

private:
    void saveUuid() const;

    QString m_organizationName;
    QString m_applicationName;
    QString m_appVersion;
    QString m_appId;
    quint16 m_servicePort = 0;
    QUuid m_uuid;
    std::unique_ptr<DiscovererThread> m_thread;
};

} // namespace zulDiscoverer
