// The play/cue control driven through its properties on a real state map, with the deck events
// it posts observed on the deck's real event manager; the failing load of a deck waiting to play;
// the machine snapshot handed from one deck to another.
#include "didiro/transport/TransportMachineSnapshot.h"
#include "didiro/transport/tests/TransportFixture.h"

#include <boost/archive/archive_exception.hpp>

#include <gtest/gtest.h>

using namespace transport_test;
namespace M = PlayPauseCueStutterMachine;
using Names = std::vector<std::string>;

TEST(PlayCueControl, NewDeckIsUnloadedWithLockedTransportAndLampsOff)
{
    TransportFixture f;
    EXPECT_EQ(f.state(), M::UnloadedId);
    for (const char* name : {"PlayPause", "PlayStutter", "Pause", "CueAction"})
        EXPECT_FALSE(f.button(name)->editable()) << name;
    for (const char* name :
         {"PlayPauseLEDState", "PlayStutterLEDState", "PauseLEDState", "CueLEDState"})
        EXPECT_FALSE(f.isOn(name)) << name;
    // Pressing play on an empty deck with no load pending changes nothing.
    f.set("PlayPause", true);
    EXPECT_EQ(f.state(), M::UnloadedId);
    EXPECT_TRUE(f.recorder.drain().empty());
}

TEST(PlayCueControl, ButtonsDriveTheMachineOnPressOnly)
{
    struct Case
    {
        const char* button;
        bool press;
        int expectedState;
        Names posted;
    };
    // From Paused (loaded, analysed, "Track Start").
    const Case cases[] = {
        {"PlayPause", true, M::PlayingId, {"Play", "Play"}},
        {"PlayPause", false, M::PausedId, {}},
        {"SetCuePoint", true, M::PausedOnCuePointId, {"RequestCue"}},
        {"SetCuePoint", false, M::PausedId, {}},
        {"Pause", false, M::PausedId, {}},
        {"CueAction", true, M::PausedOnCuePointId, {"RequestCue"}},
        {"PlayStutter", true, M::PlayingId, {"PlayStutter", "Play", "Play"}},
    };
    for (const Case& c : cases) {
        TransportFixture f;
        loadAndAnalyse(f);
        ASSERT_EQ(f.state(), M::PausedId);
        if (!c.press) {
            f.set(c.button, true);
            f.recorder.drain();
            f.control->processEventOnStateMachine(M::UnloadTrack());
            loadAndAnalyse(f);
        }
        f.set(c.button, c.press);
        EXPECT_EQ(f.state(), c.expectedState) << c.button << " " << c.press;
        EXPECT_EQ(f.recorder.drain(), c.posted) << c.button << " " << c.press;
    }
}

TEST(PlayCueControl, LoadUnlocksTransportAndPlayLightsTheLamps)
{
    TransportFixture f;
    f.control->processEventOnStateMachine(M::LoadTrack());
    EXPECT_TRUE(f.button("PlayPause")->editable());
    EXPECT_TRUE(f.button("CueLEDState")->flashing());
    f.control->processEventOnStateMachine(M::AnalysisFinished());
    EXPECT_TRUE(f.isOn("PauseLEDState"));
    f.set("PlayPause", true);
    f.recorder.drain();
    EXPECT_TRUE(f.isOn("PlayPauseLEDState"));
    EXPECT_TRUE(f.isOn("PlayStutterLEDState"));
    EXPECT_FALSE(f.isOn("PauseLEDState"));
    EXPECT_TRUE(f.control->playing());
    EXPECT_EQ(f.deck->states.back(), PlayCueControl::StatePlaying);
    // Unloading while playing stops and locks everything again.
    f.control->onTrackUnloaded();
    EXPECT_EQ(f.recorder.drain(), Names{"Stop"});
    EXPECT_FALSE(f.button("PlayPause")->editable());
    EXPECT_FALSE(f.isOn("PlayPauseLEDState"));
    EXPECT_FALSE(f.control->playing());
}

TEST(PlayCueControl, CueReleaseGoesBackToTheCuePoint)
{
    TransportFixture f;
    loadAndAnalyse(f);
    f.control->processEventOnStateMachine(M::CloseToCue());
    f.set("CueAction", true);
    EXPECT_EQ(f.state(), M::CueingId);
    EXPECT_TRUE(f.isOn("CueLEDState"));
    f.set("CueAction", false);
    EXPECT_EQ(f.state(), M::PausedOnCuePointId);
    EXPECT_EQ(f.recorder.drain(), (Names{"Play", "StopImmediately", "TriggerCue", "ReleaseCue"}));
    EXPECT_EQ(f.deck->states, (std::vector<int>{PlayCueControl::StateCueing,
                                                PlayCueControl::StateStoppedImmediately,
                                                PlayCueControl::StateStopped}));
}

