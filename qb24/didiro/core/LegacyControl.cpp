#include "didiro/core/LegacyControl.h"

LegacyControl::LegacyControl(StateNode* parent, StateMap* stateMap)
    : RefcountedStateNode(parent, "", stateMap)
{}

LegacyControl::~LegacyControl() = default;
