// EqualizerControl: the node "Equalizer" of a mixer channel's three-knob equalizer. Its knobs
// "EqHigh", "EqMid" and "EqLow" set the band gains of both characters of the ChannelEqualizer
// (the isolator through its gain table, the shelving equalizer in dB), and it follows the
// preferences "/Client/Preferences/EQType" (character), "EQLowXO" and "EQHighXO" (the isolator's
// crossovers). Reacts on the thread that sets a property (normally the idle thread); every gain
// reaches the audio through the kernels' smoothers.
#pragma once

#include "statemap/base/refptr.h"
#include "statemap/tree/RefcountedStateNode.h"

#include <array>

class ChannelEqualizer;

class EqualizerControl : public RefcountedStateNode
{
public:
    // Shelving gain of knob step i (dB): -15 to 0 over steps 0 to 64, 0 to +6 over 64 to 127.
    static const std::array<float, 128>& shelvingGainTable();
    // Isolator gain of knob step i (linear): 0 at step 0 (the band removed), then linear in dB
    // between fixed breakpoints, exactly 1 over steps 124 to 131, +10 dB at 255.
    static const std::array<float, 256>& isolatorGainTable();
    // The 19 low crossover frequencies (Hz); the high crossovers are ten times these.
    static const std::array<unsigned, 19>& crossoverTable();
    // Nearest integer, halves away from zero.
    static int nearest(float value);

    EqualizerControl(StateNode* parent, StateMap* stateMap, ChannelEqualizer* equalizer);
    ~EqualizerControl() override;

    ChannelEqualizer* equalizer() const { return m_equalizer.get(); }
    // The character now selected: 0 isolator, 1 shelving equalizer.
    int character() const { return m_character; }

    void stateChanged(Property* property) override;

private:
    void setLow(float v);
    void setMid(float v);
    void setHigh(float v);

    // Released in the reverse order of their creation.
    zul::refptr<ChannelEqualizer> m_equalizer;
    zul::refptr<Property> m_high;
    zul::refptr<Property> m_mid;
    zul::refptr<Property> m_low;
    zul::refptr<Property> m_type;
    zul::refptr<Property> m_highCrossover;
    zul::refptr<Property> m_lowCrossover;
    float m_lowValue = 0.0f;
    float m_midValue = 0.0f;
    float m_highValue = 0.0f;
    int m_character = 0;
};
