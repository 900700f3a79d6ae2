// LT05FXControl: one of the two effect units (FX slots) of an attached LT05 mixer as a node of
// the property tree ("/Client/Mixer/FXSlot1", "FXSlot2"): the chosen effect, its parameter name
// and value, its on/off parameter, frequency, enable, reset, beat length and wet/dry, and the
// conversion of the control surface's raw jog-wrapper inputs into those values. Built by the
// client on the idle thread; the property handler runs on the thread that changed the property.
#pragma once

#include "statemap/base/refptr.h"
#include "statemap/tree/RefcountedStateNode.h"

#include <string>

class LT05FXControl : public RefcountedStateNode
{
public:
    // The node "FXSlot<slot + 1>" under `parent`, with its properties.
    LT05FXControl(zul::INode* parent, StateMap* map, int slot);
    ~LT05FXControl() override;

    // The slot node's name for a slot index (0 or 1 give "FXSlot1", "FXSlot2").
    static std::string nodeName(int slot);
    // The frequency for a raw frequency input of 0 to 127: 0 to 0.5 up to 60, 0.5 up to 67 (the
    // centre dead zone), then up to 1.
    static float frequencyForInput(float unnormalized);

    // Reactions to "EffectList", "EffectJogWrapper", "ParamValueJogWrapper" and
    // "FrequencyJogWrapper".
    void stateChanged(Property* property) override;

private:
    void effectChosen();

    zul::refptr<Property> m_effectList;
    zul::refptr<Property> m_effectJogWrapper;
    zul::refptr<Property> m_paramName;
    zul::refptr<Property> m_paramValue;
    zul::refptr<Property> m_paramValueJogWrapper;
    zul::refptr<Property> m_twoStateParamName;
    zul::refptr<Property> m_twoStateParam;
    zul::refptr<Property> m_reset;
    zul::refptr<Property> m_frequency;
    zul::refptr<Property> m_frequencyJogWrapper;
    zul::refptr<Property> m_enable;
    zul::refptr<Property> m_beatLength;
    zul::refptr<Property> m_wetDry;
    int m_effectIndex = 0;
    // The beat-length index last chosen with Bit Crush, and with the other effects; -1: none yet.
    int m_bitCrushBeatLengthIndex = -1;
    int m_otherBeatLengthIndex = -1;
};
