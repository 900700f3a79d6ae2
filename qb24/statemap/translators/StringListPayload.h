// Read-only view of a string-list payload (the layout shared by the string list, selectable string
// list and string map kinds) and the builder of such payloads. Every field read from the payload is
// checked against its size, so a malformed payload reads as a shorter or empty list and never
// reads out of bounds. Pure functions on immutable States; any thread.
#pragma once

#include "statemap/tree/State.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <vector>

class StringListPayload
{
public:
    // Byte offsets of the fixed part.
    enum Offset : int {
        ChangeTypeOffset = 0,
        TakeOverTypeOffset = 4,
        FlashingOffset = 8,
        EditableOffset = 9,
        EntryCountOffset = 24,
        DefaultIndexOffset = 28,
        IndexOffset = 32,
        StoredIndexOffset = 36,
        WrapOffset = 40,
        TableOffsetOffset = 44,
        FixedSize = 48, // start of a subclass's extension area
    };

    explicit StringListPayload(const State& state);

    // True when the state has a payload holding at least the fixed part and a table offset that
    // lies inside it.
    bool isValid() const { return m_valid; }
    const State& state() const { return m_state; }
    int32_t size() const { return m_state.size(); }

    // The entry count word, bounded by the room the payload has for the entry table.
    int32_t count() const { return m_count; }
    // Offset of the entry table (48 plus the extension size).
    int32_t tableOffset() const { return m_tableOffset; }
    int32_t index() const { return read32(IndexOffset); }
    int32_t defaultIndex() const { return read32(DefaultIndexOffset); }
    int32_t storedIndex() const { return read32(StoredIndexOffset); }
    int32_t changeType() const { return read32(ChangeTypeOffset); }
    int32_t takeOverType() const { return read32(TakeOverTypeOffset); }
    bool editable() const { return m_state.read<uint8_t>(EditableOffset) != 0; }
    bool wrap() const { return m_state.read<uint8_t>(WrapOffset) != 0; }
    int32_t read32(int offset) const { return m_state.read<int32_t>(offset); }

    // Bytes of entry i up to its zero byte (or the end of the payload); empty outside the list.
    QByteArray entryBytes(int32_t i) const;
    QString entryText(int32_t i) const { return QString::fromUtf8(entryBytes(i)); }
    QStringList texts() const;
    std::vector<QByteArray> entryList() const;

    // A payload with the first `prefixSize` bytes of `prefix` (header and extension), the entry
    // count, the table at `prefixSize` and the given entries; same type code as `prefix`. An
    // invalid state when the result would not fit a payload. `writable` receives the new payload
    // for patches its creator makes before publishing it.
    static State build(const State& prefix, int32_t prefixSize,
                       const std::vector<QByteArray>& entries, uint8_t** writable = nullptr);
    // The UTF-8 entries of a text list.
    static std::vector<QByteArray> toUtf8(const QStringList& list);

private:
    State m_state;
    bool m_valid = false;
    int32_t m_tableOffset = 0;
    int32_t m_count = 0;
};
