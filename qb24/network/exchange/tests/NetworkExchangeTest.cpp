// Two network exchanges in one process over real TCP on 127.0.0.1. Each unit's discovery is a
// stand-in that reports the other unit at 127.0.0.1 with the other's directory port; everything
// above it (directory connections, whois, service announcement, service handshakes, packet
// streams, pings, host enumerators) is the real exchange on its own network thread. Hostile
// connections come from 127.0.0.2, an address the units were not discovered at.
#include "network/exchange/DirectoryServer.h"
#include "network/exchange/HostModel.h"
#include "network/exchange/ServiceFilteredHostModel.h"
#include "network/exchange/Network.h"
#include "network/exchange/NetworkExchange.h"
#include "network/exchange/NetworkExchangeHostEnumerator.h"
#include "network/exchange/NetworkExchangeService.h"

#include "testsupport/EventLoopWait.h"
#include "testsupport/LogCapture.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDataStream>
#include <QSet>
#include <QTcpSocket>

#include <memory>

using namespace zulNetworkExchange;

namespace {

// Discovery of one unit, driven by the test.
class StandInDiscoverer : public zulDiscoverer::AbstractDiscoverer
{
public:
    explicit StandInDiscoverer(const QUuid& uuid) : m_uuid(uuid) {}
    QList<zul::weakptr<zulDiscoverer::Host>> hosts() override
    {
        QList<zul::weakptr<zulDiscoverer::Host>> result;
        for (const auto& h : m_hosts)
            result.append(zul::weakptr<zulDiscoverer::Host>(h));
        return result;
    }
    void start(quint16 servicePort) override { m_servicePort = servicePort; }
    void stop() override {}
    QUuid uuid() override { return m_uuid; }
    void setDiscoveryPort(quint16) override {}

    quint16 servicePort() const { return m_servicePort; }
    void report(const zul::refptr<zulDiscoverer::Host>& host)
    {
        m_hosts.append(host);
        emit hostAdded(host);
    }
    void drop(const zul::refptr<zulDiscoverer::Host>& host)
    {
        host->setAlive(false);
        m_hosts.removeAll(host);
        emit hostRemoved(host);
    }

private:
    QUuid m_uuid;
    quint16 m_servicePort = 0;
    QList<zul::refptr<zulDiscoverer::Host>> m_hosts;
};

const QList<QPair<QString, bool>> kServicesOfA = {{"StateMap", false}, {"Syncing", true}};
const QList<QPair<QString, bool>> kServicesOfB = {{"Syncing", true}, {"BeatInfo", true}};

// One unit: its discovery stand-in, its exchange and an enumerator of units offering "Syncing",
// whose reports are collected on the test's thread.
struct Unit
{
    Unit(const QUuid& uuid, const QList<QPair<QString, bool>>& services)
        : discoverer(new StandInDiscoverer(uuid)),
          network(new Network(zul::refptr<zulDiscoverer::AbstractDiscoverer>(discoverer.get()),
                              services))
    {
        network->start();
        enumerator = new HostEnumerator(network, {QStringLiteral("Syncing")}, false);
        QObject::connect(enumerator, &HostEnumerator::hostAdded, &context,
                         [this](zul::refptr<Host> h) { reported.append(h); });
        QObject::connect(enumerator, &HostEnumerator::hostRemoved, &context,
                         [this](zul::refptr<Host> h) { reported.removeAll(h); });
        enumerator->start();
    }
    ~Unit()
    {
        // The enumerator lives on the network thread: it goes there, before the network.
        QMetaObject::invokeMethod(
            enumerator, [e = enumerator] { delete e; }, Qt::BlockingQueuedConnection);
        reported.clear();
        network.reset();
    }
    zul::refptr<DirectoryServer> directory() const
    {
        return network->exchange()->directoryServer();
    }
    // Runs `f` on the network thread and waits for it.
    template <class F>
    void onNetworkThread(F f)
    {
        QMetaObject::invokeMethod(network->exchange().get(), f, Qt::BlockingQueuedConnection);
    }

