// Scratching a real track deck with the jog wheel: a producer thread turns the wheel through the
// deck's real properties (time-stamped delta actions, the touch), the jog-wheel control renders
// the movements on the blocks the test runs, and the deck's scratch modifier moves the position.
// The trace is fed in steps, each handed over before the blocks that play it, so the run is the
// same on any machine.
#include "didiro/deck/tests/DeckAudioFixture.h"
#include "didiro/deckparts/JogWheelScratchControl.h"
#include "didiro/deckparts/MotorizedPlatterScratchControl.h"
#include "didiro/deckparts/ScratchControl.h"
#include "didiro/events/JumpEvents.h"
#include "didiro/events/PlaybackEvents.h"
#include "didiro/events/PositionModifierStack.h"
#include "didiro/events/ScratchEvents.h"
#include "didiro/events/ScratchModifier.h"
#include "didiro/events/TimeStretchingEvents.h"
#include "didiro/trackdata/BeatGrid.h"
#include "statemap/translators/DeltaActionTranslator.h"
#include "statemap/translators/NormalizedFloatTranslator.h"
#include "statemap/translators/PlatterMidiTranslator.h"
#include "statemap/translators/TwoStateTranslator.h"
#include "statemap/tree/RefcountedStateNode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <condition_variable>
#include <mutex>
#include <random>
#include <functional>
#include <memory>
#include <thread>

using namespace deckaudio;

namespace {

// The deck side of the scratch connection, as the track deck control makes it: a scratch is
// raised for the deck's idle step, a paused move posted.
class DeckReceiver : public zul::refcounted, public ScratchReceiver
{
public:
    explicit DeckReceiver(TrackDeck* d) : deck(d) {}
    void nudgeStart() override {}
    void nudgeStop() override {}
    void startMovePaused() override
    {
        deck->eventManager().postEvent(new ScratchEvents::StartMovePaused);
    }
    void stopMovePaused() override
    {
        deck->eventManager().postEvent(new ScratchEvents::StopMovePaused);
    }
    void scratchStart() override
    {
        deck->setScratchStarted(true);
        deck->raiseScratchStart();
        ++starts;
    }
    void scratchStop() override
    {
        deck->setScratchStopped(true);
        deck->raiseScratchStop();
        ++stops;
    }
    void rampUpStart() override {}
    void rampUpStop() override {}
    void rampDownStart() override {}
    void rampDownStop() override {}
    TrackDeck* deck;
    int starts = 0;
    int stops = 0;
};

// Sets a trace's properties from its own thread, one millisecond tick at a time (`tick` is
// called with the tick's number), up to the time the test asks for.
class TraceProducer
{
public:
    explicit TraceProducer(std::function<void(long long)> tick)
        : m_tick(std::move(tick)), m_thread([this] { run(); })
    {}
    ~TraceProducer()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_quit = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }
    // Feeds the trace up to `time` (seconds) and waits until it is fed.
    bool feedUntil(double time)
    {
        const long long tick = std::llround(time * 1000.0);
        std::unique_lock<std::mutex> lock(m_mutex);
        m_asked = std::max(m_asked, tick);
        m_changed.notify_all();
        return m_changed.wait_for(lock, std::chrono::seconds(30), [&] { return m_fed >= tick; });
    }

private:
    void run()
    {
        for (long long tick = 0;; ++tick) {
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_fed = tick - 1;
                m_changed.notify_all();
                m_changed.wait(lock, [&] { return m_quit || m_asked >= tick; });
                if (m_quit)
                    return;
            }
            m_tick(tick);
        }
    }

    std::function<void(long long)> m_tick;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    long long m_asked = -1;
    long long m_fed = -1;
    bool m_quit = false;
    std::thread m_thread;
};

// The speed of a trace at a time: from `time` on, `rpm` until the next step; `touch` is the
// wheel's touch from then on (the platter has none).
struct TraceStep
{
    double time;
    double rpm;
    bool touch;
};

