// zulDiscoverer::Host and zulDiscoverer::HostAddressHelper: another unit as discovery sees it: its
// UUID, host name, directory port, application id and version, and one helper per address it was
// heard at. An address that stays silent for the lifespan (5000 ms) is dropped; a host whose last
// address is dropped asks to be removed. The number of addresses a host keeps is bounded.
// Threads: created and changed on the discovery thread; the address list and the name and port
// are read from other threads under the host's mutex.
#pragma once

#include "statemap/base/refcounted.h"
#include "statemap/base/refptr.h"

#include <QDebug>
#include <QHostAddress>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUuid>

#include <atomic>

namespace zulDiscoverer {

class HostAddressHelper : public QObject, public zul::refcounted
{
    Q_OBJECT

public:
    HostAddressHelper(const QHostAddress& address, int lifespanMs);
    ~HostAddressHelper() override;

    QHostAddress address() const { return m_address; }
    qint64 ping() const { return m_ping.load(); }
    void setPing(qint64 ping) { m_ping.store(ping); }
    // Another greeting from the address.
    void restart();
    // The address is gone with its unit: its lifespan timer stops (on the helper's thread).
    void stop();

signals:
    void removeAddressHelper(zul::refptr<zulDiscoverer::HostAddressHelper> hostAddress);
    void pingChanged();

public slots:
    void onTimeout();

private:
    QHostAddress m_address;
    QTimer* m_lifespanTimer;
    int m_lifespanMs;
    std::atomic<qint64> m_ping{-1};
};

class Host : public QObject, public zul::refcounted
{
    Q_OBJECT

public:
    static constexpr int kMaximumAddresses = 16;
    static constexpr int kDefaultLifespanMs = 5000;

    Host(const QUuid& uuid, const QString& name, quint16 port, const QString& appVersion,
         const QString& appId, int lifespanMs = kDefaultLifespanMs);
    ~Host() override;

    QUuid uuid() const { return m_uuid; }
    QString name() const;
    quint16 port() const { return m_port.load(); }
    QString appId() const { return m_appId; }
    QString appVersion() const { return m_appVersion; }
    bool isAlive() const { return m_alive.load(); }
    void setAlive(bool alive) { m_alive.store(alive); }

    // A greeting from the address: a new helper, or the known one restarted. False when the host
    // already keeps its maximum of addresses (the address is not added).
    bool addAddress(const QHostAddress& address);
    QList<QHostAddress> addresses() const;
    QStringList addressStrings() const;
    QList<zul::refptr<HostAddressHelper>> addressHelpers() const;
    // Whether the unit was heard at this address (IPv4 and its mapped form are the same).
    bool hasAddress(const QHostAddress& address) const;
    // Name and port of a later greeting.
    void updateFromGreeting(const QString& name, quint16 port);

signals:
    void addressesChanged();
    void uuidChanged();
    void nameChanged();
    void portChanged();
    void pingChanged();
    void beacon();
    void removed(QUuid hostUuid);

public slots:
    void onRemoveAddressHelper(zul::refptr<zulDiscoverer::HostAddressHelper> hostAddressHelper);

private:
    const QUuid m_uuid;
    mutable QMutex m_mutex;
    QString m_name;
    QList<zul::refptr<HostAddressHelper>> m_addressHelpers;
    std::atomic<quint16> m_port;
    const QString m_appVersion;
    const QString m_appId;
    std::atomic<bool> m_alive{true};
    const int m_lifespanMs;
};

QDebug operator<<(QDebug debug, const Host& host);

} // namespace zulDiscoverer

Q_DECLARE_METATYPE(zul::refptr<zulDiscoverer::Host>)
Q_DECLARE_METATYPE(zul::refptr<zulDiscoverer::HostAddressHelper>)
