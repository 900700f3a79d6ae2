// Version bindings: each knows the name of the label that shows one version of the unit's parts
// and how to read that version anew (a USB device descriptor, a MIDI identity inquiry, a shell
// command's output, a file, a fixed text). VersionInfoBindingFactory holds the built-in bindings
// and those the application adds at start-up. GetVersion blocks its caller while it reads
// (the user-interface thread); the factory is built once, on first use, from any thread.
#pragma once

#include "ObjectBase/RefCountedObject.h"
#include "Utilities/Storage/RCPtrArray.h"
#include "Utilities/Storage/StringT.h"

#include <cstdint>
#include <mutex>

namespace NX {

class IVersionInfoBinding
{
public:
    virtual ~IVersionInfoBinding() = default;
    virtual String GetLabelName() = 0;
    // True with the version in out; false with "UNKNOWN" in out when the source gives none.
    virtual bool GetVersion(String& out) = 0;
};

class LIVersionInfoBinding : public virtual LRefCountedObject, public IVersionInfoBinding
{};

// The sources of the bindings: the label name first, then what the version is read from.
struct BindToUSBDeviceDescriptor
{
    String labelName;
    uint16_t vendorID;
    uint16_t productID;
};
struct BindToMidiInquiryHwRevision
{
    String labelName;
    int32_t functionID;
};
struct BindToCommandOutput
{
    String labelName;
    String commandLine;
};
struct BindToFileContent
{
    String labelName;
    String path;
};
struct BindToFixedVersion
{
    String labelName;
    String version;
};

// A binding of a source; the source's type chooses how the version is read.
template <class T>
class LVersionInfoBinding : public LIVersionInfoBinding, public T
{
public:
    explicit LVersionInfoBinding(const T& source) : T(source) {}
    String GetLabelName() override { return T::labelName; }
    bool GetVersion(String& out) override;
};

class IVersionInfoBingingFactory
{
public:
    virtual ~IVersionInfoBingingFactory() = default;
    virtual RCPtrArray<LIVersionInfoBinding, 1, 0> GetBindings() = 0;
};

class VersionInfoBindingFactory : public IVersionInfoBingingFactory
{
public:
    // The one factory, with the built-in bindings in their order.
    static VersionInfoBindingFactory& GetInstance();

    // A new array holding the bindings, in order.
    RCPtrArray<LIVersionInfoBinding, 1, 0> GetBindings() override;
    void AddBinding(const RCPtr<LIVersionInfoBinding>& binding);

    // The text of a bcdDevice value: its four 4-bit digits in decimal, "." after the second, then
    // the value in hexadecimal ("01.23 (0123)").
    static String FormatDeviceRelease(uint16_t bcdDevice);

private:
    VersionInfoBindingFactory();
    void CreateBuiltInBindings();

    std::mutex mMutex;
    RCPtrArray<LIVersionInfoBinding, 1, 0> mBindings;
};

} // namespace NX
