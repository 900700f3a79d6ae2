#include "network/exchange/Network.h"

#include "network/discoverer/Discoverer.h"
#include "network/exchange/NetworkThreadHelper.h"
#include "tables/LoggingCategories.h"

#include <QLoggingCategory>
#include <QThread>

namespace zulNetworkExchange {

Network::Network(const zul::refptr<zulDiscoverer::AbstractDiscoverer>& discoverer,
                 const QList<QPair<QString, bool>>& services)
    : m_threadHelper(new NetworkThreadHelper(discoverer, services)), m_thread(new QThread()),
      m_discoverer(discoverer)
{
    m_thread->setObjectName(QStringLiteral("Network Exchange Thread"));
    m_thread->start(QThread::InheritPriority);
    m_threadHelper->moveToThread(m_thread);
    connect(m_threadHelper, &NetworkThreadHelper::hostAdded, this, &Network::onHostAdded,
            Qt::DirectConnection);
    connect(m_threadHelper, &NetworkThreadHelper::hostRemoved, this, &Network::onHostRemoved,
            Qt::DirectConnection);
    connect(m_threadHelper, &NetworkThreadHelper::numberOfDirectorySocketsChanged, this,
            &Network::numberOfDirectorySocketsChanged);
}

Network::~Network()
{
    {
        std::lock_guard<std::mutex> lock(m_hostsMutex);
        m_hosts.clear();
    }
    if (QThread::currentThread() != m_thread) {
        QMetaObject::invokeMethod(m_threadHelper, &NetworkThreadHelper::deinit,
                                  Qt::BlockingQueuedConnection);
        m_thread->quit();
        qCDebug(lcNetwork) << "Waiting for thread to finish ...";
        if (m_thread->wait(kThreadExitWaitMs)) {
            qCDebug(lcNetwork) << "Network thread closed";
            delete m_threadHelper;
            delete m_thread;
        } else {
            // A running thread is never destroyed: it and its helper are left to end on their
            // own, and go once it has.
            qCCritical(lcNetwork) << "Network thread failed to exit!";
            m_threadHelper->disconnect(this);
            QThread* thread = m_thread;
            NetworkThreadHelper* helper = m_threadHelper;
            QObject::connect(thread, &QThread::finished, thread, [thread, helper] {
                delete helper;
                thread->deleteLater();
            });
        }
    } else {
        m_threadHelper->deinit();
        m_threadHelper->disconnect(this);
        m_threadHelper->deleteLater();
        connect(m_thread, &QThread::finished, m_thread, &QObject::deleteLater);
        m_thread->quit();
    }
    m_discoverer.reset();
}

void Network::start()
{
    ushort port = 0;
    QMetaObject::invokeMethod(m_threadHelper, &NetworkThreadHelper::init,
                              Qt::BlockingQueuedConnection, &port);
    m_port = port;
    if (m_discoverer)
        m_discoverer->start(m_port);
}

zul::weakptr<zulDiscoverer::AbstractDiscoverer> Network::discoverer() const
{
    // Kept while the exchange exists (after start, before shutdown).
    if (!m_threadHelper || !m_threadHelper->exchange())
        return zul::weakptr<zulDiscoverer::AbstractDiscoverer>();
    return m_threadHelper->exchange()->discoverer();
}

zul::refptr<NetworkExchange> Network::exchange() const
{
    return m_threadHelper ? m_threadHelper->exchange() : zul::refptr<NetworkExchange>();
}

QList<zul::refptr<Host>> Network::hosts() const
{
    std::lock_guard<std::mutex> lock(m_hostsMutex);
    return m_hosts;
}

void Network::onHostAdded(zul::refptr<zulNetworkExchange::Host> host)
{
    if (!host)
        return;
    {
        std::lock_guard<std::mutex> lock(m_hostsMutex);
        for (const auto& known : qAsConst(m_hosts))
            if (known->uuid() == host->uuid() && known->localUuid() == host->localUuid())
                return;
        m_hosts.append(host);
    }
    emit hostAdded(host);
}

void Network::onHostRemoved(zul::refptr<zulNetworkExchange::Host> host)
{
    {
        std::lock_guard<std::mutex> lock(m_hostsMutex);
        m_hosts.removeAll(host);
    }
    emit hostRemoved(host);
}

} // namespace zulNetworkExchange
