#include "app/PreferencesControl.h"

#include "app/BrellixTimer.h"

PreferencesControl::PreferencesControl(zul::INode* parent, StateMap* map, BrellixTimer* timer)
    : RefcountedStateNode(parent, "Preferences", map), m_timer(timer) {}

PreferencesControl::~PreferencesControl() = default;
