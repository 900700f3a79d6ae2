// LRefCountedObject: the base of every shared framework object (a virtual base wherever several
// bases meet). It counts references (RefCount), the references held by objects it contains
// (ContainedRefCount; when only they and the one being released are left, Release asks the
// object to drop what it contains) and carries the Shareable flag (an unshareable object is
// copied by any second pointer that takes it). Counts change atomically from any thread; the
// object is destroyed by the Release that brings RefCount to 0.
#pragma once

#include "Include/Exception.h"
#include "Include/NXResult.h"
#include "ObjectBase/AtomicCounter.h"
#include "ObjectBase/IUndoable.h"

#include <cstdint>

namespace NX {

template <class T>
class RCPtr;

class LRefCountedObject : public IUndoable
{
public:
    LRefCountedObject() = default;
    // A copy is a new object: its counts start at 0 and it is shareable.
    LRefCountedObject(const LRefCountedObject&) : LRefCountedObject() {}
    // Refused: throws "Domain Error : Invalid Assignment of RefCountedObject ...".
    LRefCountedObject& operator=(const LRefCountedObject&);

    // "LRefCountedObject::ToString() not overridden. Returning TypeName: " and the mangled name
    // of the dynamic type.
    String ToString() const override;
    // Throws the logic error "Undo() not implemented for RefCountedObject".
    void Undo() override;
    // Adds a reference; returns the new count.
    int32_t AddRef() const { return mRefCount.Increment(); }
    // Drops a reference (asking the object to remove its contained references first when only
    // they are left besides this one); destroys the object at 0; returns the new count.
    virtual int32_t Release() const;
    // Default: NX_OK when ContainedRefCount is 0 and RefCount 1, else a failed check and
    // NX_E_FAIL. Overrides drop their contained references, then call their base's version.
    virtual NXRESULT RemoveContainedReferences();
    // Default throws the logic error "CreateCopy() not implemented for RefCountedObject". A
    // class that can be made unshareable returns a shareable copy of itself.
    virtual RCPtr<LRefCountedObject> CreateCopy() const;
    ~LRefCountedObject() override = default;

    int32_t GetRefCount() const { return mRefCount.Get(); }
    int32_t GetContainedRefCount() const { return mContainedRefCount.Get(); }
    bool IsShared() const { return mRefCount.Get() > 1; }
    bool IsShareable() const { return mShareable; }
    // +1 when a contained object takes a reference to this object, -1 when it gives it up
    // (before the release, outside RemoveContainedReferences).
    void AdjustContainedRefCount(int32_t delta) const { mContainedRefCount.Add(delta); }
    // true: refused with the runtime error "ObjectBase/RefCountedObject : Line 29" while more
    // than one reference exists; false: always allowed.
    void SetUnshareable(bool unshareable);

    // The mangled name of the object's dynamic type, a leading '*' skipped.
    const char* GetTypeName() const;

protected:
    // Gives back a reference taken during construction, without destroying the object (a
    // constructor that hands itself to an owner keeps itself alive meanwhile).
    void DropConstructionReference() const { mRefCount.Decrement(); }

private:
    mutable AtomicCounter mRefCount;
    mutable AtomicCounter mContainedRefCount;
    mutable AtomicCounter mRemovalGuard;
    bool mShareable = true;
};

// The mangled name of a type as the compiler's type information gives it, a leading '*' skipped.
const char* MangledTypeName(const char* typeInfoName);

} // namespace NX

#include "ObjectBase/RCPtr.h"
