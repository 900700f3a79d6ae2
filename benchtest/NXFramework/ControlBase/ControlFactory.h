// LControlFactory: makes controls from skin descriptors. It keeps the map from control class
// names to create functions, the loaded skins with the current skin index, and the string tables.
// An unregistered class name is traced, counted and built as a panel. Reading skin files belongs
// to the skins subsystem: LoadSkins is its entry point; skins built in code are added with
// AddSkin. Message thread.
#pragma once

#include "ControlBase/SkinDescriptor.h"

#include <map>
#include <string>
#include <vector>

namespace NX {

class LRootWindow;

class LControlFactory : public virtual LRefCountedObject
{
public:
    LControlFactory() = default;
    ~LControlFactory() override = default;

    // Keeps the first create function of a name; 0.
    NXRESULT RegisterControlClass(const String& className, ControlCreateFunction create);
    ControlCreateFunction FindCreateFunction(const String& className) const;
    // The create function of the descriptor (cached in it) called with the parent.
    RCPtr<LControl> CreateControl(const RCPtr<LControl>& parent,
                                  const RCPtr<LControlDescriptor>& descriptor);
    // The named control of the current skin, with its children, for the root window.
    RCPtr<LControl> CreateControlByName(const String& name, const RCPtr<LRootWindow>& rootWindow);
    RCPtr<LControlDescriptor> FindControlDescriptor(const String& name) const;
    // The current skin's descriptor of the control's name, handed to its ApplyDescriptor;
    // 0x80000008 for a null control or a name the skin does not describe.
    NXRESULT ApplySkin(const RCPtr<LControl>& control);

    // Skins read from a folder for a language: the skins subsystem's reader (not available here:
    // 0x80000001).
    NXRESULT LoadSkins(const String& folder, int language);
    void AddSkin(const RCPtr<LSkinDescriptor>& skin) { mSkins.push_back(skin); }
    int GetSkinCount() const { return static_cast<int>(mSkins.size()); }
    int GetCurrentSkinIndex() const { return mCurrentSkin; }
    void SetCurrentSkinIndex(int index) { mCurrentSkin = index; }
    RCPtr<LSkinDescriptor> GetCurrentSkin() const;

    // The string table of a key ("Framework", or the application's under ApplicationTableKey).
    RCPtr<LStringTable> GetStringTable(const String& key) const;
    // The table registered for a control (by its name) in the current skin.
    RCPtr<LStringTable> GetStringTable(const RCPtr<LControl>& parent, const String& name) const;
    void SetStringTable(const String& key, const RCPtr<LStringTable>& table)
    {
        mTables[key.GetString()] = table;
    }
    static const char* ApplicationTableKey() { return "Application"; }

    int GetUnregisteredCount() const { return mUnregisteredCount; }

private:
    std::map<std::string, ControlCreateFunction> mCreateFunctions;
    std::vector<RCPtr<LSkinDescriptor>> mSkins;
    std::map<std::string, RCPtr<LStringTable>> mTables;
    int mCurrentSkin = 0;
    int mUnregisteredCount = 0;
};

} // namespace NX
