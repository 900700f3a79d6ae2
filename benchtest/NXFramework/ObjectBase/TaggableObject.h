// LTaggableObject: a reference-counted object carrying one tag object for its owner (null after
// construction, released with the object). Base of controls, menu descriptors, LRCPtrArray and the
// string wrapper.
#pragma once

#include "ObjectBase/RefCountedObject.h"

namespace NX {

class LTaggableObject : public virtual LRefCountedObject
{
public:
    LTaggableObject() = default;
    ~LTaggableObject() override = default;

    const RCPtr<LRefCountedObject>& GetTag() const { return mTag; }
    void SetTag(const RCPtr<LRefCountedObject>& tag) { mTag = tag; }

private:
    RCPtr<LRefCountedObject> mTag;
};

} // namespace NX
