#include "Settings/XNode.h"

#include <expat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <limits.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace NX {

namespace xnode_detail {

inline unsigned char FoldLetter(unsigned char b)
{
    return (b >= 'A' && b <= 'Z') ? static_cast<unsigned char>(b | 0x20) : b;
}

// The header lines of a property-list document.
const char kDocumentHeader[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                               "<!DOCTYPE plist PUBLIC \"-//Apple Computer//DTD PLIST 1.0//EN\" "
                               "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                               "<plist version=\"1.0\">\n";
const char kDocumentFooter[] = "</plist>\n";

} // namespace xnode_detail

// ---------------------------------------------------------------------------------------------
// Outputs

XNode::OutputBuffer::OutputBuffer(uint16_t options, char* fixed, size_t size)
    : Output(options), growable(fixed == nullptr), data(fixed), size(fixed ? size : 0)
{
    if (data && size > 0)
        data[0] = 0;
}

XNode::OutputBuffer::~OutputBuffer()
{
    if (growable)
        std::free(data);
}

char* XNode::OutputBuffer::TakeData()
{
    char* result = data;
    if (growable) {
        if (!result) {
            result = static_cast<char*>(std::malloc(1));
            if (result)
                result[0] = 0;
        }
        data = nullptr;
        size = 0;
        used = 0;
    }
    return result;
}

void XNode::OutputBuffer::Write(const char* bytes, size_t length)
{
    if (growable && used + length + 1 >= size) {
        size_t newSize = size;
        while (newSize <= used + length + 1)
            newSize += 1024;
        char* grown = static_cast<char*>(std::realloc(data, newSize));
        if (!grown) {
            error = ENOMEM;
            return;
        }
        data = grown;
        size = newSize;
    }
    if (!data || size == 0)
        return;
    const size_t room = size - 1 - used;
    const size_t n = std::min(length, room);
    std::memcpy(data + used, bytes, n);
    used += n;
    data[used] = 0;
}

void XNode::OutputFile::Write(const char* bytes, size_t length)
{
    if (length > 0 && std::fwrite(bytes, 1, length, file) != length)
        error = errno ? errno : EIO;
}

// ---------------------------------------------------------------------------------------------
// Nodes

XNode::XNode(XNode* parent, Type type)
{
    mFlags = static_cast<uint8_t>(type & kTypeMask);
    if (parent && parent->IsContainer())
        parent->Append(this);
}

XNode::~XNode()
{
    ReleaseValue();
    mParents.clear();
}

void XNode::SetFlag(uint8_t flag, bool on)
{
    flag &= static_cast<uint8_t>(~kTypeMask);
    mFlags = on ? static_cast<uint8_t>(mFlags | flag) : static_cast<uint8_t>(mFlags & ~flag);
}

void XNode::DropChild(XNode* child)
{
    child->RemoveParent(this);
    if (child->Release())
        delete child;
}

void XNode::ReleaseValue()
{
    mHasText = false;
    std::string().swap(mText);
    // Children are taken out of the list before they are released, so that a child that is
    // destroyed never sees a half-emptied container.
    std::vector<XNode*> children;
    children.swap(mChildren);
    for (XNode* child : children)
        if (child)
            DropChild(child);
    mBool = false;
    mInteger = 0;
    mReal = 0.0f;
}

int XNode::SetType(Type type)
{
    if (GetType() == type)
        return 0;
    ReleaseValue();
    mFlags = static_cast<uint8_t>((mFlags & ~kTypeMask) | (type & kTypeMask));
    return 1;
}

void XNode::Clear()
{
    ReleaseValue();
    mFlags = static_cast<uint8_t>(mFlags & ~kTypeMask);
}

uint32_t XNode::HashKey(const char* key, size_t length)
{
    uint32_t hash = 0;
    uint32_t previous = 0;
    for (size_t i = 0; i < length; ++i) {
        const uint32_t folded = xnode_detail::FoldLetter(static_cast<unsigned char>(key[i]));
        hash += (folded + 1) * (previous + 1);
        previous = folded;
    }
    return hash;
}

void XNode::SetKey(const char* text, size_t length)
{
    if (text && length == 0)
        length = std::strlen(text);
    if (!text || length == 0) {
        mHasKey = false;
        mKey.clear();
        mKeyHash = 0;
        return;
    }
    mKey.assign(text, length);
    mHasKey = true;
    mKeyHash = HashKey(text, length);
}

bool XNode::KeyMatches(const char* key, size_t length, uint32_t hash) const
{
    if (!mHasKey || mKeyHash != hash || mKey.size() != length)
        return false;
    for (size_t i = 0; i < length; ++i)
        if (xnode_detail::FoldLetter(static_cast<unsigned char>(mKey[i])) !=
            xnode_detail::FoldLetter(static_cast<unsigned char>(key[i])))
            return false;
    return true;
}

int XNode::Count() const
{
    return IsContainer() ? static_cast<int>(mChildren.size()) : 0;
}

int XNode::VisibleCount(bool includeVolatile) const
{
    if (includeVolatile)
        return Count();
    int count = 0;
    for (const XNode* child : mChildren)
        if (child && !child->IsVolatile())
            ++count;
    return count;
}

XNode* XNode::At(int index) const
{
    if (static_cast<unsigned>(index) >= static_cast<unsigned>(Count()))
        return nullptr;
    return mChildren[static_cast<size_t>(index)];
}

const char* XNode::Text() const
{
    if ((GetType() == TypeString || GetType() == TypeData) && mHasText)
        return mText.c_str();
    return "";
}

size_t XNode::TextLength() const
{
    if ((GetType() == TypeString || GetType() == TypeData) && mHasText)
        return mText.size();
    return 0;
}

XNode* XNode::FindChild(const char* key, size_t length) const
{
    if (!key)
        return nullptr;
    if (length == 0)
        length = std::strlen(key);
    const uint32_t hash = HashKey(key, length);
    for (XNode* child : mChildren)
        if (child && child->KeyMatches(key, length, hash))
            return child;
    return nullptr;
}

void XNode::TakeChild(XNode* child)
{
    child->AddRef();
    child->mParents.push_back(this);
}

void XNode::RemoveParent(XNode* parent)
{
    auto it = std::find(mParents.begin(), mParents.end(), parent);
    if (it != mParents.end())
        mParents.erase(it);
}

bool XNode::Release()
{
    if (mRefCount > 0)
        --mRefCount;
    return mRefCount == 0;
}

void XNode::Append(XNode* child)
{
    if (!IsContainer() || !child)
        return;
    TakeChild(child);
    mChildren.push_back(child);
    if (!child->IsVolatile())
        MarkDirty();
}

void XNode::Remove(XNode* child)
{
    if (!child)
        return;
    auto it = std::find(mChildren.begin(), mChildren.end(), child);
    if (it == mChildren.end())
        return;
    mChildren.erase(it);
    const bool wasVolatile = child->IsVolatile();
    DropChild(child);
    if (!wasVolatile)
        MarkDirty();
}

void XNode::SetAt(int index, XNode* child)
{
    if (GetType() != TypeArray || !child || index < 0)
        return;
    TakeChild(child);
    if (static_cast<size_t>(index) >= mChildren.size())
        mChildren.resize(static_cast<size_t>(index) + 1, nullptr);
    XNode* old = mChildren[static_cast<size_t>(index)];
    mChildren[static_cast<size_t>(index)] = child;
    if (old)
        DropChild(old);
    if (!child->IsVolatile())
        MarkDirty();
}

void XNode::InsertAt(int index, XNode* child)
{
    if (GetType() != TypeArray || !child || index < 0)
        return;
    TakeChild(child);
    if (static_cast<size_t>(index) > mChildren.size())
        mChildren.resize(static_cast<size_t>(index), nullptr);
    mChildren.insert(mChildren.begin() + index, child);
    if (!child->IsVolatile())
        MarkDirty();
}

void XNode::SetCount(int count)
{
    if (GetType() != TypeArray || count < 0)
        return;
    // The slots beyond the new count go, last first (each slot itself, even when its node is
    // held in an earlier slot too).
    while (mChildren.size() > static_cast<size_t>(count)) {
        XNode* last = mChildren.back();
        mChildren.pop_back();
        if (!last)
            continue;
        const bool wasVolatile = last->IsVolatile();
        DropChild(last);
        if (!wasVolatile)
            MarkDirty();
    }
    if (mChildren.size() < static_cast<size_t>(count))
        mChildren.resize(static_cast<size_t>(count), nullptr);
}

void XNode::SetBool(bool value)
{
    const bool changed = SetType(TypeBoolean) != 0 || mBool != value;
    mBool = value;
    if (changed)
        MarkDirty();
}

void XNode::SetInteger(int32_t value)
{
    const bool changed = SetType(TypeInteger) != 0 || mInteger != value;
    mInteger = value;
    if (changed)
        MarkDirty();
}

void XNode::SetReal(double value)
{
    const float stored = static_cast<float>(value);
    const bool changed = SetType(TypeReal) != 0 || mReal != stored;
    mReal = stored;
    if (changed)
        MarkDirty();
}

void XNode::SetString(const char* text)
{
    ReleaseValue();
    SetType(TypeString);
    SetFromText(text ? text : "");
}

void XNode::SetData(const char* bytes, size_t length)
{
    if (GetType() != TypeData)
        SetType(TypeData);
    mText.assign(bytes ? bytes : "", bytes ? length : 0);
    mHasText = true;
    MarkDirty();
}

void XNode::SetFromText(const char* text, size_t length)
{
    if (!text)
        text = "";
    length = length == 0 ? std::strlen(text) : strnlen(text, length);
    const std::string value(text, length);
    switch (GetType()) {
    case TypeString:
        mText += value;
        mHasText = !mText.empty();
        break;
    case TypeBoolean:
        mBool = value.size() >= 4 && strncasecmp(value.c_str(), "true", 4) == 0;
        break;
    case TypeInteger:
        mInteger = static_cast<int32_t>(std::strtol(value.c_str(), nullptr, 0));
        break;
    case TypeReal: {
        float real = 0.0f;
        if (std::sscanf(value.c_str(), "%f", &real) == 1)
            mReal = real;
        break;
    }
    case TypeData:
        mText = value;
        mHasText = true;
        break;
    default: break;
    }
    MarkDirty();
}

XNode* XNode::Copy(bool includeVolatile) const
{
    XNode* copy = new XNode(nullptr, GetType());
    copy->mFlags = mFlags;
    if (mHasKey)
        copy->SetKey(mKey.data(), mKey.size());
    copy->mHasText = mHasText;
    copy->mText = mText;
    copy->mBool = mBool;
    copy->mInteger = mInteger;
    copy->mReal = mReal;
    if (IsContainer()) {
        for (const XNode* child : mChildren) {
            if (!child || (!includeVolatile && child->IsVolatile()))
                continue;
            XNode* childCopy = child->Copy(includeVolatile);
            copy->TakeChild(childCopy);
            copy->mChildren.push_back(childCopy);
        }
    }
    return copy;
}

XNode* XNode::Find(const char* path, int options)
{
    if (!path || !*path)
        return this;
    const bool create = (options & (kCreate | kCreateVolatile)) != 0;
    const bool makeVolatile = (options & kCreateVolatile) != 0;
    XNode* current = this;
    XNode* container = nullptr;
    const char* p = path;
    while (*p) {
        const size_t segment = std::strcspn(p, "[.");
        if (segment > 0) {
            XNode* child = current->FindChild(p, segment);
            if (!child) {
                if (!create)
                    return nullptr;
                current->SetType(TypeDictionary);
                child = new XNode(nullptr, TypeNone);
                child->SetKey(p, segment);
                if (makeVolatile && p[segment] == 0)
                    child->SetFlag(kVolatile, true);
                current->Append(child);
            }
            container = current;
            current = child;
        }
        p += segment;
        if (*p == '[') {
            ++p;
            uint64_t index = 0;
            bool overflow = false;
            while (*p >= '0' && *p <= '9') {
                index = index * 10 + static_cast<uint64_t>(*p - '0');
                if (index > 0xFFFFFF)
                    overflow = true;
                ++p;
            }
            if (*p == ']')
                ++p;
            if (overflow)
                return nullptr;
            XNode* entry = current->At(static_cast<int>(index));
            if (!entry) {
                if (!create)
                    return nullptr;
                if (current->Count() == 0)
                    current->SetType(TypeArray);
                if (!current->IsContainer())
                    return nullptr;
                for (int i = current->Count(); i <= static_cast<int>(index); ++i) {
                    entry = new XNode(nullptr, TypeDictionary);
                    if (makeVolatile)
                        entry->SetFlag(kVolatile, true);
                    current->Append(entry);
                }
                entry = current->At(static_cast<int>(index));
                if (!entry)
                    return nullptr;
            }
            container = current;
            current = entry;
            if (*p == '.')
                ++p;
        } else if (*p == '.') {
            ++p;
        }
    }
    if (options & kRemove) {
        if (container && current != this)
            container->Remove(current);
        return nullptr;
    }
    return current;
}

XNode* XNode::MakeVolatile(const char* path)
{
    XNode* node = Find(path, kCreateVolatile);
    if (node)
        node->SetFlag(kVolatile, true);
    return node;
}

void XNode::Replace(XNode* by)
{
    if (!by) {
        Clear();
        return;
    }
    if (by == this)
        return;
    if (mHasKey)
        by->SetKey(mKey.data(), mKey.size());
    else
        by->SetKey(nullptr);
    if (IsVolatile() && !by->IsVolatile() && by->mParents.empty())
        by->SetFlag(kVolatile, true);
    const bool eitherVolatile = IsVolatile() || by->IsVolatile();
    // Keep this node alive until every slot is moved.
    AddRef();
    const std::vector<XNode*> containers = mParents;
    for (XNode* container : containers) {
        auto it = std::find(container->mChildren.begin(), container->mChildren.end(), this);
        if (it == container->mChildren.end())
            continue;
        *it = by;
        container->TakeChild(by);
        RemoveParent(container);
        Release();
        if (!eitherVolatile)
            container->MarkDirty();
    }
    if (Release())
        delete this;
}

void XNode::Merge(XNode* from)
{
    if (!from || GetType() != TypeDictionary || from->GetType() != TypeDictionary || from == this)
        return;
    // Children without a key have no place to go in a dictionary: they are left out.
    const std::vector<XNode*> children = from->mChildren;
    for (XNode* child : children) {
        if (!child || !child->mHasKey)
            continue;
        XNode* mine = FindChild(child->mKey.data(), child->mKey.size());
        if (!mine) {
            mine = new XNode(nullptr, TypeNone);
            mine->SetKey(child->mKey.data(), child->mKey.size());
            Append(mine);
            mine->Replace(child);
        } else if (mine->GetType() == TypeDictionary && child->GetType() == TypeDictionary) {
            mine->Merge(child);
        } else if (mine != child) {
            mine->Replace(child);
        }
    }
}

void XNode::MarkDirty()
{
    if (IsDirty() || IsVolatile())
        return;
    mFlags |= kDirty;
    const std::vector<XNode*> containers = mParents;
    for (XNode* container : containers)
        container->MarkDirty();
}

void XNode::ClearDirty()
{
    mFlags = static_cast<uint8_t>(mFlags & ~kDirty);
    for (XNode* child : mChildren)
        if (child)
            child->ClearDirty();
}

size_t XNode::FootPrint(int& nodeCount) const
{
    ++nodeCount;
    size_t bytes = mHasKey ? mKey.size() + 33 : 28;
    if ((GetType() == TypeString || GetType() == TypeData) && mHasText)
        bytes += mText.size() + 4;
    for (const XNode* child : mChildren)
        if (child && !child->mParents.empty() && child->mParents.front() == this)
            bytes += child->FootPrint(nodeCount);
    return bytes;
}

XNode* XNode::NewInteger(int32_t value)
{
    XNode* node = new XNode(nullptr, TypeInteger);
    node->mInteger = value;
    return node;
}

XNode* XNode::NewReal(double value)
{
    XNode* node = new XNode(nullptr, TypeReal);
    node->mReal = static_cast<float>(value);
    return node;
}

XNode* XNode::NewBool(bool value)
{
    XNode* node = new XNode(nullptr, TypeBoolean);
    node->mBool = value;
    return node;
}

XNode* XNode::NewString(const char* text)
{
    XNode* node = new XNode(nullptr, TypeString);
    if (text && *text) {
        node->mText = text;
        node->mHasText = true;
    }
    return node;
}

// ---------------------------------------------------------------------------------------------
// Reader

namespace xnode_detail {

struct ParseLevel
{
    XNode* pending = nullptr;
    bool takeText = false;
};

struct ParseState
{
    XML_Parser parser = nullptr;
    bool error = false;
    std::string errorText;
    XNode* root = nullptr;
    // Nodes made at the top level after the root: nothing holds them, so they are kept here
    // to be destroyed with the parse.
    std::vector<XNode*> strays;
    int depth = 0;
    ParseLevel levels[XNode::kMaxDepth];
    // The text delivered so far for the element at the current depth (joined when the parser
    // splits it around entities or line breaks).
    std::string text;
    int textDepth = -1;
};

bool NameIs(const XML_Char* name, const char* wanted)
{
    return strcasecmp(name, wanted) == 0;
}

void FlushText(ParseState& state)
{
    if (state.textDepth < 0)
        return;
    XNode* node = state.levels[state.textDepth].pending;
    if (node && !state.text.empty()) {
        if (node->GetType() == XNode::TypeNone)
            node->SetKey(state.text.data(), state.text.size());
        else if (node->GetType() == XNode::TypeData)
            node->SetData(state.text.data(), state.text.size());
        else
            node->SetFromText(state.text.c_str());
    }
    state.text.clear();
    state.textDepth = -1;
}

void Fail(ParseState& state, const char* text)
{
    if (state.error)
        return;
    state.error = true;
    state.errorText = text;
    XML_StopParser(state.parser, XML_FALSE);
}

void XMLCALL StartElement(void* data, const XML_Char* name, const XML_Char** attributes)
{
    ParseState& state = *static_cast<ParseState*>(data);
    if (state.error)
        return;
    FlushText(state);
    const int d = state.depth;
    ParseLevel& level = state.levels[d];
    if (!level.pending) {
        XNode* node = new XNode(nullptr, XNode::TypeNone);
        if (d > 0 && state.levels[d - 1].pending && state.levels[d - 1].pending->IsContainer())
            state.levels[d - 1].pending->Append(node);
        else if (!state.root)
            state.root = node;
        else
            state.strays.push_back(node);
        level.pending = node;
        level.takeText = false;
    }
    XNode* node = level.pending;
    for (const XML_Char** a = attributes; a && a[0]; a += 2) {
        if (NameIs(a[0], "visible"))
            node->SetFlag(XNode::kVisible, NameIs(a[1], "true"));
        else if (NameIs(a[0], "locked"))
            node->SetFlag(XNode::kLocked, NameIs(a[1], "true"));
    }
    if (NameIs(name, "plist")) {
        // Text stays ignored.
    } else if (NameIs(name, "key")) {
        level.takeText = true;
    } else if (NameIs(name, "dict") || NameIs(name, "array")) {
        node->SetType(NameIs(name, "dict") ? XNode::TypeDictionary : XNode::TypeArray);
        if (d + 1 >= XNode::kMaxDepth) {
            Fail(state, "document nested deeper than 64 levels");
            return;
        }
        state.depth = d + 1;
        state.levels[d + 1] = ParseLevel();
    } else if (NameIs(name, "integer")) {
        node->SetType(XNode::TypeInteger);
        level.takeText = true;
    } else if (NameIs(name, "real")) {
        node->SetType(XNode::TypeReal);
        level.takeText = true;
    } else if (NameIs(name, "string")) {
        node->SetType(XNode::TypeString);
        level.takeText = true;
    } else if (NameIs(name, "data")) {
        node->SetType(XNode::TypeData);
        level.takeText = true;
    } else if (NameIs(name, "true")) {
        node->SetBool(true);
    } else if (NameIs(name, "false")) {
        node->SetType(XNode::TypeBoolean);
        node->SetBool(false);
    }
}

void XMLCALL EndElement(void* data, const XML_Char* name)
{
    ParseState& state = *static_cast<ParseState*>(data);
    if (state.error)
        return;
    FlushText(state);
    if ((NameIs(name, "plist") || NameIs(name, "dict") || NameIs(name, "array")) && state.depth > 0)
        --state.depth;
    ParseLevel& level = state.levels[state.depth];
    level.takeText = false;
    if (level.pending && level.pending->GetType() != XNode::TypeNone)
        level.pending = nullptr;
}

void XMLCALL CharacterData(void* data, const XML_Char* text, int length)
{
    ParseState& state = *static_cast<ParseState*>(data);
    if (state.error || length <= 0)
        return;
    const ParseLevel& level = state.levels[state.depth];
    if (!level.pending || !level.takeText)
        return;
    state.textDepth = state.depth;
    state.text.append(text, static_cast<size_t>(length));
}

} // namespace xnode_detail

void XNode::ReportReadError(const char* name, int line, const std::string& message,
                            XNode* errorNode)
{
    if (errorNode) {
        if (errorNode->GetType() != TypeString)
            errorNode->SetType(TypeString);
        char lineText[32];
        std::snprintf(lineText, sizeof lineText, " line %d", line);
        const std::string report = "XML Load Error \"" + message + "\"" + lineText;
        errorNode->SetFromText(report.c_str());
    }
    std::fprintf(stderr, "%s:%d: %s\n", name ? name : "XML Load Error", line, message.c_str());
}

XNode* XNode::Read(const char* text, size_t length, const char* name, XNode* errorNode)
{
    using namespace xnode_detail;
    if (!text)
        text = "";
    if (length == 0)
        length = std::strlen(text);

    ParseState state;
    int line = 0;
    std::string message;
    if (length > kMaxDocumentSize) {
        message = kTooLargeMessage;
    } else {
        state.parser = XML_ParserCreate(nullptr);
        if (!state.parser)
            return nullptr;
        XML_SetUserData(state.parser, &state);
        XML_SetElementHandler(state.parser, StartElement, EndElement);
        XML_SetCharacterDataHandler(state.parser, CharacterData);
        const XML_Status status = XML_Parse(state.parser, text, static_cast<int>(length), XML_TRUE);
        if (state.error) {
            message = state.errorText;
            line = static_cast<int>(XML_GetCurrentLineNumber(state.parser));
        } else if (status != XML_STATUS_OK) {
            state.error = true;
            message = XML_ErrorString(XML_GetErrorCode(state.parser));
            line = static_cast<int>(XML_GetCurrentLineNumber(state.parser));
        }
        XML_ParserFree(state.parser);
        state.parser = nullptr;
    }
    for (XNode* stray : state.strays)
        delete stray;

    if (!message.empty()) {
        ReportReadError(name, line, message, errorNode);
        delete state.root;
        return nullptr;
    }
    if (state.root)
        state.root->ClearDirty();
    return state.root;
}

XNode* XNode::ReadFile(const char* path, XNode* errorNode)
{
    if (!path)
        return nullptr;
    FILE* file = std::fopen(path, "rb");
    if (!file)
        return nullptr;
    std::string text;
    char chunk[65536];
    size_t n;
    struct stat info;
    bool tooLarge = ::fstat(fileno(file), &info) == 0 && S_ISREG(info.st_mode) &&
                    static_cast<uint64_t>(info.st_size) > kMaxDocumentSize;
    while (!tooLarge && (n = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
        if (text.size() + n > kMaxDocumentSize)
            tooLarge = true;
        else
            text.append(chunk, n);
    }
    std::fclose(file);
    if (tooLarge) {
        ReportReadError(path, 0, kTooLargeMessage, errorNode);
        return nullptr;
    }
    // An empty file is a document without elements, which the parser reports.
    return Read(text.c_str(), text.size(), path, errorNode);
}

bool XNode::Load(const char* text)
{
    // The node keeps its key and the containers that hold it; its value is replaced.
    Clear();
    XNode* root = Read(text, 0, nullptr);
    if (!root)
        return false;
    mFlags = static_cast<uint8_t>((mFlags & ~kTypeMask) | root->GetType());
    mHasText = root->mHasText;
    mText.swap(root->mText);
    mBool = root->mBool;
    mInteger = root->mInteger;
    mReal = root->mReal;
    mChildren.swap(root->mChildren);
    for (XNode* child : mChildren) {
        if (!child)
            continue;
        std::replace(child->mParents.begin(), child->mParents.end(), root, this);
    }
    delete root;
    return true;
}

XNode* XNode::Clone() const
{
    size_t length = 0;
    char* text = WriteToMemory(this, length, 0);
    if (!text)
        return nullptr;
    XNode* clone = Read(text, length, "clone");
    std::free(text);
    return clone;
}

// ---------------------------------------------------------------------------------------------
// Writer

std::string XNode::EscapeText(const char* text, size_t length)
{
    std::string escaped;
    escaped.reserve(length);
    for (size_t i = 0; i < length; ++i) {
        switch (text[i]) {
        case '"': escaped += "&quot;"; break;
        case '&': escaped += "&amp;"; break;
        case '\'': escaped += "&apos;"; break;
        case '<': escaped += "&lt;"; break;
        case '>': escaped += "&gt;"; break;
        default: escaped += text[i];
        }
    }
    return escaped;
}

namespace xnode_detail {

void Put(XNode::Output& out, const char* text)
{
    if (out.error == 0)
        out.Write(text, std::strlen(text));
}

void PutEscaped(XNode::Output& out, const char* text, size_t length)
{
    if (out.error != 0)
        return;
    const std::string escaped = XNode::EscapeText(text, length);
    out.Write(escaped.data(), escaped.size());
}

void PutTabs(XNode::Output& out, int depth)
{
    static const char tabs[] = "\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t";
    while (depth > 0 && out.error == 0) {
        const int n = std::min(depth, 16);
        out.Write(tabs, static_cast<size_t>(n));
        depth -= n;
    }
}

std::string Attributes(const XNode& node, uint16_t options)
{
    std::string text;
    if (node.GetFlags() & XNode::kVisible)
        text += " visible=\"true\"";
    if (node.GetFlags() & XNode::kLocked)
        text += " locked=\"true\"";
    if (options & XNode::kStateAttributes) {
        if (node.IsVolatile())
            text += " volatile=\"true\"";
        if (node.IsDirty())
            text += " dirty=\"true\"";
    }
    return text;
}

void WriteNode(XNode::Output& out, const XNode& node, int depth, bool arrayChild)
{
    const uint16_t options = out.options;
    const bool includeVolatile = (options & XNode::kIncludeVolatile) != 0;
    if (out.error != 0 || (!includeVolatile && node.IsVolatile()))
        return;
    const std::string attributes = Attributes(node, options);
    const char* attr = attributes.c_str();
    PutTabs(out, depth);
    const XNode::Type type = node.GetType();
    if (type != XNode::TypeNone && node.GetKey() && !arrayChild &&
        (depth > 0 || !(options & XNode::kDocument))) {
        Put(out, "<key>");
        PutEscaped(out, node.GetKey(), std::strlen(node.GetKey()));
        Put(out, "</key>");
    }
    char line[64];
    switch (type) {
    case XNode::TypeString:
        Put(out, ("<string" + attributes + ">").c_str());
        PutEscaped(out, node.Text(), node.TextLength());
        Put(out, "</string>\n");
        break;
    case XNode::TypeBoolean:
        Put(out,
            (std::string("<") + (node.GetBool() ? "true" : "false") + attributes + "/>\n").c_str());
        break;
    case XNode::TypeInteger:
        Put(out, ("<integer" + attributes + ">").c_str());
        std::snprintf(line, sizeof line, "%ld</integer>\n", static_cast<long>(node.GetInteger()));
        Put(out, line);
        break;
    case XNode::TypeReal:
        Put(out, ("<real" + attributes + ">").c_str());
        std::snprintf(line, sizeof line, "%f</real>\n", static_cast<double>(node.GetReal()));
        Put(out, line);
        break;
    case XNode::TypeDictionary:
    case XNode::TypeArray: {
        const char* element = type == XNode::TypeDictionary ? "dict" : "array";
        if (node.VisibleCount(includeVolatile) == 0) {
            Put(out, (std::string("<") + element + attr + "/>\n").c_str());
            break;
        }
        Put(out, (std::string("<") + element + attr + ">\n").c_str());
        for (int i = 0; i < node.Count() && out.error == 0; ++i)
            if (const XNode* child = node.At(i))
                WriteNode(out, *child, depth + 1, type == XNode::TypeArray);
        PutTabs(out, depth);
        Put(out, (std::string("</") + element + ">\n").c_str());
        break;
    }
    case XNode::TypeData:
        // Escaped like a string, so that any text read from a data element reads back.
        Put(out, ("<data" + attributes + ">").c_str());
        PutEscaped(out, node.Text(), node.TextLength());
        Put(out, "</data>\n");
        break;
    default: break;
    }
}

} // namespace xnode_detail

int XNode::Write(const XNode* node, Output& output)
{
    if (!node)
        return output.error;
    output.node = node;
    if (output.options & kDocument)
        xnode_detail::Put(output, xnode_detail::kDocumentHeader);
    xnode_detail::WriteNode(output, *node, 0, false);
    if (output.options & kDocument)
        xnode_detail::Put(output, xnode_detail::kDocumentFooter);
    return output.error;
}

namespace xnode_detail {

// Writes the document to an open descriptor through a stdio stream; 0 or the error number.
int WriteDocument(const XNode* node, int fd, uint16_t options, bool sync)
{
    FILE* file = fdopen(fd, "w");
    if (!file) {
        const int error = errno ? errno : EIO;
        ::close(fd);
        return error;
    }
    XNode::OutputFile out(static_cast<uint16_t>(options | XNode::kDocument), file);
    errno = 0;
    int result = XNode::Write(node, out);
    if (result == 0 && std::fflush(file) != 0)
        result = errno ? errno : EIO;
    if (result == 0 && sync && ::fsync(fileno(file)) != 0 && errno != EINVAL && errno != EROFS)
        result = errno ? errno : EIO;
    if (std::fclose(file) != 0 && result == 0)
        result = errno ? errno : EIO;
    return result;
}

} // namespace xnode_detail

int XNode::WriteFile(const XNode* node, const char* path, uint16_t options)
{
    if (!path || !*path)
        return EINVAL;
    // A symbolic link is followed: the file it names is the one replaced.
    std::string target = path;
    char resolved[PATH_MAX];
    struct stat info;
    if (::lstat(path, &info) == 0 && S_ISLNK(info.st_mode) && ::realpath(path, resolved))
        target = resolved;
    // Something that is not a regular file (a device, a pipe) is written in place.
    if (::stat(target.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        errno = 0;
        const int fd = ::open(target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        if (fd < 0)
            return errno ? errno : EIO;
        return xnode_detail::WriteDocument(node, fd, options, false);
    }

    // The document goes to a new file beside the old one, which it replaces only when it was
    // written whole: a failed save leaves the old file as it was.
    static std::atomic<unsigned> sequence{0};
    char suffix[64];
    std::snprintf(suffix, sizeof suffix, ".tmp%ld.%u", static_cast<long>(::getpid()),
                  sequence.fetch_add(1));
    const std::string temporary = target + suffix;
    errno = 0;
    const mode_t mode = 0666;
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0)
        return errno ? errno : EIO;
    int result = xnode_detail::WriteDocument(node, fd, options, true);
    if (result == 0 && ::rename(temporary.c_str(), target.c_str()) != 0)
        result = errno ? errno : EIO;
    if (result != 0)
        ::unlink(temporary.c_str());
    return result;
}

char* XNode::WriteToMemory(const XNode* node, size_t& length, uint16_t options)
{
    OutputBuffer out(static_cast<uint16_t>(options | kIncludeVolatile), nullptr, 0);
    Write(node, out);
    length = out.GetLength();
    return out.TakeData();
}

char* XNode::WriteToBuffer(const XNode* node, char* buffer, size_t size, uint16_t options)
{
    if (!buffer || size == 0)
        return buffer;
    OutputBuffer out(static_cast<uint16_t>(options | kIncludeVolatile), buffer, size);
    Write(node, out);
    return buffer;
}

// ---------------------------------------------------------------------------------------------
// Holder

void XNodeRef::Assign(XNode* node)
{
    if (node == mNode)
        return;
    if (node)
        node->AddRef();
    XNode* old = mNode;
    mNode = node;
    if (old && old->Release() && old->GetParentCount() == 0)
        delete old;
}

XNode* XNodeRef::Make(XNode::Type type)
{
    Assign(new XNode(nullptr, type));
    return mNode;
}

XNode* XNodeRef::Make(const char* path)
{
    if (!mNode)
        Assign(new XNode(nullptr, (path && *path) ? XNode::TypeDictionary : XNode::TypeNone));
    return mNode->Make(path);
}

} // namespace NX
