// SafeFileNames: checks and operations on file names that come from properties (recording names,
// profile names, drive paths) before they reach the file system, and the unique-name and move
// helpers of the recorder and the profiles. Pure functions, any thread.
#pragma once

#include <QChar>
#include <QFileInfo>
#include <QString>

class SafeFileNames
{
public:
    // True for a single file name: not empty, not "." or "..", no '/', '\\' or NUL character.
    static bool isPlainFileName(const QString& name);
    // True for an absolute path none of whose segments is "..".
    static bool isSafeDirectoryPath(const QString& path);
    // True when `path`, cleaned, lies inside `folder` (or is the folder itself).
    static bool isInside(const QString& folder, const QString& path);

    // With width 0 and no such file: the file unchanged. Otherwise the first of
    // <complete base name><separator><i padded with '0' to width>.<suffix>, i = 1, 2, ... in the
    // same folder that does not exist.
    static QFileInfo makeUniqueFileName(const QFileInfo& file, int width, QChar separator);

    // Renames `source` to `target`. Empty when the paths are equal or the rename worked. An
    // existing target is never removed: the move is refused and, like a failed rename, answered
    // with "\"<target>\" exists and could not be removed; original file at: \"<source>\"".
    static QString moveFile(const QString& target, const QString& source);
};
