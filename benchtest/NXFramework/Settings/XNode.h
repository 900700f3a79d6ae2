// XNode: the framework's in-memory tree of typed values in the property-list data model
// (dictionary, array, string, integer, real, boolean, data), with a reader of its XML form on
// expat and a writer that prints it as a property-list document (the settings files) or as a
// fragment into memory. Nodes are reference counted by the containers and holders that list them
// and know their containers, so a change marks the containers above as dirty. Documents deeper
// than 64 levels or larger than 16 MB are refused by the reader; keys match ignoring the case of
// letters. A tree is used by one thread at a time.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace NX {

class XNode
{
public:
    enum Type : uint8_t {
        TypeNone = 0,
        TypeString = 1,
        TypeBoolean = 2,
        TypeInteger = 3,
        TypeReal = 4,
        TypeDictionary = 5,
        TypeArray = 6,
        TypeData = 7
    };
    enum Flags : uint8_t {
        kTypeMask = 0x0F,
        kDirty = 0x10,
        kVolatile = 0x20,
        kVisible = 0x40,
        kLocked = 0x80
    };
    // Path lookup options.
    enum FindOptions { kCreate = 1, kCreateVolatile = 2, kRemove = 4 };
    // Writer options.
    enum WriteOptions { kDocument = 1, kStateAttributes = 2, kIncludeVolatile = 4 };
    static constexpr int kMaxDepth = 64;
    static constexpr size_t kMaxDocumentSize = 16 * 1024 * 1024;

    // The writer's sink; a non-zero error stops the writer.
    class Output
    {
    public:
        explicit Output(uint16_t options) : options(options) {}
        virtual ~Output() = default;
        virtual void Write(const char* bytes, size_t length) = 0;
        uint16_t options;
        const XNode* node = nullptr;
        int error = 0;
    };
    // Into memory: growable (steps of 1024 bytes) or a fixed buffer that keeps what fits.
    class OutputBuffer : public Output
    {
    public:
        OutputBuffer(uint16_t options, char* fixed, size_t size);
        ~OutputBuffer() override;
        void Write(const char* bytes, size_t length) override;
        char* TakeData();
        size_t GetLength() const { return used; }
        bool growable;
        char* data;
        size_t size;
        size_t used = 0;
    };
    // Into an open stdio file; a failed write sets the error.
    class OutputFile : public Output
    {
    public:
        OutputFile(uint16_t options, FILE* file) : Output(options), file(file) {}
        void Write(const char* bytes, size_t length) override;
        FILE* file;
    };

    explicit XNode(XNode* parent = nullptr, Type type = TypeNone);
    XNode(const XNode&) = delete;
    XNode& operator=(const XNode&) = delete;
    ~XNode();

    Type GetType() const { return static_cast<Type>(mFlags & kTypeMask); }
    bool IsContainer() const { return GetType() == TypeDictionary || GetType() == TypeArray; }
    uint8_t GetFlags() const { return mFlags; }
    bool IsDirty() const { return (mFlags & kDirty) != 0; }
    bool IsVolatile() const { return (mFlags & kVolatile) != 0; }
    void SetFlag(uint8_t flag, bool on);
    uint32_t GetRefCount() const { return mRefCount; }
    int GetParentCount() const { return static_cast<int>(mParents.size()); }

    // 1 when the type changed (the old value released first), 0 when it was that type already.
    int SetType(Type type);
    void Clear();
    // length 0: the text ends at a zero byte; an absent or empty text removes the key.
    void SetKey(const char* text, size_t length = 0);
    const char* GetKey() const { return mHasKey ? mKey.c_str() : nullptr; }
    uint32_t GetKeyHash() const { return mKeyHash; }

    int Count() const;
    int VisibleCount(bool includeVolatile) const;
    XNode* At(int index) const;
    const char* Text() const;
    size_t TextLength() const;
    bool GetBool() const { return GetType() == TypeBoolean && mBool; }
    int32_t GetInteger() const { return GetType() == TypeInteger ? mInteger : 0; }
    float GetReal() const { return GetType() == TypeReal ? mReal : 0.0f; }
    XNode* FindChild(const char* key, size_t length = 0) const;

