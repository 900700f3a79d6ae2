#include "app/LegacyControl.h"

LegacyControl::LegacyControl(StateNode* parent, StateMap* stateMap)
    : RefcountedStateNode(parent, "", stateMap)
{}

LegacyControl::~LegacyControl() = default;
