// PreferencesControl: the node "/Client/Preferences" under which the user's preferences live.
// The client creates it at start-up with its timer; the preferences tree of the didiro subsystem
// fills it with its properties (tempo limits, key display mode, profiles ...) - this class is the
// seam it plugs into. Idle thread.
#pragma once

#include "statemap/base/refptr.h"
#include "statemap/tree/RefcountedStateNode.h"

class BrellixTimer;
class StateMap;

class PreferencesControl : public RefcountedStateNode {
 public:
  PreferencesControl(zul::INode* parent, StateMap* map, BrellixTimer* timer);
  ~PreferencesControl() override;

  BrellixTimer* timer() const { return m_timer.get(); }

 private:
  zul::refptr<BrellixTimer> m_timer;
};
