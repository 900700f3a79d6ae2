// JogWheelScratchControl: scratching and nudging a deck with a controller's jog wheel. This class
// holds its kind settings and its sample-rate change (back to idle, connection given back); the
// gesture tracking comes later. Runs on the controller's MIDI thread or the idle thread.
#pragma once

#include "didiro/deckparts/ScratchControlBase.h"

class JogWheelScratchControl : public ScratchControlBase
{
public:
    using ScratchControlBase::ScratchControlBase;

    int frameLengthAt44100() const override { return 1300; }
    int secondConstant() const override { return 40; }
    // Ends any interaction (state 0, which gives the connection back) before taking the rate.
    void setSampleRate(double rate) override;
};
