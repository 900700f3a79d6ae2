// LControlDescriptor: a skin's description of one control: its class name (the factory's key),
// the control name, the cached create function, the child descriptors in order, the look set, the
// layout descriptor (cloned per control) and the create parameters. Shared and read-only once the
// skin is read. Message thread.
#pragma once

#include "ControlBase/LayoutDescriptor.h"
#include "ControlBase/LookDescriptor.h"

#include <map>
#include <string>

namespace NX {

class LControl;
class LControlDescriptor;

typedef RCPtr<LControl> (*ControlCreateFunction)(const RCPtr<LControl>& parent,
                                                 const RCPtr<LControlDescriptor>& descriptor);

// The looks of a control with their font settings.
struct LookSet
{
    RCPtrArray<LLookDescriptor, 1, 0> looks;
    bool useParentFont = true;
    bool sizeRelative = false;
    String fontName;
    float fontSize = 0.0f;
    int fontStyle = -1;
};

class LControlDescriptor : public virtual LRefCountedObject
{
public:
    LControlDescriptor(const String& className, const String& controlName);
    ~LControlDescriptor() override = default;

    // Orders descriptors by layout order, equal ones by their place in the sequence being sorted.
    struct LayoutLessFunctor
    {
        bool operator()(const RCPtr<LControlDescriptor>& a,
                        const RCPtr<LControlDescriptor>& b) const;
    };

    // A new description with the source's class, name (or newName when not empty), children,
    // look set, layout, create parameters, look list and create function; the layout object is
    // shared until one of the two gets a new one.
    static RCPtr<LControlDescriptor> Duplicate(const RCPtr<LControlDescriptor>& source,
                                               const String& newName);
    // Orders the children by layout order; equal ones keep their order.
    void SortChildren();

    // The create parameter of a key; empty when absent.
    String GetCreateParam(const char* key) const;
    bool HasCreateParam(const char* key) const { return createParams.count(key) != 0; }
    void SetCreateParam(const char* key, const String& value)
    {
        createParams[key] = value.GetString();
    }
    // The first child descriptor of that name, or null.
    RCPtr<LControlDescriptor> FindChildDescriptor(const String& name) const;
    RCPtr<LControlDescriptor> AddChild(const RCPtr<LControlDescriptor>& child)
    {
        children.Add(child);
        return child;
    }

    String className;
    String controlName;
    ControlCreateFunction createFunction = nullptr;
    RCPtrArray<LControlDescriptor, 1, 0> children;
    LookSet lookSet;
    RCPtr<LLayoutDescriptor> layout;
    std::map<std::string, std::string> createParams;
    // The look list the skin file gave the control (its looks are taken when the control's
    // description ends); null for descriptions built in code.
    RCPtr<LLookList> lookList;
    bool hasSkin = false;
};

// Whether a create parameter's text counts as "true": lower case, surrounding blanks, tabs and
// line ends removed.
bool IsCreateParamTrue(const String& value);

} // namespace NX
