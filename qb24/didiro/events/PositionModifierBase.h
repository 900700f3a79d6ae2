// PositionModifierBase: the base of the modifiers of a deck's position-modifier stack. Each
// modifier is stepped once per output frame on the audio thread, may move the play position
// (through its stack) or only watch it, and is told of the stack's jumps, reader and grid changes
// through the hooks below; `idle` runs on the idle thread.
#pragma once

#include "statemap/base/refptr.h"

#include <cstdint>

class BeatGrid;
class PositionModifierStack;

class PositionModifierBase
{
public:
    // Identifiers of the modifiers: their place in the processing order, except that the
    // time-stretching modifier carries the jump modifier's number.
    enum Kind : uint32_t {
        MuteFadeOutKind = 0,
        BeatGridKind = 1,
        JumpKind = 2,
        PlaybackKind = 3,
        SlipModeKind = 4,
        QuickCueKind = 5,
        SlicerKind = 6,
        LoopRollKind = 7,
        LoopKind = 8,
        CueKind = 9,
        SyncKind = 10,
        ScratchKind = 11,
        SeekKind = 12,
        TimeStretchingKind = 2,
        RampDownKind = 14,
        InstantDoubleKind = 15,
    };

    PositionModifierBase(PositionModifierStack* stack, uint32_t kind);
    PositionModifierBase(const PositionModifierBase&) = delete;
    PositionModifierBase& operator=(const PositionModifierBase&) = delete;
    virtual ~PositionModifierBase();

    // One output frame; position is the stack's position (the storage the stack updates when a
    // modifier moves it).
    virtual void process(const double& position);
    // Idle thread, after each completion pass of the deck's events.
    virtual void idle();
    // Stores the output sample rate, then calls sampleRateChanged.
    virtual void setSampleRate(const double& rate);
    // Back to the state for a newly started track (the stack's start).
    virtual void reset();
    virtual void sampleRateChanged();

    // Hooks the stack calls on the modifier at a given place (the stack names the places and
    // their order for each step). All default to nothing.
    // The stack took a new reader (time stretching follows the reader's stretcher).
    virtual void readerChanged();
    // The stack's grid was replaced (previous: the grid before).
    virtual void beatGridChanged(const zul::refptr<BeatGrid>& previous);
    // Before either jump moves the position to target.
    virtual void prepareJump(const double& target, const PositionModifierBase& source);
    // During an absolute jump, before the position is stored; may change the target.
    virtual void jumpedTo(const double& offset, double& target, const PositionModifierBase& source);
    // During either jump (absolute: ramp-down; relative: slip mode and ramp-down), before the
    // position is stored; may change the target.
    virtual void positionJumped(const double& offset, double& target,
                                const PositionModifierBase& source);
    // After either jump stored the position.
    virtual void jumpCompleted(const double& offset, const PositionModifierBase& source);
    // The position that keeps running while a performance effect plays (slip mode); by default
    // the stack's position. Audio thread.
    virtual double shadowPosition() const;

    // Whether the stack calls `process` each frame; true unless the modifier switches it off. A
    // modifier whose `process` does nothing at all in its present state may step out, and must
    // step in again before `process` would do something; the stack then skips the call, which
    // changes nothing else. Audio thread (or the thread that builds the stack).
    void setStepped(bool stepped);
    bool isStepped() const { return m_isStepped; }

    PositionModifierStack* stack() const { return m_stack; }
    uint32_t kind() const { return m_kind; }
    double sampleRate() const { return m_sampleRate; }

protected:
    PositionModifierStack* m_stack; // not owned
    uint32_t m_kind;
    double m_sampleRate = 44100.0;

private:
    bool m_isStepped = true;
};
