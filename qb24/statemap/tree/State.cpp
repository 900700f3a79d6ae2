#include "statemap/tree/State.h"

#include "statemap/base/StateMapLogging.h"

#include <QByteArray>
#include <QColor>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QtEndian>

#include <algorithm>
#include <new>

static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "payloads are stored in the host's byte order");
static_assert(sizeof(float) == 4 && sizeof(double) == 8, "payload layouts need 32/64-bit floats");

namespace {

template <typename T>
void put(uint8_t* payload, int offset, T value)
{
    std::memcpy(payload + offset, &value, sizeof(T));
}

// Writes the common header of the controller-driven kinds at its creation values.
void putHeader(uint8_t* payload, bool takeOverFlag)
{
    put<int32_t>(payload, State::ChangeTypeOffset, 0);
    put<int32_t>(payload, State::TakeOverTypeOffset, 0);
    payload[State::FlashingOffset] = 0;
    payload[State::EditableOffset] = 1;
    payload[State::TakeOverFlagOffset] = takeOverFlag ? 1 : 0;
    payload[State::ShowSoftOffset] = 0;
}

// Length in bytes of `text` cut to at most `maxBytes`, never in the middle of a UTF-8 sequence.
size_t utf8Prefix(const char* text, size_t maxBytes)
{
    if (!text)
        return 0;
    size_t n = std::strlen(text);
    if (n <= maxBytes)
        return n;
    n = maxBytes;
    while (n > 0 && (static_cast<uint8_t>(text[n]) & 0xC0) == 0x80)
        --n;
    return n;
}

// Copies at most `field - 1` bytes of `text` into a zeroed field of `field` bytes.
void putText(uint8_t* payload, int offset, int field, const char* text)
{
    const size_t n = utf8Prefix(text, static_cast<size_t>(field - 1));
    if (n)
        std::memcpy(payload + offset, text, n);
}

State buildTwoState(int32_t type, bool value, bool defaultValue, const char* offText,
                    const char* onText, bool toggles)
{
    uint8_t* p = nullptr;
    State s(type, 160, p);
    std::memset(p, 0, 160);
    putHeader(p, true);
    p[24] = value ? 1 : 0;
    p[25] = defaultValue ? 1 : 0;
    p[26] = value ? 1 : 0;
    p[27] = toggles ? 1 : 0;
    putText(p, 28, 32, offText);
    putText(p, 60, 32, onText);
    putText(p, 92, 64, "Unassigned");
    put<int32_t>(p, 156, value ? 1 : 0);
    return s;
}

QByteArray joinEntries(const QStringList& list)
{
    QByteArray bytes;
    for (const QString& entry : list) {
        bytes += entry.toUtf8();
        bytes += '\0';
    }
    return bytes;
}

} // namespace

State::State(int32_t type, int32_t size, uint8_t*& writable) : m_type(type)
{
    writable = nullptr;
    if (size <= 0)
        return;
    void* raw = ::operator new(sizeof(Buffer) + static_cast<size_t>(size));
    m_buffer = new (raw) Buffer();
    m_size = size;
    writable = m_buffer->bytes();
}

void State::freeBuffer(Buffer* buffer) noexcept
{
    buffer->~Buffer();
    ::operator delete(buffer);
}

bool State::sameContent(const State& other) const noexcept
{
    if (m_type != other.m_type || m_size != other.m_size)
        return false;
    if (m_buffer == other.m_buffer || m_size == 0)
        return true;
    if (!m_buffer || !other.m_buffer)
        return false;
    return std::memcmp(m_buffer->bytes(), other.m_buffer->bytes(), static_cast<size_t>(m_size)) ==
           0;
}

State State::deepCopy(const State& source, uint8_t** writable)
{
    if (!source.m_buffer) {
        if (writable)
            *writable = nullptr;
        return State(source.m_type);
    }
    uint8_t* p = nullptr;
    State s(source.m_type, source.m_size, p);
    std::memcpy(p, source.data(), static_cast<size_t>(source.m_size));
    if (writable)
        *writable = p;
    return s;
}

