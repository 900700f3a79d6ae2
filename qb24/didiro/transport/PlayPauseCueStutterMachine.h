// PlayPauseCueStutterMachine: the events, state ids and state visitor of a deck's transport state
// machine. Plain data, cheap to include; the machine itself lives in TransportStateMachine. Events
// are created and handed to the machine on the thread that drives it (under the play/cue
// control's mutex).
#pragma once

#include <cstddef>

namespace PlayPauseCueStutterMachine {

// State ids of the machine's one region, as stored in snapshots.
enum StateId : int {
    UnloadedId = 0,
    PrimedId = 1,
    PausedId = 2,
    AnalyzingId = 3,
    PlayingId = 4,
    PausedOnCuePointId = 5,
    CueingId = 6,
};
constexpr int StateCount = 7;

// "Unloaded", "Primed", ... for a state id; "?" for any other number.
const char* stateName(int id);

struct PlayPause
{
    static constexpr const char* name = "PlayPause";
};
struct PlayPauseImmediately
{
    static constexpr const char* name = "PlayPauseImmediately";
};
struct PlayStutter
{
    static constexpr const char* name = "PlayStutter";
};
struct Pause
{
    static constexpr const char* name = "Pause";
};
struct SetCuePoint
{
    static constexpr const char* name = "SetCuePoint";
};
struct CueDown
{
    static constexpr const char* name = "CueDown";
};
struct CueUp
{
    static constexpr const char* name = "CueUp";
};
struct QuickCueDown
{
    static constexpr const char* name = "QuickCueDown";
    int index = 0;         // hot-cue index (0-based)
    double position = 0.0; // beats
};
struct QuickCueUp
{
    static constexpr const char* name = "QuickCueUp";
    int index = 0;
    double position = 0.0;
};
struct LoadTrack
{
    static constexpr const char* name = "LoadTrack";
};
// A load that was pending when play was asked for did not complete. trackKept: the deck still
// holds the track it had before the load.
struct LoadFailed
{
    static constexpr const char* name = "LoadFailed";
    bool trackKept = false;
};
struct UnloadTrack
{
    static constexpr const char* name = "UnloadTrack";
};
struct AnalysisFinished
{
    static constexpr const char* name = "AnalysisFinished";
};
struct NewCuePointFromOtherDeck
{
    static constexpr const char* name = "NewCuePointFromOtherDeck";
};
struct MovePaused
{
    static constexpr const char* name = "MovePaused";
};
struct CloseToCue
{
    static constexpr const char* name = "CloseToCue";
};
struct EndOfFile
{
    static constexpr const char* name = "EndOfFile";
};
struct LeaveCurrentState
{
    static constexpr const char* name = "LeaveCurrentState";
};
struct ReEnterCurrentState
{
    static constexpr const char* name = "ReEnterCurrentState";
};

// Handed to the machine to learn its current state: the current state stores the hash code of
// its own type (std::type_info::hash_code of Machine::Playing and so on).
struct StateVisitor
{
    std::size_t stateHash = 0;
};

} // namespace PlayPauseCueStutterMachine