    zul::refptr<StandInDiscoverer> discoverer;
    zul::refptr<Network> network;
    HostEnumerator* enumerator = nullptr;
    QObject context;
    QList<zul::refptr<Host>> reported;
};

QUuid uuidWithFirstByte(uchar first)
{
    QUuid id = QUuid::createUuid();
    id.data1 = (id.data1 & 0x00ffffffu) | (quint32(first) << 24);
    return id;
}

zul::refptr<zulDiscoverer::Host> discovered(const QUuid& uuid, quint16 port, const char* name)
{
    zul::refptr<zulDiscoverer::Host> host(
        new zulDiscoverer::Host(uuid, name, port, "1.0", "QB24", 600000));
    host->addAddress(QHostAddress(QStringLiteral("127.0.0.1")));
    return host;
}

QByteArray messageBytes(const DirectoryServerMessage& message)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    writeDirectoryServerMessage(&buffer, message);
    return bytes;
}

class NetworkExchangeTest : public ::testing::Test
{
protected:
    // A has the smaller UUID: it opens every connection; B announces its services.
    const QUuid idA = uuidWithFirstByte(0x10);
    const QUuid idB = uuidWithFirstByte(0xe0);
    std::unique_ptr<Unit> a, b;
    zul::refptr<zulDiscoverer::Host> bSeenByA, aSeenByB;

    void SetUp() override
    {
        a = std::make_unique<Unit>(idA, kServicesOfA);
        b = std::make_unique<Unit>(idB, kServicesOfB);
        ASSERT_NE(a->network->port(), 0);
        ASSERT_EQ(a->discoverer->servicePort(), a->network->port());
    }
    void TearDown() override
    {
        a.reset();
        b.reset();
    }
    void discoverEachOther()
    {
        aSeenByB = discovered(idA, a->network->port(), "unit-a");
        bSeenByA = discovered(idB, b->network->port(), "unit-b");
        b->discoverer->report(aSeenByB);
        a->discoverer->report(bSeenByA);
    }
    bool bothReported()
    {
        return qbtest::processEventsUntil(
            [&] { return a->reported.size() == 1 && b->reported.size() == 1; });
    }
    zul::refptr<Service> serviceOf(Unit& unit, const char* id)
    {
        return unit.reported.isEmpty() ? zul::refptr<Service>()
                                       : unit.reported.first()->getService(id).lock();
    }
};

TEST_F(NetworkExchangeTest, TwoUnitsConnectShareOnlyCommonServicesAndCarryPacketsBothWays)
{
    discoverEachOther();
    ASSERT_TRUE(bothReported());
    const zul::refptr<Host> hostOfB = a->reported.first();
    const zul::refptr<Host> hostOfA = b->reported.first();
    EXPECT_EQ(hostOfB->uuid(), idB);
    EXPECT_EQ(hostOfB->name(), "unit-b");
    EXPECT_TRUE(hostOfB->isConnected());
    EXPECT_TRUE(hostOfA->isConnected());
    EXPECT_EQ(hostOfB->directorySockets().size(), 1);
    EXPECT_EQ(a->network->hosts().size(), 1);

    // Only the service both offer is connected: A offers no "BeatInfo", B no "StateMap".
    EXPECT_TRUE(hostOfB->getService("Syncing").lock());
    EXPECT_FALSE(hostOfB->getService("BeatInfo").lock());
    EXPECT_FALSE(hostOfA->getService("StateMap").lock());

    const zul::refptr<Service> fromA = serviceOf(*a, "Syncing");
    const zul::refptr<Service> fromB = serviceOf(*b, "Syncing");
    ASSERT_TRUE(fromA && fromB);
    EXPECT_EQ(fromA->port(), b->network->exchange()->serviceServers().first()->serverPort());
    EXPECT_EQ(fromB->port(), 0); // made from the accepted connection

    // A blocking write from another thread answers whether the packet went out; packets keep
    // their order and their bytes, the empty one included only as a gap.
    const QList<QByteArray> sent = {"first", QByteArray(65534, 'x'), "third"};
    for (const QByteArray& p : sent)
        EXPECT_TRUE(fromA->write(p, true));
    QList<QByteArray> received;
    ASSERT_TRUE(qbtest::processEventsUntil([&] {
        while (fromB->packetsAvailable())
            received.append(fromB->readPacket());
        return received.size() == sent.size();
    }));
    EXPECT_EQ(received, sent);

    // A non-blocking write from another thread answers false at once and is sent later.
    EXPECT_FALSE(fromB->write("back", false));
    ASSERT_TRUE(qbtest::processEventsUntil([&] { return fromA->packetsAvailable(); }));
    EXPECT_EQ(fromA->readPacket(), "back");
    EXPECT_FALSE(fromA->packetsAvailable());
    EXPECT_EQ(fromA->readPacket(), QByteArray());
}

