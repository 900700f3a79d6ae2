// WashControl: the control "Wash" of the wash sweep effect of a mixer channel, registered with the
// channel's sweep control under type 2. It maps the sweep knob onto the wash's echo (one beat on
// the right half, half a beat on the left, feedback, dry and wet levels) and follows the tempo of
// the channel's deck ("/Didiro/Deck%1/CurrentMixerBPM"). Idle thread (setValue and stateChanged
// on the setter's thread).
#pragma once

#include "didiro/mixer/SweepFxControlBase.h"

class ChannelWash;

class WashControl : public SweepFxControlBase
{
public:
    WashControl(StateNode* parent, StateMap* stateMap, const std::string& name, int channelIndex);
    ~WashControl() override;

    ChannelWash* washStage() const { return m_washStage.get(); }
    void setValue(float value) override;
    float value() const { return m_value; }
    float tempo() const { return m_tempo; }

    void stateChanged(Property* property) override;

private:
    // Released in the reverse order of their creation.
    zul::refptr<ChannelWash> m_washStage;
    zul::refptr<Property> m_tempoProperty;
    float m_value = 0.5f;
    float m_tempo = 120.0f;
};
