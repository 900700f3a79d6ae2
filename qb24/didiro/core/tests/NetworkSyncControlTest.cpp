// Network sync between units on the real didiro (two decks, sync controls, "/Didiro/Sync/Network")
// over the in-memory exchange: the test plays the other unit, writing "Syncing" packets into the
// link and decoding what this unit sends. Which local deck plays in (phase) sync is set by the test
// through the two deck-state queries; ticks are driven by hand.
#include "didiro/core/NetworkSyncControl.h"
#include "didiro/core/NetworkTimeController.h"
#include "didiro/core/SyncControl.h"
#include "didiro/core/tests/DidiroFixture.h"
#include "network/exchange/MemoryLink.h"
#include "statemap/tree/StateNode.h"
#include "testsupport/EventLoopWait.h"

#include <cmath>

namespace {

using networkService::NetworkTimeController;

class TestNetworkSync : public NetworkSyncControl
{
public:
    using NetworkSyncControl::NetworkSyncControl;
    bool phaseDeck = false;
    bool syncedDeck = false;
    bool localDeckPlaysInPhaseSync() const override { return phaseDeck; }
    bool localDeckPlaysSynced() const override { return syncedDeck || phaseDeck; }
};

QList<SyncingMessage> decoded(const QList<QByteArray>& packets, qint32 type)
{
    QList<SyncingMessage> result;
    for (const QByteArray& p : packets) {
        SyncingMessage m;
        if (SyncingMessage::decode(p, m) && m.type == type)
            result.append(m);
    }
    return result;
}

class NetworkSyncTest : public didirotest::DidiroFixture
{
protected:
    zul::refptr<zulNetworkExchange::MemoryNetwork> networkA{
        new zulNetworkExchange::MemoryNetwork()};
    zul::refptr<zulNetworkExchange::MemoryNetwork> networkB{
        new zulNetworkExchange::MemoryNetwork()};
    const QUuid idA = QUuid::createUuid();
    const QUuid idB = QUuid::createUuid();
    std::unique_ptr<zulNetworkExchange::MemoryLink> link;
    zul::refptr<NetworkTimeController> time{new NetworkTimeController(nullptr)};
    zul::refptr<StateNode> hostNode;
    TestNetworkSync* sync = nullptr;
    QObject context;

