// LKeyParam: a key event (key code, side mask, extra byte, a value) with the route of controls it
// has passed on its way up from the focused control. Made by the host window and by hot keys;
// posted from any thread, handled on the message thread.
#pragma once

#include "ObjectBase/RefCountedObject.h"
#include "System/KeyCode.h"
#include "Utilities/Storage/RCPtrArray.h"

namespace NX {

class LControl;

class LKeyParam : public virtual LRefCountedObject
{
public:
    LKeyParam(const KeyCode& key, int32_t keyValue);
    ~LKeyParam() override;

    KeyCode GetKeyCode() const { return KeyCode(keyCode, sideMask, extraByte); }
    bool IsTab() const { return keyCode >= 0 && (keyCode & 0x20FF0000) == 0x20090000; }
    bool HasShift() const { return (keyCode & KeyCode::kShiftBit) != 0; }
    bool HasCtrl() const { return (keyCode & KeyCode::kCtrlBit) != 0; }
    // The last control of the route, or null.
    RCPtr<LControl> GetLastControl() const;

    int32_t keyCode;
    int32_t sideMask;
    uint8_t extraByte;
    int32_t value;
    RCPtrArray<LControl, 1, 0> controls;
};

} // namespace NX
