// The touch-and-move scratch controls: the glide of wheel messages into per-frame movements,
// then the jog wheel and the mouse driven through the deck's real properties, their blocks run by
// hand and the deck's idle step after each, with a receiver that sends the deck's real events.
#include "didiro/deckparts/JogWheelScratchControl.h"
#include "didiro/deckparts/MouseScratchControl.h"
#include "didiro/deckparts/TouchMoveGlide.h"
#include "statemap/translators/DeltaActionTranslator.h"

#include "DeckPartsFixture.h"
#include "ScratchEventRecorder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace deckparts_test;

// ---- The glide ---------------------------------------------------------------------------------

struct GlideCase
{
    int factor;
    int baseFrames;
    double rate;
    int maxFrames;
};

class GlideRunsOut : public ::testing::TestWithParam<GlideCase>
{
};

TEST_P(GlideRunsOut, AfterTheLongestGlideWithoutAMessageTheSpeedIsZero)
{
    const GlideCase& c = GetParam();
    TouchMoveGlide glide(c.factor, c.baseFrames);
    glide.setSampleRate(c.rate);
    EXPECT_EQ(glide.maxGlideFrames(), c.maxFrames);
    std::vector<double> out(size_t(c.maxFrames) + 10);
    int index = 0;
    glide.firstMessage(500.0, 0.0); // 5 degrees
    glide.render(out.data(), index, int(out.size()));
    EXPECT_GT(out[size_t(c.maxFrames) - 1], 0.0);
    for (size_t i = size_t(c.maxFrames); i < out.size(); ++i)
        EXPECT_EQ(out[i], 0.0) << i;
    // The aim was 0.3 degrees short of the asked 5 degrees; the speed approached the aim over
    // the longest glide (the first glide's length).
    EXPECT_NEAR(out[size_t(c.maxFrames) - 1], 4.7 / c.maxFrames, 0.02 * 4.7 / c.maxFrames);
    double sum = 0.0;
    for (double v : out)
        sum += v;
    EXPECT_DOUBLE_EQ(sum, glide.position());
}

INSTANTIATE_TEST_SUITE_P(JogAndMouse, GlideRunsOut,
                         ::testing::Values(GlideCase{40, 1300, 44100.0, 1300},
                                           GlideCase{40, 1300, 48000.0, 1414},
                                           GlideCase{22, 4600, 44100.0, 4600},
                                           GlideCase{22, 4600, 96000.0, 10013}));

TEST(TouchMoveGlide, SteadyMessagesGiveTheirSpeedAndAGlideOfThreeAndAHalfIntervals)
{
    // 33 1/3 rpm in messages of 0.2 degrees, one every millisecond (44.1 frames), each rendered
    // when it is due.
    TouchMoveGlide glide(40, 1300);
    glide.setSampleRate(44100.0);
    std::vector<double> out(4096);
    glide.firstMessage(20.0, 0.0);
    double rendered = 0.0; // frames since the first message
    double atTwo = 0.0, targetAtTwo = 0.0;
    for (int m = 1; m <= 3000; ++m) {
        const double time = m * 0.001;
        const int due = int(glide.framesUntil(time));
        int index = 0;
        glide.render(out.data(), index, due);
        rendered += due;
        glide.message(20.0, time, glide.framesUntil(time));
        glide.countMessage();
        if (m == 2000) {
            atTwo = glide.position();
            targetAtTwo = glide.target();
        }
    }
    // The glide length follows the message rate: 3.5 intervals of 44.1 frames.
    EXPECT_NEAR(glide.glideLength(), 3.5 * 44.1, 2.0);
    // One second of steady messages moved the position by their 200 degrees within 0.1 %.
    EXPECT_NEAR(glide.position() - atTwo, 200.0, 0.2);
    // The position trails the asked one by the 0.3-degree lead limit plus the glide.
    EXPECT_GT(targetAtTwo - atTwo, 0.3);
    EXPECT_LT(targetAtTwo - atTwo, 0.3 + 3.5 * 0.2 + 0.2);
    EXPECT_NEAR(rendered, 3000 * 44.1, 1.0);
}

// ---- The jog wheel and the mouse through the deck's properties --------------------------------