    void SetUp() override
    {
        // The host's sample-rate list: 48000 Hz selected.
        hostNode = zul::refptr<StateNode>(new StateNode(nullptr, "Host", map.get(), 0));
        hostNode->createProperty("AudioDeviceSampleRates",
                                 State::makeStringList(1, 1, {"44100", "48000"}, false), 0);
        build(48000, 256);
        setOn("/Client/Preferences/SyncToExternal", true);
        sync = new TestNetworkSync(networkA, didiro->syncControl.get(), map.get(), time.get());
        didiro->syncControl->installNetworkSyncControl(sync);
        sync->setTicking(false);
        link = std::make_unique<zulNetworkExchange::MemoryLink>(networkA, idA, networkB, idB,
                                                                QStringLiteral("Syncing"));
    }
    void TearDown() override
    {
        link.reset();
        release();
    }
    // The peer appears and is taken in at a tick.
    void connectPeer()
    {
        link->link();
        ASSERT_TRUE(qbtest::processEventsUntil([&] {
            sync->updateConnectionMetrics();
            return sync->peers().size() == 1;
        }));
    }
    // The other unit sends a message; it is handled on the idle thread.
    void peerSends(const SyncingMessage& message) { peerSendsBytes(message.encode()); }
    void peerSendsBytes(const QByteArray& bytes)
    {
        bool done = false;
        link->serviceInB()->write(bytes, false);
        QMetaObject::invokeMethod(
            &context, [&] { done = true; }, Qt::QueuedConnection);
        qbtest::processEventsUntil([&] { return done; });
        // Queued twice: the service's readyRead, then the control's handling.
        done = false;
        QMetaObject::invokeMethod(
            &context, [&] { done = true; }, Qt::QueuedConnection);
        qbtest::processEventsUntil([&] { return done; });
    }
    QList<SyncingMessage> sent(qint32 type) const
    {
        return decoded(link->serviceInA()->writtenPackets(), type);
    }
    SyncingMessage beat(qint32 type, double barPhase, double tempo, int64_t localTime)
    {
        SyncingMessage m;
        m.type = type;
        m.barPhase = barPhase;
        m.tempo = tempo;
        m.time = localTime - time->clockOffset(idB);
        return m;
    }
    void ticks(int n)
    {
        for (int i = 0; i < n; ++i)
            sync->updateConnectionMetrics();
    }
};

TEST_F(NetworkSyncTest, APeerHearsTheRoleAndAUnitAloneInPhaseSyncTakesTheMasterRole)
{
    connectPeer();
    ASSERT_FALSE(sent(SyncingMessage::eRoleAnnouncement).isEmpty());
    EXPECT_EQ(sent(SyncingMessage::eRoleAnnouncement).first().role, 0);
    EXPECT_TRUE(sync->syncToExternal());
    EXPECT_FALSE(sync->isNetworkMaster());

    sync->setNetworkTempo(120.0);
    sync->setLocalBarPhase(0.5);
    sync->phaseDeck = true;
    sync->updateRole();
    EXPECT_EQ(sync->role(), 2);
    int ticksTaken = 0;
    while (!sync->isNetworkMaster() && ticksTaken < 20) {
        sync->updateConnectionMetrics();
        ++ticksTaken;
    }
    EXPECT_TRUE(sync->isNetworkMaster());
    EXPECT_LE(ticksTaken, NetworkSyncControl::kCountdownTicks);
    EXPECT_EQ(sent(SyncingMessage::eMasterTaken).size(), 1);
    EXPECT_EQ(sent(SyncingMessage::eRoleAnnouncement).last().role, 2);
    ticks(1);
    EXPECT_TRUE(isOn("/Didiro/Sync/Network/MasterStatus"));

    // The master's bar phase goes out only when it moved.
    sync->setNetworkTempo(124.0);
    sync->setLocalBarPhase(1.5);
    ticks(1);
    const int beats = sent(SyncingMessage::eBeat).size();
    ASSERT_GE(beats, 1);
    EXPECT_DOUBLE_EQ(sent(SyncingMessage::eBeat).last().barPhase, 1.5);
    EXPECT_DOUBLE_EQ(sent(SyncingMessage::eBeat).last().tempo, 124.0);
    ticks(3);
    EXPECT_EQ(sent(SyncingMessage::eBeat).size(), beats);
}

TEST_F(NetworkSyncTest, AFollowerCorrectsItsPhaseTowardsTheMasterBeyondThirtySamples)
{
    connectPeer();
    time->setClockOffset(idB, 1); // synchronised
    ticks(1);
    ASSERT_TRUE(property("/Host/AudioDeviceSampleRates"));
    EXPECT_EQ(text("/Host/AudioDeviceSampleRates"), "48000");
    EXPECT_DOUBLE_EQ(sync->sampleRate(), 48000.0);
    struct Case
    {
        double remoteBarPhase; // where the master is now
        double local;
        double expected;
    };
    // At 120 BPM and 48000 Hz 30 samples are 0.00125 beats.
    const Case cases[] = {{1.9, 0.0, 1.9},       {2.1, 0.0, -1.9}, {1.0, 0.999, 0.0},
                          {1.0, 0.9987, 0.0013}, {0.5, 3.5, 1.0},  {3.9, 0.1, -0.2}};
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(i);
        // The record is half a second old: one beat at 120 BPM, taken off the bar phase sent.
        const int64_t nowTime = NetworkTimeController::now();
        time->setCurrentTime(double(nowTime));
        const double sentPhase = std::fmod(c.remoteBarPhase - 1.0 + 4.0, 4.0);
        peerSends(beat(SyncingMessage::eMasterTaken, sentPhase, 120.0, nowTime - 500000000LL - i));
        ASSERT_TRUE(sync->isFollowingRemoteMaster());
        EXPECT_EQ(sync->remoteMasterUuid(), idB);
        sync->setLocalBarPhase(c.local);
        EXPECT_NEAR(sync->phaseOffsetToRemoteMaster(), c.expected, 1e-6);
        EXPECT_DOUBLE_EQ(sync->networkTempo(), 120.0);
        ++i;
    }
    // Not synchronised with the master's clock: no correction.
    time->setClockOffset(idB, 0);
    ticks(1);
    sync->setLocalBarPhase(0.0);
    EXPECT_EQ(sync->phaseOffsetToRemoteMaster(), 0.0);
}

TEST_F(NetworkSyncTest, HostilePacketsAreDroppedAndCounted)
{
    connectPeer();
    const int64_t nowTime = NetworkTimeController::now();
    const SyncingMessage good = beat(SyncingMessage::eMasterTaken, 1.0, 120.0, nowTime);
    QByteArray unknown = good.encode();
    unknown[3] = 9;
    struct Case
    {
        const char* name;
        QByteArray bytes;
        bool refused; // by the decoder; otherwise ignored by the control
    };
    SyncingMessage role3;
    role3.type = SyncingMessage::eRoleAnnouncement;
    role3.role = 3;
    const Case cases[] = {
        {"truncated", good.encode().left(12), true},
        {"unknown type", unknown, true},
        {"NaN phase", beat(6, std::nan(""), 120.0, nowTime).encode(), true},
        {"phase 4", beat(6, 4.0, 120.0, nowTime).encode(), true},
        {"negative phase", beat(6, -0.5, 120.0, nowTime).encode(), true},
        {"tempo 0", beat(6, 1.0, 0.0, nowTime).encode(), true},
        {"infinite tempo", beat(6, 1.0, INFINITY, nowTime).encode(), true},
        {"role 3", role3.encode(), true},
        {"a minute ahead", beat(6, 1.0, 120.0, nowTime + 60000000000LL).encode(), false},
        {"a minute old", beat(6, 1.0, 120.0, nowTime - 60000000000LL).encode(), false},
    };
    int refused = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        peerSendsBytes(c.bytes);
        refused += c.refused ? 1 : 0;
        EXPECT_EQ(sync->peers().first()->refusedPackets(), refused);
        EXPECT_FALSE(sync->isFollowingRemoteMaster());
    }
    peerSendsBytes(QByteArray()); // skipped
    peerSends(good);
    EXPECT_TRUE(sync->isFollowingRemoteMaster());
}

