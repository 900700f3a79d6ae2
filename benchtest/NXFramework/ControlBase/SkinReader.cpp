#include "ControlBase/SkinReader.h"

#include "ControlBase/ControlFactory.h"
#include "Include/Assert.h"
#include "Include/Exception.h"
#include "Utilities/Graphics/Bitmap.h"

#include <expat.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace NX {

namespace {

constexpr const char* kUnit = "ControlBase/ControlFactory";

} // namespace

// The attributes of one element as expat gives them (name, value, name, value, ..., null).
struct LSkinReader::Attributes
{
    const char** list;

    const char* Get(const char* name) const
    {
        for (const char** a = list; a && a[0]; a += 2)
            if (std::strcmp(a[0], name) == 0)
                return a[1];
        return nullptr;
    }
    bool Has(const char* name) const { return Get(name) != nullptr; }
    String Text(const char* name) const
    {
        const char* value = Get(name);
        return value ? String(value) : String();
    }
};

// ---------------------------------------------------------------------------------------------
// Value rules

int32_t LSkinReader::ReadInteger(const char* text)
{
    if (!text)
        return 0;
    if (text[0] == '0' && text[1] == 'x') {
        int32_t value = 0;
        for (int i = 2; i < 6 && std::isxdigit(static_cast<unsigned char>(text[i])); ++i) {
            const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
            value = value * 16 + (c <= '9' ? c - '0' : c - 'a' + 10);
        }
        return value;
    }
    return ReadDecimal(text);
}

int32_t LSkinReader::ReadDecimal(const char* text)
{
    if (!text)
        return 0;
    const long long value = std::strtoll(text, nullptr, 10);
    return static_cast<int32_t>(std::max<long long>(INT_MIN, std::min<long long>(INT_MAX, value)));
}