State State::createNormalizedFloatWithCurve(const char* format, int32_t curve,
                                            int32_t extensionSize, float value, float defaultValue,
                                            float minimum, float maximum, float grid,
                                            uint8_t** writable)
{
    const int32_t n = std::max<int32_t>(0, extensionSize);
    uint8_t* p = nullptr;
    State s(0, 88 + n, p);
    std::memset(p, 0, static_cast<size_t>(88 + n));
    putHeader(p, true);
    put<double>(p, 16, 0.0);
    put<float>(p, 24, value);
    put<float>(p, 28, defaultValue);
    put<float>(p, 32, value);
    put<float>(p, 36, defaultValue);
    put<float>(p, 40, minimum);
    put<float>(p, 44, maximum);
    put<float>(p, 48, grid);
    put<int32_t>(p, 52, curve);
    if (format) {
        const size_t len = std::strlen(format);
        if (len >= 32) {
            qCWarning(lcTranslator()).noquote().nospace()
                << "Error: Format string to long ( " << QString::fromUtf8(format) << " )";
        } else {
            std::memcpy(p + 56, format, len);
        }
    }
    if (writable)
        *writable = p;
    return s;
}

State State::makeNormalizedFloat(const char* format, int32_t extensionSize, uint8_t** writable,
                                 float value, float defaultValue, float minimum, float maximum,
                                 float grid)
{
    return createNormalizedFloatWithCurve(format, 0, extensionSize, value, defaultValue, minimum,
                                          maximum, grid, writable);
}

State State::makeTwoState(bool value, bool defaultValue, const char* offText, const char* onText,
                          bool toggles)
{
    return buildTwoState(1, value, defaultValue, offText, onText, toggles);
}

State State::createHoldButton(bool value, bool defaultValue, const char* offText,
                              const char* onText, bool toggles)
{
    return buildTwoState(2, value, defaultValue, offText, onText, toggles);
}

State State::createHoldButton(const char* offText, const char* onText)
{
    return buildTwoState(2, false, false, offText, onText, false);
}

State State::makeActionTrigger(const char* offText, const char* onText)
{
    return buildTwoState(3, false, false, offText, onText, false);
}

State State::createEmptyActionTrigger()
{
    return buildTwoState(3, false, false, "", "", false);
}

State State::makeStringListFromBytes(int32_t index, int32_t defaultIndex, const QByteArray& texts,
                                     int32_t extensionSize, bool wrap, uint8_t** writable)
{
    // Entries end with a zero byte; trailing bytes without one still make an entry.
    QByteArray bytes = texts;
    if (!bytes.isEmpty() && !bytes.endsWith('\0'))
        bytes += '\0';
    const int32_t count = static_cast<int32_t>(bytes.count('\0'));
    const int32_t ext = std::max<int32_t>(0, extensionSize);
    const int32_t tableOffset = 48 + ext;
    const int32_t size = tableOffset + 4 * count + static_cast<int32_t>(bytes.size());

    uint8_t* p = nullptr;
    State s(4, size, p);
    std::memset(p, 0, static_cast<size_t>(tableOffset));
    putHeader(p, false);
    put<int32_t>(p, 24, count);
    put<int32_t>(p, 28, defaultIndex);
    put<int32_t>(p, 32, index);
    put<int32_t>(p, 36, 0);
    p[40] = wrap ? 1 : 0;
    put<int32_t>(p, 44, tableOffset);

    int32_t textOffset = tableOffset + 4 * count;
    if (!bytes.isEmpty())
        std::memcpy(p + textOffset, bytes.constData(), static_cast<size_t>(bytes.size()));
    int32_t entryStart = textOffset;
    for (int32_t i = 0; i < count; ++i) {
        put<int32_t>(p, tableOffset + 4 * i, entryStart);
        while (p[entryStart] != 0)
            ++entryStart;
        ++entryStart;
    }
    if (writable)
        *writable = p;
    return s;
}

State State::makeStringList(const QStringList& list, int32_t extensionSize, uint8_t** writable)
{
    return makeStringListFromBytes(0, 0, joinEntries(list), extensionSize, true, writable);
}

State State::makeStringList(int32_t index, int32_t defaultIndex, const QStringList& list, bool wrap)
{
    return makeStringListFromBytes(index, defaultIndex, joinEntries(list), 0, wrap, nullptr);
}

