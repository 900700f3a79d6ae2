#include "librarian/LibraryLocations.h"

#include "librarian/EDatabaseType.h"

#include <QFileInfo>

#include <filesystem>

namespace librarian {
namespace locations {

const std::string& dateTimeFormat()
{
    static const std::string format = std::string(kDateFormat) + " " + kTimeFormat;
    return format;
}

bool isNetworkPath(const std::string& path)
{
    return path.compare(0, sizeof(kNetworkPrefix) - 1, kNetworkPrefix) == 0;
}

std::string databaseFilePath(const std::string& folder, int type, int schemaType)
{
    const char* name = databaseFileName(type, schemaType);
    if (!name)
        return std::string();
    return folder + "/" + name;
}

std::string pathRelativeToMountRoot(const std::string& path, const std::string& mountRoot)
{
    if (isNetworkPath(path))
        return path;
    namespace fs = std::filesystem;
    const fs::path p = fs::path(path).lexically_normal();
    const fs::path root = fs::path(mountRoot).lexically_normal();
    auto pi = p.begin();
    for (auto ri = root.begin(); ri != root.end(); ++ri, ++pi) {
        if (ri->empty())
            continue; // a trailing separator of the root
        if (pi == p.end() || *pi != *ri)
            return path;
    }
    fs::path relative;
    for (; pi != p.end(); ++pi)
        relative /= *pi;
    return relative.generic_string();
}

QString rekordboxExportPath()
{
    return QStringLiteral("/PIONEER/rekordbox/export.pdb");
}

QString rekordboxExportAlternativePath()
{
    return QStringLiteral("./PIONEER/rekordbox/export.pdb");
}

QString findRekordboxExport(const QString& driveRoot)
{
    if (driveRoot.isEmpty())
        return QString();
    for (const QString& candidate : {rekordboxExportPath(), rekordboxExportAlternativePath()}) {
        // Both forms are joined to the drive's root, so that neither reaches the unit's own "/".
        QString path = driveRoot;
        if (!path.endsWith(QLatin1Char('/')) && !candidate.startsWith(QLatin1Char('/')))
            path += QLatin1Char('/');
        path += candidate;
        if (QFileInfo(path).isFile())
            return path;
    }
    return QString();
}

} // namespace locations
} // namespace librarian
