// MouseScratchControl: scratching and nudging a deck with the mouse on the waveform. This class
// holds its kind settings (tracking length and second constant); the gesture tracking comes later.
// Runs on the idle thread.
#pragma once

#include "didiro/deckparts/ScratchControlBase.h"

class MouseScratchControl : public ScratchControlBase
{
public:
    using ScratchControlBase::ScratchControlBase;

    int frameLengthAt44100() const override { return 4600; }
    int secondConstant() const override { return 22; }
};
