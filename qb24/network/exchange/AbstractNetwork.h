// zulNetworkExchange::AbstractNetwork: the network exchange as the rest of the program holds it:
// the other units known to the exchange, announced as they come and go, the directory-server port
// and the thread on which hosts, services and host enumerators live. Implemented by the TCP
// exchange (Network) and by the in-memory stand-in (MemoryNetwork). Signals are emitted on the
// network thread; hosts() may be called from any thread.
#pragma once

#include "network/discoverer/Discoverer.h"
#include "network/exchange/NetworkExchangeHost.h"
#include "statemap/base/refcounted.h"
#include "statemap/base/refptr.h"
#include "statemap/base/weakptr.h"

#include <QList>
#include <QObject>

class QThread;

namespace zulNetworkExchange {

class AbstractNetwork : public QObject, public zul::refcounted
{
    Q_OBJECT

public:
    AbstractNetwork();
    ~AbstractNetwork() override;

    // Brings the exchange up; called once.
    virtual void start() = 0;
    // The directory server's port; 0 before start or when listening failed.
    virtual quint16 port() const = 0;
    // The unit's discoverer while the exchange exists; empty otherwise.
    virtual zul::weakptr<zulDiscoverer::AbstractDiscoverer> discoverer() const = 0;
    // A copy of the known hosts, in order of arrival.
    virtual QList<zul::refptr<Host>> hosts() const = 0;
    // The thread on which hosts, services and started host enumerators live.
    virtual QThread* networkThread() const = 0;

signals:
    void hostAdded(zul::refptr<zulNetworkExchange::Host> host);
    void hostRemoved(zul::refptr<zulNetworkExchange::Host> host);
    void numberOfDirectorySocketsChanged(int numberOfDirectorySockets);
};

} // namespace zulNetworkExchange
