// The didiro clock: deferred calls, receivers, repeaters, flash rules and the fallback clock,
// with a real state map.
#include "didiro/BrellixTimer.h"
#include "didiro/DeferredTaskStack.h"
#include "didiro/TimedRepeater.h"
#include "statemap/translators/BrellixTranslatorFactory.h"
#include "statemap/translators/StringListTranslator.h"
#include "statemap/translators/TwoStateTranslator.h"
#include "statemap/tree/State.h"
#include "statemap/tree/BrellixStateMap.h"

#include <gtest/gtest.h>

#include <QObject>

#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Recorder : BrellixTimer::TimeReceiver
{
    explicit Recorder(BrellixTimer* timer) : BrellixTimer::TimeReceiver(timer) {}
    void tick(BrellixTimer*, double time, double delta) override
    {
        times.push_back(time);
        deltas.push_back(delta);
        if (onTick)
            onTick();
    }
    std::vector<double> times;
    std::vector<double> deltas;
    std::function<void()> onTick;
};

class TimerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        factory = zul::refptr<BrellixTranslatorFactory>(new BrellixTranslatorFactory);
        map = zul::refptr<StateMap>(new BrellixStateMap(factory.get()));
        timer = zul::refptr<BrellixTimer>(new BrellixTimer(map.get(), 2));
        QObject didiro;
        timer->attachToDidiro(&didiro);
    }
    void setTwoState(const std::string& path, bool on)
    {
        Property* p = map->getProperty(path);
        p->setState(State::makeTwoState(on, false, "Off", "On", false));
    }
    zul::refptr<BrellixTranslatorFactory> factory;
    zul::refptr<StateMap> map;
    zul::refptr<BrellixTimer> timer;
};

