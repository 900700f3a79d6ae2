#include "app/AppPaths.h"

#include "platform/PlatformPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QQmlEngine>
#include <QSettings>
#include <QStandardPaths>

namespace {

std::string utf8(const QString& text)
{
    return text.toUtf8().toStdString();
}

QString folderName(QString name)
{
    return name.replace(QLatin1Char('\\'), QLatin1Char('/'));
}

} // namespace

QString appDataUserPath(const QString& userFileFolder, const QString& organisation)
{
    const QString storage =
        platform::PlatformPaths::map(QString::fromLatin1(kInternalStorageUnitPath));
    QString path = ensureSubdirectory(storage, QStringLiteral("AppDataUser"));
    path = ensureSubdirectory(path, folderName(organisation));
    return ensureSubdirectory(path, folderName(userFileFolder));
}

QString ensureSubdirectory(const QString& base, const QString& name)
{
    QDir dir(base);
    if (!dir.cd(name)) {
        // mkpath rather than mkdir: a missing parent (a fresh storage, a desktop without a music
        // folder) is created too instead of ending the program.
        dir.mkpath(name);
        if (!dir.cd(name))
            qFatal("Could not create path %s/%s", base.toUtf8().constData(),
                   name.toUtf8().constData());
    }
    return dir.path();
}

QString programFolderPath()
{
    QString path = QDir::cleanPath(
        QDir::toNativeSeparators(QCoreApplication::applicationDirPath() + QDir::separator()));
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path;
}

void addQmlImportPaths(QQmlEngine* engine)
{
    if (!engine)
        return;
    engine->addImportPath(platform::PlatformPaths::map(QStringLiteral("/usr/qt/qml")));
    engine->addImportPath(QCoreApplication::applicationDirPath() + QStringLiteral("/qml"));
}

void addFolderPaths(AppPathTable& table, const QString& userFileFolder, const QString& organisation,
                    bool playerOrConsole)
{
    const QString userData = appDataUserPath(userFileFolder, organisation);
    table[kUserDataDirKey] = utf8(userData);
    table[kStateDirectoryKey] = utf8(ensureSubdirectory(userData, QStringLiteral("State")));
    const QString libraryBase =
        playerOrConsole
            ? userData
            : QDir(QStandardPaths::writableLocation(QStandardPaths::MusicLocation)).absolutePath();
    table[kLibraryDirectoryKey] =
        utf8(ensureSubdirectory(libraryBase, QStringLiteral("Korvel Library")));
}

QString knownDeviceListPath(const QString& configurationName, const FileProbe& opensForReading)
{
    const FileProbe probe = opensForReading ? opensForReading : [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly);
    };
    const QString deviceSpecific =
        QStringLiteral("vfs:/Devices/%1/KnownDevices.xml").arg(configurationName);
    if (probe(deviceSpecific))
        return deviceSpecific;
    const QString generic = QStringLiteral("vfs:/Devices/KnownDevices.xml");
    if (probe(generic))
        return generic;
    return deviceSpecific;
}

QStringList contentFolders(const AppPathTable& table, const QSettings& settings,
                           const QString& userFileFolder)
{
    QStringList folders;
    // An empty entry would name the working folder; leave it out.
    const auto configured = table.find(kContentDirectoryKey);
    if (configured != table.end() && !configured->second.empty())
        folders << QString::fromStdString(configured->second);

    const QString programFolder = programFolderPath();
    folders << programFolder + QStringLiteral("/Content");
    folders << programFolder + QStringLiteral("/../Content");
    folders << QCoreApplication::applicationDirPath() + QStringLiteral("/../Resources/Content");

    const QString defaultLocation =
        QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + QLatin1Char('/') +
        userFileFolder + QStringLiteral("/User Content");
    QString location =
        settings.value(QStringLiteral("Content Location"), defaultLocation).toString();
    if (QDir::isRelativePath(location))
        location = programFolder + QLatin1Char('/') + location;
    folders << location;
    return folders;
}
