// Two units, each with its own state map and remote state adapter, connected through the
// in-memory network exchange: mirroring, setting, unregistering, peers leaving, and the limits a
// peer is held to.
#include "statemap/io/AdapterMessage.h"
#include "network/exchange/MemoryLink.h"
#include "network/exchange/NetworkHolder.h"
#include "statemap/io/StateMapNetworkAdapter.h"

#include "IoTestSupport.h"
#include "statemap/translators/PingTranslator.h"

#include <gtest/gtest.h>

#include <thread>

using namespace iotest;
using namespace zulNetworkExchange;

namespace {

const QString kBpm = QStringLiteral("/Didiro/Deck1/CurrentBPM");

struct Unit
{
    zul::refptr<StateMap> map = makeStateMap();
    zul::refptr<MemoryNetwork> network = zul::make_ref<MemoryNetwork>();
    QUuid id = QUuid::createUuid();
    zul::refptr<StateMapNetworkAdapter> adapter;

    void start(const RemoteStatePolicy& policy)
    {
        adapter = zul::make_ref<StateMapNetworkAdapter>(map, zul::make_ref<NetworkHolder>(network),
                                                        policy);
    }
    // The node through which this unit sees `peer`.
    QString peerNode(const Unit& peer) const { return "/RemoteState/" + peer.id.toString(); }
    QString mirror(const Unit& peer, const QString& path) const
    {
        return peerNode(peer) + "/RemoteProperties" + path;
    }
    zul::refptr<AdapterHost> hostFor(const Unit& peer) const
    {
        return adapter ? adapter->adapterHost(peer.id) : zul::refptr<AdapterHost>();
    }
};

QVector<AdapterMessage::Message> messagesOf(const zul::refptr<MemoryService>& service,
                                            qint32 type = AdapterMessage::eInvalid - 1)
{
    QVector<AdapterMessage::Message> all;
    for (const QByteArray& packet : service->writtenPackets())
        for (const AdapterMessage::Message& m : AdapterMessage::readPacket(packet))
            if (type == AdapterMessage::eInvalid - 1 || m.type == type)
                all.append(m);
    return all;
}

class RemoteState : public ::testing::Test
{
protected:
    Unit a; // mirrors B's properties
    Unit b; // owns them
    MemoryLink link{a.network, a.id, b.network, b.id};

    void SetUp() override
    {
        RemoteStatePolicy shared;
        shared.sharedPaths = QStringList{QStringLiteral("/Didiro/")};
        b.start(shared);
        a.start(RemoteStatePolicy());
        setInt(b.map.get(), kBpm, 120);
    }
    void TearDown() override
    {
        a.adapter.reset();
        b.adapter.reset();
        drainEvents();
    }

