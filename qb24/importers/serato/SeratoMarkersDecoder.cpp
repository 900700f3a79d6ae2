#include "importers/serato/SeratoMarkersDecoder.h"

#include "tables/LoggingCategories.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

namespace {

// The text from the cursor to the first 0 byte (or the end); the cursor moves past the 0 byte.
QByteArray readText(const char*& cursor, const char* end)
{
    const char* start = cursor;
    const void* zero = std::memchr(start, 0, static_cast<std::size_t>(end - start));
    const char* stop = zero ? static_cast<const char*>(zero) : end;
    cursor = zero ? stop + 1 : end;
    return QByteArray(start, static_cast<int>(stop - start));
}

std::uint32_t bigEndian(const char* data, int bytes)
{
    std::uint32_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value = value << 8 | static_cast<unsigned char>(data[i]);
    return value;
}

QString nameAt(const char* data, int length)
{
    const void* zero = std::memchr(data, 0, static_cast<std::size_t>(length));
    const int size = zero ? static_cast<int>(static_cast<const char*>(zero) - data) : length;
    return QString::fromUtf8(data, size);
}

bool knownEntryAt(const char* position, const char* end)
{
    return seratoMarkersEntryType(position, end) != 0;
}

SeratoMarkers parsePayloadBytes(const QByteArray& decoded)
{
    if (decoded.size() < 2)
        return {};
    return parseSeratoMarkersEntries(decoded.mid(2));
}

} // namespace

int seratoMarkersEntryType(const char*& cursor, const char* end)
{
    // The longest known name is 7 bytes; a longer one is unknown without searching its end, so
    // a resynchronisation scan stays linear in the data.
    constexpr std::ptrdiff_t kLongestName = 8;
    const char* limit = end - cursor > kLongestName ? cursor + kLongestName : end;
    if (!std::memchr(cursor, 0, static_cast<std::size_t>(limit - cursor)) && limit != end) {
        cursor = limit;
        return 0;
    }
    const QByteArray name = readText(cursor, end);
    if (name == "CUE")
        return 1;
    if (name == "LOOP")
        return 2;
    if (name == "COLOR" || name == "BPMLOCK" || name == "FLIP")
        return 3;
    return 0;
}

SeratoMarkersEntry readSeratoMarkersEntry(const char*& cursor, const char* end)
{
    if (end - cursor < 4) {
        cursor = end;
        qCWarning(lcSeratoDB) << "Tag is corrupted - wrong size";
        return {};
    }
    const char* lengthField = cursor;
    const char* dataStart = cursor + 4;
    const std::uint32_t length = bigEndian(cursor, 4);
    const std::uint64_t remaining = static_cast<std::uint64_t>(end - dataStart);
    const char* entryEnd = nullptr;
    if (length == remaining) {
        entryEnd = end;
    } else if (length < remaining && knownEntryAt(dataStart + length, end)) {
        entryEnd = dataStart + length;
    } else {
        const char* scan = length < remaining ? lengthField : lengthField + 1;
        while (scan < end && !knownEntryAt(scan, end))
            ++scan;
        entryEnd = scan < end ? scan : end;
        qCWarning(lcSeratoDB) << "Tag size ignored";
    }
    if (entryEnd < dataStart)
        entryEnd = dataStart;
    cursor = entryEnd;
    return {dataStart, static_cast<int>(entryEnd - dataStart)};
}

SeratoMarkers parseSeratoMarkersEntries(const QByteArray& entries)
{
    SeratoMarkers markers;
    const char* cursor = entries.constData();
    const char* const end = cursor + entries.size();
    while (cursor < end) {
        const char* entryStart = cursor;
        const int kind = seratoMarkersEntryType(cursor, end);
        if (kind == 0) {
            qCWarning(lcSeratoDB) << "Tag is corrupted - unknown type";
            cursor = entryStart + 1;
            continue;
        }
        const SeratoMarkersEntry entry = readSeratoMarkersEntry(cursor, end);
        if (kind == 1) {
            if (entry.length < 12) {
                qCWarning(lcSeratoDB) << "Cue tag is corrupted - wrong size";
                continue;
            }
            SeratoCue cue;
            cue.index = static_cast<int>(bigEndian(entry.data, 2));
            cue.position = bigEndian(entry.data + 2, 4);
            cue.colour = bigEndian(entry.data + 6, 4);
            cue.name = nameAt(entry.data + 12, entry.length - 12);
            markers.cues.push_back(std::move(cue));
        } else if (kind == 2) {
            if (entry.length < 20) {
                qCWarning(lcSeratoDB) << "Loop tag is corrupted - wrong size";
                continue;
            }
            SeratoLoop loop;
            loop.index = static_cast<int>(bigEndian(entry.data, 2));
            loop.start = bigEndian(entry.data + 2, 4);
            loop.end = bigEndian(entry.data + 6, 4);
            loop.colour = bigEndian(entry.data + 14, 4);
            loop.name = nameAt(entry.data + 20, entry.length - 20);
            markers.loops.push_back(std::move(loop));
        }
    }
    return markers;
}

SeratoMarkers parseSeratoMarkersObject(const QByteArray& bytes)
{
    const char* cursor = bytes.constData();
    const char* const end = cursor + bytes.size();
    if (readText(cursor, end) != "application/octet-stream")
        return {};
    readText(cursor, end); // the file name
    if (readText(cursor, end) != "Serato Markers2")
        return {};
    if (end - cursor < 2)
        return {};
    cursor += 2;
    return parsePayloadBytes(QByteArray::fromBase64(readText(cursor, end)));
}

SeratoMarkers parseSeratoMarkersBase64Object(const QByteArray& bytes)
{
    return parseSeratoMarkersObject(QByteArray::fromBase64(bytes));
}

SeratoMarkers parseSeratoMarkersPayload(const QByteArray& bytes)
{
    return parsePayloadBytes(QByteArray::fromBase64(bytes));
}

SeratoMarkers readSeratoMarkers(SeratoMarkersForm form, const char* data, std::size_t size)
{
    if (!data || size > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        return {};
    const QByteArray bytes = QByteArray::fromRawData(data, static_cast<int>(size));
    switch (form) {
    case SeratoMarkersForm::Object: return parseSeratoMarkersObject(bytes);
    case SeratoMarkersForm::Base64Object: return parseSeratoMarkersBase64Object(bytes);
    case SeratoMarkersForm::Payload: return parseSeratoMarkersPayload(bytes);
    }
    return {};
}
