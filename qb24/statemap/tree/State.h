// State: the one value type of the property tree. A small handle (type code, size, shared payload)
// on an immutable byte buffer; copies share the buffer. A published State may be read on any
// thread at once; only the share count is touched concurrently, and it is atomic.
#pragma once

#include <QMetaType>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>

class QByteArray;
class QColor;
class QString;
class QStringList;
class QUrl;

class State
{
public:
    // Type codes that are not the number of a translator kind.
    enum SpecialType : int32_t {
        InvalidType = -1,              // no state
        MetaRecordType = -10,          // the property's own meta record
        MetaFilterCountRequest = 4001, // payload: int32 delta of the filter count
        MetaAttributesRequest = 4002,  // payload: two bytes (listed flag, second attribute flag)
    };

    // Byte offsets of the common header of the controller-driven payloads.
    enum HeaderOffset : int {
        ChangeTypeOffset = 0,
        TakeOverTypeOffset = 4,
        FlashingOffset = 8,
        EditableOffset = 9,
        TakeOverFlagOffset = 10,
        ShowSoftOffset = 11,
        HeaderSize = 12,
    };

    // The invalid state: type -1, size 0, no payload.
    State() noexcept = default;
    // A state of that type with size 0 and no payload.
    explicit State(int32_t type) noexcept : m_type(type) {}
    // Allocates a payload of `size` bytes (contents undefined) and hands the writable pointer to
    // the caller, who fills it before the State is given to anybody. A size of 0 or less gives no
    // payload.
    State(int32_t type, int32_t size, uint8_t*& writable);

    State(const State& other) noexcept
        : m_type(other.m_type), m_size(other.m_size), m_buffer(other.m_buffer)
    {
        if (m_buffer)
            m_buffer->refs.fetch_add(1, std::memory_order_relaxed);
    }
    State(State&& other) noexcept
        : m_type(other.m_type), m_size(other.m_size), m_buffer(other.m_buffer)
    {
        other.m_type = InvalidType;
        other.m_size = 0;
        other.m_buffer = nullptr;
    }
    State& operator=(const State& other) noexcept
    {
        if (other.m_buffer)
            other.m_buffer->refs.fetch_add(1, std::memory_order_relaxed);
        Buffer* old = m_buffer;
        m_type = other.m_type;
        m_size = other.m_size;
        m_buffer = other.m_buffer;
        releaseBuffer(old);
        return *this;
    }
    State& operator=(State&& other) noexcept
    {
        if (this != &other) {
            Buffer* old = m_buffer;
            m_type = other.m_type;
            m_size = other.m_size;
            m_buffer = other.m_buffer;
            other.m_type = InvalidType;
            other.m_size = 0;
            other.m_buffer = nullptr;
            releaseBuffer(old);
        }
        return *this;
    }
    ~State() { releaseBuffer(m_buffer); }

    int32_t type() const noexcept { return m_type; }
    int32_t size() const noexcept { return m_size; }
    // Read-only payload bytes; null when there is no payload.
    const uint8_t* data() const noexcept { return m_buffer ? m_buffer->bytes() : nullptr; }
    bool isValid() const noexcept { return m_type != InvalidType; }
    bool hasPayload() const noexcept { return m_buffer != nullptr; }
    // Changes the type code of this handle only (builders that reuse another kind's layout).
    void setType(int32_t type) noexcept { m_type = type; }

    // Reads a little-endian value at `offset`; a value that does not lie wholly inside the payload
    // reads as T{} (so a short or foreign payload never reads out of bounds).
    template <typename T>
    T read(int offset) const noexcept
    {
        static_assert(std::is_trivially_copyable<T>::value, "plain values only");
        T v{};
        if (offset >= 0 && m_buffer && static_cast<int64_t>(offset) + int64_t(sizeof(T)) <= m_size)
            std::memcpy(&v, m_buffer->bytes() + offset, sizeof(T));
        return v;
    }

    // Byte-wise comparison: equal when type code, size and all payload bytes are equal.
    bool sameContent(const State& other) const noexcept;

    // A new State of the same type and size with its own copy of the payload.
    static State deepCopy(const State& source, uint8_t** writable = nullptr);

