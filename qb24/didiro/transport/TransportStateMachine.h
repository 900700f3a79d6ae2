// TransportStateMachine: owner of one deck's transport state machine (seven states, run to
// completion, events arriving during a dispatch are queued and run after it) and of its snapshot
// text. Keeps the machine's heavy definition out of every other source. Driven only under the
// play/cue control's mutex, on whichever thread holds it; isStarting/isStopping may be read
// without locking from any thread.
#pragma once

#include "didiro/transport/PlayPauseCueStutterMachine.h"

#include <cstddef>
#include <memory>
#include <string>

class PlayCueControlFSMAccess;

class TransportStateMachine
{
public:
    // Results of process(): what the machine did with the event.
    enum Result : int { NotHandled = 0, Handled = 1, GuardRejected = 2, Deferred = 4 };

    // A machine in Unloaded, not started, without control.
    TransportStateMachine();
    ~TransportStateMachine();
    TransportStateMachine(const TransportStateMachine&) = delete;
    TransportStateMachine& operator=(const TransportStateMachine&) = delete;

    // The interface every guard and action goes through; not owned.
    void setControl(PlayCueControlFSMAccess* control);
    // Runs the entry of the initial state once.
    void start();

    int process(const PlayPauseCueStutterMachine::PlayPause& e);
    int process(const PlayPauseCueStutterMachine::PlayPauseImmediately& e);
    int process(const PlayPauseCueStutterMachine::PlayStutter& e);
    int process(const PlayPauseCueStutterMachine::Pause& e);
    int process(const PlayPauseCueStutterMachine::SetCuePoint& e);
    int process(const PlayPauseCueStutterMachine::CueDown& e);
    int process(const PlayPauseCueStutterMachine::CueUp& e);
    int process(const PlayPauseCueStutterMachine::QuickCueDown& e);
    int process(const PlayPauseCueStutterMachine::QuickCueUp& e);
    int process(const PlayPauseCueStutterMachine::LoadTrack& e);
    int process(const PlayPauseCueStutterMachine::LoadFailed& e);
    int process(const PlayPauseCueStutterMachine::UnloadTrack& e);
    int process(const PlayPauseCueStutterMachine::AnalysisFinished& e);
    int process(const PlayPauseCueStutterMachine::NewCuePointFromOtherDeck& e);
    int process(const PlayPauseCueStutterMachine::MovePaused& e);
    int process(const PlayPauseCueStutterMachine::CloseToCue& e);
    int process(const PlayPauseCueStutterMachine::EndOfFile& e);
    int process(const PlayPauseCueStutterMachine::LeaveCurrentState& e);
    int process(const PlayPauseCueStutterMachine::ReEnterCurrentState& e);

    // Lets the current state store its type's hash code in the visitor.
    void visitCurrentState(PlayPauseCueStutterMachine::StateVisitor& visitor) const;
    // The hash code a visit stores for the state id (0 for an unknown id).
    static std::size_t stateHash(int stateId);
    // The current state id (0 to 6).
    int currentState() const;
    // The running flag: true in Playing and Cueing.
    bool isRunning() const;

    bool isStarting() const;
    bool isStopping() const;
    void setStopping(bool stopping);

    // The machine as a Boost.Serialization text archive. Throws boost::archive::archive_exception
    // when the stream fails.
    std::string snapshot() const;
    // A new machine read from a snapshot, without control and not started (no entry runs).
    // Throws boost::archive::archive_exception for a malformed snapshot.
    static std::unique_ptr<TransportStateMachine> fromSnapshot(const std::string& text);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