    // Container operations (changes mark the container dirty unless the child is volatile).
    void Append(XNode* child);
    void Remove(XNode* child);
    void SetAt(int index, XNode* child);
    void InsertAt(int index, XNode* child);
    void SetCount(int count);

    void SetBool(bool value);
    void SetInteger(int32_t value);
    void SetReal(double value);
    void SetString(const char* text);
    void SetData(const char* bytes, size_t length);
    // The value from text by the current type (a string appends).
    void SetFromText(const char* text, size_t length = 0);

    XNode* Copy(bool includeVolatile) const;
    // Path lookup: "a.b[2].c"; options create, create volatile, remove.
    XNode* Find(const char* path, int options = 0);
    XNode* Make(const char* path) { return Find(path, kCreate); }
    XNode* MakeVolatile(const char* path);
    // Puts by in place of this node in every container that holds it (null: clears this node).
    void Replace(XNode* by);
    void Merge(XNode* from);
    void MarkDirty();
    void ClearDirty();
    // Drops one reference; true when none is left (the caller then deletes a parentless node).
    bool Release();
    void AddRef() { ++mRefCount; }
    size_t FootPrint(int& nodeCount) const;

    static XNode* NewInteger(int32_t value);
    static XNode* NewReal(double value);
    static XNode* NewBool(bool value);
    static XNode* NewString(const char* text);

    // Reader: the new root (owned by the caller) or null on an error; errorNode (optional)
    // receives the error text. length 0: the text ends at a zero byte.
    static XNode* Read(const char* text, size_t length, const char* name,
                       XNode* errorNode = nullptr);
    static XNode* ReadFile(const char* path, XNode* errorNode = nullptr);
    // Makes this node the root read from text; true on success.
    bool Load(const char* text);
    XNode* Clone() const;

    // Writer: the output's error code (0 success).
    static int Write(const XNode* node, Output& output);
    // The document into a file (written to a temporary file that then replaces the path); the
    // writer's result, or the system error number when the file cannot be written.
    static int WriteFile(const XNode* node, const char* path, uint16_t options);
    // A text made with malloc (free it), with the include-volatile option.
    static char* WriteToMemory(const XNode* node, size_t& length, uint16_t options);
    static char* WriteToBuffer(const XNode* node, char* buffer, size_t size, uint16_t options);

    // The text with the five XML special characters replaced by their entities.
    static std::string EscapeText(const char* text, size_t length);
    // The key hash: letters fold to lower case.
    static uint32_t HashKey(const char* key, size_t length);

private:
    static constexpr const char* kTooLargeMessage = "document larger than 16 MB";
    static void ReportReadError(const char* name, int line, const std::string& message,
                                XNode* errorNode);
    void ReleaseValue();
    void RemoveParent(XNode* parent);
    void TakeChild(XNode* child);
    void DropChild(XNode* child);
    bool KeyMatches(const char* key, size_t length, uint32_t hash) const;

    uint32_t mRefCount = 0;
    std::vector<XNode*> mParents;
    uint8_t mFlags = 0;
    bool mHasKey = false;
    std::string mKey;
    uint32_t mKeyHash = 0;
    // The value by type: text of a string or data node, children of a container, the number.
    bool mHasText = false;
    std::string mText;
    std::vector<XNode*> mChildren;
    bool mBool = false;
    int32_t mInteger = 0;
    float mReal = 0.0f;
};

// XNodeRef: a holder that owns one reference to a node.
class XNodeRef
{
public:
    XNodeRef() = default;
    explicit XNodeRef(XNode* node) { Assign(node); }
    XNodeRef(const XNodeRef&) = delete;
    XNodeRef& operator=(const XNodeRef&) = delete;
    ~XNodeRef() { Assign(nullptr); }
    void Assign(XNode* node);
    XNode* Get() const { return mNode; }
    XNode* operator->() const { return mNode; }
    // Fills the holder with a new node of the type.
    XNode* Make(XNode::Type type);
    // Fills an empty holder with a new dictionary, then makes the path in it.
    XNode* Make(const char* path);

private:
    XNode* mNode = nullptr;
};

} // namespace NX
