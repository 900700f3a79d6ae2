#include "didiro/core/GigTimerControl.h"

GigTimerControl::GigTimerControl(StateNode* parent, StateMap* stateMap)
    : RefcountedStateNode(parent, "GigTimer", stateMap)
{}

GigTimerControl::~GigTimerControl() = default;
