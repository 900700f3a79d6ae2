// JumpModifier: the position modifier that carries out a deck's jumps. An absolute jump
// (JumpEvents::Jump) moves the position at once; relative jumps (JumpEvents::JumpByBeats) add up
// and wait until the track deck finds the audio at the target buffered at the start of a block.
// Audio thread. This is the part of the modifier the track deck needs; the rest of the class
// comes later.
#pragma once

#include "didiro/events/PositionModifierBase.h"

namespace JumpEvents {
struct Jump;
struct JumpByBeats;
} // namespace JumpEvents

class JumpModifier : public PositionModifierBase
{
public:
    explicit JumpModifier(PositionModifierStack* stack);
    ~JumpModifier() override;

    void reset() override;

    bool isJumpPending() const { return m_jumpPending; }
    double pendingJumpBeats() const { return m_pendingJumpBeats; }
    // Carries out the collected relative jump (the track deck calls it once the target is ready).
    void performPendingJump();

private:
    void onJump(JumpEvents::Jump& event);
    void onJumpByBeats(JumpEvents::JumpByBeats& event);

    bool m_jumpPending = false;
    double m_pendingJumpBeats = 0.0;
};
