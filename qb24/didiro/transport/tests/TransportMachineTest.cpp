// The transport state machine driven through a real play/cue control: every cell of its table
// (state x event, with the guards' conditions) checked for the state it ends in and the deck
// events it posts, and every other cell checked to change nothing.
#include "didiro/transport/tests/TransportFixture.h"

#include <gtest/gtest.h>

#include <set>

using namespace transport_test;
namespace M = PlayPauseCueStutterMachine;

namespace {

enum Ev {
    PlayPause,
    PlayPauseImmediately,
    SetCuePoint,
    PlayStutter,
    Pause,
    MovePaused,
    LoadTrack,
    LoadFailed,
    UnloadTrack,
    AnalysisFinished,
    NewCuePoint,
    CueDown,
    CueUp,
    QuickCueDown,
    QuickCueUp,
    EndOfFile,
    CloseToCue,
    ReEnter,
    Leave,
    EventCount
};
const char* const evNames[] = {"PlayPause",   "PlayPauseImmediately",
                               "SetCuePoint", "PlayStutter",
                               "Pause",       "MovePaused",
                               "LoadTrack",   "LoadFailed",
                               "UnloadTrack", "AnalysisFinished",
                               "NewCuePoint", "CueDown",
                               "CueUp",       "QuickCueDown",
                               "QuickCueUp",  "EndOfFile",
                               "CloseToCue",  "ReEnter",
                               "Leave"};

enum Cond { None = 0, LoadPending = 1, Scratching = 2, CueDefault = 4, TrackKept = 8 };

void fire(PlayCueControl& c, Ev e, int cond)
{
    switch (e) {
    case PlayPause: c.processEventOnStateMachine(M::PlayPause()); break;
    case PlayPauseImmediately: c.processEventOnStateMachine(M::PlayPauseImmediately()); break;
    case SetCuePoint: c.processEventOnStateMachine(M::SetCuePoint()); break;
    case PlayStutter: c.processEventOnStateMachine(M::PlayStutter()); break;
    case Pause: c.processEventOnStateMachine(M::Pause()); break;
    case MovePaused: c.processEventOnStateMachine(M::MovePaused()); break;
    case LoadTrack: c.processEventOnStateMachine(M::LoadTrack()); break;
    case LoadFailed: c.onTrackLoadFailed((cond & TrackKept) != 0); break;
    case UnloadTrack: c.processEventOnStateMachine(M::UnloadTrack()); break;
    case AnalysisFinished: c.processEventOnStateMachine(M::AnalysisFinished()); break;
    case NewCuePoint: c.processEventOnStateMachine(M::NewCuePointFromOtherDeck()); break;
    case CueDown: c.processEventOnStateMachine(M::CueDown()); break;
    case CueUp: c.processEventOnStateMachine(M::CueUp()); break;
    case QuickCueDown: {
        M::QuickCueDown e2;
        e2.index = 2;
        e2.position = 8.0;
        c.processEventOnStateMachine(e2);
        break;
    }
    case QuickCueUp: {
        M::QuickCueUp e2;
        e2.index = 2;
        e2.position = 8.0;
        c.processEventOnStateMachine(e2);
        break;
    }
    case EndOfFile: c.processEventOnStateMachine(M::EndOfFile()); break;
    case CloseToCue: c.processEventOnStateMachine(M::CloseToCue()); break;
    case ReEnter: c.processEventOnStateMachine(M::ReEnterCurrentState()); break;
    case Leave: c.processEventOnStateMachine(M::LeaveCurrentState()); break;
    case EventCount: break;
    }
}

// Brings a fresh deck into the state by the events a deck goes through.
void reach(TransportFixture& f, int target)
{
    PlayCueControl& c = *f.control;
    switch (target) {
    case M::UnloadedId: break;
    case M::PrimedId:
        f.set("SongLoading", true);
        fire(c, PlayPause, 0);
        f.set("SongLoading", false);
        break;
    case M::AnalyzingId: fire(c, LoadTrack, 0); break;
    case M::PausedId:
        reach(f, M::AnalyzingId);
        fire(c, AnalysisFinished, 0);
        break;
    case M::PausedOnCuePointId:
        reach(f, M::PausedId);
        fire(c, CloseToCue, 0);
        break;
    case M::PlayingId:
        reach(f, M::PausedId);
        fire(c, PlayPause, 0);
        break;
    case M::CueingId:
        reach(f, M::PausedOnCuePointId);
        fire(c, CueDown, 0);
        break;
    }
    ASSERT_EQ(f.state(), target) << "route to " << M::stateName(target);
    f.recorder.drain();
}

void applyConditions(TransportFixture& f, int cond)
{
    if (cond & LoadPending)
        f.set("SongLoading", true);
    f.control->setScratching((cond & Scratching) != 0);
    f.setCueDefault((cond & CueDefault) != 0);
}

struct Cell
{
    int source;
    Ev event;
    int cond;
    int target;
    std::vector<std::string> posted;
};

using S = M::StateId;
const std::vector<Cell> table = {
    {S::UnloadedId, PlayPause, LoadPending, S::PrimedId, {}},
    {S::UnloadedId, PlayPause, None, S::UnloadedId, {}},
    {S::PrimedId, PlayPause, None, S::AnalyzingId, {}},
    {S::PausedId, PlayPause, LoadPending, S::PrimedId, {}},
    {S::PausedId, PlayPause, None, S::PlayingId, {"Play", "Play"}},
    {S::AnalyzingId, PlayPause, None, S::PlayingId, {"Play", "Play"}},
    {S::PlayingId, PlayPause, LoadPending, S::PrimedId, {"Stop"}},
    {S::PlayingId, PlayPause, None, S::PausedId, {"Stop"}},
    {S::PausedOnCuePointId, PlayPause, LoadPending, S::PrimedId, {}},
    {S::PausedOnCuePointId, PlayPause, None, S::PlayingId, {"Play", "Play"}},
    {S::CueingId, PlayPause, None, S::PlayingId, {"Play"}},
    {S::PlayingId, PlayPauseImmediately, None, S::PausedId, {"StopImmediately"}},
    {S::PlayingId, PlayPauseImmediately, LoadPending, S::PlayingId, {}},
    {S::PausedId, SetCuePoint, None, S::PausedOnCuePointId, {"RequestCue"}},
    {S::PlayingId, SetCuePoint, None, S::PlayingId, {"RequestCue", "Play"}},
    {S::CueingId, SetCuePoint, None, S::CueingId, {"RequestCue"}},
    {S::PausedId, PlayStutter, LoadPending, S::PrimedId, {}},
    {S::PausedId, PlayStutter, None, S::PlayingId, {"PlayStutter", "Play", "Play"}},
    {S::AnalyzingId, PlayStutter, None, S::PlayingId, {"Play", "Play"}},
    {S::PlayingId, PlayStutter, None, S::PlayingId, {"PlayStutter", "Play"}},
    {S::PausedOnCuePointId, PlayStutter, None, S::PlayingId, {"Play", "Play"}},
    {S::CueingId, PlayStutter, None, S::PlayingId, {"Play"}},
    {S::PlayingId, Pause, None, S::PausedId, {"Stop"}},
    {S::CueingId, Pause, None, S::PausedId, {"Stop"}},
    {S::AnalyzingId, MovePaused, None, S::PausedId, {}},
    {S::PausedOnCuePointId, MovePaused, None, S::PausedId, {}},
    {S::UnloadedId, LoadTrack, None, S::AnalyzingId, {}},
    {S::PrimedId, LoadTrack, None, S::PlayingId, {"Play", "Play"}},
    {S::PrimedId, LoadFailed, None, S::UnloadedId, {}},
    {S::PrimedId, LoadFailed, TrackKept, S::PausedId, {}},
    {S::PausedId, UnloadTrack, None, S::UnloadedId, {}},
    {S::AnalyzingId, UnloadTrack, None, S::UnloadedId, {}},
    {S::PlayingId, UnloadTrack, None, S::UnloadedId, {"Stop"}},
    {S::PausedOnCuePointId, UnloadTrack, None, S::UnloadedId, {}},
    {S::CueingId, UnloadTrack, None, S::UnloadedId, {"Stop"}},
    {S::AnalyzingId, AnalysisFinished, None, S::PausedId, {"Jump"}},
    {S::AnalyzingId, AnalysisFinished, CueDefault, S::PausedOnCuePointId, {"PlayStutter"}},
    {S::AnalyzingId, AnalysisFinished, Scratching | CueDefault, S::AnalyzingId, {}},
    {S::AnalyzingId, NewCuePoint, None, S::PausedOnCuePointId, {"PlayStutter"}},
    {S::PausedOnCuePointId, NewCuePoint, None, S::PausedId, {}},
    {S::PausedId, CueDown, None, S::PausedOnCuePointId, {"RequestCue"}},
    {S::AnalyzingId, CueDown, None, S::CueingId, {"Play"}},
    {S::PlayingId,
     CueDown,
     None,
     S::PausedOnCuePointId,
     {"StopImmediately", "TriggerCue", "ReleaseCue"}},
    {S::PausedOnCuePointId, CueDown, None, S::CueingId, {"Play"}},
    {S::PausedOnCuePointId, CueDown, Scratching, S::PausedOnCuePointId, {}},
    {S::CueingId,
     CueUp,
     None,
     S::PausedOnCuePointId,
     {"StopImmediately", "TriggerCue", "ReleaseCue"}},
    {S::PausedId, QuickCueDown, None, S::CueingId, {"TriggerQuickCue"}},
    {S::AnalyzingId, QuickCueDown, None, S::CueingId, {"TriggerQuickCue"}},
    {S::PlayingId, QuickCueDown, None, S::PlayingId, {"TriggerQuickCue", "Play"}},
    {S::PausedOnCuePointId, QuickCueDown, None, S::CueingId, {"TriggerQuickCue"}},
    {S::CueingId, QuickCueDown, None, S::CueingId, {"TriggerQuickCue"}},
    {S::PausedId, QuickCueUp, None, S::PausedId, {"StopImmediately", "ReleaseQuickCue"}},
    {S::PlayingId, QuickCueUp, None, S::PlayingId, {"ReleaseQuickCue", "Play"}},
    {S::CueingId, QuickCueUp, None, S::PausedId, {"StopImmediately", "ReleaseQuickCue"}},
    {S::PlayingId, EndOfFile, None, S::PausedId, {"Stop"}},
    {S::CueingId, EndOfFile, None, S::PausedId, {"Stop"}},
    {S::PausedId, CloseToCue, None, S::PausedOnCuePointId, {}},
    {S::PausedId, ReEnter, None, S::PausedId, {}},
    {S::PlayingId, ReEnter, None, S::PlayingId, {"Play"}},
    {S::PausedOnCuePointId, ReEnter, None, S::PausedOnCuePointId, {}},
    {S::CueingId, ReEnter, None, S::CueingId, {}},
    {S::PausedId, Leave, None, S::PausedId, {}},
    {S::PlayingId, Leave, None, S::PlayingId, {}},
    {S::PausedOnCuePointId, Leave, None, S::PausedOnCuePointId, {}},
    {S::CueingId, Leave, None, S::CueingId, {}},
};

std::string describe(int source, Ev e, int cond)
{
    return std::string(M::stateName(source)) + " x " + evNames[e] + " cond " + std::to_string(cond);
}

} // namespace

