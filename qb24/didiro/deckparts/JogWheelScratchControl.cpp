#include "didiro/deckparts/JogWheelScratchControl.h"

void JogWheelScratchControl::setSampleRate(double rate)
{
    setState(Idle);
    if (state() == Idle)
        releaseConnection();
    ScratchControlBase::setSampleRate(rate);
}
