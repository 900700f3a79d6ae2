// LCenteredSlider: a slider whose rest position is the centre. The control library fills in its
// behaviour; here it is constructed, styled and placed like every control. Message thread.
#pragma once

#include "Controls/Slider.h"

namespace NX {

class LCenteredSlider : public LSlider
{
public:
    LCenteredSlider(const RCPtr<LControl>& parent, const String& name) : LSlider(parent, name) {}
    ~LCenteredSlider() override = default;
};

} // namespace NX
