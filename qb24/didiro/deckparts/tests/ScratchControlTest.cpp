// The scratch controls' interaction states and deck connection, with a receiver that sends the
// deck's real scratch and nudge events through a real event manager, and the per-deck scratch hub
// that the track deck calls on the audio thread.
#include "didiro/deckparts/JogWheelScratchControl.h"
#include "didiro/deckparts/MotorizedPlatterScratchControl.h"
#include "didiro/deckparts/MouseScratchControl.h"
#include "didiro/deckparts/ScratchControl.h"
#include "didiro/events/EventManager.h"
#include "didiro/events/NudgeEvents.h"
#include "didiro/events/ScratchEvents.h"

#include "DeckPartsFixture.h"
#include "ScratchEventRecorder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace deckparts_test;

namespace {

class ScratchStateTest : public ::testing::Test
{
protected:
    ScratchStateTest()
        : receiver(zul::make_ref<EventReceiver>(events)),
          registry(zul::make_ref<ScratchConnectionRegistry>()), recorded(events)
    {
        registry->setReceiver(receiver);
        mouse = zul::make_ref<MouseScratchControl>(nullptr, registry);
        jog = zul::make_ref<JogWheelScratchControl>(nullptr, registry);
    }

    EventManager events;
    zul::refptr<EventReceiver> receiver;
    zul::refptr<ScratchConnectionRegistry> registry;
    DeckEvents recorded;
    zul::refptr<MouseScratchControl> mouse;
    zul::refptr<JogWheelScratchControl> jog;
};

// A sequence of states (-1: take the connection first) and the deck events it sends.
struct StateCase
{
    std::vector<int> steps;
    std::vector<std::string> events;
    int finalState;
};

class ScratchStates : public ScratchStateTest, public ::testing::WithParamInterface<StateCase>
{
};

} // namespace

TEST_P(ScratchStates, TransitionsSendTheEndAndBeginEventsOfTheStates)
{
    const StateCase& c = GetParam();
    ASSERT_TRUE(mouse->acquireConnection());
    for (int step : c.steps) {
        if (step < 0)
            ASSERT_TRUE(mouse->acquireConnection());
        else
            mouse->setState(step);
    }
    EXPECT_EQ(recorded.names, c.events);
    EXPECT_EQ(mouse->state(), c.finalState);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ScratchStates,
    ::testing::Values(
        StateCase{{6, 7, 6, 0}, {"Start", "Stop"}, 0}, StateCase{{6, 1}, {"Start"}, 6},
        StateCase{{6, 0, -1, 1}, {"Start", "Stop", "NudgeStart"}, 1},
        StateCase{{11, 1, 0}, {"NudgeStop"}, 0}, StateCase{{12, 1}, {}, 1},
        StateCase{{1, 2, 0}, {"NudgeStart", "NudgeStop", "StartMovePaused", "StopMovePaused"}, 0},
        StateCase{{9, 10, 0}, {"RampUpStart", "RampUpStop", "RampDownStart", "RampDownStop"}, 0},
        StateCase{{8, 0}, {"Stop"}, 0}, StateCase{{3, 4, 5, 0}, {}, 0}));

TEST_F(ScratchStateTest, OneControlAtATimeHoldsTheConnection)
{
    ASSERT_TRUE(mouse->acquireConnection());
    EXPECT_TRUE(mouse->acquireConnection()) << "holding it already";
    EXPECT_FALSE(jog->acquireConnection());
    jog->setState(6);
    EXPECT_EQ(jog->state(), 0) << "without the connection nothing happens";
    EXPECT_TRUE(recorded.names.empty());

    mouse->setState(1);
    mouse->setState(0); // gives the connection back
    EXPECT_FALSE(mouse->holdsConnection());
    EXPECT_EQ(registry->holder().get(), nullptr);
    ASSERT_TRUE(jog->acquireConnection());
    EXPECT_EQ(registry->holder().get(), jog.get());
    jog->setState(6);
    EXPECT_EQ(recorded.names, (std::vector<std::string>{"NudgeStart", "NudgeStop", "Start"}));
}

TEST_F(ScratchStateTest, ReleasingWhileInActionIsRefusedAndKeepsTheConnection)
{
    for (int busy : {1, 2, 6}) {
        ASSERT_TRUE(mouse->acquireConnection());
        mouse->setState(busy);
        EXPECT_FALSE(mouse->releaseConnection()) << busy;
        EXPECT_TRUE(mouse->holdsConnection()) << busy;
        mouse->setState(0);
        EXPECT_FALSE(mouse->holdsConnection()) << busy;
    }
    ASSERT_TRUE(mouse->acquireConnection());
    mouse->setState(9);
    EXPECT_TRUE(mouse->releaseConnection());
    EXPECT_FALSE(mouse->holdsConnection());
    EXPECT_EQ(registry->holder().get(), nullptr);
}

