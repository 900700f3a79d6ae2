// The didiro's audio block and idle tick on the shipped player configuration (two decks routed
// to their own output pairs): nothing before the set-up is complete, time accounting with the
// fallback clock, the stream info, deferred calls, the stall flag, the master tempo hand-over,
// the silence flag, the state file and its configuration, quitting, and doubling a deck in
// phase from another deck.
#include "didiro/mixer/Mixer.h"
#include "didiro/core/BeatKeeperControl.h"
#include "didiro/core/InstantDoubleControl.h"
#include "didiro/core/MasterControl.h"
#include "didiro/core/SilenceControl.h"
#include "didiro/core/SyncControl.h"
#include "didiro/core/tests/DidiroFixture.h"
#include "didiro/deck/TrackDeck.h"
#include "didiro/deck/TrackDeckControl.h"
#include "didiro/mixer/MixerChannelControl.h"
#include "didiro/deckcontrol/DeckAudibleTimeCalculator.h"
#include "didiro/deckcontrol/DeckControl.h"
#include "didiro/events/EventManager.h"
#include "didiro/events/JumpEvents.h"
#include "didiro/events/PlaybackEvents.h"
#include "statemap/translators/NormalizedFloatTranslator.h"
#include "statemap/translators/TwoStateTranslator.h"

#include "testsupport/SignalAnalysis.h"

#include <QFile>

#include <cstring>

