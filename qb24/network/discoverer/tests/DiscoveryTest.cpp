// Discovery datagrams encoded and decoded (sizes, null strings, every truncation and hostile
// counts), the receiver's decisions on what it hears, and a greeting sent by the real sender on the
// Ethernet-type link of a network namespace of the test's own (nothing leaves on the machine's
// network; skipped where namespaces cannot be made) and heard by a receiver on the same port.
#include "network/discoverer/DiscoveryDatagram.h"
#include "network/discoverer/Receiver.h"
#include "network/discoverer/Sender.h"

#include "testsupport/NetworkNamespacePair.h"

#include <gtest/gtest.h>

#include <QNetworkInterface>
#include <QSignalSpy>
#include <QTest>
#include <QUdpSocket>

namespace {

using namespace zulDiscoverer;

DiscoveryDatagram greeting()
{
    DiscoveryDatagram d;
    d.uuid = QUuid::createUuid();
    d.name = QStringLiteral("unit-a");
    d.type = DiscoveryGreetingKind;
    d.appId = QStringLiteral("RK7300V");
    d.appVersion = QStringLiteral("1.4.2");
    d.port = 51000;
    return d;
}

TEST(DiscoveryDatagramTest, SizeRoundTripAndNullStrings)
{
    const DiscoveryDatagram d = greeting();
    const QByteArray bytes = d.encode();
    EXPECT_EQ(bytes.size(), 38 + 2 * (6 + 17 + 7 + 5));
    EXPECT_TRUE(bytes.startsWith("zulD"));
    DiscoveryDatagram back;
    ASSERT_TRUE(DiscoveryDatagram::decode(bytes, back));
    EXPECT_EQ(back.uuid, d.uuid);
    EXPECT_EQ(back.name, d.name);
    EXPECT_EQ(back.type, d.type);
    EXPECT_EQ(back.appId, d.appId);
    EXPECT_EQ(back.appVersion, d.appVersion);
    EXPECT_EQ(back.port, 51000);

    DiscoveryDatagram empty = d;
    empty.appId = QString();
    empty.appVersion = QString();
    const QByteArray nulls = empty.encode();
    EXPECT_EQ(nulls.size(), 38 + 2 * (6 + 17));
    ASSERT_TRUE(DiscoveryDatagram::decode(nulls, back));
    EXPECT_TRUE(back.appId.isNull());
    EXPECT_TRUE(back.appVersion.isNull());
}

TEST(DiscoveryDatagramTest, TruncatedAndHostileDatagramsAreRefused)
{
    const QByteArray bytes = greeting().encode();
    for (int cut = 0; cut < bytes.size(); ++cut) {
        DiscoveryDatagram out;
        EXPECT_FALSE(DiscoveryDatagram::decode(bytes.left(cut), out)) << "cut " << cut;
    }
    auto withCount = [&](quint32 count) {
        QByteArray b = bytes.left(20);
        b += char(count >> 24);
        b += char(count >> 16);
        b += char(count >> 8);
        b += char(count);
        return b + bytes.mid(24);
    };
    const QByteArray hostile[] = {
        withCount(0x7ffffffe), withCount(0xfffffffe), withCount(13), withCount(2000), "zulD",
        "zulX" + bytes.mid(4), QByteArray()};
    for (const QByteArray& h : hostile) {
        DiscoveryDatagram out;
        out.port = 7;
        EXPECT_FALSE(DiscoveryDatagram::decode(h, out)) << h.toHex().toStdString();
        EXPECT_EQ(out.port, 7);
    }
}

TEST(DiscoveryReceiverTest, OnlyGreetingsAndFarewellsFromOtherMachinesOnEthernetCount)
{
    Receiver receiver(0);
    QSignalSpy added(&receiver, &Receiver::newHost);
    QSignalSpy removed(&receiver, &Receiver::removeHost);
    const QHostAddress peer("192.0.2.77");
    DiscoveryDatagram d = greeting();

    receiver.handleDatagram(d.encode(), peer, 0);
    ASSERT_EQ(added.count(), 1);
    EXPECT_EQ(added[0][0].value<QUuid>(), d.uuid);
    EXPECT_EQ(added[0][1].value<QHostAddress>(), peer);
    EXPECT_EQ(added[0][3].value<ushort>(), 51000);

    // A loopback sender, a loopback interface, a kind without its underscore, a wrong magic.
    receiver.handleDatagram(d.encode(), QHostAddress::LocalHost, 0);
    int loopbackIndex = 0;
    for (const QNetworkInterface& i : QNetworkInterface::allInterfaces()) {
        if (i.type() == QNetworkInterface::Loopback)
            loopbackIndex = i.index();
    }
    if (loopbackIndex != 0)
        receiver.handleDatagram(d.encode(), peer, loopbackIndex);
    DiscoveryDatagram odd = d;
    odd.type = QStringLiteral("DISCOVERER_HOWDY");
    receiver.handleDatagram(odd.encode(), peer, 0);
    receiver.handleDatagram("zulD", peer, 0);
    EXPECT_EQ(added.count(), 1);
    EXPECT_EQ(receiver.malformedDatagrams(), 1);

    // A farewell of a unit never greeted still reports it.
    DiscoveryDatagram bye = greeting();
    bye.type = DiscoveryFarewellKind;
    receiver.handleDatagram(bye.encode(), peer, 0);
    ASSERT_EQ(removed.count(), 1);
    EXPECT_EQ(removed[0][0].value<QUuid>(), bye.uuid);
}

TEST(DiscoverySenderTest, AGreetingLeavesOnEveryEthernetAddressAndIsHeardOnItsPort)
{
    qbtest::NetworkNamespacePair pair;
    if (!pair.isReady())
        GTEST_SKIP() << "No network namespaces here: " << pair.error().toStdString();
    // The sockets made on this thread from here on belong to the namespace, whose one Ethernet
    // interface with an IPv4 address is its end of the link.
    const qbtest::NetworkNamespacePair::Inside inside(pair, 0);
    ASSERT_TRUE(inside.entered());

    QUdpSocket probe;
    ASSERT_TRUE(probe.bind(QHostAddress(QHostAddress::AnyIPv4), quint16(0)));
    const quint16 port = probe.localPort();
    probe.close();
    Receiver receiver(port);
    ASSERT_TRUE(receiver.isListening());
    QSignalSpy added(&receiver, &Receiver::newHost);
    const QUuid uuid = QUuid::createUuid();
    Sender sender(port, uuid, QStringLiteral("RK7300V"), QStringLiteral("1.4.2"), 4711);
    const qint64 size = sender.datagram(DiscoveryGreetingKind).size();
    EXPECT_EQ(sender.sendGreeting(), size);
    // The namespace hears its own broadcast, from its address on the link.
    ASSERT_TRUE(QTest::qWaitFor([&] { return added.count() >= 1; }, 30000));
    EXPECT_EQ(added[0][0].value<QUuid>(), uuid);
    EXPECT_EQ(added[0][1].value<QHostAddress>(), QHostAddress(pair.address(0)));
    EXPECT_EQ(added[0][3].value<ushort>(), 4711);
    EXPECT_EQ(added[0][5].toString(), QStringLiteral("1.4.2"));

    // New units are answered with a greeting at most once a second.
    const int before = sender.greetingCount();
    sender.greetNewHost();
    sender.greetNewHost();
    sender.greetNewHost();
    EXPECT_EQ(sender.greetingCount(), before + 1);
}

} // namespace
