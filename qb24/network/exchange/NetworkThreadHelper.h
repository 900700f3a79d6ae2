// zulNetworkExchange::NetworkThreadHelper: builds and drops the exchange on the network exchange
// thread (init, deinit), relays its host announcements, and runs the optional console spinner.
// Lives on the network exchange thread.
#pragma once

#include "network/exchange/NetworkExchange.h"
#include "statemap/base/refcounted.h"
#include "statemap/base/refptr.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QTimer>

#include <memory>
#include <mutex>

namespace zulNetworkExchange {

class NetworkThreadHelper : public QObject, public zul::refcounted
{
    Q_OBJECT

public:
    NetworkThreadHelper(const zul::refptr<zulDiscoverer::AbstractDiscoverer>& discoverer,
                        const QList<QPair<QString, bool>>& services);
    ~NetworkThreadHelper() override;

    // Any thread.
    zul::refptr<NetworkExchange> exchange() const;

signals:
    void hostAdded(zul::refptr<zulNetworkExchange::Host> host);
    void hostRemoved(zul::refptr<zulNetworkExchange::Host> host);
    void numberOfDirectorySocketsChanged(int numberOfDirectorySockets);

public slots:
    // Builds the exchange and makes the directory server listen; answers its port (0: failed).
    ushort init();
    void deinit();

private:
    mutable std::mutex m_exchangeMutex;
    zul::refptr<NetworkExchange> m_exchange;
    zul::refptr<zulDiscoverer::AbstractDiscoverer> m_discoverer;
    const QList<QPair<QString, bool>> m_services;
    std::shared_ptr<QTimer> m_threadIndicator;
};

} // namespace zulNetworkExchange