float LSkinReader::ReadNumber(const char* text)
{
    if (!text)
        return 0.0f;
    // Plain decimal notation only: no hexadecimal floats, infinities or NaNs.
    const char* p = text;
    while (std::isspace(static_cast<unsigned char>(*p)))
        ++p;
    if (*p == '+' || *p == '-')
        ++p;
    if (!(std::isdigit(static_cast<unsigned char>(*p)) ||
          (*p == '.' && std::isdigit(static_cast<unsigned char>(p[1])))) ||
        (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')))
        return 0.0f;
    return static_cast<float>(std::strtod(text, nullptr));
}

// ---------------------------------------------------------------------------------------------
// Parsing

NXRESULT LSkinReader::ReadStringTables(const char* data, size_t length, int lcid, int& matches)
{
    mSkinMode = false;
    mLcid = lcid;
    mMatches = 0;
    mCapturing = false;
    mTable = nullptr;
    mStringId.clear();
    const NXRESULT result = Parse(data, length);
    mCapturing = false;
    matches += mMatches;
    return result;
}

NXRESULT LSkinReader::ReadSkin(const char* data, size_t length)
{
    mSkinMode = true;
    mInCreateParam = false;
    mInLooks = false;
    mDescriptors.clear();
    mCreateParams = nullptr;
    const NXRESULT result = Parse(data, length);
    mDescriptors.clear();
    return result;
}

NXRESULT LSkinReader::Parse(const char* data, size_t length)
{
    mSkipRoot = true;
    mStopped = false;
    mLastError.clear();
    mLastErrorLine = 0;
    XML_Parser parser = XML_ParserCreate(nullptr);
    if (!parser)
        return NX_E_FAIL;
    mParser = parser;
    XML_SetUserData(parser, this);
    XML_SetElementHandler(parser, &LSkinReader::OnStart, &LSkinReader::OnEnd);
    XML_SetCharacterDataHandler(parser, &LSkinReader::OnText);
    NXRESULT result = NX_OK;
    if (XML_Parse(parser, data ? data : "", static_cast<int>(std::min<size_t>(length, INT_MAX)),
                  XML_TRUE) != XML_STATUS_OK) {
        if (mLastError.empty()) {
            mLastError = XML_ErrorString(XML_GetErrorCode(parser));
            mLastErrorLine = static_cast<int>(XML_GetCurrentLineNumber(parser));
        }
        result = NX_E_FAIL;
    }
    XML_ParserFree(parser);
    mParser = nullptr;
    return result;
}

// Handler exceptions must not unwind through the parser: they stop it and become its error.
void LSkinReader::OnStart(void* self, const char* name, const char** attributes)
{
    LSkinReader* reader = static_cast<LSkinReader*>(self);
    if (reader->mStopped)
        return;
    try {
        reader->Start(name, Attributes{attributes});
    } catch (const std::exception& e) {
        reader->mLastError = e.what();
        reader->mLastErrorLine =
            static_cast<int>(XML_GetCurrentLineNumber(static_cast<XML_Parser>(reader->mParser)));
        reader->mStopped = true;
        XML_StopParser(static_cast<XML_Parser>(reader->mParser), XML_FALSE);
    }
}

void LSkinReader::OnEnd(void* self, const char* name)
{
    LSkinReader* reader = static_cast<LSkinReader*>(self);
    if (!reader->mStopped)
        reader->End(name);
}

void LSkinReader::OnText(void* self, const char* text, int length)
{
    LSkinReader* reader = static_cast<LSkinReader*>(self);
    if (!reader->mStopped)
        reader->Text(text, length);
}

void LSkinReader::Start(const std::string& name, const Attributes& attributes)
{
    if (mSkipRoot) {
        mSkipRoot = false;
        return;
    }
    if (mSkinMode)
        StartSkinElement(name, attributes);
    else
        StartStringTableElement(name, attributes);
}

void LSkinReader::Text(const char* text, int length)
{
    if (!mSkinMode) {
        if (mCapturing && mTable)
            mTable->AppendString(mStringId, text, static_cast<size_t>(length));
        return;
    }
    if (!mInCreateParam)
        return;
    if (!mCreateParams) {
        ReportAssertion(kUnit, 1185);
        return;
    }
    mParamText.append(text, static_cast<size_t>(length));
    mParamHasText = true;
}

// ---------------------------------------------------------------------------------------------
// String tables

void LSkinReader::StartStringTableElement(const std::string& name, const Attributes& attributes)
{
    if (name == "Application") {
        if (!attributes.Has("Name"))
            ReportAssertion(kUnit, 1013);
        const String appName = attributes.Text("Name");
        if (!(appName == mFactory.GetApplicationName()))
            mFactory.SetApplicationName(appName);
    } else if (name == "StringTable") {
        if (!attributes.Has("ID"))
            ReportAssertion(kUnit, 1021);
        mTable = mFactory.OpenStringTable(attributes.Text("ID"));
    } else if (name == "String") {
        if (!attributes.Has("ID")) {
            ReportAssertion(kUnit, 1031);
            return;
        }
        mStringId = attributes.Get("ID");
    } else if (name == "Locale") {
        if (!attributes.Has("LCID") || ReadInteger(attributes.Get("LCID")) != mLcid)
            return;
        ++mMatches;
        // A text needs its table and its string name.
        if (!mTable || mStringId.empty()) {
            ReportAssertion(kUnit, 1044);
            return;
        }
        mTable->AppendString(mStringId, "", 0);
        mCapturing = true;
    }
}

// ---------------------------------------------------------------------------------------------
// Skin file

void LSkinReader::StartSkinElement(const std::string& name, const Attributes& attributes)
{
    if (name == "Skins" || name == "Parts" || name == "Colorizers") {
    } else if (name == "Looks") {
        mInLooks = true;
    } else if (name == "LookLists") {
        mDescriptors.clear();
    } else if (name == "NonClientParts") {
        mNonClientCount = -1;
    } else if (name == "Application") {
        if (!attributes.Has("Name"))
            ReportAssertion(kUnit, 1013);
        const String appName = attributes.Text("Name");
        if (!(appName == mFactory.GetApplicationName()))
            mFactory.SetApplicationName(appName);
    } else if (name == "Colorizer") {
        ReadColorizer(attributes);
    } else if (name == "Part") {
        ReadPart(attributes);
    } else if (name == "Look") {
        ReadLook(attributes);
    } else if (name == "ClientPart") {
        ReadClientPart(attributes);
    } else if (name == "TextProperties") {
        ReadTextProperties(attributes);
    } else if (name == "NonClientPart") {
        ReadNonClientPart(attributes);
    } else if (name == "LookList") {
        ReadLookList(attributes);
    } else if (name == "Skin") {
        ReadSkinElement(attributes);
    } else if (name == "FontLocale") {
        if (attributes.Has("LCID")) {
            mFontLocaleSet = true;
            mFontLocale = ReadInteger(attributes.Get("LCID"));
        }
    } else if (name == "FontXLat") {
        ReadFontTranslation(attributes);
    } else if (name == "SubControl") {
        ReadSubControl(attributes);
    } else if (name == "CreateParamList") {
        mCreateParams = new LStringTable;
    } else if (name == "CreateParam") {
        if (!attributes.Has("ID")) {
            ReportAssertion(kUnit, 1172);
            return;
        }
        mInCreateParam = true;
        mParamHasText = false;
        mParamName = attributes.Get("ID");
        mParamText.clear();
    } else {
        ReportAssertion(kUnit, 1199);
    }
}

void LSkinReader::ReadColorizer(const Attributes& a)
{
    if (!a.Has("Name") || !a.Has("ColorType") || !a.Has("Color")) {
        ReportAssertion(kUnit, 596);
        return;
    }
    const std::string type = a.Get("ColorType");
    RCPtr<LFillDescription> fill(new LFillDescription);
    fill->fillType = type == "LinearGradient"   ? LFillDescription::kLinearGradient
                     : type == "RadialGradient" ? LFillDescription::kRadialGradient
                                                : LFillDescription::kSolid;
    fill->color = ColorT(0, 0, 0, 0);
    fill->color.FromString(a.Get("Color"));
    fill->gradientEndColor = ColorT(0, 0, 0, 0);
    fill->gradientStartX = fill->gradientStartY = fill->gradientEndX = fill->gradientEndY = 0.0f;
    if (fill->fillType != LFillDescription::kSolid) {
        const char* gradient[] = {"GradientEndColor", "GradientStartX", "GradientStartY",
                                  "GradientEndX", "GradientEndY"};
        bool complete = true;
        for (const char* key : gradient)
            complete = complete && a.Has(key);
        if (a.Has("GradientEndColor"))
            fill->gradientEndColor.FromString(a.Get("GradientEndColor"));
        fill->gradientStartX = ReadNumber(a.Get("GradientStartX"));
        fill->gradientStartY = ReadNumber(a.Get("GradientStartY"));
        fill->gradientEndX = ReadNumber(a.Get("GradientEndX"));
        fill->gradientEndY = ReadNumber(a.Get("GradientEndY"));
        if (!complete) {
            ReportAssertion(kUnit, 621);
            fill->fillType = LFillDescription::kSolid;
            fill->gradientEndColor = ColorT(0, 0, 0, 0);
        }
    }
    mColorizers.emplace(a.Get("Name"), fill);
}

String LSkinReader::ResourcePath(const String& fileName)
{
    const std::string name = fileName.GetString();
    bool leaves = name.empty() || name[0] == '/' || name.find('\\') != std::string::npos;
    for (size_t start = 0; !leaves && start <= name.size();) {
        const size_t end = std::min(name.find('/', start), name.size());
        leaves = name.compare(start, end - start, "..") == 0 && end - start == 2;
        start = end + 1;
    }
    if (leaves) {
        ReportAssertion(kUnit, 733);
        return String();
    }
    return String((std::string(mFactory.GetResourcePrefix().GetString()) + name).c_str());
}

void LSkinReader::ReadPart(const Attributes& a)
{
    if (!a.Has("Name") || !a.Has("Width") || !a.Has("Height") || !a.Has("ResizeType")) {
        ReportAssertion(kUnit, 675);
        return;
    }
    RCPtr<LVisualPartDescriptor> part(new LVisualPartDescriptor);
    part->name = a.Get("Name");
    part->width = ReadInteger(a.Get("Width"));
    part->height = ReadInteger(a.Get("Height"));
    const std::string resize = a.Get("ResizeType");
    if (resize == "Stretch" || resize == "Tile" || resize == "Center") {
        part->fillMode = resize == "Stretch" ? 0 : resize == "Tile" ? 1 : 2;
    } else {
        ReportAssertion(kUnit, 690);
        part->fillMode = 0;
    }
    const String imageFile = a.Text("ImageFile");
    bool hasImage = !imageFile.IsEmpty();
    if (hasImage && (!a.Has("ImageLocX") || !a.Has("ImageLocY"))) {
        ReportAssertion(kUnit, 703);
        hasImage = false;
    }
    if (hasImage) {
        const String path = ResourcePath(imageFile.ToLower());
        if (!path.IsEmpty())
            part->bitmap = LBitmap::LoadArea(path, RectI(ReadInteger(a.Get("ImageLocX")),
                                                         ReadInteger(a.Get("ImageLocY")),
                                                         part->width, part->height));
    }
    auto colorizer = mColorizers.find(a.Text("ColorizerName").GetString());
    if (colorizer != mColorizers.end())
        part->fill = colorizer->second;
    if (!part->bitmap && !part->fill) {
        ReportAssertion(kUnit, 760);
        return;
    }
    if (a.Has("ColorizerAlphaMod"))
        part->opacity = ReadNumber(a.Get("ColorizerAlphaMod"));
    if (a.Has("ColorizerMaskFile")) {
        if (!a.Has("MaskLocX") || !a.Has("MaskLocY")) {
            ReportAssertion(kUnit, 745);
        } else {
            const String path = ResourcePath(a.Text("ColorizerMaskFile"));
            RCPtr<LBitmap> mask;
            if (!path.IsEmpty())
                mask = LBitmap::LoadArea(path, RectI(ReadInteger(a.Get("MaskLocX")),
                                                     ReadInteger(a.Get("MaskLocY")), part->width,
                                                     part->height));
            if (mask)
                part->colorizer = new LColorizer(mask);
        }
    }
    mParts.emplace(part->name.GetString(), part);
}

void LSkinReader::ReadLook(const Attributes& a)
{
    if (mInLooks) {
        if (!a.Has("Name")) {
            ReportAssertion(kUnit, 800);
            return;
        }
        mLook = new LLookDescriptor(a.Text("Name"));
        mNonClientCount = -1;
        mLooks.emplace(a.Get("Name"), mLook);
        return;
    }
    if (!mLookList)
        return;
    if (!a.Has("Name") || !a.Has("Index")) {
        ReportAssertion(kUnit, 880);
        return;
    }
    auto look = mLooks.find(a.Get("Name"));
    const int32_t index = ReadDecimal(a.Get("Index"));
    if (look == mLooks.end() || index < 0 || index >= mLookList->looks.GetCount()) {
        ReportAssertion(kUnit, 887);
        return;
    }
    *mLookList->looks.GetPointerAt(index) = look->second;
}

void LSkinReader::ReadClientPart(const Attributes& a)
{
    const char* keys[] = {"Name", "OffsetLeft", "OffsetTop", "OffsetRight", "OffsetBottom"};
    for (const char* key : keys)
        if (!a.Has(key)) {
            ReportAssertion(kUnit, 815);
            return;
        }
    if (!mLook) {
        ReportAssertion(kUnit, 818);
        return;
    }
    auto part = mParts.find(a.Get("Name"));
    if (part == mParts.end())
        return;
    DockedPlacement placement;
    placement.flags = LDockedPart::kAllEdges;
    placement.left = ReadInteger(a.Get("OffsetLeft"));
    placement.top = ReadInteger(a.Get("OffsetTop"));
    placement.right = ReadInteger(a.Get("OffsetRight"));
    placement.bottom = ReadInteger(a.Get("OffsetBottom"));
    mLook->clientPart = LDockedPart::Create(part->second, placement);
}

void LSkinReader::ReadTextProperties(const Attributes& a)
{
    const char* keys[] = {"TextLeftRel",  "TextLeftAbs",    "TextRightRel",   "TextRightAbs",
                          "TextHAlign",   "TextTopRel",     "TextTopAbs",     "TextBottomRel",
                          "TextBottomAbs", "TextVAlign",    "TextForegroundPart"};
    for (const char* key : keys)
        if (!a.Has(key)) {
            ReportAssertion(kUnit, 835);
            return;
        }
    if (!mLook) {
        ReportAssertion(kUnit, 838);
        return;
    }
    auto part = mParts.find(a.Get("TextForegroundPart"));
    if (part == mParts.end())
        return;
    RelativeRect& text = mLook->textRect;
    text.present = true;
    text.leftRel = ReadNumber(a.Get("TextLeftRel"));
    text.leftAbs = ReadInteger(a.Get("TextLeftAbs"));
    text.rightRel = ReadNumber(a.Get("TextRightRel"));
    text.rightAbs = ReadInteger(a.Get("TextRightAbs"));
    text.topRel = ReadNumber(a.Get("TextTopRel"));
    text.topAbs = ReadInteger(a.Get("TextTopAbs"));
    text.bottomRel = ReadNumber(a.Get("TextBottomRel"));
    text.bottomAbs = ReadInteger(a.Get("TextBottomAbs"));
    mLook->textHAlign = ReadNumber(a.Get("TextHAlign"));
    mLook->textVAlign = ReadNumber(a.Get("TextVAlign"));
    mLook->textForegroundPart = part->second;
    if (part->second->fill)
        mLook->textColor = part->second->fill->color;
    mLook->hasText = true;
}

void LSkinReader::ReadNonClientPart(const Attributes& a)
{
    ++mNonClientCount;
    if (!mLook) {
        ReportAssertion(kUnit, 858);
        return;
    }
    if (!a.Has("Name")) {
        ReportAssertion(kUnit, 861);
        return;
    }
    auto part = mParts.find(a.Get("Name"));
    if (part == mParts.end()) {
        ReportAssertion(kUnit, 865);
        return;
    }
    DockedPlacement placement;
    const char* offsets[] = {"OffsetLeft", "OffsetTop", "OffsetRight", "OffsetBottom"};
    int32_t* values[] = {&placement.left, &placement.top, &placement.right, &placement.bottom};
    for (int i = 0; i < 4; ++i)
        if (a.Has(offsets[i])) {
            placement.flags |= 1 << i;
            *values[i] = ReadInteger(a.Get(offsets[i]));
        }
    const int32_t width = a.Has("Width") ? ReadInteger(a.Get("Width")) : 0;
    const int32_t height = a.Has("Height") ? ReadInteger(a.Get("Height")) : 0;
    placement.hasWidth = width > 0;
    placement.width = width > 0 ? width : 0;
    placement.hasHeight = height > 0;
    placement.height = height > 0 ? height : 0;
    mLook->dockedParts.Add(LDockedPart::Create(part->second, placement));
    const int index = mLook->dockedParts.GetCount() - 1;
    if (index != mNonClientCount)
        ReportAssertion(kUnit, 872);
}

void LSkinReader::ReadLookList(const Attributes& a)
{
    if (!a.Has("Name") || !a.Has("NumLooks")) {
        ReportAssertion(kUnit, 905);
        return;
    }
    const RCPtr<LControlDescriptor> current = Current();
    auto known = mLookLists.find(a.Get("Name"));
    if (known != mLookLists.end()) {
        if (current)
            current->lookList = known->second;
        mLookList = nullptr;
        return;
    }
    const int32_t count = ReadInteger(a.Get("NumLooks"));
    if (count < 0 || count > 1024) {
        ReportAssertion(kUnit, 913);
        return;
    }
    mLookList = new LLookList(count);
    mLookLists.emplace(a.Get("Name"), mLookList);
    if (current)
        current->lookList = mLookList;
}

void LSkinReader::ReadSkinElement(const Attributes& a)
{
    if (!a.Has("Name")) {
        ReportAssertion(kUnit, 940);
        return;
    }
    const RCPtr<LControlDescriptor> current = Current();
    if (mDescriptors.empty()) {
        // A top-level skin: its root description holds the top-level controls.
        mSkin = new LSkinDescriptor(a.Text("Name"));
        if (a.Has("FontName"))
            mSkin->fontName = a.Text("FontName");
        if (a.Has("FontSize"))
            mSkin->fontSize = ReadNumber(a.Get("FontSize"));
        if (a.Has("FontStyle"))
            mSkin->fontStyle = ReadInteger(a.Get("FontStyle"));
        mFontTranslations.clear();
        mRoot = new LControlDescriptor("Application", mFactory.GetApplicationName());
        mRoot->hasSkin = true;
        mFactory.SetCurrentSkinIndex(mFactory.AddSkin(mSkin));
        mDescriptors.push_back(mRoot);
        return;
    }
    if (!current) {
        ReportAssertion(kUnit, 958);
        return;
    }
    LookSet& set = current->lookSet;
    auto translated = mFontTranslations.find(mPendingFont.name.GetString());
    set.fontName = translated != mFontTranslations.end() ? String(translated->second.c_str())
                                                         : mPendingFont.name;
    set.fontSize = mPendingFont.size;
    set.fontStyle = mPendingFont.style;
    set.useParentFont = mPendingFont.inherits;
    set.sizeRelative = mPendingFont.relative;
    auto list = mLookLists.find(a.Text("LookList").GetString());
    if (list != mLookLists.end())
        current->lookList = list->second;
    current->hasSkin = true;
}

void LSkinReader::ReadFontTranslation(const Attributes& a)
{
    if (!mFontLocaleSet || mFontLocale != mFactory.GetLoadedLcid())
        return;
    const std::string from = a.Text("Name").GetString();
    const std::string to = a.Text("XLat").GetString();
    mFontTranslations.emplace(from, to);
    const RCPtr<LControlDescriptor> current = Current();
    if (!current || !current->hasSkin) {
        ReportAssertion(kUnit, 985);
        return;
    }
    if (current == mRoot && mSkin) {
        if (mSkin->fontName == String(from.c_str()))
            mSkin->fontName = to.c_str();
    } else if (current->lookSet.fontName == String(from.c_str())) {
        current->lookSet.fontName = to.c_str();
    }
}

void LSkinReader::ReadSubControl(const Attributes& a)
{
    if (!a.Has("Class") || !a.Has("Name")) {
        ReportAssertion(kUnit, 1088);
        NX_THROW(std::runtime_error, "Bad Subcontrol Element", kUnit, 1089);
    }
    const RCPtr<LControlDescriptor> parent = Current();
    if (!parent) {
        // Outside a skin, or inside a skipped description: skipped with what it holds.
        ReportAssertion(kUnit, 1093);
        mDescriptors.push_back(RCPtr<LControlDescriptor>());
        return;
    }
    RCPtr<LControlDescriptor> descriptor(new LControlDescriptor(a.Text("Class"), a.Text("Name")));
    parent->AddChild(descriptor);
    if (parent == mRoot && mSkin)
        mSkin->AddControlDescriptor(descriptor);
    ReadLayout(a, *descriptor->layout, parent->className == String("Application"));

    mPendingFont = PendingFont();
    mPendingFont.inherits = a.Has("FontInheritsFromParent") &&
                            std::strcmp(a.Get("FontInheritsFromParent"), "True") == 0;
    mPendingFont.relative = a.Has("FontSizeIsRelative") &&
                            std::strcmp(a.Get("FontSizeIsRelative"), "True") == 0;
    mPendingFont.name = a.Text("FontName");
    if (a.Has("FontSize"))
        mPendingFont.size = ReadNumber(a.Get("FontSize"));
    else
        mPendingFont.relative = false;
    if (a.Has("FontStyle"))
        mPendingFont.style = ReadInteger(a.Get("FontStyle"));
    mDescriptors.push_back(descriptor);
}

void LSkinReader::ReadLayout(const Attributes& a, LLayoutDescriptor& layout, bool topLevel)
{
    int missing = 0;
    const auto get = [&a, &missing](const char* key) {
        const char* value = a.Get(key);
        if (!value)
            ++missing;
        return value;
    };
    const auto flag = [&get](const char* key, bool& out) {
        if (const char* v = get(key))
            out = std::strcmp(v, "True") == 0;
    };
    const auto decimal = [&get](const char* key, auto& out) {
        if (const char* v = get(key))
            out = ReadDecimal(v);
    };
    const auto number = [&get](const char* key, float& out) {
        if (const char* v = get(key))
            out = ReadNumber(v);
    };
    flag("ClipToParent", layout.ClipToParent);
    decimal("Z_Order", layout.Z_Order);
    int32_t tabStop = layout.TabStop;
    decimal("TabStop", tabStop);
    if (const char* v = get("LayoutOrder"))
        layout.LayoutOrder = ReadInteger(v);
    bool visible = layout.IsVisible;
    flag("IsVisible", visible);
    if (!topLevel) {
        layout.TabStop = tabStop;
        layout.IsVisible = visible;
    }
    for (int axis = 0; axis < 2; ++axis) {
        const std::string x = axis == 0 ? "X" : "Y";
        const auto key = [&x](const char* rest) { return x + rest; };
        LayoutPositionEntry& position = layout.Position(axis);
        number(key("PlacementAnchor").c_str(), position.anchor);
        bool docked = layout.IsDocked(axis);
        flag(key("IsDocked").c_str(), docked);
        layout.SetDocked(axis, docked);
        if (const char* v = get(key("PositionToControl").c_str())) {
            const std::string ref = v;
            position.reference = ref == "Parent" || ref == "Screen"        ? kPositionParent
                                 : ref == "Client" || ref == "Active Window" ? kPositionClient
                                                                           : kPositionControl;
            position.name = position.reference == kPositionControl ? String(v) : String();
        }
        number(key("PositionRel").c_str(), position.rel);
        if (const char* v = get(key("PositionAbs").c_str()))
            position.abs = ReadDecimal(v);
        LayoutSizeEntry& size = layout.Size(axis);
        if (const char* v = get(key("SizeToControl").c_str())) {
            const std::string ref = v;
            size.reference = ref == "Parent" || ref == "Screen"          ? kSizeParent
                             : ref == "Client" || ref == "Active Window" ? kSizeClient
                             : ref == "Self"                             ? kSizeSelf
                                                                         : kSizeControl;
            size.name = size.reference == kSizeControl ? String(v) : String();
        }
        number(key("SizeRel").c_str(), size.rel);
        if (const char* v = get(key("SizeAbs").c_str()))
            size.abs = ReadDecimal(v);
        for (const char* limitName : {"MinSize", "MaxSize"}) {
            LayoutLimitEntry& limit =
                std::strcmp(limitName, "MinSize") == 0 ? layout.MinSize(axis) : layout.MaxSize(axis);
            if (const char* v = get((x + limitName + "ToControl").c_str())) {
                limit.reference = std::strcmp(v, "Self") == 0 ? kLimitSelf : kLimitControl;
                limit.name = limit.reference == kLimitControl ? String(v) : String();
            }
            number((x + limitName + "Rel").c_str(), limit.rel);
            if (const char* v = get((x + limitName + "Abs").c_str()))
                limit.abs = ReadDecimal(v);
        }
    }
    if (const char* v = get("TextDecoration"))
        layout.TextDecoration = v;
    if (const char* v = a.Get("TextOverflowXType")) {
        const std::string type = v;
        if (type == "Clip" || type == "Expand" || type == "Wrap")
            layout.TextOverflowXType = type == "Clip"     ? kOverflowClip
                                       : type == "Expand" ? kOverflowExpand
                                                          : kOverflowWrap;
    }
    if (const char* v = a.Get("TextOverflowYType")) {
        const std::string type = v;
        if (type == "Clip" || type == "Expand")
            layout.TextOverflowYType = type == "Clip" ? kOverflowClip : kOverflowExpand;
    }
    for (int i = 0; i < missing; ++i)
        ReportAssertion(kUnit, 1120);
}

void LSkinReader::EndSubControl()
{
    if (mDescriptors.empty())
        return;
    const RCPtr<LControlDescriptor> descriptor = mDescriptors.back();
    mDescriptors.pop_back();
    if (!descriptor)
        return;
    descriptor->SortChildren();
    if (descriptor->lookList) {
        descriptor->lookSet.looks.SetCount(0);
        for (int i = 0; i < descriptor->lookList->looks.GetCount(); ++i)
            descriptor->lookSet.looks.Add(descriptor->lookList->looks[i]);
    }
}

void LSkinReader::End(const std::string& name)
{
    if (!mSkinMode) {
        mCapturing = false;
        return;
    }
    if (name == "SubControl") {
        EndSubControl();
    } else if (name == "Skin") {
        if (mDescriptors.size() == 1 && mDescriptors.back() == mRoot)
            mDescriptors.clear();
    } else if (name == "CreateParamList") {
        const RCPtr<LControlDescriptor> current = Current();
        if (!current || !mCreateParams) {
            ReportAssertion(kUnit, 1160);
        } else {
            current->createParams.clear();
            std::vector<LStringTable::Entry> entries;
            mCreateParams->GetEntries(entries);
            for (const LStringTable::Entry& e : entries)
                current->createParams[e.first.GetString()] = e.second.GetString();
        }
        mCreateParams = nullptr;
    } else if (name == "CreateParam") {
        if (mInCreateParam && mParamHasText && mCreateParams && !mParamName.empty())
            mCreateParams->SetString(mParamName.c_str(), mParamText.c_str());
        mInCreateParam = false;
    } else if (name == "Looks") {
        mInLooks = false;
    }
}

} // namespace NX
