// LMenuItemUpdater: refreshes the menu items of one control; the control counts the updater's
// reference back on it as contained, so the cycle breaks when the control is released.
// Message thread.
#pragma once

#include "ObjectBase/RefCountedObject.h"

namespace NX {

class LControl;

class LMenuItemUpdater : public virtual LRefCountedObject
{
public:
    explicit LMenuItemUpdater(const RCPtr<LControl>& control);
    ~LMenuItemUpdater() override;

    const RCPtr<LControl>& GetControl() const { return mControl; }
    // Drops the link to the control (the control's contained count is its own business).
    void Detach();

private:
    RCPtr<LControl> mControl;
};

} // namespace NX
