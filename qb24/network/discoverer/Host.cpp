#include "network/discoverer/Host.h"

#include <QThread>

namespace zulDiscoverer {

namespace {

bool sameDiscoveredAddress(const QHostAddress& a, const QHostAddress& b)
{
    return QHostAddress(a.toIPv6Address()) == QHostAddress(b.toIPv6Address());
}

} // namespace

// ---- HostAddressHelper
// ---------------------------------------------------------------------------

HostAddressHelper::HostAddressHelper(const QHostAddress& address, int lifespanMs)
    : m_address(address), m_lifespanTimer(new QTimer), m_lifespanMs(lifespanMs)
{
    qRegisterMetaType<zul::refptr<zulDiscoverer::HostAddressHelper>>();
    m_lifespanTimer->setObjectName(QStringLiteral("Lifespan Timer"));
    m_lifespanTimer->setSingleShot(true);
    connect(m_lifespanTimer, &QTimer::timeout, this, &HostAddressHelper::onTimeout);
    m_lifespanTimer->start(m_lifespanMs);
}

HostAddressHelper::~HostAddressHelper()
{
    if (!m_lifespanTimer)
        return;
    // A timer of a thread that has ended is deleted here: no loop would take a later deletion.
    QThread* owner = m_lifespanTimer->thread();
    if (owner == QThread::currentThread() || !owner || !owner->isRunning())
        delete m_lifespanTimer;
    else
        m_lifespanTimer->deleteLater();
}

void HostAddressHelper::stop()
{
    if (m_lifespanTimer && m_lifespanTimer->thread() == QThread::currentThread())
        m_lifespanTimer->stop();
}

void HostAddressHelper::restart()
{
    if (m_lifespanTimer)
        m_lifespanTimer->start(m_lifespanMs);
}

void HostAddressHelper::onTimeout()
{
    if (m_lifespanTimer) {
        disconnect(m_lifespanTimer, nullptr, nullptr, nullptr);
        m_lifespanTimer->deleteLater();
        m_lifespanTimer = nullptr;
    }
    emit removeAddressHelper(zul::refptr<HostAddressHelper>(this));
}

// ---- Host
// ----------------------------------------------------------------------------------------

Host::Host(const QUuid& uuid, const QString& name, quint16 port, const QString& appVersion,
           const QString& appId, int lifespanMs)
    : m_uuid(uuid), m_name(name), m_port(port), m_appVersion(appVersion), m_appId(appId),
      m_lifespanMs(lifespanMs)
{
    qRegisterMetaType<zul::refptr<zulDiscoverer::Host>>();
}

Host::~Host() = default;

QString Host::name() const
{
    QMutexLocker lock(&m_mutex);
    return m_name;
}

bool Host::addAddress(const QHostAddress& address)
{
    bool added = false;
    {
        QMutexLocker lock(&m_mutex);
        for (const zul::refptr<HostAddressHelper>& helper : m_addressHelpers) {
            if (sameDiscoveredAddress(helper->address(), address)) {
                helper->restart();
                lock.unlock();
                emit beacon();
                return true;
            }
        }
        if (m_addressHelpers.size() >= kMaximumAddresses)
            return false;
        zul::refptr<HostAddressHelper> helper(new HostAddressHelper(address, m_lifespanMs));
        helper->moveToThread(thread());
        m_addressHelpers.append(helper);
        connect(helper.get(), &HostAddressHelper::removeAddressHelper, this,
                &Host::onRemoveAddressHelper);
        connect(helper.get(), &HostAddressHelper::pingChanged, this, &Host::pingChanged);
        added = true;
    }
    if (added)
        emit addressesChanged();
    emit beacon();
    return true;
}

QList<QHostAddress> Host::addresses() const
{
    QMutexLocker lock(&m_mutex);
    QList<QHostAddress> list;
    for (const zul::refptr<HostAddressHelper>& helper : m_addressHelpers)
        list.append(helper->address());
    return list;
}

QStringList Host::addressStrings() const
{
    QStringList list;
    for (const QHostAddress& address : addresses())
        list.append(address.toString());
    return list;
}

QList<zul::refptr<HostAddressHelper>> Host::addressHelpers() const
{
    QMutexLocker lock(&m_mutex);
    return m_addressHelpers;
}

bool Host::hasAddress(const QHostAddress& address) const
{
    QMutexLocker lock(&m_mutex);
    for (const zul::refptr<HostAddressHelper>& helper : m_addressHelpers) {
        if (sameDiscoveredAddress(helper->address(), address))
            return true;
    }
    return false;
}

void Host::updateFromGreeting(const QString& name, quint16 port)
{
    bool renamed = false;
    {
        QMutexLocker lock(&m_mutex);
        if (name != m_name) {
            m_name = name;
            renamed = true;
        }
    }
    if (renamed)
        emit nameChanged();
    m_port.store(port);
    emit portChanged();
}

void Host::onRemoveAddressHelper(zul::refptr<HostAddressHelper> hostAddressHelper)
{
    bool removedOne = false;
    bool empty = false;
    {
        QMutexLocker lock(&m_mutex);
        for (int i = 0; i < m_addressHelpers.size(); ++i) {
            if (m_addressHelpers[i].get() == hostAddressHelper.get()) {
                m_addressHelpers.removeAt(i);
                removedOne = true;
                break;
            }
        }
        empty = m_addressHelpers.isEmpty();
    }
    if (removedOne)
        emit addressesChanged();
    if (empty)
        emit removed(m_uuid);
}

QDebug operator<<(QDebug debug, const Host& host)
{
    debug.setAutoInsertSpaces(false);
    debug << "Host(" << host.uuid() << "," << host.addressStrings() << "," << host.name() << ")";
    return debug;
}

} // namespace zulDiscoverer
