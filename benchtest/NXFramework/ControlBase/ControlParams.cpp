// The out-of-line parts of the parameter objects that hold controls.
#include "ControlBase/Control.h"
#include "ControlBase/KeyParam.h"
#include "ControlBase/MenuItemUpdater.h"
#include "ControlBase/SiblingKeyParam.h"

namespace NX {

LKeyParam::LKeyParam(const KeyCode& key, int32_t keyValue)
    : keyCode(key.code), sideMask(key.modifierPairs), extraByte(key.extra), value(keyValue)
{}

LKeyParam::~LKeyParam() = default;

RCPtr<LControl> LKeyParam::GetLastControl() const
{
    const int n = controls.GetCount();
    return n > 0 ? controls[n - 1] : RCPtr<LControl>();
}

LSiblingKeyParam::LSiblingKeyParam(const KeyCode& key, const RCPtr<LControl>& sourceControl)
    : keyCode(key.code), keyFlags(key.modifierPairs), keyByte(key.extra), source(sourceControl)
{}

LSiblingKeyParam::~LSiblingKeyParam() = default;

RCPtr<LSiblingKeyParam> CreateSiblingKeyParam(const KeyCode& key, const RCPtr<LControl>& source)
{
    return RCPtr<LSiblingKeyParam>(new LSiblingKeyParam(key, source));
}

LMenuItemUpdater::LMenuItemUpdater(const RCPtr<LControl>& control) : mControl(control) {}

LMenuItemUpdater::~LMenuItemUpdater() = default;

void LMenuItemUpdater::Detach()
{
    mControl = nullptr;
}

} // namespace NX
