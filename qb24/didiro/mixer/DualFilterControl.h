// DualFilterControl: the control "DualFilter" of the one-knob dual filter of a mixer channel,
// registered with the channel's sweep control under type 1. Left of the centre the knob closes a
// low-pass toward 60 Hz, right of it opens a high-pass toward 17.4 kHz, the centre passes the
// channel. The resonance follows "/Client/Preferences/DualFilterRes" and the treatment of the
// knob's extremes (silence or 0.7) "/Client/Preferences/FilterExtremeType". Idle thread
// (setValue and stateChanged on the setter's thread); the stage takes the settings at its next
// block.
#pragma once

#include "didiro/mixer/SweepFxControlBase.h"

#include <array>

class ChannelDualFilter;

class DualFilterControl : public SweepFxControlBase
{
public:
    // Cutoff of knob step i (Hz): round(60 x r^i) for i < 127 with r = (18222 / 60)^(1 / 126),
    // and 20000 at 127.
    static const std::array<float, 128>& cutoffTable();
    // Resonance of preference step k: 0.7 + k x 2.3 / 15 (0.7 to 3.0).
    static const std::array<float, 16>& resonanceTable();
    // Nearest integer, halves away from zero.
    static int nearest(float value);

    DualFilterControl(StateNode* parent, StateMap* stateMap, const std::string& name);
    ~DualFilterControl() override;

    ChannelDualFilter* filterStage() const { return m_filterStage.get(); }
    void setValue(float value) override;
    void stateChanged(Property* property) override;
    // Puts both preferences back to their defaults, then resets the child nodes.
    void resetToDefault() override;

private:
    // Released in the reverse order of their creation.
    zul::refptr<ChannelDualFilter> m_filterStage;
    zul::refptr<Property> m_resolutionPreference;
    zul::refptr<Property> m_extremePreference;
};