namespace {

using namespace didirotest;

constexpr int kRate = 44100;

class DidiroBlockTest : public DidiroFixture
{
};

TEST_F(DidiroBlockTest, BlocksDoNothingBeforeTheSetUpIsComplete)
{
    didiro =
        zul::refptr<BrellixDidiro>(new BrellixDidiro(map.get(), timer.get(), nullptr, nullptr));
    const double before = timer->didiroTime();
    block(256);
    EXPECT_FALSE(didiro->processingStarted());
    EXPECT_EQ(timer->didiroTime(), before);
    // The idle timer's slot only publishes the flash states: deferred calls wait.
    timer->setTaskStacksEnabled(true);
    bool ran = false;
    pushDeferredTask(timer.get(), [&ran] { ran = true; });
    didiro->idle();
    EXPECT_FALSE(ran);
}

TEST_F(DidiroBlockTest, AccountsEachBlockAndAsksForTheFallbackClockOnLongBlocks)
{
    build(kRate, 256);
    const double before = timer->didiroTime();
    block(256);
    EXPECT_TRUE(didiro->processingStarted());
    EXPECT_NEAR(timer->didiroTime() - before, 256.0 / kRate, 1e-12);
    EXPECT_FALSE(timer->fallbackRequested());

    // 4800 frames at 44100 Hz are more than 0.1 s: the fallback clock is asked for; the block
    // is the longest so far.
    block(4800);
    EXPECT_TRUE(timer->fallbackRequested());
    EXPECT_EQ(didiro->largestBlock(), 4800);
    // A short block withdraws the request only while the fallback clock runs.
    block(256);
    EXPECT_TRUE(timer->fallbackRequested());
    didiro->idle(); // the timer starts the fallback clock
    ASSERT_TRUE(timer->fallbackRunning());
    const double during = timer->didiroTime();
    block(256);
    EXPECT_FALSE(timer->fallbackRequested());
    EXPECT_EQ(timer->didiroTime(), during); // the fallback clock accounts now
}

TEST_F(DidiroBlockTest, DeviceWithoutOutputsOnlyDrivesTheMixer)
{
    build(kRate, 256);
    const double before = timer->didiroTime();
    float* none[2] = {nullptr, nullptr};
    didiro->process(none, nullptr, none, none, none, none, none, 256);
    EXPECT_TRUE(didiro->processingStarted());
    EXPECT_EQ(timer->didiroTime(), before);
}

TEST_F(DidiroBlockTest, StreamInfoIsTakenOnlyWhenItChanges)
{
    build(kRate, 256);
    EXPECT_EQ(didiro->largestBlock(), BrellixDidiro::kAssumedBlock);
    block(1024);
    EXPECT_EQ(didiro->largestBlock(), 1024);
    // The same rate and a block the didiro already covers: nothing changes.
    didiro->setAudioInfo(BrellixAudioInfo(kRate, 512));
    EXPECT_EQ(didiro->largestBlock(), 1024);
    // A larger block size runs through and starts again from 512, even above 512.
    didiro->setAudioInfo(BrellixAudioInfo(kRate, 2048));
    EXPECT_EQ(didiro->largestBlock(), BrellixDidiro::kAssumedBlock);
    // A new rate reaches the mixer and the decks' audible-time records.
    didiro->setAudioInfo(BrellixAudioInfo(48000, 256));
    EXPECT_EQ(didiro->sampleRate(), 48000.0);
    EXPECT_EQ(didiro->mixer->sampleRate(), 48000.0f);
    EXPECT_EQ(didiro->audibleTimeCalculators[1]->sampleRate(), 48000.0f);
    // A stream without a rate cannot be timed: the rate stays.
    didiro->setAudioInfo(BrellixAudioInfo(0, 256));
    EXPECT_EQ(didiro->sampleRate(), 48000.0);
}

TEST_F(DidiroBlockTest, IdleTickRunsDeferredCallsNotificationsAndTheMasterTempo)
{
    build(kRate, 256);
    std::vector<int> order;
    for (int i = 0; i < 3; ++i)
        pushDeferredTask(timer.get(), [&order, i] { order.push_back(i); });
    // The master tempo may come from the audio thread; the idle tick writes it.
    didiro->masterControl->setMasterTempo(126.5);
    EXPECT_NE(didiro->masterControl->masterTempoValue(), 126.5);
    didiro->idle();
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
    EXPECT_NEAR(didiro->masterControl->masterTempoValue(), 126.5, 0.01);
    EXPECT_FALSE(didiro->masterControl->isMasterTempoPending());
    didiro->idle();
    EXPECT_EQ(order.size(), 3u);
    EXPECT_EQ(didiro->syncControl->idleCount(), 2);
}

TEST_F(DidiroBlockTest, MidiPanicWhileTheIdleTicksStall)
{
    build(kRate, 256);
    struct Step
    {
        double seconds; // didiro time before the tick
        bool panic;
    };
    // Smoothed: 0.4 x delta + 0.6 x previous; on from 5 s.
    const Step steps[] = {{1.0, false}, {20.0, true}, {2.0, true}, {0.035, false}, {0.035, false}};
    for (const Step& step : steps) {
        timer->accountBlock(step.seconds);
        didiro->idle();
        EXPECT_EQ(isOn("/Didiro/MidiPanic"), step.panic)
            << "smoothed " << didiro->smoothedTickInterval();
    }
}

TEST_F(DidiroBlockTest, RoutedPlayerPlaysDeckOneOnTheFirstPairAndPublishesSilence)
{
    const qbtest::WavData noise = makeNoise(6.0, kRate);
    const QString file = writeWav(QStringLiteral("noise.wav"), noise);
    build(kRate, 256);
    ASSERT_TRUE(load(file, 0));
    idle();
    EXPECT_TRUE(isOn("/Didiro/Silent"));
    pressPlayPause(0);
    render(kRate / 2);
    idle();
    EXPECT_FALSE(isOn("/Didiro/Silent"));
    EXPECT_FALSE(didiro->silenceControl->isSilent());
    // Deck 1 on the first pair, deck 2 (nothing loaded) silent on the second.
    std::vector<float> first, second;
    for (int i = 0; i < 86; ++i) {
        block(256);
        first.insert(first.end(), outputs.buffers[0].begin(), outputs.buffers[0].begin() + 256);
        second.insert(second.end(), outputs.buffers[2].begin(), outputs.buffers[2].begin() + 256);
    }
    const qbtest::CorrelationMatch match =
        qbtest::bestMatch(qbtest::channelOf(noise.samples, 2, 0), first);
    EXPECT_GT(match.correlation, 0.98);
    EXPECT_LT(qbtest::rms(second), 1e-6);
    // The deck has been audible since it started.
    EXPECT_GT(didiro->audibleSeconds(0), 0.4);
    EXPECT_EQ(didiro->audibleSeconds(1), 0.0);
}

TEST_F(DidiroBlockTest, SaveStateWritesTheStateFileThatTheNextStartApplies)
{
    build(kRate, 256);
    auto mode = property("/Didiro/MixerMode")->translatorAs<TwoStateTranslator>();
    mode->setState(false);
    setOn("/Didiro/SaveState", true);
    ASSERT_TRUE(QFile::exists(didiro->stateFilePath()));
    release();

    // The same configuration: the saved values apply to the controls built before the state
    // is detached.
    restart();
    build(kRate, 256);
    EXPECT_FALSE(isOn("/Didiro/MixerMode"));
    release();
}

TEST_F(DidiroBlockTest, StateFileOfAnotherConfigurationIsNotApplied)
{
    build(kRate, 256);
    property("/Didiro/MixerMode")->translatorAs<TwoStateTranslator>()->setState(false);
    setOn("/Didiro/SaveState", true);
    release();

    restart({{"Name", QStringLiteral("QB24 Other")}});
    build(kRate, 256);
    EXPECT_TRUE(isOn("/Didiro/MixerMode"));
    EXPECT_EQ(text("/Didiro/Configuration"), QStringLiteral("QB24 Other"));
}

// A deck of this unit as a doubling source: its beat-info record says where it plays.
class SourceDeck : public networkService::BeatInfoInterface, public zul::refcounted
{
public:
    explicit SourceDeck(double samplePosition)
    {
        const double values[4] = {0.0, 0.0, 0.0, samplePosition};
        std::memcpy(m_record.data(), values, sizeof values);
    }
    networkService::BeatInfoRecord beatInfo() const override { return m_record; }

private:
    networkService::BeatInfoRecord m_record{};
};

TEST_F(DidiroBlockTest, QuitReleasesDoublingSourcesAndStopsSync)
{
    build(kRate, 256);
    InstantDoubleControl& doubling = *didiro->instantDoubleControls[1];
    doubling.setLocalSources({zul::refptr<networkService::BeatInfoInterface>(new SourceDeck(1.0))});
    ASSERT_EQ(doubling.localSourceCount(), 1u);
    setOn("/Client/Quit", true);
    EXPECT_EQ(doubling.localSourceCount(), 0u);
    EXPECT_TRUE(didiro->syncControl->isQuitting());
}

// Records the jumps and starts that reach a deck's stack.
class DispatchLog
{
public:
    explicit DispatchLog(EventManager& events) : m_events(events)
    {
        m_events.addHandler<DispatchLog, InstantDoubleEvents::Jump>(this, &DispatchLog::onJump);
        m_events.addHandler<DispatchLog, PlaybackEvents::Play>(this, &DispatchLog::onPlay);
    }
    ~DispatchLog()
    {
        m_events.removeHandler<DispatchLog, InstantDoubleEvents::Jump>(this, &DispatchLog::onJump);
        m_events.removeHandler<DispatchLog, PlaybackEvents::Play>(this, &DispatchLog::onPlay);
    }
    std::vector<double> jumps;
    int plays = 0;

private:
    void onJump(InstantDoubleEvents::Jump& event) { jumps.push_back(event.value); }
    void onPlay(PlaybackEvents::Play&) { ++plays; }
    EventManager& m_events;
};

TEST_F(DidiroBlockTest, DoublingStartsTheDeckAtTheSourcePositionOnlyInsideTheLoopWindow)
{
    const QString file = writeWav(QStringLiteral("noise.wav"), makeNoise(10.0, kRate));
    build(kRate, 256);
    ASSERT_TRUE(load(file, 1));
    zul::refptr<TrackDeck> deck = didiro->deckControls[1]->getTrackDeckControl()->getTrackDeck();
    DispatchLog log(deck->eventManager());
    InstantDoubleControl& doubling = *didiro->instantDoubleControls[1];
    InstantDoubleControl::DoublingRequest& request = doubling.request();
    // The source (deck 1 of this unit) plays at 4 s: beat 8 of the 120 BPM grid.
    doubling.setLocalSources(
        {zul::refptr<networkService::BeatInfoInterface>(new SourceDeck(4.0 * kRate))});
    request.sourceIndex.store(1);
    request.playRequested.store(true);
    request.auxiliary.store(3.0);

    // A loop whose window (minus the tolerance) does not hold the target: the request waits.
    request.loopStart.store(2.0 * kRate);
    request.loopEnd.store(4.1 * kRate);
    request.tolerance.store(0.2 * kRate);
    request.state.store(InstantDoubleControl::Local);
    block(256);
    EXPECT_EQ(request.state.load(), InstantDoubleControl::Local);
    EXPECT_TRUE(log.jumps.empty());

    // Inside the window: the deck is sent to the source's beat and started, once.
    request.loopEnd.store(6.0 * kRate);
    block(256);
    EXPECT_EQ(request.state.load(), InstantDoubleControl::None);
    EXPECT_FALSE(request.playRequested.load());
    EXPECT_EQ(request.auxiliary.load(), 0.0);
    ASSERT_EQ(log.jumps.size(), 1u);
    EXPECT_NEAR(log.jumps[0], 8.0, 1e-9);
    EXPECT_EQ(log.plays, 1);
    block(256);
    EXPECT_EQ(log.jumps.size(), 1u);

    // A target past the loop's end wraps into the loop: 4 s in a loop of 1 s to 3 s is 2 s.
    request.loopStart.store(1.0 * kRate);
    request.loopEnd.store(3.0 * kRate);
    request.tolerance.store(0.0);
    request.state.store(InstantDoubleControl::Local);
    block(256);
    ASSERT_EQ(log.jumps.size(), 2u);
    EXPECT_NEAR(log.jumps[1], 4.0, 1e-9);
    EXPECT_EQ(log.plays, 1);

    // A source that does not exist leaves the request pending.
    request.sourceIndex.store(2);
    request.state.store(InstantDoubleControl::Local);
    block(256);
    EXPECT_EQ(request.state.load(), InstantDoubleControl::Local);
    // A remote table with fewer records than the source index: ignored until it grows.
    request.state.store(InstantDoubleControl::Remote);
    doubling.setRemoteTable({networkService::BeatInfoRecord{}}, 0);
    block(256);
    EXPECT_EQ(request.state.load(), InstantDoubleControl::Remote);
    EXPECT_EQ(log.jumps.size(), 2u);
}

} // namespace