TEST_F(NetworkExchangeTest, PingsMeasureTheRoundTripOfTheDirectoryConnection)
{
    discoverEachOther();
    ASSERT_TRUE(bothReported());
    const zul::refptr<Host> hostOfB = a->reported.first();
    EXPECT_EQ(hostOfB->ping(), -1);
    a->onNetworkThread([d = a->directory()] { d->onPingTimerTimeout(); });
    ASSERT_TRUE(qbtest::processEventsUntil([&] { return hostOfB->ping() >= 0; }));
    EXPECT_LT(hostOfB->ping(), 1000000000LL);
    // The discovered unit's address entry shows it too.
    EXPECT_EQ(bSeenByA->addressHelpers().first()->ping(), hostOfB->ping());
    EXPECT_FALSE(hostOfB->lowestPingConnection().local.isNull());
}

TEST_F(NetworkExchangeTest, AUnitThatDisappearsIsWithdrawnOnBothSides)
{
    discoverEachOther();
    ASSERT_TRUE(bothReported());
    const zul::refptr<Host> hostOfA = b->reported.first();
    a->discoverer->drop(bSeenByA);
    // A drops B and aborts the connection; B sees its last directory socket go.
    ASSERT_TRUE(
        qbtest::processEventsUntil([&] { return a->reported.isEmpty() && b->reported.isEmpty(); }));
    EXPECT_TRUE(a->network->hosts().isEmpty());
    EXPECT_FALSE(hostOfA->isConnected());
    EXPECT_FALSE(hostOfA->getService("Syncing").lock());
}

// Raw connections the test makes to a unit's servers.
struct RawConnection
{
    RawConnection(const char* localAddress, quint16 port)
    {
        socket.bind(QHostAddress(QString::fromLatin1(localAddress)), 0);
        socket.connectToHost(QHostAddress(QStringLiteral("127.0.0.1")), port);
        connected = socket.waitForConnected(5000);
    }
    bool closed()
    {
        return qbtest::processEventsUntil(
            [&] { return socket.state() == QAbstractSocket::UnconnectedState; });
    }
    QTcpSocket socket;
    bool connected = false;
};

TEST_F(NetworkExchangeTest, ConnectionsNamingAUnitFromAnAddressItWasNotDiscoveredAtAreRefused)
{
    discoverEachOther();
    ASSERT_TRUE(bothReported());
    const zul::refptr<Host> hostOfA = b->reported.first();
    qbtest::LogCapture log;

    // A directory connection that claims to be A, from 127.0.0.2.
    RawConnection whois("127.0.0.2", b->network->port());
    ASSERT_TRUE(whois.connected);
    DirectoryServerMessage claim;
    claim.type = DirectoryServerMessage::kWhois;
    claim.uuid = idA;
    whois.socket.write(messageBytes(claim));
    EXPECT_TRUE(whois.closed());
    EXPECT_EQ(hostOfA->directorySockets().size(), 1);

    // A service connection with A's handshake, from 127.0.0.2.
    const quint16 syncingPort = b->network->exchange()->serviceServers().first()->serverPort();
    RawConnection service("127.0.0.2", syncingPort);
    ASSERT_TRUE(service.connected);
    DirectoryServerMessage handshake;
    handshake.type = DirectoryServerMessage::kServiceInfo;
    handshake.uuid = idA;
    handshake.serviceId = "Syncing";
    service.socket.write(messageBytes(handshake));
    EXPECT_TRUE(service.closed());
    EXPECT_EQ(serviceOf(*b, "Syncing")->sockets().size(), 1);
    EXPECT_TRUE(log.containsWarning("from an address the unit was not discovered at"));
}

