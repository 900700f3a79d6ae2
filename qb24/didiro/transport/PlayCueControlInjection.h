// PlayCueControlInjection: the counted interface under which other deck parts hold a play/cue
// control without knowing its class. No operations of its own.
#pragma once

#include "statemap/base/refcounted.h"

class PlayCueControlInjection : public virtual zul::Irefcounted
{
public:
    ~PlayCueControlInjection() override = default;
};
