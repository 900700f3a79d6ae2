// SeratoDB::StreamReader: streams one Serato library file ("database V2" or a crate file), a flat
// run of tag-length-value fields, through a fixed window of 128 KB refilled by halves, and
// resynchronises on damaged headers instead of giving up. It never reads outside its buffer: a
// read that the window cannot serve fails with a logged corruption warning and goes to recovery.
// Used by one thread at a time (the importer's job thread); readers share no state. Log lines go
// to the "SeratoDB" category.
#pragma once

#include "importers/serato/FieldHeader.h"

#include <QtCore/QByteArray>
#include <QtCore/QDir>
#include <QtCore/QFile>

#include <functional>
#include <memory>

namespace SeratoDB {

class StreamReader
{
public:
    static constexpr int kBufferSize = 131072;
    static constexpr int kHalf = 65536;

    // Takes the unopened file, opens it read-only and reads the first window. A file that cannot
    // be opened or read leaves a reader without data ("Can't open" / "Can't read", critical),
    // which is at its end.
    StreamReader(std::unique_ptr<QFile> file, const QDir& baseDirectory);
    // Warns "Not all data of a stream was used" when unread bytes remain.
    ~StreamReader();
    StreamReader(const StreamReader&) = delete;
    StreamReader& operator=(const StreamReader&) = delete;

    bool hasData() const { return m_cursor != nullptr; }
    // No byte left in the window nor in the file (refills when the window is used up).
    bool atEnd();

    // The plain header read: true with the all-zero header at the end of the stream; false after
    // a corruption warning when fewer than 8 bytes are left; otherwise whether the tag is four
    // lowercase letters.
    bool readHeader(FieldHeader& header);
    // The next record header with recovery: true with a plausible header; a missing or
    // implausible one goes to tryRecovery, whose result is returned. A header split across two
    // window fills is read whole after the refill.
    bool readHeaderChecked(FieldHeader& header);
    // n consumed bytes, valid until the next read, or null when the stream has fewer.
    const char* take(int n);
    // Resynchronises after the damaged field whose header was just read (the stream stands
    // after it): either the header's length is repaired to the distance to the next plausible
    // header and the stream moved back to the start of its value, or the field is dropped and
    // the header becomes the next plausible one. False when nothing plausible is left.
    bool tryRecovery(FieldHeader& header);

    // Reads the value of the field whose header was just read into an empty `target` (UTF-16
    // big-endian text; a 'p' field becomes the base directory's absolute path of it in Unicode
    // form C, an empty one leaves the target empty), then the following header into `header`.
    // A target that already holds text is not overwritten: "Data was already read" is warned,
    // the stream moves back to the start of this header and false is returned. Otherwise returns
    // whether the stream has data left. Damaged lengths and headers go to recovery.
    bool readString(QString& target, FieldHeader& header);
    // Passes over the value of the field whose header was just read and reads the next header
    // into `header` (all zero at the end), recovering from damage. False when nothing usable is
    // left.
    bool skipField(FieldHeader& header);
    // Skips the fields before the first "otrk" record; true with `header` holding that record's
    // header (its value is read as the record's own fields).
    bool seekFirstRecord(FieldHeader& header);
    // How an iterator over a file's records starts: skips to the first record and reads it with
    // `readFirst`; when that finds none ("Database has no valid tracks") the reader is dropped.
    static void startRecords(std::unique_ptr<StreamReader>& reader,
                             const std::function<bool()>& readFirst);

    // Bytes consumed from the start of the file.
    int position() const { return m_position; }
    const QDir& baseDirectory() const { return m_baseDirectory; }
    // Moves back to an earlier position while its bytes are still in the window; false otherwise.
    bool moveBackTo(int position);
    // One debug line with the bytes around the cursor (only when the category's debug output is
    // on).
    void dumpPosition() const;

private:
    int available() const { return static_cast<int>(m_windowEnd - m_cursor); }
    bool fileAtEnd() const;
    void refill();
    bool makeAvailable(int n);
    bool reportCorruption(int n);
    // The value's bytes as text: UTF-16 big-endian up to the first unit 0, an odd last byte left
    // out.
    static QString decode(const char* data, int length);
    // Moves back to `start` and recovers after the damaged field `header` (steps shared by
    // readString and skipField); `value` receives the repaired value's bytes when the length was
    // repaired in place and the header after it could be read.
    bool recoverField(FieldHeader& header, int start, QByteArray* value);
    void storeText(QString& target, const FieldHeader& header, const QString& text) const;

    int m_position = 0;
    char* m_windowStart = nullptr;
    char* m_windowEnd = nullptr;
    char* m_cursor = nullptr;
    std::unique_ptr<QFile> m_file;
    QByteArray m_buffer;
    QDir m_baseDirectory;
};

} // namespace SeratoDB
