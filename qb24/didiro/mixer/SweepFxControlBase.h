// SweepFxControlBase: the base of the controls of the sweep effects (dual filter, wash) that the
// channel's sweep knob drives. It holds the effect's stage; the sweep control hands it the knob
// value (0 to 1, 0.5 the neutral centre, 0.495 to 0.505 treated as neutral) through setValue.
// Idle thread (setValue on the thread that set the knob).
#pragma once

#include "statemap/base/refptr.h"
#include "statemap/tree/RefcountedStateNode.h"

namespace zul {
class Dsp;
}

class SweepFxControlBase : public RefcountedStateNode
{
public:
    SweepFxControlBase(StateNode* parent, StateMap* stateMap, const std::string& name);
    ~SweepFxControlBase() override;

    // The knob value, 0 to 1.
    virtual void setValue(float value) = 0;
    zul::Dsp* stage() const { return m_stage.get(); }

protected:
    void setStage(zul::Dsp* stage);

private:
    zul::refptr<zul::Dsp> m_stage;
};