TEST_F(ScratchStateTest, KindSettingsScaleWithTheSampleRate)
{
    mouse->setSampleRate(48000.0);
    EXPECT_EQ(mouse->lengthFrames(), 5006);
    EXPECT_EQ(mouse->secondConstant(), 22);
    EXPECT_DOUBLE_EQ(mouse->inverseSampleRate(), 1.0 / 48000.0);

    ASSERT_TRUE(jog->acquireConnection());
    jog->setState(9);
    jog->setSampleRate(96000.0); // ends the ramp and gives the connection back
    EXPECT_EQ(jog->lengthFrames(), 2829);
    EXPECT_EQ(jog->secondConstant(), 40);
    EXPECT_EQ(jog->state(), 0);
    EXPECT_FALSE(jog->holdsConnection());
    EXPECT_EQ(recorded.names, (std::vector<std::string>{"RampUpStart", "RampUpStop"}));

    auto platter = zul::make_ref<MotorizedPlatterScratchControl>(nullptr, registry);
    platter->setSampleRate(48000.0);
    EXPECT_DOUBLE_EQ(platter->targetMovementPerFrame(), 0.0);
    platter->setMotorRunning(true);
    EXPECT_NEAR(platter->targetMovementPerFrame(), 5.0 / 9.0 / 48000.0 * 360.0, 1e-15);
    platter->setReverse(true);
    EXPECT_NEAR(platter->targetMovementPerFrame(), -5.0 / 9.0 / 48000.0 * 360.0, 1e-15);
    ASSERT_TRUE(platter->acquireConnection());
    platter->startTouchScratch();
    EXPECT_EQ(platter->state(), 6);
}

// ---- The hub ------------------------------------------------------------------------------------

namespace {

class CountingMode : public ScratchControlBase
{
public:
    using ScratchControlBase::ScratchControlBase;
    void setTransportState(int state) override { transport.push_back(state); }
    void processBlock(void*, int frames, double beat) override
    {
        ++blocks;
        lastFrames = frames;
        lastBeat = beat;
    }
    void forwardPair(int a, int b) override { pairs.push_back(a * 100 + b); }
    void notifyMode(int value) override { notices.push_back(value); }
    void setSharedValue(double& value) override { shared = &value; }

    int blocks = 0;
    int lastFrames = 0;
    double lastBeat = 0.0;
    std::vector<int> transport, pairs, notices;
    double* shared = nullptr;
};

} // namespace

class ScratchHubTest : public ::testing::Test, public DeckPartsFixture
{
protected:
    ScratchHubTest()
        : hub(zul::make_ref<ScratchControl>(deckNode.get(), map.get(), deckNode.get())),
          a(zul::make_ref<CountingMode>(nullptr, zul::refptr<ScratchConnectionRegistry>())),
          b(zul::make_ref<CountingMode>(nullptr, zul::refptr<ScratchConnectionRegistry>()))
    {
        hub->addScratchMode(a);
        hub->addScratchMode(b);
    }
    zul::refptr<ScratchControl> hub;
    zul::refptr<CountingMode> a, b;
};

TEST_F(ScratchHubTest, StartsWithTheDeckControlsDefaults)
{
    EXPECT_DOUBLE_EQ(hub->tempo(), 0.0);
    EXPECT_DOUBLE_EQ(hub->sharedValue(), 1.0);
    EXPECT_EQ(hub->keyLock(), 1);
    EXPECT_EQ(hub->activeMode().get(), nullptr);
    EXPECT_EQ(hub->deckControl(), deckNode.get());
}

TEST_F(ScratchHubTest, BlockReachesEveryRegisteredModeOnce)
{
    hub->setActiveMode(a);
    hub->setSecondaryMode(a);
    hub->processBlock(nullptr, 128, 3.5);
    EXPECT_EQ(a->blocks, 1) << "in charge or not, a mode processes a block once";
    EXPECT_EQ(b->blocks, 1);
    EXPECT_EQ(a->lastFrames, 128);
    EXPECT_DOUBLE_EQ(b->lastBeat, 3.5);
    uint32_t count = 7;
    EXPECT_EQ(hub->scratchMovements(count), nullptr) << "no mode moves the deck";
    EXPECT_EQ(count, 0u);
}

TEST_F(ScratchHubTest, CallsGoToTheModeInChargeOrToEveryMode)
{
    hub->setTransportState(4);
    hub->forwardPair(1, 2);
    EXPECT_EQ(a->transport, std::vector<int>{4}) << "every mode hears the play state";
    EXPECT_TRUE(a->pairs.empty());
    hub->setActiveMode(b);
    hub->setTransportState(3);
    hub->forwardPair(1, 2);
    EXPECT_EQ(b->transport, (std::vector<int>{4, 3}));
    EXPECT_EQ(b->pairs, std::vector<int>{102});
    EXPECT_TRUE(a->pairs.empty());

    hub->notifyModes(7);
    EXPECT_EQ(a->notices, std::vector<int>{7});
    EXPECT_EQ(b->notices, std::vector<int>{7});
    hub->setSharedValue(0.25);
    EXPECT_DOUBLE_EQ(hub->sharedValue(), 0.25);
    ASSERT_NE(a->shared, nullptr);
    EXPECT_DOUBLE_EQ(*a->shared, 0.25);
    EXPECT_EQ(a->shared, b->shared) << "every mode gets the hub's stored value";

    hub->setTempo(123.5);
    EXPECT_DOUBLE_EQ(hub->tempo(), 123.5);
    hub->setKeyLock(false);
    EXPECT_EQ(hub->keyLock(), 0);
}
