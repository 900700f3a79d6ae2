// BrellixStateMap: the program's one state map, created by the application set-up on the main
// thread together with the translator factory; that thread is then recorded as the idle thread.
#pragma once

#include "statemap/tree/StateMap.h"

class BrellixStateMap : public StateMap
{
public:
    explicit BrellixStateMap(TranslatorFactory* factory) : StateMap(factory) {}
    ~BrellixStateMap() override = default;
};
