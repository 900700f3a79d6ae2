#include "ControlBase/ControlFactory.h"

#include "ControlBase/Control.h"
#include "ControlBase/RootWindow.h"
#include "ControlBase/SkinReader.h"
#include "Diagnostics/DebugTracer.h"
#include "Include/Assert.h"
#include "Include/Exception.h"

#include <fstream>
#include <iterator>

namespace NX {

namespace control_factory {

constexpr const char* kUnit = "ControlBase/ControlFactory";

// The whole file; false when it cannot be opened.
bool ReadWholeFile(const String& path, std::string& out)
{
    std::ifstream in(path.GetString(), std::ios::binary);
    if (!in)
        return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

void RefuseResourcePath(const String& path, int line)
{
    if (std::string(path.GetString()).compare(0, 2, "::") == 0)
        NX_THROW(std::runtime_error, "Bad Resource Path", kUnit, line);
}

} // namespace control_factory

LControlFactory::LControlFactory(const String& applicationName)
    : mApplicationName(applicationName), mReader(new LSkinReader(*this))
{}

LControlFactory::~LControlFactory() = default;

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

RCPtr<LControl> LControlFactory::CreateControlByName(const String& name,
                                                     const RCPtr<LRootWindow>& rootWindow)
{
    const RCPtr<LControlDescriptor> descriptor = FindControlDescriptor(name);
    if (!descriptor) {
        ReportAssertion(control_factory::kUnit, 156);
        return RCPtr<LControl>();
    }
    if (descriptor->layout)
        descriptor->layout->IsVisible = true;
    mUnregisteredCount = 0;
    const RCPtr<LControl> control = CreateControl(RCPtr<LControl>(), descriptor);
    if (!control)
        return control;
    if (rootWindow && !control->GetRootWindow())
        control->SetRootWindow(rootWindow);
    if (mUnregisteredCount != 0)
        ReportAssertion(control_factory::kUnit, 171);
    return control;
}

RCPtr<LControlDescriptor>
LControlFactory::CreateChildDescriptor(const RCPtr<LControlDescriptor>& source,
                                       const RCPtr<LLayoutDescriptor>& layout, const String& name)
{
    RCPtr<LControlDescriptor> copy = LControlDescriptor::Duplicate(source, name);
    if (copy)
        copy->layout = layout;
    return copy;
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

NXRESULT LControlFactory::LoadSkins(const String& folder, int lcid)
{
    String applicationFile, frameworkFile, skinFile;
    if (folder == String("::")) {
        mResourcePrefix = "::";
        applicationFile = "::APP_STRINGS";
        frameworkFile = "::FRAMEWORK_STRINGS";
        skinFile = "::APP_SKINS";
    } else {
        const std::string prefix = std::string(folder.GetString()) + "/";
        mResourcePrefix = prefix.c_str();
        applicationFile = (prefix + "StringTables.xml").c_str();
        frameworkFile = (prefix + "FrameworkStrings.xml").c_str();
        skinFile = (prefix + "Skins.xml").c_str();
    }
    const NXRESULT result = LoadStringTables(applicationFile, frameworkFile, lcid);
    if (result < 0)
        return result;
    return LoadSkinFile(skinFile);
}

NXRESULT LControlFactory::ReadStringFile(const String& path, int lcid, int& matches)
{
    std::string text;
    control_factory::ReadWholeFile(path, text);
    mLoadedLcid = lcid;
    return mReader->ReadStringTables(text.data(), text.size(), lcid, matches);
}

NXRESULT LControlFactory::LoadStringTables(const String& applicationFile,
                                           const String& frameworkFile, int lcid)
{
    control_factory::RefuseResourcePath(applicationFile, 407);
    int matches = 0;
    ReadStringFile(applicationFile, lcid, matches);
    if (matches == 0) {
        const int fallback = (lcid == 1028 || lcid == 3076 || lcid == 5124) ? 31748 : (lcid & 0xFF);
        ReadStringFile(applicationFile, fallback, matches);
        if (matches == 0) {
            ReportAssertion(control_factory::kUnit, 437);
            ReadStringFile(applicationFile, 9, matches);
        }
    }
    const int reached = mLoadedLcid;
    control_factory::RefuseResourcePath(frameworkFile, 478);
    matches = 0;
    ReadStringFile(frameworkFile, reached, matches);
    if (matches == 0) {
        ReportAssertion(control_factory::kUnit, 492);
        ReadStringFile(frameworkFile, 9, matches);
        // The LCID of the application's strings stays the one font translations compare with.
        mLoadedLcid = reached;
    }
    return NX_OK;
}

NXRESULT LControlFactory::LoadSkinFile(const String& path)
{
    control_factory::RefuseResourcePath(path, 286);
    std::string text;
    if (!control_factory::ReadWholeFile(path, text) || text.empty())
        return NX_E_FAIL;
    const NXRESULT result = ParseXml(text.data(), text.size());
    mCurrentSkin = 0;
    return result;
}

NXRESULT LControlFactory::ParseXml(const char* buffer, size_t length)
{
    if (!buffer)
        return NX_E_FAIL;
    if (length == 0)
        length = std::strlen(buffer);
    try {
        return mReader->ReadSkin(buffer, length);
    } catch (const std::exception&) {
        return NX_E_FAIL;
    }
}

String LControlFactory::GetLastParseError(int& line) const
{
    line = mReader->GetLastErrorLine();
    return String(mReader->GetLastError().c_str());
}

RCPtr<LStringTable> LControlFactory::OpenStringTable(const String& id)
{
    RCPtr<LStringTable>& table = mTables[id.GetString()];
    if (!table)
        table = new LStringTable;
    return table;
}

int LControlFactory::GetSkinFont(String& name, float& size, int& style) const
{
    const RCPtr<LSkinDescriptor> skin = GetCurrentSkin();
    if (!skin)
        return 1;
    int result = 1;
    if (!skin->fontName.IsEmpty()) {
        name = skin->fontName;
        result = 0;
    }
    if (skin->fontSize >= 1.0f) {
        size = skin->fontSize;
        result = 0;
    }
    if (skin->fontStyle != -1) {
        style = skin->fontStyle;
        result = 0;
    }
    return result;
}

RCPtr<LStringTable> LControlFactory::GetApplicationStringTable() const
{
    return GetStringTable(String(("|" + std::string(mApplicationName.GetString())).c_str()));
}

RCPtr<LStringTable> LControlFactory::GetStringTable(const String& key) const
{
    auto it = mTables.find(key.GetString());
    if (it != mTables.end() && it->second)
        return it->second->Clone();
    const RCPtr<LSkinDescriptor> skin = GetCurrentSkin();
    return skin ? skin->GetStringTable(key) : RCPtr<LStringTable>();
}

RCPtr<LStringTable> LControlFactory::GetStringTable(const RCPtr<LControl>& parent,
                                                    const String& name) const
{
    std::string id = mApplicationName.GetString();
    if (parent && parent->GetDescriptor())
        id = parent->GetDescriptor()->className.GetString();
    id += "|";
    id += name.GetString();
    auto it = mTables.find(id);
    if (it != mTables.end() && it->second)
        return it->second->Clone();
    const RCPtr<LSkinDescriptor> skin = GetCurrentSkin();
    return skin ? skin->GetStringTable(name) : RCPtr<LStringTable>();
}

} // namespace NX
