#include "testsupport/NetworkNamespacePair.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStringList>

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

namespace qbtest {

namespace {

constexpr int kIpTimeoutMs = 30000;
const char* const kAddresses[2] = {"10.77.0.1", "10.77.0.2"};

} // namespace

NetworkNamespacePair::NetworkNamespacePair()
{
    if (::geteuid() != 0) {
        m_error = QStringLiteral("making network namespaces needs root");
        return;
    }
    const QString stem = QStringLiteral("qb%1").arg(QCoreApplication::applicationPid());
    const QString links[2] = {stem + QStringLiteral("a"), stem + QStringLiteral("b")};
    for (int side = 0; side < 2; ++side) {
        m_names[side] = QStringLiteral("qbtest-%1-%2").arg(QCoreApplication::applicationPid()).arg(side);
        if (!ip({QStringLiteral("netns"), QStringLiteral("add"), m_names[side]}))
            return;
        m_made[side] = true;
    }
    if (!ip({QStringLiteral("link"), QStringLiteral("add"), links[0], QStringLiteral("netns"),
             m_names[0], QStringLiteral("type"), QStringLiteral("veth"), QStringLiteral("peer"),
             QStringLiteral("name"), links[1], QStringLiteral("netns"), m_names[1]}))
        return;
    for (int side = 0; side < 2; ++side) {
        const QString ns = m_names[side];
        if (!ip({QStringLiteral("-n"), ns, QStringLiteral("addr"), QStringLiteral("add"),
                 QString::fromLatin1(kAddresses[side]) + QStringLiteral("/24"),
                 QStringLiteral("dev"), links[side]}) ||
            !ip({QStringLiteral("-n"), ns, QStringLiteral("link"), QStringLiteral("set"),
                 links[side], QStringLiteral("up")}) ||
            !ip({QStringLiteral("-n"), ns, QStringLiteral("link"), QStringLiteral("set"),
                 QStringLiteral("lo"), QStringLiteral("up")}))
            return;
    }
}

NetworkNamespacePair::~NetworkNamespacePair()
{
    // Deleting a namespace takes its end of the veth pair, and with it the other end.
    for (int side = 0; side < 2; ++side) {
        if (m_made[side])
            QProcess::execute(QStringLiteral("ip"),
                              {QStringLiteral("netns"), QStringLiteral("delete"), m_names[side]});
    }
}

QString NetworkNamespacePair::name(int side) const
{
    return m_names[side & 1];
}

QString NetworkNamespacePair::address(int side) const
{
    return QString::fromLatin1(kAddresses[side & 1]);
}

bool NetworkNamespacePair::ip(const QStringList& arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("ip"), arguments);
    if (!process.waitForStarted(kIpTimeoutMs)) {
        m_error = QStringLiteral("the program ip (iproute2) could not be started");
        return false;
    }
    if (!process.waitForFinished(kIpTimeoutMs) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        m_error = QStringLiteral("ip %1 failed: %2")
                      .arg(arguments.join(QLatin1Char(' ')),
                           QString::fromLocal8Bit(process.readAll()).trimmed());
        return false;
    }
    return true;
}

NetworkNamespacePair::Inside::Inside(const NetworkNamespacePair& pair, int side)
{
    if (!pair.isReady())
        return;
    m_home = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    const QByteArray path = QByteArrayLiteral("/run/netns/") + pair.name(side).toLocal8Bit();
    const int target = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (m_home >= 0 && target >= 0)
        m_entered = ::setns(target, CLONE_NEWNET) == 0;
    if (target >= 0)
        ::close(target);
}

NetworkNamespacePair::Inside::~Inside()
{
    if (m_entered)
        ::setns(m_home, CLONE_NEWNET);
    if (m_home >= 0)
        ::close(m_home);
}

} // namespace qbtest
