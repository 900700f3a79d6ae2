// Beat information between units: the "BeatInfo" message as bytes (the 80-byte packet of two
// decks, every truncation, hostile counts and values), and two units over the in-memory exchange:
// the peer's node appears with its defaults, "Enabled" subscribes, the publisher's snapshot
// arrives as properties, refused packets change nothing, and the node leaves with the peer.
#include "didiro/core/BeatInfoHostControl.h"
#include "didiro/core/BeatInfoMessage.h"
#include "didiro/core/BeatInfoSender.h"
#include "didiro/core/BeatInfoSenderControl.h"
#include "network/exchange/MemoryLink.h"
#include "network/exchange/NetworkExchangeHostEnumerator.h"
#include "statemap/translators/BrellixTranslatorFactory.h"
#include "statemap/translators/DoubleTranslator.h"
#include "statemap/translators/StringTranslator.h"
#include "statemap/translators/TwoStateTranslator.h"
#include "statemap/tree/BrellixStateMap.h"
#include "statemap/tree/StateNode.h"
#include "testsupport/EventLoopWait.h"

#include <gtest/gtest.h>

#include <QDataStream>
#include <QThread>

#include <cmath>
#include <limits>
#include <memory>

namespace {

using networkService::BeatInfoMessage;
using networkService::BeatInfoRecord;

// A packet written field by field, as a peer could send it.
QByteArray packet(qint32 type, qint64 time, qint32 count, const std::vector<double>& values)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(16);
    out.setByteOrder(QDataStream::BigEndian);
    out << type << time << count;
    for (double v : values)
        out << v;
    return bytes;
}

double doubleAt(const QByteArray& bytes, int offset)
{
    QDataStream in(bytes.mid(offset, 8));
    in.setByteOrder(QDataStream::BigEndian);
    double v = 0.0;
    in >> v;
    return v;
}

TEST(BeatInfoMessage, TwoDecksMakeTheEightyBytePacketWithThePositionsLast)
{
    BeatInfoMessage message;
    message.time = 123456789012345LL;
    message.records = {BeatInfoMessage::makeRecord(17.25, 0.5, 120.0, 441000.0),
                       BeatInfoMessage::makeRecord(3.5, 0.46875, 128.0, -1.0)};
    const QByteArray bytes = message.encode();
    ASSERT_EQ(bytes.size(), 80);
    // Three values of each record, then the positions of all records.
    const double expected[] = {17.25, 0.5, 120.0, 3.5, 0.46875, 128.0, 441000.0, -1.0};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(doubleAt(bytes, 16 + 8 * i), expected[i]) << i;

    BeatInfoMessage decoded;
    ASSERT_TRUE(BeatInfoMessage::decode(bytes, decoded));
    EXPECT_EQ(decoded.type, BeatInfoMessage::eBeatInfo);
    EXPECT_EQ(decoded.time, message.time);
    EXPECT_EQ(decoded.records, message.records);
    EXPECT_FALSE(decoded.subscribeSeen);
    for (int cut = 0; cut < bytes.size(); ++cut)
        EXPECT_FALSE(BeatInfoMessage::decode(bytes.left(cut), decoded)) << cut;

    BeatInfoMessage subscribe;
    subscribe.type = BeatInfoMessage::eSubscribe;
    ASSERT_EQ(subscribe.encode().size(), 4);
    ASSERT_TRUE(BeatInfoMessage::decode(subscribe.encode(), decoded));
    EXPECT_TRUE(decoded.subscribeSeen);
    EXPECT_EQ(decoded.count(), 0);
}

TEST(BeatInfoMessage, HostilePacketsAreRefused)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<double> one = {1.0, 0.5, 120.0, 0.0};
    struct Case
    {
        const char* name;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"unknown type", packet(3, 0, 1, one)},
        {"negative type", packet(-1, 0, 1, one)},
        {"negative count", packet(2, 0, -1, one)},
        {"huge count", packet(2, 0, 134217727, one)},
        {"count above the largest", packet(2, 0, 134217728, one)},
        {"more records than decks", packet(2, 0, 17, std::vector<double>(17 * 4, 1.0))},
        {"count beyond the bytes", packet(2, 0, 2, one)},
        {"bytes beyond the count", packet(2, 0, 0, one)},
        {"not a number", packet(2, 0, 1, {nan, 0.5, 120.0, 0.0})},
        {"infinite position", packet(2, 0, 1, {1.0, 0.5, 120.0, inf})},
        {"subscribe with a tail", packet(0, 0, 0, {})},
        {"unsubscribe cut", QByteArray("\0\0\0", 3)},
    };
    for (const Case& c : cases) {
        BeatInfoMessage message;
        message.time = 7;
        EXPECT_FALSE(BeatInfoMessage::decode(c.bytes, message)) << c.name;
        EXPECT_EQ(message.time, 7) << c.name;
        EXPECT_EQ(message.count(), 0) << c.name;
    }
}