const TraceStep& stepAt(const std::vector<TraceStep>& steps, double time)
{
    size_t i = 0;
    while (i + 1 < steps.size() && steps[i + 1].time <= time)
        ++i;
    return steps[i];
}

// Turns the jog wheel: every millisecond a record of the angle turned since the last one, with
// its time stamp jittered by up to 0.3 ms, and the touch changes.
std::function<void(long long)> wheelTrace(zul::refptr<Property> move, zul::refptr<Property> touch,
                                          std::vector<TraceStep> steps)
{
    auto random = std::make_shared<std::mt19937>(5);
    auto touched = std::make_shared<bool>(false);
    return [=](long long tick) {
        std::uniform_real_distribution<double> jitter(-0.0003, 0.0003);
        const double time = tick * 0.001;
        const TraceStep& step = stepAt(steps, time);
        if (step.touch != *touched) {
            *touched = step.touch;
            touch->translatorAs<TwoStateTranslator>()->setState(*touched);
        }
        const double degrees = step.rpm * 360.0 / 60.0 * 0.001;
        if (degrees != 0.0)
            move->translatorAs<DeltaActionTranslator>()->incValue(
                float(degrees * 100.0), 0.0f, 0.0f, true, false, time + jitter(*random));
    };
}

// Turns the motorised platter: every millisecond a record of the angle turned in it, stamped with
// the tick's time in milliseconds and a motor gap of 1 ms; a held platter sends nothing.
std::function<void(long long)> platterTrace(zul::refptr<Property> move,
                                            std::vector<TraceStep> steps)
{
    return [=](long long tick) {
        const double degrees = stepAt(steps, tick * 0.001).rpm * 360.0 / 60.0 * 0.001;
        if (degrees != 0.0)
            move->translatorAs<PlatterMidiTranslator>()->setValue(degrees, double(tick), 1.0);
    };
}

// The platter control on the test's clock: the end of the block being rendered.
class ScriptedClockPlatter : public MotorizedPlatterScratchControl
{
public:
    using MotorizedPlatterScratchControl::MotorizedPlatterScratchControl;
    std::atomic<double> now{0.0};

protected:
    double nowMs() const override { return now.load(); }
};

