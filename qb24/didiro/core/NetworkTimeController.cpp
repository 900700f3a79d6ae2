#include "didiro/core/NetworkTimeController.h"

#include "network/exchange/NetworkExchangeHostEnumerator.h"

#include <QDataStream>
#include <QThread>
#include <QTimer>

#include <ctime>

namespace networkService {

namespace {
constexpr int kTimeStreamVersion = 16; // the Qt 5.4 format
}

// ---- One peer

HostTimeController::HostTimeController(const zul::refptr<zulNetworkExchange::Service>& service,
                                       NetworkTimeController* owner)
    : m_service(service), m_owner(owner)
{
    if (m_service)
        connect(m_service.get(), &zulNetworkExchange::Service::readyRead, this,
                &HostTimeController::readyRead, Qt::DirectConnection);
}

HostTimeController::~HostTimeController()
{
    if (m_service)
        disconnect(m_service.get(), nullptr, this, nullptr);
}

void HostTimeController::sendRequest(int64_t t0)
{
    m_outstanding.append(t0);
    while (m_outstanding.size() > kOutstandingRequests)
        m_outstanding.removeFirst();
    if (m_service)
        m_service->write(NetworkTimeController::encode(NetworkTimeController::eTimeRequest, t0),
                         false);
}

bool HostTimeController::takeReply(int64_t t0, int64_t t1, int64_t t3)
{
    if (!m_outstanding.removeOne(t0)) {
        ++m_refused;
        return false;
    }
    constexpr int64_t kNone = std::numeric_limits<int64_t>::max();
    const int64_t half = (t3 - t0) / 2;
    const int64_t candidate = t3 - (t1 + half);
    if (t3 >= t0 && t1 >= m_lastRemoteTime) {
        if (half >= 1 && half < m_bestHalfRoundTrip) {
            m_clockOffset.store(candidate);
            m_bestHalfRoundTrip = half;
        } else if (m_bestHalfRoundTrip <= kNone - kAgeingNs) {
            m_bestHalfRoundTrip += kAgeingNs;
        }
        m_lastRemoteTime = t1;
    } else if (m_bestHalfRoundTrip < kNone) {
        m_lastRemoteTime = t1;
        m_clockOffset.store(t3 - t1 - m_bestHalfRoundTrip);
    } else {
        if (half >= 1) {
            m_clockOffset.store(candidate);
            m_bestHalfRoundTrip = half;
        }
        m_lastRemoteTime = t1;
    }
    return true;
}

void HostTimeController::readyRead()
{
    if (!m_service)
        return;
    m_service->takePackets([this](const QByteArray& packet) {
        int64_t t0 = 0, t1 = 0;
        switch (NetworkTimeController::decode(packet, t0, t1)) {
        case NetworkTimeController::eTimeRequest:
            m_service->write(NetworkTimeController::encode(NetworkTimeController::eTimeReply, t0,
                                                           NetworkTimeController::now()),
                             false);
            break;
        case NetworkTimeController::eTimeReply:
            takeReply(t0, t1, NetworkTimeController::now());
            break;
        default: ++m_refused; break;
        }
    });
}

// ---- The unit

NetworkTimeController::NetworkTimeController(zulNetworkExchange::AbstractNetwork* network)
    : m_network(network)
{
    if (!m_network)
        return;
    m_enumerator = new zulNetworkExchange::HostEnumerator(
        m_network, {QStringLiteral("TimeSynchronization")}, false);
    connect(m_enumerator, &zulNetworkExchange::HostEnumerator::hostAdded, this,
            &NetworkTimeController::hostAdded, Qt::DirectConnection);
    connect(m_enumerator, &zulNetworkExchange::HostEnumerator::hostRemoved, this,
            &NetworkTimeController::hostRemoved, Qt::DirectConnection);
    QThread* networkThread = m_network->networkThread();
    m_timer = new QTimer();
    m_timer->setInterval(kRequestIntervalMs);
    connect(m_timer.data(), &QTimer::timeout, this, &NetworkTimeController::updateConnectionMetrics,
            Qt::DirectConnection);
    if (networkThread && networkThread != m_timer->thread()) {
        m_timer->moveToThread(networkThread);
        connect(networkThread, &QThread::finished, m_timer.data(), &QObject::deleteLater);
    }
    QMetaObject::invokeMethod(m_timer.data(), QOverload<>::of(&QTimer::start),
                              Qt::QueuedConnection);
    m_enumerator->start();
}

NetworkTimeController::~NetworkTimeController()
{
    if (m_enumerator) {
        m_enumerator->disconnect(this);
        if (m_enumerator->thread() == QThread::currentThread())
            delete m_enumerator;
        else
            m_enumerator->deleteLater();
    }
    if (m_timer) {
        m_timer->disconnect(this);
        if (m_timer->thread() == QThread::currentThread())
            delete m_timer;
        else
            m_timer->deleteLater();
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_hosts.clear();
}

int64_t NetworkTimeController::now()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC_RAW, &t);
    return int64_t(t.tv_sec) * 1000000000LL + int64_t(t.tv_nsec);
}