class FixedDeck : public networkService::BeatInfoInterface, public zul::refcounted
{
public:
    explicit FixedDeck(const BeatInfoRecord& record) : m_record(record) {}
    BeatInfoRecord beatInfo() const override { return m_record; }

private:
    BeatInfoRecord m_record;
};

// Unit A subscribes; unit B (five decks) publishes.
class BeatInfoExchangeTest : public ::testing::Test
{
protected:
    zul::refptr<TranslatorFactory> factory{new BrellixTranslatorFactory};
    zul::refptr<StateMap> map{new BrellixStateMap(factory.get())};
    zul::refptr<StateNode> didiro;
    zul::refptr<zulNetworkExchange::MemoryNetwork> networkA{
        new zulNetworkExchange::MemoryNetwork()};
    zul::refptr<zulNetworkExchange::MemoryNetwork> networkB{
        new zulNetworkExchange::MemoryNetwork()};
    const QUuid idA = QUuid::createUuid();
    const QUuid idB = QUuid::createUuid();
    zul::refptr<networkService::BeatInfoSender> senderA, senderB;
    zul::refptr<BeatInfoSenderControl> control;
    std::unique_ptr<zulNetworkExchange::MemoryLink> link;

    void SetUp() override
    {
        map->setIdleThread(QThread::currentThreadId());
        didiro = zul::refptr<StateNode>(new StateNode(nullptr, "Didiro", map.get(), 0));
        senderA = zul::refptr<networkService::BeatInfoSender>(
            new networkService::BeatInfoSender(networkA.get()));
        control = zul::refptr<BeatInfoSenderControl>(
            new BeatInfoSenderControl(didiro.get(), map.get(), senderA.get()));
        didiro->addChild(control.get());
        senderB = zul::refptr<networkService::BeatInfoSender>(
            new networkService::BeatInfoSender(networkB.get()));
        std::vector<zul::refptr<networkService::BeatInfoInterface>> decks;
        for (int d = 0; d < 5; ++d)
            decks.push_back(zul::refptr<networkService::BeatInfoInterface>(new FixedDeck(
                BeatInfoMessage::makeRecord(10.0 + d, 0.5, 120.0 + d, 1000.0 * (d + 1)))));
        senderB->setBeatInfoInterfaces(decks);
        senderB->resizeBeatRecords(decks.size());
        senderA->hostEnumerator()->start();
        senderB->hostEnumerator()->start();
        link = std::make_unique<zulNetworkExchange::MemoryLink>(networkA, idA, networkB, idB,
                                                                QStringLiteral("BeatInfo"));
    }
    void TearDown() override
    {
        link.reset();
        control.reset();
        senderA.reset();
        senderB.reset();
        QCoreApplication::processEvents();
        didiro.reset();
    }
    std::string peerPath(const std::string& name) const
    {
        return "/Didiro/BeatInfoSenderControl/" + idB.toString().toStdString() + "/" + name;
    }
    double value(const std::string& name) const
    {
        zul::refptr<Property> p = map->findProperty(peerPath(name));
        zul::refptr<DoubleTranslator> t = p ? p->translatorAs<DoubleTranslator>() : nullptr;
        return t ? t->value() : std::nan("");
    }
    void setEnabled(bool on)
    {
        map->findProperty(peerPath("Enabled"))->translatorAs<TwoStateTranslator>()->setState(on);
    }
    zul::refptr<networkService::BeatInfoHost> peerOfAInB() const
    {
        const auto peers = senderB->peers();
        return peers.size() == 1 ? peers.first() : nullptr;
    }
    // B captures its decks' records at `time` and sends them.
    void publish(int64_t time)
    {
        ASSERT_TRUE(senderB->snapshot(time));
        senderB->sendBeatInfo();
    }
    void connectUnits()
    {
        link->link();
        link->hostOfBInA()->setObjectName(QStringLiteral("Booth B"));
        ASSERT_TRUE(qbtest::processEventsUntil(
            [&] { return control->beatInfoHostForUuid(idB) && peerOfAInB(); }, 20000));
    }
};

