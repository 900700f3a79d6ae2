// LSkinReader: reads the skin files into the factory's descriptors: the string-table files
// ("StringTables.xml", "FrameworkStrings.xml") for one locale, and the skin file ("Skins.xml") with
// its colorizers, parts, looks, look lists, skins and control trees. The files are outside input:
// elements out of place, bad indexes and image names that leave the resource folder are reported
// and skipped. Its tables of colorizers, parts, looks and look lists keep growing over later
// reads. Message thread (start-up).
#pragma once

#include "ControlBase/SkinDescriptor.h"
#include "ControlBase/VisualPartDescriptor.h"
#include "Include/NXResult.h"

#include <map>
#include <string>
#include <vector>

namespace NX {

class LControlFactory;

class LSkinReader
{
public:
    explicit LSkinReader(LControlFactory& factory) : mFactory(factory) {}
    LSkinReader(const LSkinReader&) = delete;
    LSkinReader& operator=(const LSkinReader&) = delete;

    // One string-table document read for the LCID; the number of its "Locale" elements that
    // matched is added to matches. 0, or 0x80000008 when the XML is malformed.
    NXRESULT ReadStringTables(const char* data, size_t length, int lcid, int& matches);
    // The skin document; 0, or 0x80000008 when the XML is malformed or a control description
    // lacks its class or name (what was read before stays).
    NXRESULT ReadSkin(const char* data, size_t length);

    // The last parser error (text and line); empty when the last read succeeded.
    const std::string& GetLastError() const { return mLastError; }
    int GetLastErrorLine() const { return mLastErrorLine; }

    // The values of the attribute rules of the format.
    static int32_t ReadInteger(const char* text);
    static int32_t ReadDecimal(const char* text);
    static float ReadNumber(const char* text);

private:
    struct Attributes;
    struct PendingFont
    {
        bool inherits = false;
        bool relative = false;
        String name;
        float size = 0.0f;
        int32_t style = -1;
    };

    NXRESULT Parse(const char* data, size_t length);
    static void OnStart(void* self, const char* name, const char** attributes);
    static void OnEnd(void* self, const char* name);
    static void OnText(void* self, const char* text, int length);
    void Start(const std::string& name, const Attributes& attributes);
    void End(const std::string& name);
    void Text(const char* text, int length);

    void StartStringTableElement(const std::string& name, const Attributes& attributes);
    void StartSkinElement(const std::string& name, const Attributes& attributes);
    void ReadColorizer(const Attributes& attributes);
    void ReadPart(const Attributes& attributes);
    void ReadLook(const Attributes& attributes);
    void ReadClientPart(const Attributes& attributes);
    void ReadTextProperties(const Attributes& attributes);
    void ReadNonClientPart(const Attributes& attributes);
    void ReadLookList(const Attributes& attributes);
    void ReadSkinElement(const Attributes& attributes);
    void ReadFontTranslation(const Attributes& attributes);
    void ReadSubControl(const Attributes& attributes);
    void ReadLayout(const Attributes& attributes, LLayoutDescriptor& layout, bool topLevel);
    void EndSubControl();
    // A resource file name under the resource folder; empty (reported) when it would leave it.
    String ResourcePath(const String& fileName);
    RCPtr<LControlDescriptor> Current() const
    {
        return mDescriptors.empty() ? RCPtr<LControlDescriptor>() : mDescriptors.back();
    }

    LControlFactory& mFactory;
    bool mSkinMode = false;
    bool mSkipRoot = true;
    bool mStopped = false;
    void* mParser = nullptr;
    std::string mLastError;
    int mLastErrorLine = 0;

    // String-table reading.
    int mLcid = 9;
    int mMatches = 0;
    RCPtr<LStringTable> mTable;
    std::string mStringId;
    bool mCapturing = false;

    // Skin reading. The descriptor stack holds a null entry for a skipped control description.
    std::vector<RCPtr<LControlDescriptor>> mDescriptors;
    RCPtr<LControlDescriptor> mRoot;
    RCPtr<LSkinDescriptor> mSkin;
    RCPtr<LLookDescriptor> mLook;
    RCPtr<LLookList> mLookList;
    RCPtr<LStringTable> mCreateParams;
    bool mInLooks = false;
    bool mInCreateParam = false;
    bool mParamHasText = false;
    std::string mParamName;
    std::string mParamText;
    int mNonClientCount = -1;
    PendingFont mPendingFont;
    bool mFontLocaleSet = false;
    int32_t mFontLocale = 0;
    std::map<std::string, std::string> mFontTranslations;
    std::map<std::string, RCPtr<LFillDescription>> mColorizers;
    std::map<std::string, RCPtr<LVisualPartDescriptor>> mParts;
    std::map<std::string, RCPtr<LLookDescriptor>> mLooks;
    std::map<std::string, RCPtr<LLookList>> mLookLists;
};

} // namespace NX