int64_t NetworkTimeController::currentAudioTime() const
{
    const double stamped = m_currentTime.load();
    return stamped > 0.0 ? int64_t(stamped) : now();
}

int64_t NetworkTimeController::clockOffset(const QUuid& unit) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const zul::refptr<HostTimeController> host = m_hosts.value(unit);
    return host ? host->clockOffset() : 0;
}

void NetworkTimeController::setClockOffset(const QUuid& unit, int64_t offset)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    zul::refptr<HostTimeController>& host = m_hosts[unit];
    if (!host)
        host = zul::refptr<HostTimeController>(
            new HostTimeController(zul::refptr<zulNetworkExchange::Service>(), this));
    host->setClockOffset(offset);
}

void NetworkTimeController::clearClockOffsets()
{
    QMap<QUuid, zul::refptr<HostTimeController>> dropped; // released after the lock
    std::lock_guard<std::mutex> lock(m_mutex);
    dropped.swap(m_hosts);
}

zul::refptr<HostTimeController> NetworkTimeController::hostController(const QUuid& unit) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_hosts.value(unit);
}

QByteArray NetworkTimeController::encode(qint32 type, int64_t t0, int64_t t1)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(kTimeStreamVersion);
    out.setByteOrder(QDataStream::BigEndian);
    out << type << qint64(t0);
    if (type == eTimeReply)
        out << qint64(t1);
    return bytes;
}

qint32 NetworkTimeController::decode(const QByteArray& packet, int64_t& t0, int64_t& t1)
{
    QDataStream in(packet);
    in.setVersion(kTimeStreamVersion);
    in.setByteOrder(QDataStream::BigEndian);
    qint32 type = 0;
    qint64 a = 0, b = 0;
    in >> type;
    if (type != eTimeRequest && type != eTimeReply)
        return 0;
    in >> a;
    if (type == eTimeReply)
        in >> b;
    if (in.status() != QDataStream::Ok)
        return 0;
    t0 = a;
    t1 = b;
    return type;
}

void NetworkTimeController::updateConnectionMetrics()
{
    QMap<QUuid, zul::refptr<HostTimeController>> hosts;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        hosts = m_hosts;
    }
    for (const auto& host : hosts)
        if (host->hasService())
            host->sendRequest(now());
}

void NetworkTimeController::hostAdded(zul::refptr<zulNetworkExchange::Host> host)
{
    if (!host)
        return;
    zul::refptr<HostTimeController> controller(new HostTimeController(
        host->getService(QStringLiteral("TimeSynchronization")).lock(), this));
    zul::refptr<HostTimeController> previous; // released after the lock
    std::lock_guard<std::mutex> lock(m_mutex);
    previous = m_hosts.value(host->uuid());
    m_hosts.insert(host->uuid(), controller);
}

void NetworkTimeController::hostRemoved(zul::refptr<zulNetworkExchange::Host> host)
{
    if (!host)
        return;
    zul::refptr<HostTimeController> previous; // released after the lock
    std::lock_guard<std::mutex> lock(m_mutex);
    previous = m_hosts.take(host->uuid());
}

} // namespace networkService
