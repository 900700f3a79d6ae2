// ImportFileCheck: whether a file named by a property, a drop or an import source may be brought
// into the library and onto a deck: only a local file URL, naming an existing regular file whose
// suffix is exactly one of the supported types, that lies (after resolving links) inside a drive
// registered with the librarian and having its main database. Anything else is refused with a
// reason, before any job runs or any deck is told. Stateless; any thread.
#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>

namespace librarian {
class Database;
class Librarian;
} // namespace librarian

class ImportFileCheck
{
public:
    enum Refusal {
        Accepted = 0,
        NotALocalFileUrl,
        Missing,
        NotARegularFile,
        UnsupportedType,
        OutsideRegisteredDrive,
    };

    struct Result
    {
        Refusal refusal = Accepted;
        // Accepted: the file's path in the library's form (the drive's registered root followed
        // by the file's place on the drive, links resolved).
        QString path;
        // Accepted: the main database of the drive that holds the file.
        std::shared_ptr<librarian::Database> database;
        bool accepted() const { return refusal == Accepted; }
    };

    // The suffixes that the decoders read (".mp3", ".flac" ...), the default list of supported
    // types.
    static QStringList decoderFileTypes();
    // Whether the text after the last "." of the file name equals one of the types (given as
    // ".mp3" or "mp3"), without regard to letter case; an empty list takes decoderFileTypes().
    static bool hasSupportedType(const QString& path, const QStringList& fileTypes);

    static Result checkUrl(const QUrl& url, librarian::Librarian& librarian,
                           const QStringList& fileTypes);
    static Result checkPath(const QString& path, librarian::Librarian& librarian,
                            const QStringList& fileTypes);
    static QString refusalText(Refusal refusal);
};
