// ForeignPath: the check every importer applies to a file path named by another program's library
// file before the path reaches the library. A path is used only when it is absolute, has no ".."
// part, and, with its symbolic links resolved, names a regular file below one of the registered
// drive roots; anything else is refused with a reason that the import reports and counts.
// A plain value over its roots; any thread.
#pragma once

#include <QString>
#include <QStringList>

class ForeignPath
{
public:
    enum class Verdict {
        Accepted,
        Empty,
        Relative,
        ParentReference, // a ".." part
        Missing,
        NotRegularFile, // a folder, device node, socket or pipe
        OutsideRoots,   // below no registered drive root once links are resolved
    };

    struct Result
    {
        Verdict verdict = Verdict::Empty;
        // The resolved path as it is on disk (set when accepted).
        QString canonicalPath;
        // The resolved path in Unicode form C: the key by which importers compare tracks.
        QString key;
        bool accepted() const { return verdict == Verdict::Accepted; }
    };

    // roots: the registered drive roots; those that do not exist are left out.
    explicit ForeignPath(const QStringList& roots);

    // A path not found as given is looked for in Unicode forms C and D as well (files named by a
    // library written on another system).
    Result check(const QString& path) const;
    // "<path>: <reason>", the line an import's report carries for a refused path.
    static QString describe(const QString& path, Verdict verdict);
    static const char* reason(Verdict verdict);

    const QStringList& roots() const { return m_roots; }

private:
    QStringList m_roots; // canonical, without a trailing "/" (except "/" itself)
};
