// The play/cue control's transport state read on other threads while real threads drive its
// machine: one feeding transport events, one replacing the machine from snapshots as deck
// doubling does. Readers on other threads see the state of the last completed event; the thread
// inside an event sees the live machine.
#include "didiro/transport/TransportMachineSnapshot.h"
#include "didiro/transport/tests/TransportFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

using namespace transport_test;
namespace M = PlayPauseCueStutterMachine;

namespace {

struct Reading
{
    int state;
    bool running;
};

// The control's state as a thread other than the caller's reads it.
Reading readElsewhere(PlayCueControl& control)
{
    return std::async(std::launch::async,
                      [&control] {
                          return Reading{control.currentMachineState(), control.isRunning()};
                      })
        .get();
}

} // namespace

TEST(PlayCueControlThreads, OtherThreadsSeeTheStateOfTheLastCompletedEvent)
{
    TransportFixture f;
    loadAndAnalyse(f);
    Reading duringLive{-1, false};
    Reading duringElsewhere{-1, true};
    f.deck->onState = [&] {
        // Inside the event that starts playback: this thread sees the machine as it is now,
        // another one the state before the event.
        duringLive = Reading{f.control->currentMachineState(), f.control->isRunning()};
        duringElsewhere = readElsewhere(*f.control);
    };
    f.control->processEventOnStateMachine(M::PlayPause());
    f.deck->onState = nullptr;
    EXPECT_EQ(duringLive.state, M::PlayingId);
    EXPECT_TRUE(duringLive.running);
    EXPECT_EQ(duringElsewhere.state, M::PausedId);
    EXPECT_FALSE(duringElsewhere.running);

    const Reading after = readElsewhere(*f.control);
    EXPECT_EQ(after.state, M::PlayingId);
    EXPECT_TRUE(after.running);
}

TEST(PlayCueControlThreads, StateReadsWhileThreadsDriveAndReplaceTheMachine)
{
    TransportFixture f;
    loadAndAnalyse(f);
    const std::string paused = TransportMachineSnapshot::save(*f.control);
    f.control->processEventOnStateMachine(M::PlayPause());
    ASSERT_EQ(f.state(), M::PlayingId);
    const std::string playing = TransportMachineSnapshot::save(*f.control);
    f.recorder.drain();

    // Every event posted below stays queued: fewer than the queue holds.
    constexpr int kRounds = 400;
    std::atomic<bool> done{false};
    std::atomic<int> readersRunning{0};
    struct Seen
    {
        unsigned states = 0; // bit per state id read
        int invalid = 0;
        long reads = 0;
    };
    Seen seen[2];
    std::vector<std::thread> readers;
    for (Seen& s : seen) {
        readers.emplace_back([&f, &done, &readersRunning, &s] {
            ++readersRunning;
            while (!done.load()) {
                const int state = f.control->currentMachineState();
                f.control->isRunning();
                f.control->isMachineStarting();
                f.control->isMachineStopping();
                if (state < 0 || state >= M::StateCount)
                    ++s.invalid;
                else
                    s.states |= 1u << state;
                ++s.reads;
            }
        });
    }
    while (readersRunning.load() < 2)
        std::this_thread::yield();

    std::thread feeder([&f] {
        for (int i = 0; i < kRounds; ++i)
            f.control->processEventOnStateMachine(M::PlayPause());
    });
    std::thread restorer([&] {
        for (int i = 0; i < kRounds; ++i)
            TransportMachineSnapshot::restore(*f.control, i % 2 ? playing : paused);
    });
    feeder.join();
    restorer.join();
    done = true;
    for (std::thread& t : readers)
        t.join();

    for (const Seen& s : seen) {
        EXPECT_EQ(s.invalid, 0);
        EXPECT_GT(s.reads, 0);
        // Only the two states the drivers move between were ever published.
        EXPECT_EQ(s.states & ~((1u << M::PausedId) | (1u << M::PlayingId)), 0u) << s.states;
    }
    EXPECT_EQ(f.deck->manager.droppedEventCount(), 0u);

    // Afterwards each event's outcome is what another thread reads.
    struct Step
    {
        const char* what;
        std::function<void()> drive;
        int state;
        bool running;
    };
    const Step steps[] = {
        {"unload", [&] { f.control->processEventOnStateMachine(M::UnloadTrack()); }, M::UnloadedId,
         false},
        {"load", [&] { loadAndAnalyse(f); }, M::PausedId, false},
        {"play", [&] { f.control->processEventOnStateMachine(M::PlayPause()); }, M::PlayingId,
         true},
        {"restore paused", [&] { TransportMachineSnapshot::restore(*f.control, paused); },
         M::PausedId, false},
    };
    for (const Step& step : steps) {
        step.drive();
        const Reading r = readElsewhere(*f.control);
        EXPECT_EQ(r.state, step.state) << step.what;
        EXPECT_EQ(r.running, step.running) << step.what;
    }
}
