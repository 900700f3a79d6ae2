#include "didiro/mixer/ProfileStorage.h"

#include "didiro/SafeFileNames.h"
#include "statemap/tree/StateMap.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace {
const QString kSuffix = QStringLiteral(".profile");
}

ProfileStorage::ProfileStorage(StateMap* map) : m_map(map) {}

bool ProfileStorage::isValidProfileName(const QString& name)
{
    return SafeFileNames::isPlainFileName(name + kSuffix) && SafeFileNames::isPlainFileName(name) &&
           !name.trimmed().isEmpty();
}

QString ProfileStorage::profilesFolder()
{
    if (!m_folder.isEmpty() || !m_map)
        return m_folder;
    QString folder = QDir::toNativeSeparators(
        m_map->getValue("/Client/Locations/UserProfilesLocation").toString());
    if (!folder.isEmpty() && !QFileInfo(folder).isDir() && !QDir().mkpath(folder))
        folder.clear();
    m_folder = folder;
    return m_folder;
}

QString ProfileStorage::profileFilePath(const QString& name)
{
    const QString folder = profilesFolder();
    if (folder.isEmpty() || !isValidProfileName(name))
        return QString();
    return folder + QDir::separator() + name + kSuffix;
}

QString ProfileStorage::uniqueProfileName(const QString& name)
{
    QString base = name;
    static const QRegularExpression numbered(QStringLiteral("(.+)( \\d+)"));
    const QRegularExpressionMatch match = numbered.match(name);
    if (match.hasMatch())
        base = match.captured(1);
    QString candidate = name;
    for (int i = 1;; ++i) {
        const QString path = profileFilePath(candidate);
        if (path.isEmpty() || !QFileInfo::exists(path))
            return candidate;
        candidate = base + QLatin1Char(' ') + QString::number(i);
    }
}

QStringList ProfileStorage::profileNames()
{
    const QString folder = profilesFolder();
    if (folder.isEmpty())
        return {};
    QStringList names = QDir(folder).entryList({QStringLiteral("*.profile")}, QDir::Files,
                                               QDir::Name | QDir::IgnoreCase);
    for (QString& name : names) {
        const int at = name.indexOf(kSuffix);
        if (at >= 0)
            name.remove(at, kSuffix.size());
    }
    return names;
}