namespace {

class TouchMoveTest : public ::testing::Test, public DeckPartsFixture
{
protected:
    TouchMoveTest()
        : receiver(zul::make_ref<EventReceiver>(events)),
          registry(zul::make_ref<ScratchConnectionRegistry>()), recorded(events)
    {
        registry->setReceiver(receiver);
        const State released = State::makeTwoState(false, false, "Released", "Held", false);
        move = deckNode->createProperty("ExternalScratchWheelMove", State::makeDeltaAction(), 0);
        touch = deckNode->createProperty("ExternalScratchWheelTouch", released, 0);
        enable = deckNode->createProperty("ExternalScratchWheelScratchEnable", released, 0);
        mouseMove = deckNode->createProperty("MouseScratchOrNudge", State::makeDeltaAction(), 0);
        mouseTouch = deckNode->createProperty("MouseScratchTouch", released, 0);
        play = deckNode->createProperty("Play", released, 0);
        jog = zul::make_ref<JogWheelScratchControl>(map.get(), registry);
        mouse = zul::make_ref<MouseScratchControl>(map.get(), registry);
        jog->observeDeck("/Didiro/Deck1");
        mouse->observeDeck("/Didiro/Deck1");
    }

    void set(const zul::refptr<Property>& p, bool on)
    {
        p->translatorAs<TwoStateTranslator>()->setState(on);
    }
    // Turns the wheel by `degrees` at trace time `time` (seconds).
    void turn(double degrees, double time)
    {
        move->translatorAs<DeltaActionTranslator>()->incValue(float(degrees * 100.0), 0.0f, 0.0f,
                                                              true, false, time);
    }
    // Runs `ms` milliseconds of 10 ms blocks, each followed by the idle step, turning the wheel at
    // `rpm` (one message per millisecond) while it is not 0; the states seen are kept.
    void run(int ms, double rpm = 0.0)
    {
        for (int block = 0; block < ms / 10; ++block) {
            if (rpm != 0.0) {
                for (int m = 0; m < 10; ++m) {
                    clock += 0.001;
                    turn(rpm * 6.0 * 0.001, clock);
                }
            } else {
                clock += 0.01;
            }
            for (ScratchControlBase* c : {static_cast<ScratchControlBase*>(jog.get()),
                                          static_cast<ScratchControlBase*>(mouse.get())}) {
                c->processBlock(nullptr, 441, 0.0);
                c->applyPendingTransitions();
            }
            if (states.empty() || states.back() != jog->state())
                states.push_back(jog->state());
            if (mouseStates.empty() || mouseStates.back() != mouse->state())
                mouseStates.push_back(mouse->state());
        }
    }

    EventManager events;
    zul::refptr<EventReceiver> receiver;
    zul::refptr<ScratchConnectionRegistry> registry;
    DeckEvents recorded;
    zul::refptr<Property> move, touch, enable, mouseMove, mouseTouch, play;
    zul::refptr<JogWheelScratchControl> jog;
    zul::refptr<MouseScratchControl> mouse;
    double clock = 0.0;
    std::vector<int> states, mouseStates;
};

using Names = std::vector<std::string>;

} // namespace

TEST_F(TouchMoveTest, TurnedPausedDeckMovesThenNudgesWhenPlayedAndLetsGo300MsAfterTheWheel)
{
    run(100, 20.0);
    EXPECT_EQ(jog->state(), ScratchControlBase::MovePaused);
    uint32_t count = 0;
    EXPECT_NE(jog->blockMovements(count), nullptr) << "a paused move moves the deck";
    EXPECT_EQ(count, 441u);

    set(play, true);
    run(10, 20.0);
    EXPECT_EQ(jog->state(), ScratchControlBase::Nudge);
    EXPECT_EQ(jog->blockMovements(count), nullptr) << "a nudge only bends the tempo";
    ASSERT_FALSE(receiver->nudges.empty());
    EXPECT_GT(receiver->nudges.back(), 1.0);

    run(290);
    EXPECT_EQ(jog->state(), ScratchControlBase::Nudge) << "not yet 300 ms without movement";
    run(20);
    EXPECT_EQ(jog->state(), ScratchControlBase::Idle);
    EXPECT_FALSE(jog->holdsConnection());
    EXPECT_EQ(recorded.names,
              (Names{"StartMovePaused", "StopMovePaused", "NudgeStart", "NudgeStop"}));
}

TEST_F(TouchMoveTest, APlayingDeckNudgesOnlyAfterTheWheelTurnedForTheWaitTime)
{
    set(play, true);
    run(150, 20.0); // 0.15 s: less than the 0.2 s wait
    EXPECT_EQ(jog->state(), ScratchControlBase::Idle);
    EXPECT_TRUE(recorded.names.empty());
    run(100, -20.0);
    EXPECT_EQ(jog->state(), ScratchControlBase::Nudge);
    ASSERT_FALSE(receiver->nudges.empty());
    EXPECT_LT(receiver->nudges.back(), 1.0) << "turned backwards, the deck slows down";
    EXPECT_GE(receiver->nudges.back(), 0.0);
}

