#include "network/exchange/NetworkThreadHelper.h"

#include "network/discoverer/Discoverer.h"
#include "tables/LoggingCategories.h"

#include <QLoggingCategory>

#include <cstdio>

namespace zulNetworkExchange {

NetworkThreadHelper::NetworkThreadHelper(
    const zul::refptr<zulDiscoverer::AbstractDiscoverer>& discoverer,
    const QList<QPair<QString, bool>>& services)
    : m_discoverer(discoverer), m_services(services)
{}

NetworkThreadHelper::~NetworkThreadHelper() = default;

zul::refptr<NetworkExchange> NetworkThreadHelper::exchange() const
{
    std::lock_guard<std::mutex> lock(m_exchangeMutex);
    return m_exchange;
}

ushort NetworkThreadHelper::init()
{
    zul::refptr<NetworkExchange> exchange = NetworkExchange::create(m_discoverer, m_services);
    {
        std::lock_guard<std::mutex> lock(m_exchangeMutex);
        m_exchange = exchange;
    }
    if (lcNetworkThreadindicator().isDebugEnabled()) {
        qCInfo(lcNetworkThreadindicator) << "Starting thread indicator";
        m_threadIndicator = std::make_shared<QTimer>();
        auto step = std::make_shared<int>(0);
        QObject::connect(m_threadIndicator.get(), &QTimer::timeout, [step] {
            static const char kSpinner[] = {'-', '\\', '|', '/'};
            std::fputc(kSpinner[(*step)++ % 4], stdout);
            std::fputc('\b', stdout);
            std::fflush(stdout);
        });
        m_threadIndicator->start(500);
    }
    connect(exchange.get(), &NetworkExchange::hostAdded, this, &NetworkThreadHelper::hostAdded);
    connect(exchange.get(), &NetworkExchange::hostRemoved, this, &NetworkThreadHelper::hostRemoved);
    connect(exchange.get(), &NetworkExchange::numberOfDirectorySocketsChanged, this,
            &NetworkThreadHelper::numberOfDirectorySocketsChanged);
    const zul::refptr<DirectoryServer> directory = exchange->directoryServer();
    if (!directory)
        return 0;
    if (!directory->listen(QHostAddress::Any, 0)) {
        qCWarning(lcNetworkServer) << "Unable to start DirectoryServer";
        return 0;
    }
    qCInfo(lcNetworkServer) << "DirectoryServer is listening on port:" << directory->serverPort()
                            << "address:" << directory->serverAddress();
    return directory->serverPort();
}

void NetworkThreadHelper::deinit()
{
    m_threadIndicator.reset();
    zul::refptr<NetworkExchange> dropped; // goes here, on the network thread
    {
        std::lock_guard<std::mutex> lock(m_exchangeMutex);
        dropped.swap(m_exchange);
    }
    if (dropped)
        dropped->disconnect(this);
}

} // namespace zulNetworkExchange