TEST_F(NetworkSyncTest, ASilentAnnouncedMasterIsDroppedAndThePhaseSyncingUnitTakesOver)
{
    connectPeer();
    sync->phaseDeck = true;
    sync->updateRole();
    peerSends(beat(SyncingMessage::eMasterTaken, 1.0, 120.0, NetworkTimeController::now()));
    ASSERT_TRUE(sync->isFollowingRemoteMaster());
    EXPECT_TRUE(sync->anyHostAnnouncedMaster());
    ticks(NetworkSyncControl::kSilentTicksAllowed);
    EXPECT_TRUE(sync->isFollowingRemoteMaster());
    ticks(1); // the 25th silent tick
    EXPECT_FALSE(sync->isFollowingRemoteMaster());
    EXPECT_FALSE(sync->anyHostAnnouncedMaster());
    // Role 2 with no other unit in a role: this unit is senior and takes the role.
    EXPECT_TRUE(sync->isNetworkMaster());
}

TEST_F(NetworkSyncTest, AfterTakingTheRoleFromTheFollowedPeerItsBeatsWaitEightTicks)
{
    connectPeer();
    sync->phaseDeck = true;
    sync->updateRole();
    peerSends(beat(SyncingMessage::eBeat, 1.0, 120.0, NetworkTimeController::now()));
    ASSERT_TRUE(sync->isFollowingRemoteMaster());
    setOn("/Didiro/Sync/Network/RequestMaster", true);
    EXPECT_TRUE(sync->isNetworkMaster());
    EXPECT_FALSE(isOn("/Didiro/Sync/Network/RequestMaster"));
    // Released again, the peer's plain beats are not adopted during the cooldown...
    sync->setNetworkMaster(false);
    peerSends(beat(SyncingMessage::eBeat, 1.0, 120.0, NetworkTimeController::now()));
    EXPECT_FALSE(sync->isFollowingRemoteMaster());
    ticks(NetworkSyncControl::kCountdownTicks);
    sync->setNetworkMaster(false);
    peerSends(beat(SyncingMessage::eBeat, 1.0, 120.0, NetworkTimeController::now()));
    EXPECT_TRUE(sync->isFollowingRemoteMaster());
    // ...and a released-master message drops whatever master is followed.
    SyncingMessage released;
    released.type = SyncingMessage::eMasterReleased;
    peerSends(released);
    EXPECT_FALSE(sync->isFollowingRemoteMaster());
    // A taken-master message is adopted at once, also in a cooldown.
    peerSends(beat(SyncingMessage::eMasterTaken, 1.0, 120.0, NetworkTimeController::now()));
    EXPECT_TRUE(sync->isFollowingRemoteMaster());
}

TEST_F(NetworkSyncTest, TheElderPhaseSyncingUnitWinsTheElection)
{
    connectPeer();
    sync->phaseDeck = true;
    sync->updateRole();
    // The peer has been in phase sync for a minute: it is senior, this unit does not take over.
    SyncingMessage role;
    role.type = SyncingMessage::eRoleAnnouncement;
    role.role = 2;
    role.time = NetworkTimeController::now() - 60000000000LL;
    peerSends(role);
    EXPECT_TRUE(sync->anyHostPhaseSyncing());
    EXPECT_TRUE(sync->anyOtherUnitSyncing());
    ticks(20);
    EXPECT_FALSE(sync->isNetworkMaster());
    // A master request from it: this unit in phase sync takes the role.
    SyncingMessage request;
    request.type = SyncingMessage::eMasterRequest;
    peerSends(request);
    EXPECT_TRUE(sync->isNetworkMaster());
}

TEST_F(NetworkSyncTest, WithoutANetworkTheStandInAnswersNeutrally)
{
    didiro->syncControl->setUpNetworkSync(nullptr, nullptr);
    const zul::refptr<NetworkSyncControlBase> dummy = didiro->syncControl->getNetworkSyncControl();
    ASSERT_TRUE(dummy);
    EXPECT_FALSE(didiro->syncControl->hasNetworkSync());
    EXPECT_FALSE(dummy->isNetworkMaster());
    EXPECT_FALSE(dummy->isFollowingRemoteMaster());
    EXPECT_EQ(dummy->phaseOffsetToRemoteMaster(), 0.0);
    EXPECT_EQ(dummy->networkTempo(), 0.0);
    EXPECT_TRUE(dummy->remoteMasterUuid().isNull());
}

} // namespace
