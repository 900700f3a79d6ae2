// LSiblingKeyParam: a key handed between siblings with "NID_SIBLING_KEY": the key fields, the
// control that passes it on, and a result that a receiver consuming the key sets to 0.
// Message thread.
#pragma once

#include "ObjectBase/RefCountedObject.h"
#include "System/KeyCode.h"

namespace NX {

class LControl;

class LSiblingKeyParam : public virtual LRefCountedObject
{
public:
    LSiblingKeyParam(const KeyCode& key, const RCPtr<LControl>& sourceControl);
    ~LSiblingKeyParam() override;

    KeyCode GetKeyCode() const { return KeyCode(keyCode, keyFlags, keyByte); }

    int32_t keyCode;
    int32_t keyFlags;
    uint8_t keyByte;
    RCPtr<LControl> source;
    int32_t result = -1;
};

RCPtr<LSiblingKeyParam> CreateSiblingKeyParam(const KeyCode& key, const RCPtr<LControl>& source);

} // namespace NX
