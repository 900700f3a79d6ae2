#include "TextTranslatorsFixture.h"

#include <QtCore/QJsonObject>

#include <atomic>
#include <cstring>
#include <thread>

namespace trtext {
namespace {

const std::string kRingPath = "/Private/Deck1/SamplePosition";

class LockFreeRingBufferTest : public TextTranslatorsTest
{
protected:
    zul::refptr<LockFreeRingBufferTranslator> ring()
    {
        return create<LockFreeRingBufferTranslator>(kRingPath, LockFreeRingBuffer::makeState());
    }
};

QByteArray pattern(int n, int seed)
{
    QByteArray b(n, '\0');
    for (int i = 0; i < n; ++i)
        b[i] = char((seed * 31 + i * 7) & 0xff);
    return b;
}

TEST_F(LockFreeRingBufferTest, FillLimits)
{
    struct Case
    {
        const char* name;
        int records72;
        int extraBytes;
        bool accepted;
        int fillAfter;
    };
    const Case cases[] = {
        {"fill 3528 takes one more", 49, 0, true, 3600},
        {"fill 3529 drops it", 49, 1, false, 3529},
        {"full ring drops the 51st", 50, 0, false, 3600},
        {"empty ring", 0, 0, true, 72},
    };
    for (const Case& c : cases) {
        const State state = LockFreeRingBuffer::makeState();
        LockFreeRingBuffer* r = LockFreeRingBuffer::fromState(state);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->capacity(), 3600u);
        const QByteArray record = pattern(72, 1);
        for (int i = 0; i < c.records72; ++i) {
            ASSERT_TRUE(r->write(record.constData(), 72)) << c.name;
        }
        if (c.extraBytes) {
            ASSERT_TRUE(r->write("x", uint32_t(c.extraBytes))) << c.name;
        }
        const uint32_t writeBefore = r->writePosition();
        EXPECT_EQ(r->write(record.constData(), 72), c.accepted) << c.name;
        EXPECT_EQ(r->fill(), c.fillAfter) << c.name;
        if (!c.accepted) {
            EXPECT_EQ(r->writePosition(), writeBefore) << c.name;
        }
    }
}

TEST_F(LockFreeRingBufferTest, RecordWrapsAtTheEndOfTheBlock)
{
    const State state = LockFreeRingBuffer::makeState();
    LockFreeRingBuffer* r = LockFreeRingBuffer::fromState(state);
    char scratch[72];
    // Move both positions to 3564: one 36-byte record, then 49 of 72 bytes, all read back.
    ASSERT_TRUE(r->write(pattern(36, 0).constData(), 36));
    ASSERT_TRUE(r->read(scratch, 36));
    for (int i = 0; i < 49; ++i) {
        ASSERT_TRUE(r->write(pattern(72, i).constData(), 72));
        ASSERT_TRUE(r->read(scratch, 72));
        ASSERT_EQ(QByteArray(scratch, 72), pattern(72, i));
    }
    ASSERT_EQ(r->writePosition(), 3564u);
    ASSERT_EQ(r->readPosition(), 3564u);

    const QByteArray record = pattern(72, 99);
    ASSERT_TRUE(r->write(record.constData(), 72));
    EXPECT_EQ(r->writePosition(), 36u);
    const QByteArray block = bytes(state).mid(LockFreeRingBuffer::DataOffset);
    EXPECT_EQ(block.mid(3564, 36), record.left(36));
    EXPECT_EQ(block.left(36), record.mid(36));

    ASSERT_TRUE(r->read(scratch, 72));
    EXPECT_EQ(QByteArray(scratch, 72), record);
    EXPECT_EQ(r->readPosition(), 36u);
    EXPECT_EQ(r->fill(), 0);
    EXPECT_FALSE(r->read(scratch, 72));
}

TEST_F(LockFreeRingBufferTest, PartialAndInvalidOperations)
{
    const State state = LockFreeRingBuffer::makeState(100);
    LockFreeRingBuffer* r = LockFreeRingBuffer::fromState(state);
    char scratch[200];
    ASSERT_TRUE(r->write("abcdef", 6));
    EXPECT_FALSE(r->read(scratch, 8)) << "less than one record waiting";
    EXPECT_FALSE(r->read(scratch, 0)) << "an empty record would never end a read loop";
    EXPECT_FALSE(r->write(scratch, 0));
    EXPECT_FALSE(r->write(scratch, 101));
    EXPECT_EQ(r->fill(), 6);
    EXPECT_TRUE(r->read(scratch, 6));
    EXPECT_EQ(QByteArray(scratch, 6), QByteArray("abcdef"));
}

TEST_F(LockFreeRingBufferTest, OnlyRingsMadeForTheirOwnPayloadAreUsed)
{
    const State real = LockFreeRingBuffer::makeState();
    ASSERT_NE(LockFreeRingBuffer::fromState(real), nullptr);
    // The same bytes in another payload point at the first one's data block: refused.
    EXPECT_EQ(LockFreeRingBuffer::fromState(raw(LockFreeRingBuffer::StateType, bytes(real))),
              nullptr);
    EXPECT_EQ(
        LockFreeRingBuffer::fromState(raw(LockFreeRingBuffer::StateType, QByteArray(20, '\0'))),
        nullptr);
    EXPECT_EQ(LockFreeRingBuffer::fromState(State(LockFreeRingBuffer::StateType)), nullptr);
    EXPECT_EQ(LockFreeRingBuffer::fromState(State::createEmptyString()), nullptr);
    EXPECT_FALSE(LockFreeRingBuffer::makeState(0).isValid());
    // The ring lives as long as a copy of its State.
    State copy = real;
    EXPECT_EQ(LockFreeRingBuffer::fromState(copy), LockFreeRingBuffer::fromState(real));
}

TEST_F(LockFreeRingBufferTest, AnyRequestOnlyNotifies)
{
    auto t = ring();
    const uint8_t* payload = stateOf(kRingPath).data();
    int changed = 0;
    QObject::connect(t.get(), &LockFreeRingBufferTranslator::changed, [&changed] { ++changed; });

    const State requests[] = {
        State(),
        raw(1046, QByteArray(12, '\1')),
        raw(8, QByteArray("abc\0\1", 5)),
        State(1055),
    };
    for (const State& request : requests) {
        changed = 0;
        m_map->request(kRingPath, request);
        EXPECT_EQ(changed, 1) << request.type();
        EXPECT_EQ(stateOf(kRingPath).data(), payload) << request.type();
        EXPECT_EQ(stateOf(kRingPath).type(), LockFreeRingBuffer::StateType);
    }
    changed = 0;
    t->notifyRecordsWaiting();
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(stateOf(kRingPath).data(), payload);
}

TEST_F(LockFreeRingBufferTest, NoJsonForm)
{
    auto t = ring();
    MessageCatcher messages;
    QJsonObject json;
    t->toJson(json, t->getState());
    t->fromJson(QJsonObject{{"state", 1}});
    EXPECT_TRUE(json.isEmpty());
    EXPECT_NE(LockFreeRingBuffer::fromState(stateOf(kRingPath)), nullptr);
    EXPECT_TRUE(messages.contains(
        QtCriticalMsg, "LockFreeRingBufferTranslator::toJson()  was not implemented properly"));
    EXPECT_TRUE(messages.contains(
        QtCriticalMsg, "LockFreeRingBufferTranslator::fromJson()  was not implemented properly"));
}

// A record of n bytes: its sequence number, then bytes derived from it.
void fillRecord(uint8_t* record, uint32_t n, uint32_t sequence)
{
    uint32_t x = sequence * 2654435761u + 1;
    for (uint32_t i = 0; i < n; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        record[i] = uint8_t(x);
    }
    std::memcpy(record, &sequence, std::min<uint32_t>(n, 4));
}

uint64_t checksum(const uint8_t* record, uint32_t n)
{
    uint64_t h = 1469598103934665603ull;
    for (uint32_t i = 0; i < n; ++i)
        h = (h ^ record[i]) * 1099511628211ull;
    return h;
}

class LockFreeRingThreads : public LockFreeRingBufferTest,
                            public ::testing::WithParamInterface<uint32_t>
{
};

// One producer and one consumer thread pass records through the ring found by path; every
// record arrives once, in order and intact, and the producer's notifications reach the listener.
TEST_P(LockFreeRingThreads, RecordsArriveInOrderAndIntact)
{
    const uint32_t n = GetParam();
    const uint32_t count = 60000;
    const uint32_t notifyEvery = 1000;
    auto t = ring();
    std::atomic<int> notifications{0};
    QObject::connect(t.get(), &LockFreeRingBufferTranslator::changed,
                     [&notifications] { ++notifications; });

    uint64_t produced = 0;
    std::thread producer([&] {
        const State state = m_map->getProperty(kRingPath)->getState();
        LockFreeRingBuffer* r = LockFreeRingBuffer::fromState(state);
        ASSERT_NE(r, nullptr);
        std::vector<uint8_t> record(n);
        for (uint32_t seq = 0; seq < count; ++seq) {
            fillRecord(record.data(), n, seq);
            produced += checksum(record.data(), n);
            while (!r->write(record.data(), n))
                std::this_thread::yield();
            if ((seq + 1) % notifyEvery == 0)
                m_map->getProperty(kRingPath)
                    ->translatorAs<LockFreeRingBufferTranslator>()
                    ->notifyRecordsWaiting();
        }
    });

    uint64_t consumed = 0;
    uint32_t outOfOrder = 0;
    std::thread consumer([&] {
        const State state = m_map->getProperty(kRingPath)->getState();
        LockFreeRingBuffer* r = LockFreeRingBuffer::fromState(state);
        ASSERT_NE(r, nullptr);
        std::vector<uint8_t> record(n);
        std::vector<uint8_t> expected(n);
        for (uint32_t seq = 0; seq < count;) {
            if (!r->read(record.data(), n)) {
                std::this_thread::yield();
                continue;
            }
            fillRecord(expected.data(), n, seq);
            outOfOrder += record == expected ? 0 : 1;
            consumed += checksum(record.data(), n);
            ++seq;
        }
    });
    producer.join();
    consumer.join();

    EXPECT_EQ(outOfOrder, 0u);
    EXPECT_EQ(consumed, produced);
    EXPECT_EQ(notifications.load(), int(count / notifyEvery));
    EXPECT_EQ(LockFreeRingBuffer::fromState(stateOf(kRingPath))->fill(), 0);
}

INSTANTIATE_TEST_SUITE_P(RecordSizes, LockFreeRingThreads, ::testing::Values(72u, 48u, 7u, 1u));

} // namespace
} // namespace trtext
