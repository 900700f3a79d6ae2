// LControlFactory: makes controls from skin descriptors. It keeps the map from control class
// names to create functions, the loaded skins with the current skin index, and the string tables.
// An unregistered class name is traced, counted and built as a panel. LoadSkins reads the skin
// files of a folder (LSkinReader); skins built in code are added with AddSkin. Message thread.
#pragma once

#include "ControlBase/SkinDescriptor.h"

#include <memory>

#include <map>
#include <string>
#include <vector>

namespace NX {

class LRootWindow;
class LSkinReader;

class LControlFactory : public virtual LRefCountedObject
{
public:
    explicit LControlFactory(const String& applicationName = String());
    ~LControlFactory() override;

    // Keeps the first create function of a name; 0.
    NXRESULT RegisterControlClass(const String& className, ControlCreateFunction create);
    ControlCreateFunction FindCreateFunction(const String& className) const;
    // The create function of the descriptor (cached in it) called with the parent.
    RCPtr<LControl> CreateControl(const RCPtr<LControl>& parent,
                                  const RCPtr<LControlDescriptor>& descriptor);
    // The named top-level control of the current skin, with its children, made visible and
    // attached to the root window; null (reported) for an unknown name. Classes found
    // unregistered while it is made are reported at the end.
    RCPtr<LControl> CreateControlByName(const String& name, const RCPtr<LRootWindow>& rootWindow);
    // A description for an item made from a template: the template's duplicate with the name and
    // the layout given; the rest stays shared with the template.
    RCPtr<LControlDescriptor> CreateChildDescriptor(const RCPtr<LControlDescriptor>& source,
                                                    const RCPtr<LLayoutDescriptor>& layout,
                                                    const String& name);
    RCPtr<LControlDescriptor> FindControlDescriptor(const String& name) const;
    // The current skin's descriptor of the control's name, handed to its ApplyDescriptor;
    // 0x80000008 for a null control or a name the skin does not describe.
    NXRESULT ApplySkin(const RCPtr<LControl>& control);

    // "StringTables.xml", "FrameworkStrings.xml" and "Skins.xml" of the folder for a locale (LCID):
    // the skin file's result, or the string tables' negative one. The folder "::" (embedded
    // resources) throws "Bad Resource Path".
    NXRESULT LoadSkins(const String& folder, int lcid);
    // The two string-table files for the LCID, with its fallbacks (the Chinese group to 31748,
    // else the primary language, then English, 9); 0. A path that begins with "::" throws.
    NXRESULT LoadStringTables(const String& applicationFile, const String& frameworkFile, int lcid);
    // 0, or 0x80000008 when the file cannot be read or parsed; a "::" path throws.
    NXRESULT LoadSkinFile(const String& path);
    // A skin document in memory (length 0: up to its terminating zero); 0 or 0x80000008.
    NXRESULT ParseXml(const char* buffer, size_t length);
    // The parser's last error text and line (empty text after a good read).
    String GetLastParseError(int& line) const;
    int GetLoadedLcid() const { return mLoadedLcid; }
    const String& GetApplicationName() const { return mApplicationName; }
    void SetApplicationName(const String& name) { mApplicationName = name; }
    // The folder that image files of parts are read from, with its "/".
    const String& GetResourcePrefix() const { return mResourcePrefix; }
    void SetResourcePrefix(const String& prefix) { mResourcePrefix = prefix; }
    // The string table of the ID, made empty when absent (the reader fills it).
    RCPtr<LStringTable> OpenStringTable(const String& id);
    // The skin's default font from the current skin: each part written only when given (a name
    // not empty, a size of at least 1, a style other than -1); 0 when one was written, else 1.
    int GetSkinFont(String& name, float& size, int& style) const;
    RCPtr<LStringTable> GetApplicationStringTable() const;
    RCPtr<LStringTable> GetFrameworkStringTable() const { return GetStringTable("Framework"); }

    // Adds a skin; its index.
    int AddSkin(const RCPtr<LSkinDescriptor>& skin)
    {
        mSkins.push_back(skin);
        return static_cast<int>(mSkins.size()) - 1;
    }
    int GetSkinCount() const { return static_cast<int>(mSkins.size()); }
    int GetCurrentSkinIndex() const { return mCurrentSkin; }
    void SetCurrentSkinIndex(int index) { mCurrentSkin = index; }
    RCPtr<LSkinDescriptor> GetCurrentSkin() const;

    // A copy of the string table of an ID ("Framework", "|" and the application name, ...),
    // else the current skin's table of that key; null when neither exists.
    RCPtr<LStringTable> GetStringTable(const String& key) const;
    // The table of a control made under parent: the ID is the class of the parent's description
    // (the application name without a parent), "|" and the name; skins built in code give theirs
    // by the name.
    RCPtr<LStringTable> GetStringTable(const RCPtr<LControl>& parent, const String& name) const;
    void SetStringTable(const String& key, const RCPtr<LStringTable>& table)
    {
        mTables[key.GetString()] = table;
    }
    static const char* ApplicationTableKey() { return "Application"; }

    int GetUnregisteredCount() const { return mUnregisteredCount; }

private:
    NXRESULT ReadStringFile(const String& path, int lcid, int& matches);

    String mApplicationName;
    String mResourcePrefix;
    int mLoadedLcid = 9;
    std::unique_ptr<LSkinReader> mReader;
    std::map<std::string, ControlCreateFunction> mCreateFunctions;
    std::vector<RCPtr<LSkinDescriptor>> mSkins;
    std::map<std::string, RCPtr<LStringTable>> mTables;
    int mCurrentSkin = 0;
    int mUnregisteredCount = 0;
};

} // namespace NX
