#include "network/discoverer/Discoverer.h"

#include "network/discoverer/HostController.h"
#include "network/discoverer/Receiver.h"
#include "network/discoverer/Sender.h"
#include "tables/LoggingCategories.h"

#include <QLoggingCategory>
#include <QSettings>

namespace zulDiscoverer {

// ---- DiscovererThread
// ----------------------------------------------------------------------------

DiscovererThread::DiscovererThread(Discoverer* discoverer) : m_discoverer(discoverer)
{
    moveToThread(this);
    setObjectName(QStringLiteral("Network Discovery Thread"));
    connect(this, &QThread::started, this, &DiscovererThread::init);
    connect(this, &QThread::finished, this, &DiscovererThread::deinit);
}

DiscovererThread::~DiscovererThread() = default;

std::shared_ptr<HostController> DiscovererThread::controller() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_controller;
}

void DiscovererThread::waitForInit()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_initDone.wait(lock, [this] { return m_initialised; });
}

void DiscovererThread::init()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_controller = std::make_shared<HostController>(m_discoverer->uuid());
    m_receiver = std::make_unique<Receiver>(port);
    if (!m_receiver->isListening())
        qCWarning(lcDiscoverer) << "Receiver failed to bind port:" << port;
    m_sender = std::make_unique<Sender>(m_receiver->port(), m_discoverer->uuid(),
                                        m_discoverer->appId(), m_discoverer->appVersion());
    m_sender->setServicePort(m_discoverer->servicePort());
    connect(m_controller.get(), &HostController::hostAdded, m_sender.get(), &Sender::greetNewHost);
    connect(m_receiver.get(), &Receiver::newHost, m_controller.get(),
            qOverload<QUuid, QHostAddress, QString, ushort, QString, QString>(
                &HostController::addHost));
    connect(m_receiver.get(), &Receiver::removeHost, m_controller.get(),
            &HostController::removeHost);
    connect(m_controller.get(), &HostController::hostAdded, m_discoverer,
            &AbstractDiscoverer::hostAdded, Qt::QueuedConnection);
    connect(m_controller.get(), &HostController::hostRemoved, m_discoverer,
            &AbstractDiscoverer::hostRemoved, Qt::QueuedConnection);
    m_sender->start();
    m_initialised = true;
    m_initDone.notify_all();
}

void DiscovererThread::deinit()
{
    std::shared_ptr<HostController> controller;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        controller.swap(m_controller);
        m_receiver.reset();
        m_sender.reset();
        m_initialised = false;
    }
    // Its destruction announces every known unit as removed.
    controller.reset();
    m_initDone.notify_all();
}

// ---- Discoverer
// ----------------------------------------------------------------------------------

Discoverer::Discoverer(const QString& organizationName, const QString& applicationName,
                       const QString& appVersion, const QString& appId)
    : m_organizationName(organizationName), m_applicationName(applicationName),
      m_appVersion(appVersion), m_appId(appId)
{
    qRegisterMetaType<zul::refptr<zulDiscoverer::Host>>();
    QSettings settings(m_organizationName, m_applicationName);
    const QUuid stored(settings.value(QStringLiteral("NetworkUuid")).toString());
    if (stored.isNull()) {
        m_uuid = QUuid::createUuid();
        // Kept at once, so that a unit that does not shut down in order keeps its identity.
        saveUuid();
    } else {
        m_uuid = stored;
    }
    m_thread = std::make_unique<DiscovererThread>(this);
}

Discoverer::~Discoverer()
{
    stop();
    saveUuid();
    m_thread.reset();
}

void Discoverer::saveUuid() const
{
    QSettings settings(m_organizationName, m_applicationName);
    settings.setValue(QStringLiteral("NetworkUuid"), m_uuid.toString());
    settings.sync();
}

QList<zul::weakptr<Host>> Discoverer::hosts()
{
    QList<zul::weakptr<Host>> list;
    if (std::shared_ptr<HostController> controller = m_thread->controller()) {
        for (const zul::refptr<Host>& host : controller->hosts())
            list.append(zul::weakptr<Host>(host.get()));
    }
    return list;
}

void Discoverer::start(quint16 servicePort)
{
    if (m_thread->isRunning()) {
        qCCritical(lcDiscoverer) << "Discoverer started twice!";
        return;
    }
    m_servicePort = servicePort;
    m_thread->start(QThread::InheritPriority);
    m_thread->waitForInit();
}

void Discoverer::stop()
{
    if (m_thread && m_thread->isRunning()) {
        m_thread->quit();
        m_thread->wait();
    }
}

void Discoverer::setDiscoveryPort(quint16 port)
{
    m_thread->port = port;
}

quint16 Discoverer::discoveryPort() const
{
    return m_thread->port;
}

} // namespace zulDiscoverer
