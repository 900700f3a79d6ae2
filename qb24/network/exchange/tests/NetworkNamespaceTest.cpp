// Two units in one process, each in a network namespace of its own joined to the other by a veth
// pair: real discovery (greetings on the default discovery port over the Ethernet-type link, the
// loopback being refused by discovery) and the real TCP exchange above it. Each lists the other,
// both service connections carry packets, and a unit that stops is withdrawn by the other. Skips
// where namespaces cannot be made (no root, no iproute2).
#include "network/discoverer/Discoverer.h"
#include "network/exchange/DirectoryServerMessage.h"
#include "network/exchange/Network.h"
#include "network/exchange/NetworkExchangeService.h"

#include "testsupport/EventLoopWait.h"
#include "testsupport/NetworkNamespacePair.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <QSettings>

#include <memory>

using namespace zulNetworkExchange;

namespace {

constexpr int kWaitMs = 30000;

const QList<QPair<QString, bool>> kServices = {{QStringLiteral("StateMap"), false},
                                               {QStringLiteral("BeatInfo"), true}};

// One unit: its discovery and its exchange, both with their threads inside its namespace.
struct NamespaceUnit
{
    NamespaceUnit(const qbtest::NetworkNamespacePair& pair, int side)
    {
        const qbtest::NetworkNamespacePair::Inside inside(pair, side);
        entered = inside.entered();
        discoverer = new zulDiscoverer::Discoverer(QStringLiteral("QB24Test"),
                                                   QStringLiteral("Unit%1").arg(side),
                                                   QStringLiteral("1.%1").arg(side),
                                                   QStringLiteral("QB24"));
        network = new Network(zul::refptr<zulDiscoverer::AbstractDiscoverer>(discoverer.get()),
                              kServices);
        network->start();
    }
    ~NamespaceUnit() { stop(); }
    // As the program shuts down: discovery first, then the exchange.
    void stop()
    {
        if (discoverer)
            discoverer->stop();
        discoverer.reset();
        network.reset();
    }
    zul::refptr<Host> peer() const
    {
        const QList<zul::refptr<Host>> hosts = network->hosts();
        return hosts.size() == 1 ? hosts.first() : zul::refptr<Host>();
    }
    zul::refptr<Service> service(const char* id) const
    {
        const zul::refptr<Host> host = peer();
        return host ? host->getService(QString::fromLatin1(id)).lock() : zul::refptr<Service>();
    }

    bool entered = false;
    zul::refptr<zulDiscoverer::Discoverer> discoverer;
    zul::refptr<Network> network;
};

TEST(NetworkNamespaces, TwoUnitsDiscoverEachOtherConnectTheirServicesAndNoticeALeavingUnit)
{
    qbtest::NetworkNamespacePair pair;
    if (!pair.isReady())
        GTEST_SKIP() << "No network namespaces here: " << pair.error().toStdString();
    const qbtest::TempDir settings;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());

    auto a = std::make_unique<NamespaceUnit>(pair, 0);
    auto b = std::make_unique<NamespaceUnit>(pair, 1);
    ASSERT_TRUE(a->entered && b->entered);
    ASSERT_NE(a->network->port(), 0);
    ASSERT_NE(a->discoverer->uuid(), b->discoverer->uuid());

    // Each lists the other, from the other's address on the link, and nothing else.
    ASSERT_TRUE(qbtest::processEventsUntil(
        [&] { return a->service("BeatInfo") && b->service("BeatInfo") && a->service("StateMap") &&
                     b->service("StateMap"); },
        kWaitMs));
    const zul::refptr<Host> bSeenByA = a->peer();
    const zul::refptr<Host> aSeenByB = b->peer();
    EXPECT_EQ(bSeenByA->uuid(), b->discoverer->uuid());
    EXPECT_EQ(aSeenByB->uuid(), a->discoverer->uuid());
    EXPECT_TRUE(bSeenByA->isConnected());
    EXPECT_FALSE(bSeenByA->name().isEmpty());
    EXPECT_TRUE(isSameHostAddress(bSeenByA->lowestPingConnection().remote,
                                  QHostAddress(pair.address(1))))
        << bSeenByA->lowestPingConnection().remote.toString().toStdString();
    // The keep-alive pings measure the round trip (every 5 s).
    ASSERT_TRUE(qbtest::processEventsUntil([&] { return bSeenByA->ping() >= 0; }, kWaitMs));

    // Packets cross both services, in both directions, bytes and order kept.
    struct Route
    {
        NamespaceUnit* from;
        NamespaceUnit* to;
        const char* service;
    };
    const Route routes[] = {{a.get(), b.get(), "BeatInfo"}, {b.get(), a.get(), "BeatInfo"},
                            {a.get(), b.get(), "StateMap"}, {b.get(), a.get(), "StateMap"}};
    for (const Route& route : routes) {
        const QList<QByteArray> sent = {QByteArray(route.service) + " 1",
                                        QByteArray(65534, 'z'), QByteArray(route.service) + " 3"};
        const zul::refptr<Service> out = route.from->service(route.service);
        const zul::refptr<Service> in = route.to->service(route.service);
        ASSERT_TRUE(out && in) << route.service;
        for (const QByteArray& packet : sent)
            EXPECT_TRUE(out->write(packet, true)) << route.service;
        QList<QByteArray> received;
        ASSERT_TRUE(qbtest::processEventsUntil(
            [&] {
                while (in->packetsAvailable())
                    received.append(in->readPacket());
                return received.size() >= sent.size();
            },
            kWaitMs))
            << route.service;
        EXPECT_EQ(received, sent) << route.service;
    }

    // B stops: A withdraws it.
    b->stop();
    ASSERT_TRUE(qbtest::processEventsUntil([&] { return a->network->hosts().isEmpty(); }, kWaitMs));
    EXPECT_FALSE(bSeenByA->getService(QStringLiteral("BeatInfo")).lock());
}

} // namespace
