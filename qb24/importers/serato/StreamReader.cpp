#include "importers/serato/StreamReader.h"

#include "tables/LoggingCategories.h"

#include <algorithm>
#include <cstring>

namespace SeratoDB {

StreamReader::StreamReader(std::unique_ptr<QFile> file, const QDir& baseDirectory)
    : m_file(std::move(file)), m_baseDirectory(baseDirectory)
{
    if (!m_file || !m_file->open(QIODevice::ReadOnly)) {
        qCCritical(lcSeratoDB) << "Can't open" << (m_file ? m_file->fileName() : QString());
        return;
    }
    m_buffer.resize(kBufferSize);
    const qint64 read = m_file->read(m_buffer.data(), kBufferSize);
    if (read < 0) {
        qCCritical(lcSeratoDB) << "Can't read" << m_file->fileName();
        m_buffer.clear();
        return;
    }
    m_windowStart = m_cursor = m_buffer.data();
    m_windowEnd = m_windowStart + read;
}

StreamReader::~StreamReader()
{
    if (m_cursor && !atEnd()) {
        dumpPosition();
        qCWarning(lcSeratoDB) << "Not all data of a stream was used";
    }
}

bool StreamReader::fileAtEnd() const
{
    return !m_cursor || !m_file || !m_file->isOpen() || m_file->atEnd();
}

void StreamReader::refill()
{
    if (fileAtEnd())
        return;
    const auto readInto = [this](char* target, qint64 room) {
        const qint64 read = m_file->read(target, room);
        if (read < 0) {
            qCCritical(lcSeratoDB) << "Can't read" << m_file->fileName();
            return qint64(0);
        }
        return read;
    };
    if (m_windowEnd - m_windowStart == kBufferSize && m_cursor - m_windowStart >= kHalf) {
        // The upper half moves down; the cursor keeps pointing at the same data.
        std::memcpy(m_windowStart, m_windowStart + kHalf, kHalf);
        const qint64 read = readInto(m_windowStart + kHalf, kHalf);
        m_windowEnd = m_windowStart + kHalf + read;
        m_cursor -= kHalf;
        return;
    }
    // A short window (the device answered less than asked): the unread bytes move to the start
    // and the rest of the buffer is filled.
    const qint64 unread = m_windowEnd - m_cursor;
    std::memmove(m_windowStart, m_cursor, static_cast<std::size_t>(unread));
    const qint64 read = readInto(m_windowStart + unread, kBufferSize - unread);
    m_cursor = m_windowStart;
    m_windowEnd = m_windowStart + unread + read;
}

bool StreamReader::makeAvailable(int n)
{
    if (!m_cursor)
        return false;
    while (available() < n && !fileAtEnd()) {
        const int before = available();
        refill();
        if (available() == before)
            break; // nothing more came
    }
    return available() >= n;
}

bool StreamReader::atEnd()
{
    if (!m_cursor)
        return true;
    if (m_cursor < m_windowEnd)
        return false;
    if (fileAtEnd())
        return true;
    refill();
    return m_cursor >= m_windowEnd;
}

bool StreamReader::reportCorruption(int n)
{
    dumpPosition();
    qCWarning(lcSeratoDB) << "Stream is corrupted. Avaialble" << (m_cursor ? available() : 0)
                          << "Requested" << n;
    return false;
}

void StreamReader::dumpPosition() const
{
    if (!m_cursor || !lcSeratoDB().isDebugEnabled())
        return;
    const int before = static_cast<int>(std::min<qint64>(8, m_cursor - m_windowStart));
    const int after = std::min(8, available());
    qCDebug(lcSeratoDB) << QString::fromLatin1(m_cursor - before, before) << m_position
                        << QString::fromLatin1(m_cursor, after);
}

bool StreamReader::readHeader(FieldHeader& header)
{
    header.clear();
    if (atEnd())
        return true;
    if (!makeAvailable(FieldHeader::kSize))
        return reportCorruption(FieldHeader::kSize);
    std::memcpy(header.bytes, m_cursor, FieldHeader::kSize);
    m_cursor += FieldHeader::kSize;
    m_position += FieldHeader::kSize;
    return header.tagIsLowercase();
}

bool StreamReader::readHeaderChecked(FieldHeader& header)
{
    if (!atEnd()) {
        if (makeAvailable(FieldHeader::kSize)) {
            std::memcpy(header.bytes, m_cursor, FieldHeader::kSize);
            m_cursor += FieldHeader::kSize;
            m_position += FieldHeader::kSize;
            if (isPlausibleHeader(header))
                return true;
        } else {
            // No header was read: recovery starts from nothing, not from the caller's last one.
            reportCorruption(FieldHeader::kSize);
            header.clear();
        }
    }
    return tryRecovery(header);
}

const char* StreamReader::take(int n)
{
    if (n < 0 || !makeAvailable(n))
        return nullptr;
    const char* data = m_cursor;
    m_cursor += n;
    m_position += n;
    return data;
}

bool StreamReader::moveBackTo(int position)
{
    if (!m_cursor || position > m_position || m_position - position > m_cursor - m_windowStart)
        return false;
    m_cursor -= m_position - position;
    m_position = position;
    return true;
}

bool StreamReader::tryRecovery(FieldHeader& header)
{
    dumpPosition();
    const bool givenPlausible = isPlausibleHeader(header);
    qCDebug(lcSeratoDB) << "Try recovery" << (givenPlausible ? "valid" : "invalid")
                        << header.toNumber();
    const int start = m_position;

    // Slide an 8-byte window over the stream until it holds a plausible header.
    FieldHeader window = header;
    bool found = false;
    while (!atEnd() && makeAvailable(1)) {
        std::memmove(window.bytes, window.bytes + 1, FieldHeader::kSize - 1);
        window.bytes[FieldHeader::kSize - 1] = static_cast<unsigned char>(*m_cursor);
        ++m_cursor;
        ++m_position;
        if (isPlausibleHeader(window)) {
            found = true;
            break;
        }
    }
    if (!found) {
        if (!givenPlausible) {
            dumpPosition();
            qCDebug(lcSeratoDB) << "Recovery fail";
            header.clear();
            return false;
        }
        window.clear();
    }

    // A field of variable length whose length was wrong: repair it to the distance to the next
    // header and go back to the start of its value.
    const char first = header.firstLetter();
    const bool fixedSize = first == 'b' || first == 's' || first == 'u';
    if (header.tagIsLowercase() && (!fixedSize || !givenPlausible)) {
        const int distance = m_position - start - (found ? FieldHeader::kSize : 0);
        if (distance >= 1 && distance <= 65535) {
            FieldHeader repaired = header;
            repaired.setLength(static_cast<std::uint32_t>(distance));
            if (isPlausibleHeader(repaired) && moveBackTo(start)) {
                header = repaired;
                dumpPosition();
                qCDebug(lcSeratoDB) << "Recovered" << header.toNumber();
                return true;
            }
        }
    }

    // Otherwise the field is dropped; the stream stands after the header found.
    header = window;
    dumpPosition();
    qCDebug(lcSeratoDB) << "Stream recovered";
    return true;
}

namespace {
constexpr std::uint32_t kLongestValue = 65535;

bool isFixedSize(char letter)
{
    return letter == 'b' || letter == 's' || letter == 'u';
}
} // namespace

QString StreamReader::decode(const char* data, int length)
{
    const int units = length / 2;
    QString text(units, Qt::Uninitialized);
    QChar* out = text.data();
    int count = 0;
    for (; count < units; ++count) {
        const auto high = static_cast<unsigned char>(data[2 * count]);
        const auto low = static_cast<unsigned char>(data[2 * count + 1]);
        const ushort unit = static_cast<ushort>(high << 8 | low);
        if (unit == 0)
            break;
        out[count] = QChar(unit);
    }
    text.truncate(count);
    return text;
}

void StreamReader::storeText(QString& target, const FieldHeader& header, const QString& text) const
{
    if (header.firstLetter() != 'p') {
        target = text;
        return;
    }
    if (!text.isEmpty())
        target = m_baseDirectory.absoluteFilePath(text).normalized(QString::NormalizationForm_C);
}

bool StreamReader::recoverField(FieldHeader& header, int start, QByteArray* value)
{
    // When the window no longer holds the value's start, recovery goes on from here.
    moveBackTo(start);
    if (isFixedSize(header.firstLetter())) {
        tryRecovery(header);
        return false;
    }
    if (!tryRecovery(header) || m_position != start || atEnd() || header.length() > kLongestValue)
        return false;
    const int length = static_cast<int>(header.length());
    const char* data = take(length);
    if (!data) {
        reportCorruption(length);
        return false;
    }
    if (value)
        *value = QByteArray(data, length);
    FieldHeader next;
    const bool nextRead = readHeader(next);
    if (!nextRead)
        tryRecovery(next);
    header = next;
    return nextRead;
}

bool StreamReader::readString(QString& target, FieldHeader& header)
{
    if (!target.isEmpty()) {
        dumpPosition();
        qCWarning(lcSeratoDB) << "Data was already read" << header.toNumber();
        moveBackTo(m_position - FieldHeader::kSize);
        return false;
    }
    const FieldHeader field = header;
    const int start = m_position;
    if (!atEnd() && field.length() <= kLongestValue) {
        const int length = static_cast<int>(field.length());
        if (const char* data = take(length)) {
            const QString text = decode(data, length);
            FieldHeader next;
            if (readHeader(next)) {
                header = next;
                storeText(target, field, text);
                return !atEnd();
            }
        } else {
            reportCorruption(length);
        }
    }
    QByteArray value;
    if (recoverField(header, start, &value))
        storeText(target, field, decode(value.constData(), value.size()));
    return !atEnd();
}

bool StreamReader::skipField(FieldHeader& header)
{
    const int start = m_position;
    if (!atEnd() && header.length() <= kLongestValue) {
        const int length = static_cast<int>(header.length());
        if (!take(length)) {
            reportCorruption(length);
        } else if (atEnd()) {
            header.clear();
            return true;
        } else {
            FieldHeader next;
            if (readHeader(next)) {
                header = next;
                return true;
            }
        }
    }
    recoverField(header, start, nullptr);
    return !header.isZero();
}

bool StreamReader::seekFirstRecord(FieldHeader& header)
{
    if (!readHeaderChecked(header))
        return false;
    while (!header.hasTag("otrk")) {
        if (atEnd() || !skipField(header))
            return false;
    }
    return true;
}

void StreamReader::startRecords(std::unique_ptr<StreamReader>& reader,
                                const std::function<bool()>& readFirst)
{
    if (!reader)
        return;
    FieldHeader header;
    reader->seekFirstRecord(header);
    if (!readFirst()) {
        qCCritical(lcSeratoDB) << "Database has no valid tracks";
        reader.reset();
    }
}

} // namespace SeratoDB