class TrackDeckScratch : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(f.load(f.writeWav("noise.wav", makeNoise(14.0, 44100))));
        ASSERT_TRUE(f.waitDecoded(0, 14 * 44100 - 1));
        didiro = zul::make_ref<RefcountedStateNode>(nullptr, "Didiro", f.map.get());
        deckNode = zul::make_ref<RefcountedStateNode>(didiro.get(), "Deck1", f.map.get());
        move = deckNode->createProperty("ExternalScratchWheelMove", State::makeDeltaAction(), 0);
        touch = deckNode->createProperty(
            "ExternalScratchWheelTouch",
            State::makeTwoState(false, false, "Wheel Released", "Wheel Held", false), 0);
        enable = deckNode->createProperty(
            "ExternalScratchWheelScratchEnable",
            State::makeTwoState(true, false, "Disabled", "Enabled", false), 0);
        play =
            deckNode->createProperty("Play", State::makeTwoState(false, false, "", "", false), 0);

        registry = zul::make_ref<ScratchConnectionRegistry>();
        receiver = zul::make_ref<DeckReceiver>(f.deck.get());
        registry->setReceiver(receiver);
        hub = zul::make_ref<ScratchControl>(nullptr, f.map.get(), nullptr);
        jog = zul::make_ref<JogWheelScratchControl>(f.map.get(), registry);
        jog->observeDeck("/Didiro/Deck1");
        jog->setSampleRate(44100.0);
        hub->addScratchMode(jog);

        const State off = State::makeTwoState(false, false, "", "", false);
        platterMove = deckNode->createProperty("MotorizedPlatterMove",
                                               PlatterMidiTranslator::makeState(0.0, 0.0, 0.0), 0);
        motorOn = deckNode->createProperty("ExternalPlatterMotorOn", off, 0);
        layerActive = deckNode->createProperty("ExternalPlatterLayerActive", off, 0);
        platterScratch = deckNode->createProperty("MotorizedPlatterScratch", off, 0);
        motorSpeed = deckNode->createProperty(
            "ExternalPlatterMotorSpeed",
            State::makeNormalizedFloat("%.0f%%", 0, nullptr, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f), 0);
        ignoreNextRamp = deckNode->createProperty("ExternalPlatterIgnoreNextRamp",
                                                  State::makeActionTrigger("", ""), 0);
        stopImmediately = deckNode->createProperty("ExternalPlatterStopImmediately",
                                                   State::makeActionTrigger("", ""), 0);
        platter = zul::make_ref<ScriptedClockPlatter>(f.map.get(), registry);
        platter->observeDeck("/Didiro/Deck1");
        platter->setSampleRate(44100.0);
        hub->addScratchMode(platter);
        f.deck->setScratchInterface(hub);

        f.post(new TimeStretchingEvents::KeyLockActive(false));
        f.post(new JumpEvents::Jump(beatOf(4 * 44100)));
        f.render(256);
    }
    void TearDown() override { f.deck->setScratchInterface(nullptr); }

    // The platter's run: 10 ms blocks, each with the records of its own 10 ms (placed by their
    // time stamps on the scripted clock), then the idle step; the platter codes seen are kept.
    void runPlatterUntil(TraceProducer& trace, double until)
    {
        while (clock < until - 1e-9) {
            ASSERT_TRUE(trace.feedUntil(clock + 0.01)) << clock;
            platter->now.store(std::round((clock + 0.01) * 1000.0));
            renderBlock(441);
            f.deck->idle();
            if (codes.empty() || codes.back() != platter->platterCode())
                codes.push_back(platter->platterCode());
            if (platterStates.empty() || platterStates.back() != platter->state())
                platterStates.push_back(platter->state());
            clock += 0.01;
        }
    }

    // One block; the frames the scratch modifier moved the deck by the controls' own movements
    // are summed.
    void renderBlock(int frames)
    {
        f.render(frames, frames);
        uint32_t count = 0;
        const double* movements = hub->scratchMovements(count);
        if (movements && scratch().isActive()) {
            for (uint32_t i = 0; i < count; ++i)
                scratchedDegrees += movements[i];
        }
    }

    double beatOf(double frame) const
    {
        return f.deck->stack().beatGrid()->getBeatPositionForSamplePosition(frame);
    }
    const ScratchModifier& scratch() const
    {
        return *static_cast<const ScratchModifier*>(
            f.deck->stack().modifier(PositionModifierStack::ScratchPlace));
    }
    void setPlaying(bool on)
    {
        f.post(on ? static_cast<Event*>(new PlaybackEvents::Play)
                  : static_cast<Event*>(new PlaybackEvents::Stop));
        play->translatorAs<TwoStateTranslator>()->setState(on);
    }
    // Plays the trace up to `until` (seconds of trace time) in 10 ms steps of three blocks, with
    // the deck's idle step after each.
    void runUntil(TraceProducer& trace, double until)
    {
        while (clock < until - 1e-9) {
            ASSERT_TRUE(trace.feedUntil(clock + 0.02)) << clock;
            for (int b = 0; b < 3; ++b)
                renderBlock(147);
            f.deck->idle();
            clock += 0.01;
        }
    }

    DeckAudioFixture f;
    zul::refptr<RefcountedStateNode> didiro, deckNode;
    zul::refptr<Property> move, touch, enable, play;
    zul::refptr<ScratchConnectionRegistry> registry;
    zul::refptr<DeckReceiver> receiver;
    zul::refptr<ScratchControl> hub;
    zul::refptr<JogWheelScratchControl> jog;
    zul::refptr<Property> platterMove, motorOn, layerActive, platterScratch, motorSpeed,
        ignoreNextRamp, stopImmediately;
    std::vector<int> platterStates;
    zul::refptr<ScriptedClockPlatter> platter;
    std::vector<int> codes;
    double clock = 0.0;
    double scratchedDegrees = 0.0;
};