TEST(PlayCueControl, EventFedFromInsideAMachineEventIsDropped)
{
    TransportFixture f;
    loadAndAnalyse(f);
    bool fed = false;
    f.deck->onState = [&] {
        if (!fed) {
            fed = true;
            f.control->processEventOnStateMachine(M::Pause());
        }
    };
    f.set("PlayPause", true);
    EXPECT_TRUE(fed);
    EXPECT_EQ(f.state(), M::PlayingId);
    EXPECT_EQ(f.recorder.drain(), (Names{"Play", "Play"}));
}

// A play request made while a load is pending must not start a later track when that load fails.
TEST(PlayCueControl, FailedLoadDropsThePendingPlay)
{
    struct Case
    {
        bool loadedBefore;
        int stateAfterFailure;
    };
    for (const Case c : {Case{false, M::UnloadedId}, Case{true, M::PausedId}}) {
        TransportFixture f;
        if (c.loadedBefore)
            loadAndAnalyse(f);
        f.set("SongLoading", true);
        f.set("PlayPause", true);
        ASSERT_EQ(f.state(), M::PrimedId);
        f.set("SongLoading", false);
        f.control->onTrackLoadFailed(c.loadedBefore);
        EXPECT_EQ(f.state(), c.stateAfterFailure) << c.loadedBefore;
        f.recorder.drain();
        // The next track loads and waits; nothing starts it.
        if (c.loadedBefore)
            f.control->processEventOnStateMachine(M::UnloadTrack());
        f.control->processEventOnStateMachine(M::LoadTrack());
        EXPECT_EQ(f.state(), M::AnalyzingId) << c.loadedBefore;
        EXPECT_TRUE(f.recorder.drain().empty()) << c.loadedBefore;
    }
}

TEST(TransportMachineSnapshot, RestoredStateIsEnteredOnTheDestination)
{
    struct Case
    {
        int sourceState;
        Names postedOnDestination;
        const char* litLamp;
    };
    const Case cases[] = {{M::PlayingId, {"Play"}, "PlayPauseLEDState"},
                          {M::PausedOnCuePointId, {}, "PauseLEDState"},
                          {M::AnalyzingId, {}, nullptr}};
    for (const Case& c : cases) {
        TransportFixture source;
        TransportFixture destination;
        loadAndAnalyse(source);
        if (c.sourceState == M::PlayingId)
            source.set("PlayPause", true);
        else if (c.sourceState == M::PausedOnCuePointId)
            source.control->processEventOnStateMachine(M::CloseToCue());
        else {
            source.control->processEventOnStateMachine(M::UnloadTrack());
            source.control->processEventOnStateMachine(M::LoadTrack());
        }
        ASSERT_EQ(source.state(), c.sourceState);
        loadAndAnalyse(destination);

        const std::string text = TransportMachineSnapshot::save(*source.control);
        // Signature, library version, then: class info, one state id, the no-history record
        // (class info, one initial state 0), processing 0, included 0.
        EXPECT_EQ(text.rfind("22 serialization::archive ", 0), 0u) << text;
        EXPECT_NE(text.find(" 0 0 1 " + std::to_string(c.sourceState) + " 0 0 1 0 0 0"),
                  std::string::npos)
            << text;
        TransportMachineSnapshot::restore(*destination.control, text);
        EXPECT_EQ(destination.state(), c.sourceState);
        EXPECT_EQ(destination.recorder.drain(), c.postedOnDestination)
            << M::stateName(c.sourceState);
        if (c.litLamp) {
            EXPECT_TRUE(destination.isOn(c.litLamp)) << M::stateName(c.sourceState);
        }
        // The restored machine goes on reacting as its state does.
        destination.control->processEventOnStateMachine(M::UnloadTrack());
        EXPECT_EQ(destination.state(), M::UnloadedId);
    }
}

TEST(TransportMachineSnapshot, MalformedSnapshotKeepsTheOldMachine)
{
    TransportFixture f;
    loadAndAnalyse(f);
    std::string good = TransportMachineSnapshot::save(*f.control);
    for (const std::string& bad :
         {std::string("22 serialization::archivX 17 0 0 1 2"),
          std::string("22 serialization::archive 99 0 0 1 2"), good.substr(0, good.size() / 2)}) {
        EXPECT_THROW(TransportMachineSnapshot::restore(*f.control, bad),
                     boost::archive::archive_exception)
            << bad;
        EXPECT_EQ(f.state(), M::PausedId);
    }
    // The mutex was released: the deck still takes events.
    f.set("PlayPause", true);
    EXPECT_EQ(f.state(), M::PlayingId);
}
