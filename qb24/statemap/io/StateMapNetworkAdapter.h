// The remote state adapter of this unit: presents every peer unit as the node
// /RemoteState/<peer id> (an AdapterHost), through which local code mirrors the peer's
// properties, and answers the peers' requests for this unit's properties. Created by the client
// at start-up on the main thread and lives there; the host enumerator works on the network
// thread and reports hosts through queued connections.
#pragma once

#include "statemap/base/refptr.h"
#include "statemap/io/AdapterHost.h"
#include "network/exchange/NetworkExchangeHost.h"
#include "network/exchange/AbstractNetwork.h"
#include "network/exchange/NetworkHolder.h"
#include "statemap/tree/StateNode.h"

#include <QMap>
#include <QObject>
#include <QUuid>

namespace zulNetworkExchange {
class HostEnumerator;
}

class StateMapNetworkAdapter : public QObject, public StateNode
{
    Q_OBJECT
public:
    // `policy` names the local properties peers may set (none by default) and bounds the mirrors
    // a peer's messages may create.
    StateMapNetworkAdapter(const zul::refptr<StateMap>& map,
                           const zul::refptr<zulNetworkExchange::NetworkHolder>& networkHolder,
                           const RemoteStatePolicy& policy = RemoteStatePolicy());
    ~StateMapNetworkAdapter() override;

    // The node of a peer, null when the peer is not known.
    zul::refptr<AdapterHost> adapterHost(const QUuid& uuid) const;
    QList<QUuid> hostIds() const;

public slots:
    void onHostAdded(zul::refptr<zulNetworkExchange::Host> host);
    void onHostRemoved(zul::refptr<zulNetworkExchange::Host> host);

private:
    zul::refptr<zulNetworkExchange::NetworkHolder> m_networkHolder;
    zul::refptr<StateMap> m_map;
    zulNetworkExchange::HostEnumerator* m_enumerator = nullptr;
    QMap<QUuid, zul::refptr<AdapterHost>> m_hosts;
    const RemoteStatePolicy m_policy;
};
