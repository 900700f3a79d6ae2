// LimiterControl: the node "Limiter" over a channel limiter stage: threshold, soft knee, make-up
// gain, release and activation as properties that set the stage, and the gain-reduction meter.
// The settings (initial or restored) reach the stage at construction. Idle thread.
#pragma once

#include "didiro/mixer/ChannelLimiter.h"
#include "statemap/base/refptr.h"
#include "statemap/tree/RefcountedStateNode.h"

class LimiterControl : public RefcountedStateNode
{
public:
    LimiterControl(StateNode* parent, StateMap* stateMap, ChannelLimiter* limiter);
    ~LimiterControl() override;

    ChannelLimiter* limiter() const { return m_limiter.get(); }
    Property* gainReduction() const { return m_gainReduction.get(); }
    void stateChanged(Property* property) override;

private:
    zul::refptr<ChannelLimiter> m_limiter;
    zul::refptr<Property> m_threshold;
    zul::refptr<Property> m_softKnee;
    zul::refptr<Property> m_makeUpGain;
    zul::refptr<Property> m_release;
    zul::refptr<Property> m_activation;
    zul::refptr<Property> m_gainReduction;
};