TEST(TransportMachineTable, EveryListedCellEndsInItsStateAndPostsItsEvents)
{
    for (const Cell& cell : table) {
        TransportFixture f;
        reach(f, cell.source);
        applyConditions(f, cell.cond);
        fire(*f.control, cell.event, cell.cond);
        EXPECT_EQ(f.state(), cell.target) << describe(cell.source, cell.event, cell.cond);
        EXPECT_EQ(f.recorder.drain(), cell.posted) << describe(cell.source, cell.event, cell.cond);
    }
}

TEST(TransportMachineTable, EveryOtherCellIsIgnored)
{
    std::set<std::pair<int, int>> listed;
    for (const Cell& cell : table)
        listed.insert({cell.source, cell.event});
    int checked = 0;
    for (int s = 0; s < M::StateCount; ++s) {
        for (int e = 0; e < EventCount; ++e) {
            if (listed.count({s, e}))
                continue;
            TransportFixture f;
            reach(f, s);
            const std::vector<int> statesBefore = f.deck->states;
            fire(*f.control, Ev(e), None);
            EXPECT_EQ(f.state(), s) << describe(s, Ev(e), 0);
            EXPECT_TRUE(f.recorder.drain().empty()) << describe(s, Ev(e), 0);
            EXPECT_EQ(f.deck->states, statesBefore) << describe(s, Ev(e), 0);
            ++checked;
        }
    }
    EXPECT_EQ(checked + int(listed.size()), M::StateCount * EventCount);
}

TEST(TransportMachineTable, HotCuePositionReachesTheDeckEvents)
{
    TransportFixture f;
    reach(f, M::PausedId);
    f.recorder.values.clear();
    fire(*f.control, QuickCueDown, None);
    fire(*f.control, QuickCueUp, None);
    EXPECT_EQ(f.recorder.drain(),
              (std::vector<std::string>{"TriggerQuickCue", "StopImmediately", "ReleaseQuickCue"}));
    EXPECT_EQ(f.recorder.values.front(), 8.0);
    EXPECT_EQ(f.recorder.values.back(), 8.0);
}