// One revolution is 1.8 s of music: 220.5 frames per degree at 44.1 kHz.
constexpr double kFramesPerDegree = 1.8 / 360.0 * 44100.0;

} // namespace

TEST_F(TrackDeckScratch, HeldWheelScratchesForwardHoldsAndBackwardThenPlayResumesAtTempo)
{
    setPlaying(true);
    f.render(4410);
    TraceProducer wheel(wheelTrace(move, touch,
                                   {{0.0, 0.0, true},
                                    {0.1, 100.0 / 3.0, true},
                                    {3.6, 0.0, true},
                                    {4.0, -100.0 / 3.0, true},
                                    {4.5, 0.0, true},
                                    {4.8, 0.0, false}}));
    runUntil(wheel, 0.1);
    EXPECT_EQ(jog->state(), ScratchControlBase::Scratch);
    EXPECT_TRUE(scratch().isActive());
    const double held = f.frame();
    scratchedDegrees = 0.0;

    // Turning at 33 1/3 rpm plays at speed 1.0 once the glide length has settled on the record
    // rate (it follows with a time constant of 0.29 s). The trace runs up to 20 ms ahead of the
    // blocks: every window keeps that far from a change of the wheel.
    runUntil(wheel, 2.5);
    const double steadyFrom = f.frame();
    runUntil(wheel, 3.5);
    EXPECT_NEAR((f.frame() - steadyFrom) / 44100.0, 1.0, 0.001);

    // Held still: the deck stands (once the glide of the last record has run out).
    runUntil(wheel, 3.7);
    const double standing = f.frame();
    runUntil(wheel, 3.95);
    EXPECT_EQ(f.frame(), standing);

    // Backwards for half a second; after the last record the glide carries on for up to 1300
    // frames, as a wheel still turning would.
    runUntil(wheel, 4.75);
    EXPECT_NEAR((f.frame() - standing) / 44100.0, -0.5, 0.05);
    EXPECT_LT(f.frame(), standing - 0.45 * 44100.0);
    // Every frame moved is the control's own movement.
    EXPECT_NEAR(f.frame() - held, scratchedDegrees * kFramesPerDegree, 1e-6);

    // Released still: the scratch ends, the deck plays on at tempo.
    runUntil(wheel, 5.0);
    EXPECT_EQ(jog->state(), ScratchControlBase::Idle);
    EXPECT_FALSE(scratch().isActive());
    EXPECT_FALSE(jog->holdsConnection());
    const double resumed = f.frame();
    runUntil(wheel, 5.5);
    EXPECT_NEAR((f.frame() - resumed) / 44100.0, 0.5, 1e-6);
    EXPECT_EQ(receiver->starts, 1);
    EXPECT_EQ(receiver->stops, 1);
}

