#include "ObjectBase/RefCountedObject.h"

#include "Diagnostics/DebugTracer.h"
#include "Utilities/Storage/StringT.h"

#include <typeinfo>

namespace NX {

const char* MangledTypeName(const char* typeInfoName)
{
    return typeInfoName[0] == '*' ? typeInfoName + 1 : typeInfoName;
}

const char* LRefCountedObject::GetTypeName() const
{
    return MangledTypeName(typeid(*this).name());
}

LRefCountedObject& LRefCountedObject::operator=(const LRefCountedObject&)
{
    ThrowException<std::domain_error>("Invalid Assignment of RefCountedObject",
                                      "ObjectBase/RefCountedObject", 21);
}

String LRefCountedObject::ToString() const
{
    String text("LRefCountedObject::ToString() not overridden. Returning TypeName: ");
    text += String(GetTypeName());
    return text;
}

void LRefCountedObject::Undo()
{
    ThrowException<std::logic_error>("Undo() not implemented for RefCountedObject",
                                     NX_HEADER_PATH "ObjectBase/RefCountedObject", 155);
}

int32_t LRefCountedObject::Release() const
{
    const int32_t contained = mContainedRefCount.Get();
    if (contained > 0 && mRemovalGuard.Get() == 0 && mRefCount.Get() == contained + 1) {
        mRemovalGuard.Increment();
        try {
            const_cast<LRefCountedObject*>(this)->RemoveContainedReferences();
        } catch (...) {
            mRemovalGuard.Decrement();
            throw;
        }
        mRemovalGuard.Decrement();
        const int32_t left = mRefCount.Get();
        if (left != 1) {
            DebugTracer::GetInstance().TraceLine(
                1, "%s RefCount == %u after RemoveContainedReferences (ContainedRefCount == %u)",
                GetTypeName(), static_cast<unsigned>(left),
                static_cast<unsigned>(mContainedRefCount.Get()));
            ReportAssertion("ObjectBase/RefCountedObject", 186);
        }
    }
    const int32_t count = mRefCount.Decrement();
    if (count == 0)
        delete this;
    return count;
}

NXRESULT LRefCountedObject::RemoveContainedReferences()
{
    if (mContainedRefCount.Get() == 0 && mRefCount.Get() == 1)
        return NX_OK;
    ReportAssertion("ObjectBase/RefCountedObject", 217);
    return NX_E_FAIL;
}

RCPtr<LRefCountedObject> LRefCountedObject::CreateCopy() const
{
    ThrowException<std::logic_error>("CreateCopy() not implemented for RefCountedObject",
                                     NX_HEADER_PATH "ObjectBase/RefCountedObject", 233);
}

void LRefCountedObject::SetUnshareable(bool unshareable)
{
    if (unshareable && mRefCount.Get() > 1)
        ThrowException<std::runtime_error>("", "ObjectBase/RefCountedObject", 29);
    mShareable = !unshareable;
}

} // namespace NX
