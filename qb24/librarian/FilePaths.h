// Path and file helpers of the library, its jobs, the file browser and the network file sharing:
// the drive root of a path, the root of a network path, URLs to paths, the pattern of supported
// file types, the recursive collection of files with a stop callback, an ordering of files by
// their real location and the conversion of a string list to UTF-8 strings. Stateless; any
// thread.
#pragma once

#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QRegExp>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <string>
#include <vector>

namespace librarian {

// Asked before each entry of a file collection; true ends the whole collection.
using StopCallback = std::function<bool()>;

// The drive root of a path: "/net:/host/share" for paths below a network share, "net:..." up to
// the second "/" after "net:/", "/media/<drive>" for paths below "/media", "/" otherwise.
QString deviceRootPathForPath(const QString& path);

// "net://host/share" for a path "net://host/share/...", normalised lexically (repeated
// separators collapse, "." and ".." resolve); any other path unchanged.
std::string networkRootOfPath(const std::string& path);

// The local path of a file URL, the full text of a URL with another scheme, the decoded path of
// a URL without scheme.
QString urlToPath(const QUrl& url);

// A case-insensitive pattern that exactMatch accepts for names ending in one of the suffixes
// (and for the empty text); every name for an empty list. The suffixes are taken literally.
QRegExp supportedFileTypesRegExp(const QStringList& suffixes);

// Absolute paths of the files of the folder (and, when recursive, of its subfolders) whose names
// match the pattern, unsorted. A folder reached twice (through a link) is collected once. When
// stop answers true the collection ends with what was collected so far.
QStringList collectFilesInDirectory(const QDir& directory, const QRegExp& pattern, bool recursive,
                                    const StopCallback& stop);
// For each URL: a folder (when recursive) is collected recursively, any other path is taken when
// the pattern matches it as a whole; empty paths are skipped. stop ends the collection.
QStringList collectFilesFromUrls(const QList<QUrl>& urls, const QRegExp& pattern, bool recursive,
                                 const StopCallback& stop);

// Orders files by their canonical paths (the absolute path of a file whose canonical path is
// shorter than two characters, e.g. one that does not exist).
bool fileInfoPathLess(const QFileInfo& a, const QFileInfo& b);

// The UTF-8 bytes of each string.
std::vector<std::string> toStdStringVector(const QStringList& list);

} // namespace librarian
