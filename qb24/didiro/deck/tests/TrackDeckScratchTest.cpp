// Scratching a real track deck with the jog wheel: a producer thread turns the wheel through the
// deck's real properties (time-stamped delta actions, the touch), the jog-wheel control renders
// the movements on the blocks the test runs, and the deck's scratch modifier moves the position.
// The trace is fed in steps, each handed over before the blocks that play it, so the run is the
// same on any machine.
#include "didiro/deck/tests/DeckAudioFixture.h"
#include "didiro/deckparts/JogWheelScratchControl.h"
#include "didiro/deckparts/ScratchControl.h"
#include "didiro/events/JumpEvents.h"
#include "didiro/events/PlaybackEvents.h"
#include "didiro/events/PositionModifierStack.h"
#include "didiro/events/ScratchEvents.h"
#include "didiro/events/ScratchModifier.h"
#include "didiro/events/TimeStretchingEvents.h"
#include "didiro/trackdata/BeatGrid.h"
#include "statemap/translators/DeltaActionTranslator.h"
#include "statemap/translators/TwoStateTranslator.h"
#include "statemap/tree/RefcountedStateNode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <condition_variable>
#include <mutex>
#include <random>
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
    void startMovePaused() override { deck->eventManager().postEvent(new ScratchEvents::StartMovePaused); }
    void stopMovePaused() override { deck->eventManager().postEvent(new ScratchEvents::StopMovePaused); }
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

// One step of a wheel trace: from `time` on, the wheel turns at `rpm` (0 holds it still) until
// the next step; `touch` is the wheel's touch from then on.
struct TraceStep
{
    double time;
    double rpm;
    bool touch;
};

// Turns the wheel from its own thread: 1000 records a second of the angle turned since the last
// one, with time stamps jittered by up to 0.3 ms, and the touch changes, up to the time the test
// asks for.
class WheelProducer
{
public:
    WheelProducer(zul::refptr<Property> move, zul::refptr<Property> touch,
                  std::vector<TraceStep> steps)
        : m_move(std::move(move)), m_touch(std::move(touch)), m_steps(std::move(steps)),
          m_thread([this] { run(); })
    {}
    ~WheelProducer()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_quit = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }
    // Feeds the trace up to `time` and waits until it is fed.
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
        std::mt19937 random(5);
        std::uniform_real_distribution<double> jitter(-0.0003, 0.0003);
        auto moveTranslator = m_move->translatorAs<DeltaActionTranslator>();
        auto touchTranslator = m_touch->translatorAs<TwoStateTranslator>();
        size_t step = 0;
        bool touched = false;
        for (long long tick = 0;; ++tick) {
            const double time = tick * 0.001;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_fed = tick - 1;
                m_changed.notify_all();
                m_changed.wait(lock, [&] { return m_quit || m_asked >= tick; });
                if (m_quit)
                    return;
            }
            while (step + 1 < m_steps.size() && m_steps[step + 1].time <= time)
                ++step;
            if (m_steps[step].touch != touched) {
                touched = m_steps[step].touch;
                touchTranslator->setState(touched);
            }
            const double degrees = m_steps[step].rpm * 360.0 / 60.0 * 0.001;
            if (degrees != 0.0)
                moveTranslator->incValue(float(degrees * 100.0), 0.0f, 0.0f, true, false,
                                         time + jitter(random));
        }
    }

    zul::refptr<Property> m_move;
    zul::refptr<Property> m_touch;
    std::vector<TraceStep> m_steps;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    long long m_asked = -1;
    long long m_fed = -1;
    bool m_quit = false;
    std::thread m_thread;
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
        play = deckNode->createProperty("Play", State::makeTwoState(false, false, "", "", false), 0);

        registry = zul::make_ref<ScratchConnectionRegistry>();
        receiver = zul::make_ref<DeckReceiver>(f.deck.get());
        registry->setReceiver(receiver);
        hub = zul::make_ref<ScratchControl>(nullptr, f.map.get(), nullptr);
        jog = zul::make_ref<JogWheelScratchControl>(f.map.get(), registry);
        jog->observeDeck("/Didiro/Deck1");
        jog->setSampleRate(44100.0);
        hub->addScratchMode(jog);
        f.deck->setScratchInterface(hub);

        f.post(new TimeStretchingEvents::KeyLockActive(false));
        f.post(new JumpEvents::Jump(beatOf(4 * 44100)));
        f.render(256);
    }
    void TearDown() override { f.deck->setScratchInterface(nullptr); }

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
    // the deck's idle step after each; the frames the scratch modifier moved the deck by the
    // control's own movements are summed.
    void runUntil(WheelProducer& wheel, double until)
    {
        while (clock < until - 1e-9) {
            ASSERT_TRUE(wheel.feedUntil(clock + 0.02)) << clock;
            for (int b = 0; b < 3; ++b) {
                f.render(147, 147);
                uint32_t count = 0;
                const double* movements = hub->scratchMovements(count);
                if (movements && scratch().isActive()) {
                    for (uint32_t i = 0; i < count; ++i)
                        scratchedDegrees += movements[i];
                }
            }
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
    WheelProducer wheel(move, touch,
                        {{0.0, 0.0, true},
                         {0.1, 100.0 / 3.0, true},
                         {3.6, 0.0, true},
                         {4.0, -100.0 / 3.0, true},
                         {4.5, 0.0, true},
                         {4.8, 0.0, false}});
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
