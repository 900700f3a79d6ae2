// One peer unit as the remote state adapter presents it: the state node /RemoteState/<peer id>
// with its Register and Unregister properties and the mirrors of the peer's properties under
// RemoteProperties, plus the watchers that send local properties to the peer. Lives on the
// adapter's thread; property callbacks and sends may run on any thread.
#pragma once

#include "statemap/base/refptr.h"
#include "statemap/io/AdapterMessage.h"
#include "network/exchange/NetworkExchangeHost.h"
#include "network/exchange/NetworkExchangeService.h"
#include "statemap/tree/StateNode.h"

#include <QMap>
#include <QMutex>
#include <QObject>
#include <QRecursiveMutex>
#include <QString>
#include <QStringList>

#include <atomic>

class AdapterObserver;
class StateMap;

// What a peer may do on this unit.
struct RemoteStatePolicy
{
    // Paths of the local properties this unit shares: a peer may set only these. An entry ending
    // with "/" stands for every path below it.
    QStringList sharedPaths;
    // Mirrors of one peer's properties that the peer's own messages may create.
    int maxMirrors = 1024;

    // A shared path, and none of those that are never shared (sync and doubling).
    bool isShared(const QString& path) const;
    static bool isNeverShared(const QString& path);
};

class AdapterHost : public QObject, public StateNode
{
    Q_OBJECT
public:
    // Builds the node <peer id> under `adapterNode` and adds it there; creates the observed
    // Register and Unregister properties.
    AdapterHost(StateNode* adapterNode, StateMap* map,
                const zul::refptr<zulNetworkExchange::Host>& host, const RemoteStatePolicy& policy);
    ~AdapterHost() override;

    zul::refptr<zulNetworkExchange::Host> host() const;
    zul::refptr<zulNetworkExchange::Service> service() const;
    bool isReady() const { return m_ready.load(); }

    // Sends eStateChanged with the property's current State (nothing without a bound service, a
    // translator or a JSON form).
    void sendStateChanged(const zul::refptr<Property>& property);
    // The mirror of the peer's property `peerPath`, created and registered on first use.
    zul::refptr<Property> mirrorProperty(const QString& peerPath);

    // Paths registered as mirrors (mirror property paths) and watched local paths (snapshots).
    QStringList mirrorPaths() const;
    QStringList watchedPaths() const;

    // Takes the host out of service: stops observing, drops the watchers and mirrors and lets go of
    // the peer. Mirror properties keep their last text.
    void shutdown();

    // Property::Observer: changes of Register, Unregister and the mirrors.
    void stateChanged(Property* property) override;

public slots:
    void onReadyRead();
    void onServiceChanged(zul::refptr<zulNetworkExchange::Host> host);
    void onServiceBroadcast(zul::refptr<zulNetworkExchange::Host> host);
    void createInitialState(QString propertyPath);

private:
    void bindService();
    void handlePacket(const QByteArray& packet);
    void handleMessage(const AdapterMessage::Message& message);
    void receiveStateChanged(const AdapterMessage::Message& message);
    void receiveSetState(const AdapterMessage::Message& message);
    void receiveRegister(const AdapterMessage::Message& message);
    void receiveUnregister(const AdapterMessage::Message& message);
    // The mirror for `peerPath`; with `fromPeer` only while the mirror bound allows a new one.
    zul::refptr<Property> mirrorFor(const QString& peerPath, bool fromPeer);
    bool send(const AdapterMessage::Message& message);
    QString mirrorKey(const QString& peerPath) const;
    QString mirrorPrefix() const;

    zul::refptr<zulNetworkExchange::Host> m_host;
    mutable QMutex
        m_serviceMutex; // guards the host and service pointers (sends come from any thread)
    zul::refptr<zulNetworkExchange::Service> m_service;
    std::atomic<bool> m_ready{false};
    // The thread storing a payload from the peer into a mirror: its own change is not sent back.
    std::atomic<Qt::HANDLE> m_receivingThread{nullptr};
    zul::refptr<Property> m_register;
    zul::refptr<Property> m_unregister;
    // Identity of the two for the change handler, which may run on any thread (never dereferenced).
    const Property* m_registerKey = nullptr;
    const Property* m_unregisterKey = nullptr;
    mutable QRecursiveMutex m_mirrorsMutex;
    QMap<QString, zul::refptr<Property>> m_mirrors;
    mutable QMutex m_watchersMutex;
    QMap<QString, zul::refptr<AdapterObserver>> m_watchers;
    const RemoteStatePolicy m_policy;
    const QString m_nodePath;
};
