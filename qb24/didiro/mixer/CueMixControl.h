// CueMixControl: the node "CueMix" of the cue section: "Split" (cue on one ear, main on the other)
// and "Blend" (0 cue only ... 1 main only) set the five gains of the CueMix stage at the head of
// the cue chain. Reacts on the thread that sets a property (normally the idle thread); the gains
// ramp on the audio side.
#pragma once

#include "statemap/base/refptr.h"
#include "statemap/tree/RefcountedStateNode.h"

class CueMix;

class CueMixControl : public RefcountedStateNode
{
public:
    CueMixControl(StateNode* parent, StateMap* stateMap, CueMix* cueMix);
    ~CueMixControl() override;

    CueMix* cueMix() const { return m_cueMix.get(); }
    void stateChanged(Property* property) override;

private:
    // Released in the reverse order of their creation.
    zul::refptr<CueMix> m_cueMix;
    zul::refptr<Property> m_split;
    zul::refptr<Property> m_blend;
};
