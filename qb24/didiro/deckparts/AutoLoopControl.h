// AutoLoopControl: the auto loops of a track deck, a nameless node under the deck's track node.
// This class holds the size lamps ("SetAutoLoopState%1", N = 1..12 for 2^(N-1) x 1/32 beat) and
// the size selector ("AutoLoopIndex") as the loop control's completions drive them; the trigger
// buttons, halve and double and the enable button come later. Idle thread (the caller's thread).
#pragma once

#include "didiro/events/LoopRegion.h"
#include "statemap/base/refptr.h"
#include "statemap/tree/RefcountedStateNode.h"

#include <array>

class AutoLoopControl : public RefcountedStateNode
{
public:
    static const int SizeCount = 12;
    // Relative tolerance of a loop length against a listed size.
    static constexpr double SizeTolerance = 0.001;

    AutoLoopControl(StateNode* parent, StateMap* map, int deckIndex);
    ~AutoLoopControl() override;

    // size(i) = 2^i x 1/32 beat.
    static double sizeInBeats(int index);
    // Lights the lamp whose size matches the active region's length and switches the others off;
    // with an active region the selector follows (editable only on a match).
    void updateAutoLoopLeds(const zulDj::LoopRegion& region);
    // The selected size index, -1 without a selector.
    int autoLoopIndex() const;
    bool isLampOn(int index) const;

private:
    std::array<zul::refptr<Property>, SizeCount> m_lamps;
    zul::refptr<Property> m_index;
};
