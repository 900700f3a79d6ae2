#include "ControlBase/ControlFactory.h"

#include "ControlBase/Control.h"
#include "ControlBase/RootWindow.h"
#include "Diagnostics/DebugTracer.h"
#include "Include/Assert.h"

namespace NX {

NXRESULT LControlFactory::RegisterControlClass(const String& className,
                                               ControlCreateFunction create)
{
    mCreateFunctions.emplace(className.GetString(), create);
    return NX_OK;
}

ControlCreateFunction LControlFactory::FindCreateFunction(const String& className) const
{
    auto it = mCreateFunctions.find(className.GetString());
    return it == mCreateFunctions.end() ? nullptr : it->second;
}

RCPtr<LControl> LControlFactory::CreateControl(const RCPtr<LControl>& parent,
                                               const RCPtr<LControlDescriptor>& descriptor)
{
    if (!descriptor)
        return RCPtr<LControl>();
    if (!descriptor->createFunction) {
        descriptor->createFunction = FindCreateFunction(descriptor->className);
        if (!descriptor->createFunction) {
            DebugTracer::GetInstance().Trace(1, "%s not registered.\n",
                                             descriptor->className.GetString());
            ++mUnregisteredCount;
            descriptor->createFunction = FindCreateFunction("Framework.Panel");
        }
    }
    if (!descriptor->createFunction) {
        ReportAssertion("ControlBase/ControlFactory", 180);
        return RCPtr<LControl>();
    }
    return descriptor->createFunction(parent, descriptor);
}

RCPtr<LControl> LControlFactory::CreateControlByName(const String& name, const RCPtr<LRootWindow>&)
{
    const RCPtr<LControlDescriptor> descriptor = FindControlDescriptor(name);
    if (!descriptor)
        return RCPtr<LControl>();
    return CreateControl(RCPtr<LControl>(), descriptor);
}

RCPtr<LSkinDescriptor> LControlFactory::GetCurrentSkin() const
{
    if (mCurrentSkin < 0 || mCurrentSkin >= static_cast<int>(mSkins.size()))
        return RCPtr<LSkinDescriptor>();
    return mSkins[static_cast<size_t>(mCurrentSkin)];
}

RCPtr<LControlDescriptor> LControlFactory::FindControlDescriptor(const String& name) const
{
    const RCPtr<LSkinDescriptor> skin = GetCurrentSkin();
    return skin ? skin->FindControlDescriptor(name) : RCPtr<LControlDescriptor>();
}

NXRESULT LControlFactory::ApplySkin(const RCPtr<LControl>& control)
{
    if (!control)
        return NX_E_FAIL;
    const RCPtr<LControlDescriptor> descriptor = FindControlDescriptor(control->GetName());
    if (!descriptor)
        return NX_E_FAIL;
    return control->ApplyDescriptor(descriptor);
}

NXRESULT LControlFactory::LoadSkins(const String&, int)
{
    return NX_E_NOT_IMPLEMENTED;
}

RCPtr<LStringTable> LControlFactory::GetStringTable(const String& key) const
{
    auto it = mTables.find(key.GetString());
    if (it != mTables.end())
        return it->second;
    const RCPtr<LSkinDescriptor> skin = GetCurrentSkin();
    return skin ? skin->GetStringTable(key) : RCPtr<LStringTable>();
}

RCPtr<LStringTable> LControlFactory::GetStringTable(const RCPtr<LControl>&,
                                                    const String& name) const
{
    const RCPtr<LSkinDescriptor> skin = GetCurrentSkin();
    return skin ? skin->GetStringTable(name) : RCPtr<LStringTable>();
}

} // namespace NX
