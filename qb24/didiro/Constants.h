// Constants: reader of the constant properties under "/Constants/" (texts loaded with the device
// configuration). Keeps the state map while it lives. Idle thread (any thread that may read the
// state map).
#pragma once

#include "statemap/base/refptr.h"

#include <string>

class StateMap;

class Constants
{
public:
    explicit Constants(StateMap* stateMap);
    ~Constants();

    // "LimiterActive": true unless the property holds a text other than "true" (any letter case);
    // a missing property or one of another kind counts as true.
    bool limiterActive() const;

private:
    zul::refptr<StateMap> m_stateMap;
    std::string m_prefix;
};
