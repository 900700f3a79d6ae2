// The position animation: records written into a real position ring (as the deck writes them)
// turn into the play and slip positions of a frame's time.
#include "views/PositionAnimationNode.h"
#include "views/WaveFormPositionItem.h"

#include "statemap/qml/QObjProperty.h"
#include "statemap/translators/BrellixTranslatorFactory.h"
#include "statemap/translators/LockFreeRingBuffer.h"
#include "statemap/translators/LockFreeRingBufferTranslator.h"
#include "statemap/tree/BrellixStateMap.h"

#include <QSignalSpy>
#include <QThread>

#include <gtest/gtest.h>

namespace {

using Record = PositionAnimationNode::Record;

class PositionAnimationNodeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        map->setIdleThread(QThread::currentThreadId());
        property = map->getProperty("/Private/Deck1/SamplePosition");
        property->set(LockFreeRingBuffer::makeState(), true);
        ring = LockFreeRingBuffer::fromState(property->getState());
        ASSERT_NE(ring, nullptr);
        node.setPositionProperty(property);
    }

    void write(double start, double end, double at, double duration, bool slip = false)
    {
        Record r;
        r.startPosition = start;
        r.endPosition = end;
        r.slipStartPosition = start + 1000.0;
        r.slipEndPosition = end + 1000.0;
        r.blockSeconds = duration;
        r.clockSeconds = at;
        r.slipModeActive = slip ? 1 : 0;
        ASSERT_TRUE(ring->write(&r, sizeof r));
    }

    zul::refptr<TranslatorFactory> factory{new BrellixTranslatorFactory};
    zul::refptr<StateMap> map{new BrellixStateMap(factory.get())};
    zul::refptr<Property> property;
    LockFreeRingBuffer* ring = nullptr;
    PositionAnimationNode node;
};

TEST_F(PositionAnimationNodeTest, InterpolatesTheRecordOfTheFramesTime)
{
    write(1000.0, 2000.0, 10.0, 1.0);
    write(2000.0, 3000.0, 11.0, 1.0, true);
    struct Case
    {
        double now;
        float position;
        float slip;
        bool slipActive;
    };
    const Case cases[] = {
        {10.25, 1250.0f, 2250.0f, false},
        {11.5, 2500.0f, 3500.0f, true},
        // Past every record: the last end positions.
        {13.0, 3000.0f, 4000.0f, true},
    };
    for (const Case& c : cases) {
        node.advance(c.now);
        EXPECT_FLOAT_EQ(node.position, c.position) << c.now;
        EXPECT_FLOAT_EQ(node.secondaryPosition, c.slip) << c.now;
        EXPECT_EQ(node.slipActive, c.slipActive) << c.now;
    }
}

TEST_F(PositionAnimationNodeTest, AStalledDisplayJumpsToTheLastKnownPositions)
{
    write(0.0, 500.0, 1.0, 1.0);
    node.advance(3.0);
    EXPECT_FLOAT_EQ(node.position, 500.0f);
    // More records than the queue holds (the ring holds 50 at a time: fill it three times)
    // while none of them is due: the frame that finds the queue full drops it and shows the
    // last end position known before it.
    float before = 0.0f;
    for (int round = 0; round < 3; ++round) {
        before = node.position;
        for (int i = 0; i < 40; ++i)
            write(10000.0 + round * 40 + i, 10001.0 + round * 40 + i, 100.0 + round * 40 + i, 1.0);
        node.advance(0.5);
    }
    EXPECT_FLOAT_EQ(node.position, before);
    // The dropped records do not come back when their time comes.
    node.advance(100.5);
    EXPECT_NE(node.position, 10000.5f);
    // A property without a ring translator moves nothing.
    PositionAnimationNode bare;
    bare.setPositionProperty(map->getProperty("/Private/Deck1/Nothing"));
    bare.advance(1.0);
    EXPECT_FLOAT_EQ(bare.position, 0.0f);
}

TEST_F(PositionAnimationNodeTest, ThePositionItemTellsWhenRecordsWait)
{
    zul::refptr<QObjProperty> wrapper(new QObjProperty(property, nullptr));
    WaveFormPositionItem item;
    QSignalSpy changed(&item, &WaveFormPositionItem::positionChanged);
    item.setPositionProperty(wrapper.get());
    property->translatorAs<LockFreeRingBufferTranslator>()->notifyRecordsWaiting();
    EXPECT_EQ(changed.count(), 1);
    item.setPositionProperty(nullptr);
    property->translatorAs<LockFreeRingBufferTranslator>()->notifyRecordsWaiting();
    EXPECT_EQ(changed.count(), 1);
}

} // namespace