TEST_F(TrackDeckScratch, PlatterRampsUpPlaysIsHeldAndTurnedBackThenPlaysOnWhenLetGo)
{
    motorOn->translatorAs<TwoStateTranslator>()->setState(true);
    layerActive->translatorAs<TwoStateTranslator>()->setState(true);
    setPlaying(true);
    hub->setTransportState(4);
    TraceProducer trace(platterTrace(platterMove, {{0.0, 100.0 / 3.0, false},
                                                   {1.0, 0.0, false},
                                                   {1.5, -100.0 / 3.0, false},
                                                   {2.0, 100.0 / 3.0, false}}));
    // The motor spins the platter up with the play: ramp up, then play at speed.
    runPlatterUntil(trace, 1.0);
    EXPECT_EQ(codes, (std::vector<int>{6, 1}));
    EXPECT_FALSE(scratch().isActive());
    // At speed the motor only corrects the small drift between platter and audio.
    EXPECT_NEAR(motorSpeed->translatorAs<NormalizedFloatTranslator>()->value(), 0.5, 1e-3);

    // Held: the platter code is scratch and the deck stands; the motor is told the deck's speed.
    runPlatterUntil(trace, 1.2);
    EXPECT_EQ(codes.back(), 7);
    EXPECT_DOUBLE_EQ(motorSpeed->translatorAs<NormalizedFloatTranslator>()->value(), 0.5);
    EXPECT_EQ(platter->state(), ScratchControlBase::Scratch);
    EXPECT_TRUE(scratch().isActive());
    EXPECT_TRUE(platterScratch->translatorAs<TwoStateTranslator>()->state());
    const double held = f.frame();
    scratchedDegrees = 0.0;
    runPlatterUntil(trace, 1.5);
    EXPECT_EQ(f.frame(), held);

    // Turned backwards at playing speed for half a second. The deck also gives back what it ran
    // on while the platter's last rate was still trusted (34 ms after the hand stopped it): the
    // rate is corrected towards the platter's own angle.
    runPlatterUntil(trace, 2.0);
    EXPECT_NEAR((f.frame() - held) / 44100.0, -0.5 - 0.034, 0.01);
    EXPECT_NEAR(f.frame() - held, scratchedDegrees * kFramesPerDegree, 1e-6);

    // Let go: the motor brings the platter back to speed and the deck plays on at tempo.
    runPlatterUntil(trace, 2.6);
    EXPECT_EQ(codes.back(), 1);
    EXPECT_EQ(platter->state(), ScratchControlBase::Idle);
    EXPECT_FALSE(scratch().isActive());
    EXPECT_FALSE(platterScratch->translatorAs<TwoStateTranslator>()->state());
    const double resumed = f.frame();
    runPlatterUntil(trace, 3.1);
    EXPECT_NEAR((f.frame() - resumed) / 44100.0, 0.5, 1e-6);
    EXPECT_EQ(receiver->starts, 1);
    EXPECT_EQ(receiver->stops, 1);
}

TEST_F(TrackDeckScratch, AnIgnoredRampStartsWithoutRampingAndAStopAtOnceIsSignalled)
{
    motorOn->translatorAs<TwoStateTranslator>()->setState(true);
    layerActive->translatorAs<TwoStateTranslator>()->setState(true);
    ignoreNextRamp->translatorAs<TwoStateTranslator>()->setState(true);
    EXPECT_FALSE(ignoreNextRamp->translatorAs<TwoStateTranslator>()->state()) << "reset at once";
    setPlaying(true);
    hub->setTransportState(4);
    TraceProducer trace(platterTrace(platterMove, {{0.0, 100.0 / 3.0, false}}));
    runPlatterUntil(trace, 0.6);
    EXPECT_EQ(codes, (std::vector<int>{6, 1}));
    EXPECT_EQ(platterStates, std::vector<int>{ScratchControlBase::Idle}) << "no ramp entered";

    // Stopped at once: the platter is told, and the motor's stop ramps the audio down.
    setPlaying(false);
    hub->setTransportState(1);
    runPlatterUntil(trace, 0.7);
    EXPECT_TRUE(stopImmediately->translatorAs<TwoStateTranslator>()->state());
    ASSERT_FALSE(codes.empty());
    EXPECT_EQ(codes.back(), 3) << "a stop at once ignores the motor's ramp";
}