TEST_F(NetworkExchangeTest, MalformedDirectoryMessagesEndTheirConnection)
{
    struct Case
    {
        const char* name;
        QByteArray bytes;
    };
    DirectoryServerMessage longId;
    longId.type = DirectoryServerMessage::kServiceInfo;
    longId.uuid = idA;
    longId.serviceId = QString(300, 'x');
    QByteArray unknownType = messageBytes(DirectoryServerMessage());
    unknownType[3] = 9;
    const Case cases[] = {{"unknown type", unknownType},
                          {"service id too long", messageBytes(longId)}};
    int refused = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RawConnection raw("127.0.0.1", a->network->port());
        ASSERT_TRUE(raw.connected);
        raw.socket.write(c.bytes);
        EXPECT_TRUE(raw.closed());
        ++refused;
        int counted = 0;
        a->onNetworkThread([&] { counted = a->directory()->malformedMessages(); });
        EXPECT_EQ(counted, refused);
    }
    // A message that arrives in pieces is read once it is whole.
    RawConnection slow("127.0.0.1", a->network->port());
    ASSERT_TRUE(slow.connected);
    DirectoryServerMessage ping;
    ping.type = DirectoryServerMessage::kPing;
    ping.uuid = idB;
    ping.timestamp = 42;
    const QByteArray bytes = messageBytes(ping);
    QByteArray echoed;
    // A's whois arrives first; the ping goes out in two pieces around it.
    slow.socket.write(bytes.left(7));
    ASSERT_TRUE(qbtest::processEventsUntil([&] {
        echoed += slow.socket.readAll();
        return !echoed.isEmpty();
    }));
    slow.socket.write(bytes.mid(7));
    ASSERT_TRUE(qbtest::processEventsUntil([&] {
        echoed += slow.socket.readAll();
        // The whois A sends first, then the echo of the ping.
        QBuffer buffer(&echoed);
        buffer.open(QIODevice::ReadOnly);
        DirectoryServerMessage m;
        while (tryReadDirectoryServerMessage(&buffer, m) == DirectoryReadResult::Complete)
            if (m.type == DirectoryServerMessage::kPing)
                return m.echoUuid == idA && m.timestamp == 42;
        return false;
    }));
}

TEST_F(NetworkExchangeTest, AServiceConnectionWithAnInvalidLengthIsDroppedAndTheServiceGoesOn)
{
    discoverEachOther();
    ASSERT_TRUE(bothReported());
    const zul::refptr<Service> inB = serviceOf(*b, "Syncing");
    ASSERT_EQ(inB->sockets().size(), 1);

    // A second connection of A's "Syncing" from A's discovered address, then a bad length.
    const quint16 syncingPort = b->network->exchange()->serviceServers().first()->serverPort();
    RawConnection raw("127.0.0.1", syncingPort);
    ASSERT_TRUE(raw.connected);
    DirectoryServerMessage handshake;
    handshake.type = DirectoryServerMessage::kServiceInfo;
    handshake.uuid = idA;
    handshake.serviceId = "Syncing";
    raw.socket.write(messageBytes(handshake));
    ASSERT_TRUE(qbtest::processEventsUntil([&] { return inB->sockets().size() == 2; }));
    const char tooLong[4] = {0, 1, 0x11, 0x70}; // 70000
    raw.socket.write(tooLong, 4);
    EXPECT_TRUE(raw.closed());
    ASSERT_TRUE(qbtest::processEventsUntil([&] { return inB->sockets().size() == 1; }));
    EXPECT_TRUE(inB->isReady());
    EXPECT_EQ(b->reported.size(), 1);

    // The original connection still carries packets.
    const zul::refptr<Service> inA = serviceOf(*a, "Syncing");
    EXPECT_TRUE(inA->write("still here", true));
    ASSERT_TRUE(qbtest::processEventsUntil([&] { return inB->packetsAvailable(); }));
    EXPECT_EQ(inB->readPacket(), "still here");
}

