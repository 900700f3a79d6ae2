// TrimControl: the node "Trim" of a mixer channel: the trim knob "Knob" (0 to 127, 64 on every
// start) that sets the channel's trim fader through the board's trim table (-14 dB transform).
// Owns the trim fader stage that the channel puts at index 1 of its chain. Reacts on the thread
// that sets the knob (normally the idle thread); the gain reaches the audio through the fader's
// smoother.
#pragma once

#include "didiro/mixer/Fader.h"
#include "statemap/base/refptr.h"
#include "statemap/tree/RefcountedStateNode.h"

class TrimControl : public RefcountedStateNode
{
public:
    TrimControl(StateNode* parent, StateMap* stateMap);
    ~TrimControl() override;

    TrimFader* fader() const { return m_fader.get(); }
    Property* knob() const { return m_knob.get(); }
    // The linear gain of trim position k (the table entry with its transform).
    static float gainAt(int position);
    // The trim position whose gain is the highest one not above the linear gain (0 for a gain
    // below every entry but the first).
    static int positionForGain(float gain);

    void stateChanged(Property* property) override;

private:
    // Released in the reverse order of their creation.
    zul::refptr<TrimFader> m_fader;
    zul::refptr<Property> m_knob;
};