struct TouchCase
{
    bool playing;
    bool scratchEnabled;
    int state;
};

class TouchRules : public TouchMoveTest, public ::testing::WithParamInterface<TouchCase>
{
};

TEST_P(TouchRules, TouchingScratchesUnlessThePlayingDeckHasScratchingDisabled)
{
    const TouchCase& c = GetParam();
    set(play, c.playing);
    set(enable, c.scratchEnabled);
    set(touch, true);
    run(10);
    EXPECT_EQ(jog->state(), c.state);
    EXPECT_EQ(jog->holdsConnection(), c.state != ScratchControlBase::Idle);
}

INSTANTIATE_TEST_SUITE_P(Table, TouchRules,
                         ::testing::Values(TouchCase{false, false, ScratchControlBase::Scratch},
                                           TouchCase{true, false, ScratchControlBase::Idle},
                                           TouchCase{true, true, ScratchControlBase::Scratch},
                                           TouchCase{false, true, ScratchControlBase::Scratch}));

TEST_F(TouchMoveTest, AHeldWheelKeepsScratchingThenARunningReleaseSpinsOutIntoPlay)
{
    set(play, true);
    set(enable, true);
    set(touch, true);
    run(10);
    run(500); // held still: no timeout
    EXPECT_EQ(jog->state(), ScratchControlBase::Scratch);

    // Spun forward at twice the playing speed, then let go while turning.
    run(500, 200.0 / 3.0);
    set(touch, false);
    run(1000);
    EXPECT_EQ(states,
              (std::vector<int>{ScratchControlBase::Scratch, ScratchControlBase::ScratchVariant8,
                                ScratchControlBase::Silent12, ScratchControlBase::Idle}));
    // The scratch ended when the spin reached playing speed.
    EXPECT_EQ(recorded.names, (Names{"Start", "Stop"}));
    EXPECT_FALSE(jog->holdsConnection());
}

TEST_F(TouchMoveTest, TheMouseIsRefusedWhileTheJogWheelDrivesTheDeckAndMovesByItsAngleOtherwise)
{
    set(touch, true);
    run(10);
    ASSERT_EQ(jog->state(), ScratchControlBase::Scratch);
    mouseMove->translatorAs<DeltaActionTranslator>()->incValue(4.0f, 0.0f);
    set(mouseTouch, true);
    run(10);
    EXPECT_EQ(mouse->state(), ScratchControlBase::Idle);
    EXPECT_FALSE(mouse->holdsConnection());

    set(touch, false);
    run(50);
    ASSERT_EQ(jog->state(), ScratchControlBase::Idle);
    // A drag of 4 mm on the paused deck: 4 x 0.25 degrees.
    mouseMove->translatorAs<DeltaActionTranslator>()->incValue(4.0f, 0.0f);
    run(10);
    EXPECT_EQ(mouse->state(), ScratchControlBase::MovePaused);
    EXPECT_DOUBLE_EQ(mouse->glide().target(), 1.0);
}

TEST_F(TouchMoveTest, AMouseReleasedAfterAFastDragSpinsOnWithDecayingSpeed)
{
    set(mouseTouch, true);
    run(10);
    ASSERT_EQ(mouse->state(), ScratchControlBase::Scratch);
    for (int i = 0; i < 20; ++i) {
        mouseMove->translatorAs<DeltaActionTranslator>()->incValue(10.0f, 0.0f); // 2.5 degrees
        run(10);
    }
    set(mouseTouch, false);
    run(10);
    ASSERT_EQ(mouse->state(), ScratchControlBase::ScratchVariant8);
    double previous = mouse->speedRpm();
    int spinBlocks = 0;
    while (mouse->state() == ScratchControlBase::ScratchVariant8 && spinBlocks < 2000) {
        run(10);
        ++spinBlocks;
        // Once the glide of the drag has settled, the spin only slows down.
        if (spinBlocks > 10) {
            EXPECT_LE(mouse->speedRpm(), previous + 1e-9) << spinBlocks;
        }
        previous = mouse->speedRpm();
    }
    EXPECT_GT(spinBlocks, 10) << "the inertia keeps the deck turning";
    EXPECT_EQ(mouse->state(), ScratchControlBase::Idle);
    EXPECT_EQ(mouseStates.back(), ScratchControlBase::Idle);
    EXPECT_EQ(recorded.names, (Names{"Start", "Stop"}));
}
