// The table of discovered units fed as the receiver feeds it: new units, more addresses, renames,
// farewells, silent addresses dropped after their lifespan (shortened here; the waits are on the
// table's signals), this unit's own greetings and the bound on the number of units.
#include "network/discoverer/HostController.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

namespace {

using namespace zulDiscoverer;

constexpr int kShortLifespanMs = 300;

TEST(HostControllerTest, GreetingsBuildOneHostPerUnitWithItsAddressesNameAndPort)
{
    const QUuid own = QUuid::createUuid();
    HostController controller(own);
    QSignalSpy added(&controller, &HostController::hostAdded);
    EXPECT_FALSE(controller.addHost(own, QHostAddress("192.0.2.2"), "self", 1, "id", "v"));
    EXPECT_FALSE(controller.addHost(QUuid(), QHostAddress("192.0.2.3"), "none", 1, "id", "v"));
    EXPECT_EQ(added.count(), 0);

    const QUuid peer = QUuid::createUuid();
    ASSERT_TRUE(controller.addHost(peer, QHostAddress("192.0.2.7"), "unit-b", 51000, "id", "1.0"));
    ASSERT_EQ(added.count(), 1);
    zul::refptr<Host> host = controller.host(peer);
    ASSERT_TRUE(host);
    QSignalSpy addresses(host.get(), &Host::addressesChanged);
    QSignalSpy renamed(host.get(), &Host::nameChanged);
    QSignalSpy ported(host.get(), &Host::portChanged);
    // The mapped IPv6 form is the same address; a second cable is another.
    EXPECT_FALSE(
        controller.addHost(peer, QHostAddress("::ffff:192.0.2.7"), "unit-b", 51000, "id", "2.0"));
    EXPECT_EQ(addresses.count(), 0);
    EXPECT_FALSE(controller.addHost(peer, QHostAddress("fd00::7"), "unit-b2", 51001, "id", "2.0"));
    EXPECT_EQ(addresses.count(), 1);
    EXPECT_EQ(host->addresses().size(), 2);
    EXPECT_EQ(renamed.count(), 1);
    EXPECT_EQ(ported.count(), 2);
    EXPECT_EQ(host->name(), QStringLiteral("unit-b2"));
    EXPECT_EQ(host->port(), 51001);
    EXPECT_EQ(host->appVersion(), QStringLiteral("1.0")); // kept from the first greeting
    EXPECT_TRUE(host->hasAddress(QHostAddress("::ffff:192.0.2.7")));
    EXPECT_FALSE(host->hasAddress(QHostAddress("192.0.2.8")));

    QString text;
    QDebug(&text) << *host;
    EXPECT_TRUE(text.startsWith(QStringLiteral("Host(")));
    EXPECT_TRUE(text.contains(QStringLiteral("\"unit-b2\"")));

    // A farewell removes it at once; a later greeting makes a new host object.
    QSignalSpy removed(&controller, &HostController::hostRemoved);
    EXPECT_TRUE(controller.removeHost(peer));
    EXPECT_FALSE(host->isAlive());
    EXPECT_EQ(removed.count(), 1);
    EXPECT_FALSE(controller.removeHost(peer));
    ASSERT_TRUE(controller.addHost(peer, QHostAddress("192.0.2.7"), "unit-b", 51000, "id", "3.0"));
    EXPECT_NE(controller.host(peer).get(), host.get());
    EXPECT_EQ(controller.host(peer)->appVersion(), QStringLiteral("3.0"));
}

TEST(HostControllerTest, ASilentAddressIsDroppedAndTheLastOneTakesTheHost)
{
    HostController controller(QUuid::createUuid(), kShortLifespanMs);
    const QUuid peer = QUuid::createUuid();
    controller.addHost(peer, QHostAddress("192.0.2.7"), "unit-b", 1, "id", "v");
    controller.addHost(peer, QHostAddress("192.0.2.8"), "unit-b", 1, "id", "v");
    zul::refptr<Host> host = controller.host(peer);
    QSignalSpy removed(&controller, &HostController::hostRemoved);
    // Only the first address keeps greeting.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            controller.addHost(peer, QHostAddress("192.0.2.7"), "unit-b", 1, "id", "v");
            return host->addresses().size() == 1;
        },
        5000));
    EXPECT_EQ(host->addresses().first(), QHostAddress("192.0.2.7"));
    EXPECT_EQ(removed.count(), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return removed.count() == 1; }, 5000));
    EXPECT_FALSE(controller.host(peer));
    EXPECT_FALSE(host->isAlive());
}

TEST(HostControllerTest, TheTableAndAHostsAddressesAreBounded)
{
    HostController controller(QUuid::createUuid());
    for (int i = 0; i < HostController::kMaximumHosts; ++i)
        ASSERT_TRUE(controller.addHost(QUuid::createUuid(), QHostAddress(quint32(0xC0000200 + i)),
                                       "u", 1, "id", "v"));
    EXPECT_FALSE(
        controller.addHost(QUuid::createUuid(), QHostAddress("192.0.2.250"), "u", 1, "id", "v"));
    EXPECT_EQ(controller.refusedHosts(), 1);
    EXPECT_EQ(controller.hosts().size(), HostController::kMaximumHosts);

    const QUuid peer = controller.hosts().first()->uuid();
    zul::refptr<Host> host = controller.host(peer);
    for (int i = 0; i < Host::kMaximumAddresses + 4; ++i)
        controller.addHost(peer, QHostAddress(quint32(0x0A000000 + i)), "u", 1, "id", "v");
    EXPECT_EQ(host->addresses().size(), Host::kMaximumAddresses);
    // A farewell frees a place.
    controller.removeHost(peer);
    EXPECT_TRUE(
        controller.addHost(QUuid::createUuid(), QHostAddress("192.0.2.250"), "u", 1, "id", "v"));
}

} // namespace