    // ---- Builders of the States used throughout the program -------------------------------------
    // Continuous value (type 0), 88 + extensionSize bytes. A format of 32 bytes or more is logged
    // and stored empty. The extension bytes are zeroed and reachable through `writable`.
    static State createNormalizedFloatWithCurve(const char* format, int32_t curve,
                                                int32_t extensionSize, float value,
                                                float defaultValue, float minimum, float maximum,
                                                float grid, uint8_t** writable = nullptr);
    static State makeNormalizedFloat(const char* format, int32_t extensionSize, uint8_t** writable,
                                     float value, float defaultValue, float minimum, float maximum,
                                     float grid);

    // Two-state value (type 1, 160 bytes). Texts are UTF-8, cut to at most 31 bytes.
    static State makeTwoState(bool value, bool defaultValue, const char* offText,
                              const char* onText, bool toggles);
    // As makeTwoState under type 2.
    static State createHoldButton(bool value, bool defaultValue, const char* offText,
                                  const char* onText, bool toggles);
    static State createHoldButton(const char* offText, const char* onText);
    // Type 3: both values off, not toggling.
    static State makeActionTrigger(const char* offText, const char* onText);
    static State createEmptyActionTrigger();

    // String list (type 4) from one byte string of zero-terminated entries (a trailing entry
    // without its zero byte counts as an entry). The first 48 + extensionSize bytes are zeroed.
    static State makeStringListFromBytes(int32_t index, int32_t defaultIndex,
                                         const QByteArray& texts, int32_t extensionSize, bool wrap,
                                         uint8_t** writable = nullptr);
    // Index 0, default index 0, wrap flag 1, with the given extension size.
    static State makeStringList(const QStringList& list, int32_t extensionSize = 0,
                                uint8_t** writable = nullptr);
    // The given indexes and wrap flag, no extension.
    static State makeStringList(int32_t index, int32_t defaultIndex, const QStringList& list,
                                bool wrap);

    // Child list (type 6): names with an empty 4-byte type field each.
    static State makeChildList(const QStringList& names);
    static State makeEmptyChildList();

    // Delta action (type 7, 32 bytes).
    static State makeDeltaAction();

    // Text (type 8): the UTF-8 bytes, the resend flag byte and the editable byte 1.
    static State makeString(const char* text, bool resend = false);
    static State makeString(const std::string& text, bool resend = false);
    static State makeString(const QString& text, bool resend = false);
    static State makeStringFromBytes(const char* bytes, int32_t length, bool resend = false);
    static State createEmptyString();

    // Integer (type 10, 48 bytes): value clamped first to the maximum, then to the minimum.
    static State createIntegerWithValue(int32_t value, int32_t minimum, int32_t maximum);
    static State makeInteger(int32_t minimum, int32_t maximum);

    static State makeTime();                       // type 12, 20 zero bytes
    static State makeMeter();                      // type 13, 32 bytes
    static State makeDouble(double value = 0.0);   // type 14, 8 bytes
    static State createColor(const QColor& color); // type 16: alpha, red, green, blue
    static State makeUrl(const QUrl& url, bool resend = false, bool editable = true); // type 27

private:
    struct Buffer
    {
        std::atomic<int32_t> refs{1};
        int32_t padding[3] = {0, 0, 0}; // keeps the bytes 16-byte aligned
        uint8_t* bytes() noexcept { return reinterpret_cast<uint8_t*>(this + 1); }
        const uint8_t* bytes() const noexcept { return reinterpret_cast<const uint8_t*>(this + 1); }
    };
    static void freeBuffer(Buffer* buffer) noexcept;
    static void releaseBuffer(Buffer* buffer) noexcept
    {
        if (buffer && buffer->refs.fetch_sub(1, std::memory_order_acq_rel) == 1)
            freeBuffer(buffer);
    }

    int32_t m_type = InvalidType;
    int32_t m_size = 0;
    Buffer* m_buffer = nullptr;
};

Q_DECLARE_METATYPE(State)

// Registers State with Qt's meta-type system under the name "State" (once; any thread).
void registerStateMetaType();
