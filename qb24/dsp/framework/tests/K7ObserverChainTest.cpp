#include "RecordingObserver.h"

#include "dsp/framework/K7ObserverChain.h"
#include "dsp/framework/MainThreadIdentity.h"
#include "dsp/framework/yqDSPProxy.h"

#include <gtest/gtest.h>

#include <thread>

namespace dsptest {
namespace {

constexpr int kMute = yqFourCC("mute");
constexpr int kSolo = yqFourCC("solo");

class ObserverChainTest : public ::testing::Test
{
protected:
    ObserverChainTest() : m_module(8), m_proxy(&m_module, &m_seen) { m_proxy.attachToDsp(); }

    K7ObserverChain* chain() { return dynamic_cast<K7ObserverChain*>(m_module.observer()); }

    // Runs f on a thread of its own (the audio thread of the test) and waits for it.
    template <class F>
    static void onAudioThread(F f)
    {
        std::thread t(f);
        t.join();
    }

    TableModule m_module;
    RecordingObserver m_seen;
    yqDSPProxy m_proxy;
};

TEST_F(ObserverChainTest, FirstProxyCreatesAChainWithASlotPerParameterPlusTwo)
{
    ASSERT_TRUE(isMainThread());
    ASSERT_TRUE(chain());
    EXPECT_EQ(chain()->slotCount(), 10);
    EXPECT_EQ(chain()->module(), &m_module);
    EXPECT_EQ(chain()->attachedCount(), 1);
}

TEST_F(ObserverChainTest, AudioThreadChangesArriveAtIdleOncePerSlotWithTheLastValue)
{
    onAudioThread([this] {
        m_module.setParameter(3, 0.1f);
        m_module.setParameter(3, 0.2f);
        m_module.setParameter(3, 0.3f);
        m_module.setParameter(1, 0.7f);
        m_module.raise(yqObserver::ParameterSet, kSolo, 1.0f);
        m_module.raise(yqObserver::ParameterSet, kMute, 0.0f);
        m_module.setParameter(5, -0.5f); // a negative value reads as an empty slot
    });
    EXPECT_TRUE(m_seen.seen().empty());
    EXPECT_FLOAT_EQ(m_module.getParameter(3), 0.3f);

    m_module.idle();
    const auto seen = m_seen.seen();
    ASSERT_EQ(seen.size(), 4u);
    const struct
    {
        int index;
        float value;
    } expected[] = {{1, 0.7f}, {3, 0.3f}, {kMute, 0.0f}, {kSolo, 1.0f}}; // in slot order
    for (size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].kind, 1);
        EXPECT_EQ(seen[i].index, expected[i].index);
        EXPECT_FLOAT_EQ(seen[i].value, expected[i].value);
        EXPECT_EQ(seen[i].thread, std::this_thread::get_id());
    }

    // Nothing is pending any more.
    m_seen.clear();
    m_module.idle();
    EXPECT_TRUE(m_seen.seen().empty());
}

TEST_F(ObserverChainTest, MainThreadChangesAndOtherKindsGoStraightThrough)
{
    m_module.setParameter(2, 0.4f);
    ASSERT_EQ(m_seen.seen().size(), 1u);
    EXPECT_EQ(m_seen.seen()[0].index, 2);
    m_module.idle();
    EXPECT_EQ(m_seen.seen().size(), 1u); // the slot stayed untouched

    std::thread::id audio;
    onAudioThread([&] {
        audio = std::this_thread::get_id();
        m_module.raise(yqObserver::DataChanged, yqFourCC("pdch"), 0.0f);
        m_module.changeOwnParameter(4, 0.9f);
        m_module.raise(yqObserver::ParameterSet, 100, 0.5f); // no slot for this index
    });
    const auto seen = m_seen.seen();
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[1].kind, 5);
    EXPECT_EQ(seen[1].index, yqFourCC("pdch"));
    EXPECT_EQ(seen[1].thread, audio);
    EXPECT_EQ(seen[2].kind, 2);
    EXPECT_EQ(seen[3].index, 100);
    EXPECT_EQ(seen[3].thread, audio);
}

TEST_F(ObserverChainTest, ObserversAskingForImmediateDeliveryGetAudioChangesAtOnce)
{
    RecordingObserver eager;
    // A proxy that asks for immediate delivery on behalf of its downstream.
    class EagerProxy : public yqDSPProxy
    {
    public:
        using yqDSPProxy::yqDSPProxy;
        bool wantsImmediateDelivery() const override { return true; }
    } proxy(&m_module, &eager);
    proxy.attachToDsp();

    onAudioThread([this] { m_module.setParameter(6, 0.6f); });
    EXPECT_EQ(eager.seen().size(), 1u);
    EXPECT_TRUE(m_seen.seen().empty());
    m_module.idle();
    EXPECT_EQ(eager.seen().size(), 1u); // skipped at idle
    EXPECT_EQ(m_seen.seen().size(), 1u);
}

TEST_F(ObserverChainTest, EntriesAreReusedAfterDetaching)
{
    RecordingObserver second;
    RecordingObserver third;
    {
        yqDSPProxy p2(&m_module, &second);
        p2.attachToDsp();
        p2.attachToDsp(); // not entered twice
        EXPECT_EQ(chain()->entryCount(), 2);
        EXPECT_EQ(chain()->attachedCount(), 2);
    }
    EXPECT_EQ(chain()->attachedCount(), 1);
    yqDSPProxy p3(&m_module, &third);
    p3.attachToDsp();
    EXPECT_EQ(chain()->entryCount(), 2);
    EXPECT_EQ(chain()->attachedCount(), 2);

    m_module.setParameter(0, 0.5f);
    EXPECT_EQ(third.seen().size(), 1u);
    EXPECT_TRUE(second.seen().empty());
}

TEST_F(ObserverChainTest, RetargetingMovesTheProxyBetweenModules)
{
    TableModule other(3);
    m_proxy.setTarget(&other);
    EXPECT_EQ(chain()->attachedCount(), 0);
    other.setParameter(1, 0.5f);
    m_module.setParameter(1, 0.5f);
    ASSERT_EQ(m_seen.seen().size(), 1u);
    EXPECT_EQ(m_seen.seen()[0].module, &other);

    m_proxy.setTarget(&other); // the same target: nothing changes
    EXPECT_EQ(dynamic_cast<K7ObserverChain*>(other.observer())->entryCount(), 1);
    m_proxy.setTarget(nullptr); // detached before `other` goes
}

TEST_F(ObserverChainTest, ReleasedModuleClearsTheTarget)
{
    auto* doomed = new TableModule(2);
    yqDSPProxy proxy(doomed, &m_seen);
    proxy.attachToDsp();
    doomed->release();
    EXPECT_EQ(proxy.target(), nullptr);
    ASSERT_EQ(m_seen.seen().size(), 1u);
    EXPECT_EQ(m_seen.seen()[0].kind, 0);
}

} // namespace
} // namespace dsptest