TEST_F(NetworkExchangeTest, TheHostModelListsUnitsByNameWithWhatTheExchangeKnows)
{
    HostModel model(a->network);
    ServiceFilteredHostModel filtered;
    filtered.setSourceModel(&model);
    EXPECT_EQ(model.rowCount(), 0);
    discoverEachOther();
    ASSERT_TRUE(bothReported());
    // Two further units only discovery knows: rows sorted by name, code unit by code unit.
    const zul::refptr<zulDiscoverer::Host> alpha = discovered(QUuid::createUuid(), 1, "alpha");
    const zul::refptr<zulDiscoverer::Host> upper = discovered(QUuid::createUuid(), 1, "Alpha");
    upper->addAddress(QHostAddress(QStringLiteral("192.0.2.9")));
    a->discoverer->report(alpha);
    a->discoverer->report(upper);
    ASSERT_TRUE(qbtest::processEventsUntil([&] { return model.rowCount() == 3; }));
    QStringList names;
    for (int row = 0; row < model.rowCount(); ++row)
        names.append(model.index(row, 0).data(HostModel::NameRole).toString());
    EXPECT_EQ(names, QStringList({"Alpha", "alpha", "unit-b"}));
    EXPECT_EQ(model.columnCount(), 2);
    EXPECT_EQ(model.index(0, 1).data(HostModel::AddressStringRole).toString(), "192.0.2.9");
    EXPECT_EQ(model.index(1, 1).data(HostModel::AddressStringRole).toString(), "");

    const QModelIndex unitB = model.index(2, 0);
    ASSERT_TRUE(
        qbtest::processEventsUntil([&] { return unitB.data(HostModel::ConnectedRole).toBool(); }));
    EXPECT_EQ(unitB.data(HostModel::UuidRole).toString(), idB.toString());
    EXPECT_EQ(unitB.data(HostModel::IsServerRole).toBool(), true);
    EXPECT_EQ(unitB.data(HostModel::NumberOfDirectorySocketsRole).toInt(), 1);
    EXPECT_EQ(unitB.data(HostModel::HostServicesRole).toString(), "Syncing");
    EXPECT_EQ(unitB.data(HostModel::PingRole).toString(), "-0.00");
    // Units without an exchange host have no exchange roles.
    EXPECT_FALSE(model.index(0, 0).data(HostModel::ConnectedRole).isValid());
    EXPECT_EQ(model.roleNames().value(HostModel::PingRole), "ping");
    EXPECT_EQ(model.roleNames().size(), 14);

    // The proxy shows only units the exchange knows that offer every required service.
    EXPECT_EQ(filtered.rowCount(), 1);
    filtered.setRequiredServices({"Syncing"});
    EXPECT_EQ(filtered.rowCount(), 1);
    filtered.setRequiredServices({"Syncing", "FileTransfer"});
    EXPECT_EQ(filtered.rowCount(), 0);

    // A measured ping shows in milliseconds with two decimals.
    bSeenByA->addressHelpers().first()->setPing(1234567);
    EXPECT_EQ(unitB.data(HostModel::PingRole).toString(), "1.23");
}

TEST(NetworkExchangeLifecycle, PortAndDiscovererFollowStartAndShutdown)
{
    zul::refptr<StandInDiscoverer> discoverer(new StandInDiscoverer(QUuid::createUuid()));
    zul::refptr<Network> network(
        new Network(zul::refptr<zulDiscoverer::AbstractDiscoverer>(discoverer.get()),
                    {{"StateMap", false},
                     {"Broadcast", true},
                     {"TimeSynchronization", true},
                     {"BeatInfo", true}}));
    EXPECT_EQ(network->port(), 0);
    EXPECT_FALSE(network->discoverer().lock());
    network->start();
    EXPECT_NE(network->port(), 0);
    EXPECT_EQ(discoverer->servicePort(), network->port());
    EXPECT_EQ(network->discoverer().lock().get(), discoverer.get());
    const auto servers = network->exchange()->serviceServers();
    ASSERT_EQ(servers.size(), 4);
    QSet<quint16> ports;
    for (const auto& s : servers)
        ports.insert(s->serverPort());
    EXPECT_EQ(ports.size(), 4);
    EXPECT_FALSE(servers.first()->lowDelay());
    EXPECT_TRUE(servers.at(1)->lowDelay());
    QThread* thread = network->networkThread();
    EXPECT_EQ(thread->objectName(), "Network Exchange Thread");
    EXPECT_TRUE(thread->isRunning());
    network.reset();
    EXPECT_TRUE(discoverer); // the discoverer outlives the network that used it
}

} // namespace
