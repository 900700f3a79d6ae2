// Folders of the player on the unit's internal storage (created level by level on first start),
// the table of folders and files that start-up hands to the host and the client, the folders
// that may hold content, and the QML import paths that every QML engine shares. Unit paths go
// through the platform root prefix. Main thread, during start-up.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <string>

class QQmlEngine;
class QSettings;

// Folder and file paths (UTF-8) by key, in key order.
using AppPathTable = std::map<std::string, std::string>;

// Keys of the path table.
constexpr const char kUserDataDirKey[] = "UserDataDir";
constexpr const char kStateDirectoryKey[] = "StateDirectory";
constexpr const char kLibraryDirectoryKey[] = "BRELLIXLibrary";
constexpr const char kKnownDeviceListKey[] = "KnownDeviceList";
// Read when content folders are chosen; no start-up step fills it.
constexpr const char kContentDirectoryKey[] = "BrellixContent";

// The unit's internal storage, the root of the user-data tree.
constexpr const char kInternalStorageUnitPath[] = "/media/wm55-internal";

// The user-data folder: the internal storage, "AppDataUser", the organisation's folder and the
// user-file folder, each level created when missing. Backslashes in the two names become
// folder separators.
QString appDataUserPath(const QString& userFileFolder, const QString& organisation);

// The folder name inside base, created (with any missing parent) when it cannot be entered;
// returns its path. Ends the program with "Could not create path <base>/<name>" when it still
// cannot be entered.
QString ensureSubdirectory(const QString& base, const QString& name);

// The program's folder, cleaned, always ending with a separator.
QString programFolderPath();

// Adds the unit's Qt QML folder "/usr/qt/qml" and then the program folder's "qml" to engine.
void addQmlImportPaths(QQmlEngine* engine);

// Fills "UserDataDir" (appDataUserPath), "StateDirectory" (its "State") and "BRELLIXLibrary":
// "Korvel Library" in the user-data folder on a player or console configuration, else in the
// user's music folder. Creates the folders that are missing.
void addFolderPaths(AppPathTable& table, const QString& userFileFolder, const QString& organisation,
                    bool playerOrConsole);

// Tells whether a file opens for reading.
using FileProbe = std::function<bool(const QString& path)>;

// The known-devices file: "vfs:/Devices/<configurationName>/KnownDevices.xml" when it opens for
// reading, else "vfs:/Devices/KnownDevices.xml" when that opens, else the first path anyway.
// Without a probe the files are opened with QFile (which reaches "vfs:" paths once their
// handler is installed).
QString knownDeviceListPath(const QString& configurationName,
                            const FileProbe& opensForReading = {});

// The folders that may hold content, in the order they are to be watched: the table's
// "BrellixContent" (left out while it is empty), the program folder's "Content", its
// "../Content", the program's "../Resources/Content", and the setting "Content Location"
// (default: the documents folder's "<userFileFolder>/User Content"; a relative value is taken
// inside the program folder).
QStringList contentFolders(const AppPathTable& table, const QSettings& settings,
                           const QString& userFileFolder);
