// KorvelConnectController: the node "/Client/KorvelConnect" of the link between this player and a
// network mixer of the product family: "StartConnectTo" (written by the user interface to ask for
// a connection) and "MixerUuid" (the UUID of the mixer seen on the network, empty while there is
// none). Follows the peer hosts of the network exchange: a host announcing itself as
// kMixerModelName sets "MixerUuid", the departure of that host clears it. Built by the client on
// the idle thread; host reports arrive there through queued connections.
#pragma once

#include "statemap/base/refptr.h"
#include "network/exchange/NetworkExchangeHost.h"
#include "statemap/tree/StateNode.h"

#include <QObject>
#include <QString>

namespace zulNetworkExchange {
class HostEnumerator;
} // namespace zulNetworkExchange

class KorvelConnectController : public QObject, public StateNode
{
    Q_OBJECT

public:
    // The unit name under which the mixer model announces itself (compared exactly).
    static constexpr const char* kMixerModelName = "VX-T4400Kestra";

    // Node "KorvelConnect" under `parent`, added to it. With a host enumerator, its hostRemoved
    // and hostAdded reach the handlers below and the enumerator is started from the event loop
    // (it then reports the hosts it knows already).
    KorvelConnectController(zul::INode* parent, StateMap* map,
                            zulNetworkExchange::HostEnumerator* hosts = nullptr);
    ~KorvelConnectController() override;

    // The unit name a peer host announced in discovery; empty once its discovery record is gone.
    // Until unit discovery fills in the host's name it is the host object's name.
    static QString hostName(const zulNetworkExchange::Host& host);

    QString mixerUuid() const;

public slots:
    // A mixer of the expected model sets "MixerUuid" to its UUID ("{...}", lower case).
    void hostAdded(zul::refptr<zulNetworkExchange::Host> host);
    // The host "MixerUuid" names has gone: "MixerUuid" becomes empty.
    void hostRemoved(zul::refptr<zulNetworkExchange::Host> host);

private:
    zul::refptr<Property> m_startConnectTo;
    zul::refptr<Property> m_mixerUuid;
};