State State::makeChildList(const QStringList& names)
{
    std::vector<QByteArray> utf8;
    utf8.reserve(static_cast<size_t>(names.size()));
    int32_t size = 4;
    for (const QString& name : names) {
        utf8.push_back(name.toUtf8());
        size += 13 + static_cast<int32_t>(utf8.back().size());
    }
    uint8_t* p = nullptr;
    State s(6, size, p);
    std::memset(p, 0, static_cast<size_t>(size));
    put<int32_t>(p, 0, static_cast<int32_t>(utf8.size()));
    int32_t at = 4;
    for (const QByteArray& name : utf8) {
        const int32_t len = static_cast<int32_t>(name.size());
        put<int32_t>(p, at, len + 1);
        at += 4;
        if (len)
            std::memcpy(p + at, name.constData(), static_cast<size_t>(len));
        at += len + 1;
        put<int32_t>(p, at, 4);
        at += 8;
    }
    return s;
}

State State::makeEmptyChildList()
{
    uint8_t* p = nullptr;
    State s(6, 4, p);
    put<int32_t>(p, 0, 0);
    return s;
}

State State::makeDeltaAction()
{
    uint8_t* p = nullptr;
    State s(7, 32, p);
    std::memset(p, 0, 32);
    putHeader(p, true);
    return s;
}

State State::makeStringFromBytes(const char* bytes, int32_t length, bool resend)
{
    const int32_t len = (bytes && length > 0) ? length : 0;
    uint8_t* p = nullptr;
    State s(8, len + 2, p);
    if (len)
        std::memcpy(p, bytes, static_cast<size_t>(len));
    p[len] = resend ? 1 : 0;
    p[len + 1] = 1;
    return s;
}

State State::makeString(const char* text, bool resend)
{
    return makeStringFromBytes(text, text ? static_cast<int32_t>(std::strlen(text)) : 0, resend);
}

State State::makeString(const std::string& text, bool resend)
{
    return makeStringFromBytes(text.data(), static_cast<int32_t>(text.size()), resend);
}

State State::makeString(const QString& text, bool resend)
{
    const QByteArray utf8 = text.toUtf8();
    return makeStringFromBytes(utf8.constData(), static_cast<int32_t>(utf8.size()), resend);
}

State State::createEmptyString()
{
    return makeStringFromBytes(nullptr, 0, false);
}

State State::createIntegerWithValue(int32_t value, int32_t minimum, int32_t maximum)
{
    int32_t clamped = std::min(value, maximum);
    clamped = std::max(clamped, minimum);
    uint8_t* p = nullptr;
    State s(10, 48, p);
    std::memset(p, 0, 48);
    putHeader(p, true);
    put<int32_t>(p, 24, clamped);
    put<int32_t>(p, 28, value);
    put<int32_t>(p, 32, clamped);
    put<int32_t>(p, 36, minimum);
    put<int32_t>(p, 40, maximum);
    return s;
}

State State::makeInteger(int32_t minimum, int32_t maximum)
{
    return createIntegerWithValue(0, minimum, maximum);
}

State State::makeTime()
{
    uint8_t* p = nullptr;
    State s(12, 20, p);
    std::memset(p, 0, 20);
    return s;
}

State State::makeMeter()
{
    uint8_t* p = nullptr;
    State s(13, 32, p);
    std::memset(p, 0, 32);
    putHeader(p, true);
    return s;
}

State State::makeDouble(double value)
{
    uint8_t* p = nullptr;
    State s(14, 8, p);
    put<double>(p, 0, value);
    return s;
}

State State::createColor(const QColor& color)
{
    uint8_t* p = nullptr;
    State s(16, 4, p);
    p[0] = static_cast<uint8_t>(color.alpha());
    p[1] = static_cast<uint8_t>(color.red());
    p[2] = static_cast<uint8_t>(color.green());
    p[3] = static_cast<uint8_t>(color.blue());
    return s;
}

State State::makeUrl(const QUrl& url, bool resend, bool editable)
{
    const QByteArray text = url.toString().toUtf8();
    const int32_t len = static_cast<int32_t>(text.size());
    uint8_t* p = nullptr;
    State s(27, len + 2, p);
    if (len)
        std::memcpy(p, text.constData(), static_cast<size_t>(len));
    p[len] = resend ? 1 : 0;
    p[len + 1] = editable ? 1 : 0;
    return s;
}

void registerStateMetaType()
{
    static const int id = qRegisterMetaType<State>("State");
    (void)id;
}
