// Two discoverers in one process on a discovery port of the test's own, each on its discovery
// thread, find each other through their greetings broadcast on the Ethernet-type link of a network
// namespace of the test's own (nothing leaves on the machine's network; skipped where namespaces
// cannot be made); the UUID lasts across constructions through the settings (kept in a temporary
// folder).
#include "network/discoverer/Discoverer.h"

#include "testsupport/LogCapture.h"
#include "testsupport/NetworkNamespacePair.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QUdpSocket>

namespace {

using namespace zulDiscoverer;

constexpr int kWaitMs = 30000;

class DiscovererTest : public ::testing::Test
{
protected:
    DiscovererTest()
    {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
        QSettings::setDefaultFormat(QSettings::NativeFormat);
    }
    static quint16 freeUdpPort()
    {
        QUdpSocket probe;
        probe.bind(QHostAddress(QHostAddress::AnyIPv4), quint16(0));
        return probe.localPort();
    }
    static bool lists(Discoverer& d, const QUuid& uuid)
    {
        for (const zul::weakptr<Host>& weak : d.hosts()) {
            zul::refptr<Host> host = weak.lock();
            if (host && host->uuid() == uuid)
                return true;
        }
        return false;
    }

    qbtest::TempDir dir;
};

TEST_F(DiscovererTest, TheUuidIsKeptFromItsFirstUseAndABrokenOneIsReplaced)
{
    QUuid first;
    {
        Discoverer d(QStringLiteral("QB24Test"), QStringLiteral("UnitA"), "1.0", "id");
        first = d.uuid();
        EXPECT_FALSE(first.isNull());
        // Saved at once, before any shutdown.
        QSettings settings(QStringLiteral("QB24Test"), QStringLiteral("UnitA"));
        EXPECT_EQ(QUuid(settings.value("NetworkUuid").toString()), first);
    }
    Discoverer again(QStringLiteral("QB24Test"), QStringLiteral("UnitA"), "1.0", "id");
    EXPECT_EQ(again.uuid(), first);

    {
        QSettings settings(QStringLiteral("QB24Test"), QStringLiteral("UnitB"));
        settings.setValue("NetworkUuid", "abc");
    }
    Discoverer broken(QStringLiteral("QB24Test"), QStringLiteral("UnitB"), "1.0", "id");
    EXPECT_FALSE(broken.uuid().isNull());
    QSettings settings(QStringLiteral("QB24Test"), QStringLiteral("UnitB"));
    EXPECT_EQ(QUuid(settings.value("NetworkUuid").toString()), broken.uuid());
}

TEST_F(DiscovererTest, TwoUnitsOnOneDiscoveryPortListEachOtherAndNotThemselves)
{
    qbtest::NetworkNamespacePair pair;
    if (!pair.isReady())
        GTEST_SKIP() << "No network namespaces here: " << pair.error().toStdString();
    // Both units, their sockets and their discovery threads live in one namespace, as two units
    // on one machine; declared first, the scope is left after both have stopped.
    const qbtest::NetworkNamespacePair::Inside inside(pair, 0);
    ASSERT_TRUE(inside.entered());
    const quint16 port = freeUdpPort();
    Discoverer a(QStringLiteral("QB24Test"), QStringLiteral("A"), "1.0", "RK7300V");
    Discoverer b(QStringLiteral("QB24Test"), QStringLiteral("B"), "1.1", "RK7300V");
    a.setDiscoveryPort(port);
    b.setDiscoveryPort(port);
    QSignalSpy addedToA(&a, &AbstractDiscoverer::hostAdded);
    a.start(4001);
    b.start(4002);
    ASSERT_TRUE(QTest::qWaitFor([&] { return lists(a, b.uuid()) && lists(b, a.uuid()); }, kWaitMs));
    EXPECT_FALSE(lists(a, a.uuid()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return addedToA.count() >= 1; }, kWaitMs));
    zul::refptr<Host> seen = addedToA[0][0].value<zul::refptr<Host>>();
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->uuid(), b.uuid());
    EXPECT_EQ(seen->port(), 4002);
    EXPECT_EQ(seen->appVersion(), QStringLiteral("1.1"));
    EXPECT_TRUE(seen->hasAddress(QHostAddress(pair.address(0))));

    // A second start is refused; stopping announces every known unit as removed.
    {
        qbtest::LogCapture log;
        a.start(4001);
        EXPECT_TRUE(log.texts(QtCriticalMsg).contains(QStringLiteral("Discoverer started twice!")));
    }
    QSignalSpy removedFromA(&a, &AbstractDiscoverer::hostRemoved);
    a.stop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return removedFromA.count() >= 1; }, kWaitMs));
    EXPECT_TRUE(a.hosts().isEmpty());
}

} // namespace