namespace {

TEST_F(TrackDeckScratch, TheMotorFollowsTheDeckSpeedAndStandsDownOutOfRangeInEditsAndSync)
{
    auto flag = [&](const std::string& path) {
        return zul::refptr<Property>(f.map->getProperty(path))->translatorAs<TwoStateTranslator>();
    };
    deckNode->createProperty("ExternalPlatterSpeedOutOfRange",
                             State::makeTwoState(false, false, "", "", false), 0);
    const State off = State::makeTwoState(false, false, "Off", "On", false);
    for (const char* path :
         {"/GUI/TrackDeckEditBPM1", "/GUI/TrackDeckEditLoopIn1", "/GUI/Scripted/PowerFail"})
        f.map->getProperty(path)->setState(off);
    deckNode->createProperty(
        "SyncMode",
        State::makeStringList(
            1, 0, {QStringLiteral("Off"), QStringLiteral("Tempo"), QStringLiteral("Beat")}, false),
        0);
    motorOn->translatorAs<TwoStateTranslator>()->setState(true);
    layerActive->translatorAs<TwoStateTranslator>()->setState(true);
    setPlaying(true);
    hub->setTransportState(4);
    TraceProducer trace(platterTrace(platterMove, {{0.0, 100.0 / 3.0, false}}));
    // Synced: the motor's start does not ramp the audio.
    runPlatterUntil(trace, 0.8);
    EXPECT_EQ(codes, (std::vector<int>{6, 1}));
    EXPECT_EQ(platterStates, std::vector<int>{ScratchControlBase::Idle});

    // A small speed change while playing: the target follows the platter as the motor brings it
    // to the new speed (here it stays), no nudge is taken from it. The platter lagging the audio,
    // the motor is driven 1.5 % (the most) above the deck's speed to catch up.
    hub->setSpeedFactor(1.05);
    runPlatterUntil(trace, 1.4);
    EXPECT_EQ(codes.back(), 1);
    f.deck->idle();
    EXPECT_NEAR(motorSpeed->translatorAs<NormalizedFloatTranslator>()->value(), 1.05 * 1.015 / 2.0,
                1e-6);

    // What takes the motor out: a speed outside 0.5..1.5, an edit mode, and the layer goes with
    // a power failure.
    struct Row
    {
        const char* what;
        std::function<void(bool)> set;
        bool motorStays, layerStays;
    };
    const std::vector<Row> rows = {
        {"speed out of range", [&](bool on) { hub->setSpeedFactor(on ? 1.6 : 1.0); }, false, true},
        {"grid edit", [&](bool on) { flag("/GUI/TrackDeckEditBPM1")->setState(on); }, false, true},
        {"loop-in edit", [&](bool on) { flag("/GUI/TrackDeckEditLoopIn1")->setState(on); }, false,
         true},
        {"power failure", [&](bool on) { flag("/GUI/Scripted/PowerFail")->setState(on); }, true,
         false},
    };
    for (const Row& row : rows) {
        row.set(true);
        EXPECT_EQ(platter->motorRunning(), row.motorStays) << row.what;
        EXPECT_EQ(platter->layerActive(), row.layerStays) << row.what;
        row.set(false);
        EXPECT_TRUE(platter->motorRunning() && platter->layerActive()) << row.what;
    }
    hub->setSpeedFactor(1.6);
    f.deck->idle();
    EXPECT_TRUE(flag("/Didiro/Deck1/ExternalPlatterSpeedOutOfRange")->state());
    runPlatterUntil(trace, 1.6);
    EXPECT_EQ(codes.back(), 3) << "the platter runs on without its motor";
    hub->setSpeedFactor(1.0);
    f.deck->idle();
    EXPECT_FALSE(flag("/Didiro/Deck1/ExternalPlatterSpeedOutOfRange")->state());

    // The deck hands its own speed over with its tempo: 132 BPM on the 120 BPM track.
    const double grid = f.deck->stack().beatGrid()->averageBpm();
    f.post(new PlaybackEvents::TempoChange(grid * 1.1));
    renderBlock(441);
    f.deck->idle();
    EXPECT_NEAR(motorSpeed->translatorAs<NormalizedFloatTranslator>()->value(), 0.55, 1e-6);
}

} // namespace