TEST(DeferredTaskStack, RunsInPushOrderAndLeavesLaterPushesForTheNextRun)
{
    DeferredTaskStack stack;
    std::vector<std::string> order;
    stack.push([&] { order.push_back("A"); });
    stack.push([&] {
        order.push_back("B");
        stack.push([&] { order.push_back("D"); });
    });
    stack.push(nullptr); // an empty call is logged and skipped
    stack.push([&] { order.push_back("C"); });
    EXPECT_EQ(stack.run(), 4);
    EXPECT_EQ(order, (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(stack.run(), 1);
    EXPECT_EQ(order.back(), "D");
    EXPECT_EQ(stack.run(), 0);
}

TEST(DeferredTaskStack, ManyProducersLoseNothing)
{
    DeferredTaskStack stack;
    std::atomic<int> sum{0};
    std::vector<std::thread> producers;
    for (int t = 0; t < 4; ++t) {
        producers.emplace_back([&stack, &sum] {
            for (int i = 0; i < 1000; ++i)
                stack.push([&sum] { sum.fetch_add(1); });
        });
    }
    int ran = 0;
    for (auto& p : producers)
        p.join();
    ran += stack.run();
    EXPECT_EQ(ran, 4000);
    EXPECT_EQ(sum.load(), 4000);
}

TEST_F(TimerTest, IdleTickRunsDeferredCallsOnlyOnceEnabled)
{
    int calls = 0;
    pushDeferredTask(timer.get(), [&] { ++calls; });
    timer->deliverTicks();
    EXPECT_EQ(calls, 0);
    timer->setTaskStacksEnabled(true);
    timer->deliverTicks();
    EXPECT_EQ(calls, 1);
    timer->deliverTicks();
    EXPECT_EQ(calls, 1);
}

TEST_F(TimerTest, ReceiversGetDidiroTimeAndRegistrationsDuringDeliveryWait)
{
    Recorder first(timer.get());
    Recorder second(timer.get());
    timer->addReceiver(&first);
    timer->addReceiver(&first); // listed once
    EXPECT_EQ(timer->receiverCount(), 1);
    first.onTick = [&] { timer->addReceiver(&second); };
    timer->accountBlock(0.25);
    timer->deliverTicks();
    EXPECT_EQ(first.times, (std::vector<double>{0.25}));
    EXPECT_TRUE(second.times.empty());
    timer->accountBlock(0.5);
    timer->deliverTicks();
    EXPECT_DOUBLE_EQ(first.deltas.back(), 0.5);
    EXPECT_EQ(second.times, (std::vector<double>{0.75}));
    first.onTick = [&] { timer->removeReceiver(&first); };
    timer->deliverTicks();
    timer->deliverTicks();
    EXPECT_EQ(first.times.size(), 3u);
    EXPECT_EQ(second.times.size(), 3u);
}

TEST_F(TimerTest, RepeaterFiresAtOnceThenAfterTheDelayThenEveryInterval)
{
    int calls = 0;
    Brellix::Utils::TimedRepeater repeater(timer.get(), [&] { ++calls; });
    EXPECT_DOUBLE_EQ(repeater.interval, 0.05);
    EXPECT_DOUBLE_EQ(repeater.initialDelay, 1.0);
    repeater.start();
    EXPECT_EQ(calls, 1);
    // Steps of one idle tick (35 ms) of didiro time.
    struct Step
    {
        double seconds;
        int expected;
    };
    const Step steps[] = {{0.5, 1},   {0.45, 1}, {0.1, 2}, {0.035, 2},
                          {0.035, 3}, {0.2, 4},  {0.2, 5}};
    for (const Step& s : steps) {
        timer->accountBlock(s.seconds);
        timer->deliverTicks();
        EXPECT_EQ(calls, s.expected) << "at " << timer->didiroTime();
    }
    repeater.stop();
    timer->accountBlock(1.0);
    timer->deliverTicks();
    EXPECT_EQ(calls, 5);
}

TEST_F(TimerTest, RepeaterWithAnEmptyCallbackDoesNotThrowThroughTheDelivery)
{
    Brellix::Utils::TimedRepeater repeater(timer.get(), nullptr);
    EXPECT_NO_THROW(repeater.start());
    timer->accountBlock(2.0);
    EXPECT_NO_THROW(timer->deliverTicks());
}

TEST_F(TimerTest, FlashRulesFollowPlayAnalysedAndMasterPhase)
{
    // Deck 1 playing: steady on. Deck 2 analysed, not playing, 120 bpm: toggles each half beat.
    setTwoState("/Didiro/Deck1/Track/PlayPauseLEDState", true);
    setTwoState("/Didiro/Deck1/Track/SongAnalyzed", true);
    setTwoState("/Didiro/Deck2/Track/SongAnalyzed", true);
    map->getProperty("/Didiro/Deck2/CurrentBPM")->setState(State::makeDouble(120.0));
    timer->accountBlock(0.1); // 0.2 beats
    EXPECT_TRUE(timer->deckFlash(0));
    EXPECT_TRUE(timer->deckFlash(1));
    timer->accountBlock(0.2); // 0.6 beats
    EXPECT_TRUE(timer->deckFlash(0));
    EXPECT_FALSE(timer->deckFlash(1));

    struct Case
    {
        int phase;
        bool flash;
    };
    map->getProperty("/Didiro/Master/MasterPhase")
        ->setState(State::makeStringList(0, 0, {"Off", "1", "2", "3", "4"}, false));
    for (Case c : {Case{3, true}, Case{2, false}, Case{1, true}}) {
        map->getProperty("/Didiro/Master/MasterPhase")
            ->translatorAs<StringListTranslator>()
            ->setIndex(c.phase);
        timer->accountBlock(0.01);
        EXPECT_EQ(timer->globalFlash(), c.flash) << c.phase;
    }
    timer->publishFlashStates();
    auto global = map->getProperty("/Didiro/Master/GlobalButtonFlashState")
                      ->translatorAs<TwoStateTranslator>();
    ASSERT_TRUE(global);
    EXPECT_TRUE(global->state());
}

TEST_F(TimerTest, FallbackClockTakesOverFromCoarseBlocks)
{
    timer->setFallbackRequested(true);
    timer->deliverTicks();
    EXPECT_TRUE(timer->fallbackRunning());
    const double before = timer->didiroTime();
    timer->internalUpdateTime();
    EXPECT_NEAR(timer->didiroTime() - before, 0.1, 1e-6);
    timer->setFallbackRequested(false);
    timer->deliverTicks();
    EXPECT_FALSE(timer->fallbackRunning());
}

} // namespace