    void connectUnits(bool withServices = true)
    {
        link.link(withServices);
        ASSERT_TRUE(waitUntil([&] { return a.hostFor(b) && b.hostFor(a); }));
        drainEvents();
    }
    void registerAtA(const QString& path)
    {
        setText(a.map.get(), a.peerNode(b) + "/Register", path);
    }
    void unregisterAtA(const QString& path)
    {
        setText(a.map.get(), a.peerNode(b) + "/Unregister", path);
    }
    QString mirrorText(const QString& path) { return textOf(a.map.get(), a.mirror(b, path)); }
    bool mirrorShows(const QString& path, const QString& json)
    {
        return waitUntil([&] { return mirrorText(path) == json; });
    }
};

TEST_F(RemoteState, PeersAppearAsNodesUnderRemoteState)
{
    connectUnits();
    EXPECT_EQ(childrenOf(a.map.get(), "/RemoteState/children"), QStringList{b.id.toString()});
    EXPECT_EQ(textOf(a.map.get(), a.peerNode(b) + "/Register"), "");
    EXPECT_EQ(textOf(a.map.get(), a.peerNode(b) + "/Unregister"), "");
    EXPECT_TRUE(a.hostFor(b)->service());
}

TEST_F(RemoteState, MirrorFollowsTheOwnersPropertyAndWritesGoBack)
{
    connectUnits();
    registerAtA(kBpm);
    ASSERT_TRUE(mirrorShows(kBpm, R"({"type":10,"value":120})"));

    setInt(b.map.get(), kBpm, 121);
    ASSERT_TRUE(mirrorShows(kBpm, R"({"type":10,"value":121})"));

    // Writing the mirror sets the owner's property, whose change comes back.
    setText(a.map.get(), a.mirror(b, kBpm), R"({"type":10,"value":90})");
    ASSERT_TRUE(waitUntil([&] { return intOf(b.map.get(), kBpm) == 90; }));
    ASSERT_TRUE(mirrorShows(kBpm, R"({"type":10,"value":90})"));

    // Received states are stored without being echoed as eSetState.
    EXPECT_EQ(messagesOf(link.serviceInA(), AdapterMessage::eSetState).size(), 1);
}

TEST_F(RemoteState, ChangesMadeOnAnotherThreadReachTheMirror)
{
    connectUnits();
    registerAtA(kBpm);
    ASSERT_TRUE(mirrorShows(kBpm, R"({"type":10,"value":120})"));
    std::thread worker([&] {
        for (int v = 1; v <= 200; ++v)
            setInt(b.map.get(), kBpm, v);
    });
    worker.join();
    ASSERT_TRUE(mirrorShows(kBpm, R"({"type":10,"value":200})"));
}

TEST_F(RemoteState, RegisteringIsSentOncePerPath)
{
    connectUnits();
    setInt(b.map.get(), "/Didiro/Other", 1);
    registerAtA(kBpm);
    registerAtA("/Didiro/Other");
    registerAtA(kBpm);
    registerAtA(kBpm); // the same text again changes nothing
    drainEvents();
    QStringList registered;
    for (const auto& m : messagesOf(link.serviceInA(), AdapterMessage::eRegister)) {
        registered.append(m.path);
        EXPECT_EQ(m.interval, -1);
    }
    EXPECT_EQ(registered, QStringList({kBpm, "/Didiro/Other"}));
    EXPECT_EQ(b.hostFor(a)->watchedPaths(), QStringList({kBpm, "/Didiro/Other"}));
}

TEST_F(RemoteState, APeerIsListedOnlyOnceItsServiceIsBoundAndRegistrationsThenGoOut)
{
    // The host enumerator reports a unit only while it offers a ready "StateMap" service.
    link.link(false);
    drainEvents();
    EXPECT_FALSE(a.hostFor(b));
    EXPECT_FALSE(b.hostFor(a));
    EXPECT_TRUE(link.serviceInA()->writtenPackets().isEmpty());

    link.bindServices();
    ASSERT_TRUE(waitUntil([&] { return a.hostFor(b) && b.hostFor(a); }));
    drainEvents();
    registerAtA(kBpm);
    ASSERT_TRUE(mirrorShows(kBpm, R"({"type":10,"value":120})"));
    EXPECT_EQ(messagesOf(link.serviceInA(), AdapterMessage::eRegister).size(), 1);
}

TEST_F(RemoteState, UnregisterStopsTheMirror)
{
    connectUnits();
    registerAtA(kBpm);
    ASSERT_TRUE(mirrorShows(kBpm, R"({"type":10,"value":120})"));

    // A path that is not registered sends nothing and leaves its mirror alone.
    unregisterAtA("/Didiro/NotRegistered");
    drainEvents();
    EXPECT_TRUE(messagesOf(link.serviceInA(), AdapterMessage::eUnregister).isEmpty());

    unregisterAtA(kBpm);
    ASSERT_TRUE(waitUntil([&] { return b.hostFor(a)->watchedPaths().isEmpty(); }));
    EXPECT_EQ(messagesOf(link.serviceInA(), AdapterMessage::eUnregister).size(), 1);
    EXPECT_EQ(prop(a.map.get(), a.mirror(b, kBpm))->getType(), -1);
    EXPECT_TRUE(a.hostFor(b)->mirrorPaths().isEmpty());

    const int sent = link.serviceInB()->writtenPackets().size();
    setInt(b.map.get(), kBpm, 130);
    drainEvents();
    EXPECT_EQ(link.serviceInB()->writtenPackets().size(), sent);

    // Registering again needs another text in Register first.
    registerAtA("/Didiro/Other");
    registerAtA(kBpm);
    ASSERT_TRUE(mirrorShows(kBpm, R"({"type":10,"value":130})"));
}

TEST_F(RemoteState, PeersMaySetOnlySharedProperties)
{
    connectUnits();
    setInt(b.map.get(), "/Client/Secret", 5);
    registerAtA("/Client/Secret");
    ASSERT_TRUE(mirrorShows("/Client/Secret", R"({"type":10,"value":5})"));
    WarningCatcher catcher;
    setText(a.map.get(), a.mirror(b, "/Client/Secret"), R"({"type":10,"value":6})");
    ASSERT_TRUE(waitUntil([&] { return catcher.contains("not shared"); }));
    EXPECT_EQ(intOf(b.map.get(), "/Client/Secret"), 5);
}

TEST_F(RemoteState, SyncAndDoublingPropertiesAreNeverSetByAPeerEvenUnderASharedPath)
{
    connectUnits();
    for (const QString path : {QStringLiteral("/Didiro/Sync/Network/RequestMaster"),
                               QStringLiteral("/Didiro/DeckDouble/Source"),
                               QStringLiteral("/Didiro/Deck1/InstantDouble/Request"),
                               QStringLiteral("/Didiro/BeatInfoSenderControl/Enabled")}) {
        SCOPED_TRACE(path.toStdString());
        setInt(b.map.get(), path, 0);
        registerAtA(path);
        ASSERT_TRUE(mirrorShows(path, R"({"type":10,"value":0})"));
        WarningCatcher catcher;
        setText(a.map.get(), a.mirror(b, path), R"({"type":10,"value":1})");
        ASSERT_TRUE(waitUntil([&] { return catcher.contains("not shared"); }));
        EXPECT_EQ(intOf(b.map.get(), path), 0);
    }
    // Other properties under the shared "/Didiro/" stay settable.
    registerAtA(kBpm);
    ASSERT_TRUE(mirrorShows(kBpm, R"({"type":10,"value":120})"));
    setText(a.map.get(), a.mirror(b, kBpm), R"({"type":10,"value":121})");
    ASSERT_TRUE(waitUntil([&] { return intOf(b.map.get(), kBpm) == 121; }));
}

struct SetStateCase
{
    const char* name;
    const char* payload;
    int expected;
};

class RemoteSetState : public RemoteState, public ::testing::WithParamInterface<SetStateCase>
{
};

TEST_P(RemoteSetState, AppliesOnlyAMatchingType)
{
    connectUnits();
    AdapterMessage::Message m;
    m.type = AdapterMessage::eSetState;
    m.path = kBpm;
    m.payload = QString::fromUtf8(GetParam().payload);
    link.serviceInB()->deliver(AdapterMessage::encode(m));
    drainEvents();
    EXPECT_EQ(intOf(b.map.get(), kBpm), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Payloads, RemoteSetState,
    ::testing::Values(SetStateCase{"Matching", R"({"type":10,"value":77})", 77},
                      SetStateCase{"OtherType", R"({"type":8,"string":"77"})", 120},
                      SetStateCase{"NoType", R"({"value":77})", 120},
                      SetStateCase{"TypeNotANumber", R"({"type":"10","value":77})", 120},
                      SetStateCase{"NotJson", "value 77", 120}, SetStateCase{"Empty", "", 120}),
    [](const ::testing::TestParamInfo<SetStateCase>& info) {
        return std::string(info.param.name);
    });

TEST_F(RemoteState, PropertiesWithoutJsonFormAreNeitherSentNorSet)
{
    connectUnits();
    b.map->getProperty("/Didiro/Ping")->setState(PingTranslator::makeState());
    registerAtA("/Didiro/Ping");
    drainEvents();
    EXPECT_EQ(b.hostFor(a)->watchedPaths(), QStringList{"/Didiro/Ping"});
    EXPECT_TRUE(messagesOf(link.serviceInB(), AdapterMessage::eStateChanged).isEmpty());

    WarningCatcher catcher;
    AdapterMessage::Message m;
    m.type = AdapterMessage::eSetState;
    m.path = "/Didiro/Ping";
    m.payload = R"({"type":9})";
    link.serviceInB()->deliver(AdapterMessage::encode(m));
    drainEvents();
    EXPECT_TRUE(catcher.contains("no JSON form"));
}

TEST_F(RemoteState, APeerCreatesOnlyABoundedNumberOfMirrors)
{
    a.adapter.reset();
    RemoteStatePolicy bounded;
    bounded.maxMirrors = 2;
    a.start(bounded);
    connectUnits();
    WarningCatcher catcher;
    QByteArray packet;
    for (int i = 0; i < 5; ++i) {
        AdapterMessage::Message m;
        m.type = AdapterMessage::eStateChanged;
        m.path = QString("/Flood/%1").arg(i);
        m.payload = R"({"type":8,"string":"x"})";
        packet += AdapterMessage::encode(m);
    }
    // A relative path is refused outright.
    AdapterMessage::Message relative;
    relative.type = AdapterMessage::eStateChanged;
    relative.path = "Flood";
    relative.payload = "{}";
    packet += AdapterMessage::encode(relative);
    link.serviceInA()->deliver(packet);
    drainEvents();
    EXPECT_EQ(a.hostFor(b)->mirrorPaths().size(), 2);
    EXPECT_FALSE(a.map->findProperty(a.mirror(b, "/Flood/4").toStdString()));
    EXPECT_TRUE(catcher.contains("Mirror limit"));
}

TEST_F(RemoteState, MalformedMessagesAreDroppedWithAWarning)
{
    connectUnits();
    AdapterMessage::Message reg;
    reg.type = AdapterMessage::eRegister;
    reg.path = kBpm;
    WarningCatcher catcher;
    // Garbage, a truncated message, then a good one in a second packet.
    link.serviceInB()->deliver(QByteArray("garbage!") + AdapterMessage::encode(reg).left(10));
    link.serviceInB()->deliver(AdapterMessage::encode(reg));
    ASSERT_TRUE(waitUntil([&] { return b.hostFor(a)->watchedPaths() == QStringList{kBpm}; }));
    EXPECT_TRUE(catcher.contains("malformed"));
}

TEST_F(RemoteState, AThrottledWatcherSendsAtMostOncePerInterval)
{
    connectUnits();
    AdapterMessage::Message reg;
    reg.type = AdapterMessage::eRegister;
    reg.path = kBpm;
    reg.interval = 40;
    link.serviceInB()->deliver(AdapterMessage::encode(reg));
    ASSERT_TRUE(waitUntil([&] { return !b.hostFor(a)->watchedPaths().isEmpty(); }));
    auto changes = [&] { return messagesOf(link.serviceInB(), AdapterMessage::eStateChanged); };
    // The first state waits for the end of the interval that began when the watcher was installed.
    ASSERT_TRUE(waitUntil([&] { return changes().size() == 1; }));
    EXPECT_EQ(changes()[0].payload, R"({"type":10,"value":120})");

    for (int v = 1; v <= 10; ++v)
        setInt(b.map.get(), kBpm, v);
    ASSERT_TRUE(waitUntil([&] { return changes().last().payload == R"({"type":10,"value":10})"; }));
    // Ten changes in a burst are folded into far fewer messages, the last carrying the latest
    // State.
    EXPECT_LT(changes().size(), 1 + 10);

    // A second eRegister replaces the watcher.
    reg.interval = -1;
    link.serviceInB()->deliver(AdapterMessage::encode(reg));
    drainEvents();
    EXPECT_EQ(b.hostFor(a)->watchedPaths(), QStringList{kBpm});
    const int before = changes().size();
    setInt(b.map.get(), kBpm, 11);
    EXPECT_EQ(changes().size(), before + 1); // unthrottled: sent at once
}

TEST_F(RemoteState, APeerThatLeavesTakesItsWatchersAndComesBackFresh)
{
    connectUnits();
    registerAtA(kBpm);
    ASSERT_TRUE(mirrorShows(kBpm, R"({"type":10,"value":120})"));

    link.unlink();
    ASSERT_TRUE(waitUntil([&] { return !a.hostFor(b) && !b.hostFor(a); }));
    EXPECT_EQ(childrenOf(a.map.get(), "/RemoteState/children"), QStringList());
    // The mirror keeps its last text.
    EXPECT_EQ(mirrorText(kBpm), R"({"type":10,"value":120})");

    link.link();
    ASSERT_TRUE(waitUntil([&] { return a.hostFor(b) && b.hostFor(a) && a.hostFor(b)->service(); }));
    drainEvents();
    EXPECT_EQ(childrenOf(a.map.get(), "/RemoteState/children"), QStringList{b.id.toString()});
    EXPECT_TRUE(a.hostFor(b)->mirrorPaths().isEmpty());
    setInt(b.map.get(), kBpm, 99);
    drainEvents();
    EXPECT_EQ(mirrorText(kBpm), R"({"type":10,"value":120})"); // not updated until registered again
}

} // namespace

// The service's signals in their meta-object order, and a queued isReadyChanged carrying the
// service's handle from another thread.
TEST(NetworkExchangeServiceSignals, AreDeclaredInOrderAndCarryTheServiceAcrossThreads)
{
    qRegisterMetaType<zul::refptr<Service>>("zul::refptr<Service>");
    const QMetaObject& meta = Service::staticMetaObject;
    const struct
    {
        const char* signature;
        int index;
    } signalsInOrder[] = {{"readyRead()", 0},
                          {"isReadyChanged(zul::refptr<Service>)", 1},
                          {"bytesWritten(qlonglong)", 2}};
    for (const auto& entry : signalsInOrder)
        EXPECT_EQ(meta.indexOfSignal(entry.signature) - meta.methodOffset(), entry.index)
            << entry.signature;

    zul::refptr<MemoryService> service = zul::make_ref<MemoryService>(QStringLiteral("StateMap"));
    QObject receiver;
    zul::refptr<Service> received;
    qlonglong bytes = 0;
    QObject::connect(
        service.get(), &Service::isReadyChanged, &receiver,
        [&](zul::refptr<Service> s) { received = s; }, Qt::QueuedConnection);
    QObject::connect(
        service.get(), &Service::bytesWritten, &receiver, [&](qlonglong n) { bytes = n; },
        Qt::QueuedConnection);
    std::thread emitter([&] {
        emit service->isReadyChanged(service);
        emit service->bytesWritten(4096);
    });
    emitter.join();
    QCoreApplication::processEvents();
    EXPECT_EQ(received.get(), service.get());
    EXPECT_EQ(bytes, 4096);
}
