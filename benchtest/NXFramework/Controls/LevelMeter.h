// LLevelMeter: a level meter. The control library fills in its behaviour; here it is constructed,
// styled and placed like every control. Message thread.
#pragma once

#include "ControlBase/Control.h"

namespace NX {

class LLevelMeter : public LControl
{
public:
    LLevelMeter(const RCPtr<LControl>& parent, const String& name) : LControl(parent, name) {}
    ~LLevelMeter() override = default;
};

} // namespace NX
