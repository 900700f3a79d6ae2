#include "statemap/io/ChildListEntries.h"

#include "statemap/tree/State.h"

namespace {

// A zero-terminated UTF-8 text of `size` bytes (the zero byte included).
QString textOf(const uint8_t* bytes, int32_t size)
{
    if (size <= 0)
        return QString();
    int32_t length = 0;
    while (length < size && bytes[length] != 0)
        ++length;
    return QString::fromUtf8(reinterpret_cast<const char*>(bytes), length);
}

} // namespace

QVector<ChildListEntry> readChildListEntries(const State& state)
{
    QVector<ChildListEntry> entries;
    if (state.type() != 6 || !state.hasPayload() || state.size() < 4)
        return entries;
    const int64_t size = state.size();
    const uint8_t* data = state.data();
    const int32_t count = state.read<int32_t>(0);
    if (count <= 0)
        return entries;
    // Every entry takes at least 8 bytes, which bounds the count before anything is reserved.
    entries.reserve(int(qMin<int64_t>(count, (size - 4) / 8)));
    int64_t at = 4;
    for (int32_t i = 0; i < count; ++i) {
        if (at + 4 > size)
            break;
        const int32_t nameSize = state.read<int32_t>(int(at));
        at += 4;
        if (nameSize < 0 || at + nameSize + 4 > size)
            break;
        ChildListEntry entry;
        entry.name = textOf(data + at, nameSize);
        at += nameSize;
        const int32_t typeSize = state.read<int32_t>(int(at));
        at += 4;
        if (typeSize < 0 || at + typeSize > size)
            break;
        entry.type = textOf(data + at, typeSize);
        at += typeSize;
        entries.append(entry);
    }
    return entries;
}
