// Small helpers for building and patching the little-endian payloads of the controller-driven
// translator kinds (requests and fresh copies of a current state). Pure functions; any thread.
#pragma once

#include "statemap/tree/State.h"

#include <QtCore/QByteArray>

#include <cstdint>
#include <cstring>
#include <type_traits>

namespace ControllerPayload {

// The change types of controller requests and of the states they give. Codes 5 and 6 have one
// meaning per translator kind, hence their several names.
enum ChangeType : int32_t {
    IndexSet = -1,
    ValueSet = 0,
    Increment = 1,
    Decrement = 2,
    BackToDefault = 3,
    EditableChange = 5,
    EditableOrStore = 5,
    EditableOrTexts = 5,
    SoftChange = 6,
    ShowSoftChange = 6,
    LearnedExpressionChange = 7,
    FlashingChange = 8,
};

// Writes a plain value at `offset` of a payload that is still being filled.
template <typename T>
inline void put(uint8_t* payload, int offset, T value)
{
    static_assert(std::is_trivially_copyable<T>::value, "plain values only");
    std::memcpy(payload + offset, &value, sizeof(T));
}

// A request of `type` whose `size` payload bytes start zeroed; `writable` points at them.
inline State makeRequest(int32_t type, int32_t size, uint8_t*& writable)
{
    writable = nullptr;
    State request(type, size, writable);
    if (writable)
        std::memset(writable, 0, static_cast<size_t>(size));
    return request;
}

// A request carrying one plain value.
template <typename T>
inline State makeValueRequest(int32_t type, T value)
{
    uint8_t* p = nullptr;
    State request = makeRequest(type, int32_t(sizeof(T)), p);
    put(p, 0, value);
    return request;
}

// The longest prefix of `utf8` that fits into `maxBytes` bytes without cutting a character apart.
inline QByteArray cutUtf8(const QByteArray& utf8, int maxBytes)
{
    if (utf8.size() <= maxBytes)
        return utf8;
    int end = maxBytes;
    // Step back over continuation bytes (10xxxxxx) so the cut lands on a character start.
    while (end > 0 && (static_cast<uint8_t>(utf8.at(end)) & 0xC0) == 0x80)
        --end;
    return utf8.left(end);
}

// Text stored in a fixed field of `width` bytes: up to the first zero byte or the whole field.
inline QString readText(const State& state, int offset, int width)
{
    if (!state.data() || offset < 0 || offset + width > state.size())
        return QString();
    const char* field = reinterpret_cast<const char*>(state.data() + offset);
    int length = 0;
    while (length < width && field[length] != '\0')
        ++length;
    return QString::fromUtf8(field, length);
}

} // namespace ControllerPayload
