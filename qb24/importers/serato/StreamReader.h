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

    // Bytes consumed from the start of the file.
    int position() const { return m_position; }
    const QDir& baseDirectory() const { return m_baseDirectory; }
    // Moves back to an earlier position while its bytes are still in the window; false otherwise.
    bool moveBackTo(int position);

private:
    int available() const { return static_cast<int>(m_windowEnd - m_cursor); }
    bool fileAtEnd() const;
    void refill();
    bool makeAvailable(int n);
    bool reportCorruption(int n);
    void dumpPosition() const;

    int m_position = 0;
    char* m_windowStart = nullptr;
    char* m_windowEnd = nullptr;
    char* m_cursor = nullptr;
    std::unique_ptr<QFile> m_file;
    QByteArray m_buffer;
    QDir m_baseDirectory;
};

} // namespace SeratoDB
