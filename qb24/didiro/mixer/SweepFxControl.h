// SweepFxControl: the node "SweepFx" of a mixer channel: the one bipolar sweep knob ("Value",
// centre = off) and the choice of the sweep effect it drives ("Type": 0 none, 1 dual filter,
// 2 wash). Holds the channel's ChannelSweepFx stage and the registry of the effect controls by
// type. Reacts on the thread that sets its properties (normally the idle thread); it writes only
// single words and the effects' bypass requests, which the audio side reads per block.
#pragma once

#include "statemap/base/refptr.h"
#include "statemap/tree/RefcountedStateNode.h"

#include <map>

class ChannelSweepFx;
class SweepFxControlBase;

class SweepFxControl : public RefcountedStateNode
{
public:
    enum EffectType : int { None = 0, DualFilter = 1, Wash = 2 };

    SweepFxControl(StateNode* parent, StateMap* stateMap, const std::string& name,
                   int channelIndex);
    ~SweepFxControl() override;

    ChannelSweepFx* stage() const { return m_stage.get(); }
    // Stores the control under the type, replacing (and releasing) an earlier one.
    void registerEffect(int type, SweepFxControlBase* control);
    SweepFxControlBase* effect(int type) const;
    int selectedType() const { return m_selectedType; }
    float lastValue() const { return m_lastValue; }
    int channelIndex() const { return m_channelIndex; }

    void stateChanged(Property* property) override;

private:
    void selectType(int type);

    // Released in the reverse order of their creation.
    zul::refptr<Property> m_value;
    zul::refptr<Property> m_type;
    zul::refptr<ChannelSweepFx> m_stage;
    std::map<int, zul::refptr<SweepFxControlBase>> m_effects;
    int m_selectedType = None;
    float m_lastValue = 0.5f;
    int m_channelIndex;
};
