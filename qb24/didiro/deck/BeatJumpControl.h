// BeatJumpControl: the node "BeatJump" under a track deck's "Track" node with the two triggers
// "JumpBack" and "JumpForward". A trigger moves the deck by the auto-loop size (the selected
// "AutoLoopIndex": 2^index / 32 beats) backwards or forwards: the audio at the target is asked to
// be pre-buffered, JumpEvents::JumpByBeats goes to the deck's queue (the jump modifier adds the
// jumps that arrive before its next block) and the trigger is set back to false. The distance is
// counted from the slip position while slip mode is in action. Built on the idle thread;
// reactions run on the thread that changed the property (the idle or a controller's MIDI thread).
#pragma once

#include "statemap/base/refptr.h"
#include "statemap/tree/RefcountedStateNode.h"

#include <functional>

class TrackDeck;

class BeatJumpControl : public RefcountedStateNode
{
public:
    // `autoLoopIndex` answers the selected auto-loop size index (-1 without a selector).
    BeatJumpControl(StateNode* trackNode, StateMap* map, int deckIndex,
                    zul::refptr<TrackDeck> trackDeck, std::function<int()> autoLoopIndex);
    ~BeatJumpControl() override;

    void stateChanged(Property* property) override;

    zul::refptr<Property> jumpBack() const { return m_jumpBack; }
    zul::refptr<Property> jumpForward() const { return m_jumpForward; }
    // The jump distance in beats for a size index (1/32 beat at 0, 4 beats at 7).
    static double distanceForIndex(int index);

private:
    void jump(double beats);

    zul::refptr<Property> m_jumpBack;
    zul::refptr<Property> m_jumpForward;
    zul::refptr<TrackDeck> m_trackDeck;
    std::function<int()> m_autoLoopIndex;
    const int m_deckIndex;
};
