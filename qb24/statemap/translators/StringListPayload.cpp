#include "statemap/translators/StringListPayload.h"

#include "statemap/translators/ControllerPayload.h"

#include <algorithm>
#include <cstring>
#include <limits>

StringListPayload::StringListPayload(const State& state) : m_state(state)
{
    const int32_t size = state.size();
    if (!state.data() || size < FixedSize)
        return;
    const int32_t table = state.read<int32_t>(TableOffsetOffset);
    if (table < FixedSize || table > size)
        return;
    m_valid = true;
    m_tableOffset = table;
    const int32_t room = (size - table) / 4;
    m_count = std::clamp(state.read<int32_t>(EntryCountOffset), 0, room);
}

QByteArray StringListPayload::entryBytes(int32_t i) const
{
    if (!m_valid || i < 0 || i >= m_count)
        return QByteArray();
    const int32_t start = m_state.read<int32_t>(m_tableOffset + 4 * i);
    const int32_t size = m_state.size();
    if (start < m_tableOffset || start >= size)
        return QByteArray();
    const char* text = reinterpret_cast<const char*>(m_state.data()) + start;
    const void* zero = std::memchr(text, 0, size_t(size - start));
    const int length = zero ? int(static_cast<const char*>(zero) - text) : size - start;
    return QByteArray(text, length);
}

QStringList StringListPayload::texts() const
{
    QStringList list;
    list.reserve(m_count);
    for (int32_t i = 0; i < m_count; ++i)
        list.append(entryText(i));
    return list;
}

std::vector<QByteArray> StringListPayload::entryList() const
{
    std::vector<QByteArray> list;
    list.reserve(size_t(m_count));
    for (int32_t i = 0; i < m_count; ++i)
        list.push_back(entryBytes(i));
    return list;
}

State StringListPayload::build(const State& prefix, int32_t prefixSize,
                               const std::vector<QByteArray>& entries, uint8_t** writable)
{
    if (writable)
        *writable = nullptr;
    if (prefixSize < FixedSize || prefixSize > prefix.size() || !prefix.data())
        return State();
    int64_t total = int64_t(prefixSize) + 4 * int64_t(entries.size());
    for (const QByteArray& e : entries)
        total += int64_t(e.size()) + 1;
    if (total > std::numeric_limits<int32_t>::max())
        return State();

    uint8_t* p = nullptr;
    State result(prefix.type(), int32_t(total), p);
    std::memcpy(p, prefix.data(), size_t(prefixSize));
    ControllerPayload::put<int32_t>(p, EntryCountOffset, int32_t(entries.size()));
    ControllerPayload::put<int32_t>(p, TableOffsetOffset, prefixSize);
    int32_t text = prefixSize + 4 * int32_t(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        ControllerPayload::put<int32_t>(p, prefixSize + 4 * int(i), text);
        const QByteArray& e = entries[i];
        if (!e.isEmpty())
            std::memcpy(p + text, e.constData(), size_t(e.size()));
        p[text + e.size()] = 0;
        text += e.size() + 1;
    }
    if (writable)
        *writable = p;
    return result;
}

std::vector<QByteArray> StringListPayload::toUtf8(const QStringList& list)
{
    std::vector<QByteArray> entries;
    entries.reserve(size_t(list.size()));
    for (const QString& s : list)
        entries.push_back(s.toUtf8());
    return entries;
}