TEST_F(BeatInfoExchangeTest, ASubscribedUnitPublishesItsDecksAndRefusedPacketsChangeNothing)
{
    connectUnits();
    zul::refptr<Property> id = map->findProperty(peerPath("Id"));
    ASSERT_TRUE(id && id->translatorAs<StringTranslator>());
    EXPECT_EQ(id->translatorAs<StringTranslator>()->string(), QStringLiteral("Booth B"));
    const std::pair<const char*, double> defaults[] = {
        {"Beat1", 1.414}, {"BeatLength2", 500.0}, {"Tempo3", 128.0}, {"PositionInSamples4", -1.0},
        {"Beat", 1.414},  {"BeatLength", 500.0},  {"Tempo", 128.0}};
    for (const auto& d : defaults)
        EXPECT_EQ(value(d.first), d.second) << d.first;

    // Not subscribed: B sends nothing.
    publish(1000);
    EXPECT_TRUE(link->serviceInB()->writtenPackets().isEmpty());

    setEnabled(true);
    ASSERT_TRUE(qbtest::processEventsUntil(
        [&] { return peerOfAInB() && peerOfAInB()->isSubscribed(); }, 20000));
    publish(2000);
    ASSERT_TRUE(
        qbtest::processEventsUntil([&] { return value("PositionInSamples4") == 4000.0; }, 20000));
    for (int d = 1; d <= 4; ++d) {
        const std::string n = std::to_string(d);
        EXPECT_EQ(value("Beat" + n), 9.0 + d);
        EXPECT_EQ(value("BeatLength" + n), 0.5);
        EXPECT_EQ(value("Tempo" + n), 119.0 + d);
        EXPECT_EQ(value("PositionInSamples" + n), 1000.0 * d);
    }
    EXPECT_EQ(value("Beat"), 10.0);
    EXPECT_EQ(value("Tempo"), 120.0);
    // The fifth deck is not published.
    EXPECT_FALSE(map->findProperty(peerPath("Beat5")));
    const zul::refptr<networkService::BeatInfoHost> peerB = control->beatInfoHostForUuid(idB);
    EXPECT_EQ(peerB->lastMessage().time, 2000);
    EXPECT_EQ(peerB->lastMessage().count(), 5);

    // Hostile packets from B, then a good one: only the good one is published.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    link->serviceInB()->write(packet(2, 3000, 1, {nan, 0.5, 90.0, 5.0}), false);
    link->serviceInB()->write(packet(2, 3000, 100000, {1.0, 0.5, 90.0, 5.0}), false);
    link->serviceInB()->write(packet(9, 3000, 1, {1.0, 0.5, 90.0, 5.0}), false);
    link->serviceInB()->write(packet(2, 3000, 1, {77.0, 0.5, 140.0, 88.0}), false);
    ASSERT_TRUE(qbtest::processEventsUntil([&] { return value("Beat1") == 77.0; }, 20000));
    EXPECT_EQ(peerB->refusedPackets(), 3);
    EXPECT_EQ(value("Tempo1"), 140.0);
    EXPECT_EQ(value("PositionInSamples1"), 88.0);
    EXPECT_EQ(value("Tempo2"), 121.0); // kept from the last message that held it
    EXPECT_EQ(value("Tempo"), 140.0);

    setEnabled(false);
    ASSERT_TRUE(qbtest::processEventsUntil([&] { return !peerOfAInB()->isSubscribed(); }, 20000));
    // Unsubscribing changed no value.
    EXPECT_EQ(value("Beat1"), 77.0);
}

TEST_F(BeatInfoExchangeTest, APeerThatLeavesTakesItsNodeAlong)
{
    connectUnits();
    ASSERT_TRUE(map->findProperty(peerPath("Enabled")));
    link->unlink();
    ASSERT_TRUE(qbtest::processEventsUntil(
        [&] { return !control->beatInfoHostForUuid(idB) && !peerOfAInB(); }, 20000));
    EXPECT_TRUE(control->hostControls().isEmpty());
    EXPECT_FALSE(map->findProperty(peerPath("Enabled")));
    EXPECT_FALSE(map->findProperty(peerPath("Beat1")));
    EXPECT_TRUE(senderA->peers().isEmpty());
}

} // namespace
