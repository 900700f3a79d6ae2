#include "didiro/SafeFileNames.h"

#include <QDir>
#include <QFile>

bool SafeFileNames::isPlainFileName(const QString& name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    return !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
           !name.contains(QChar(0));
}

bool SafeFileNames::isSafeDirectoryPath(const QString& path)
{
    if (path.isEmpty() || !QDir::isAbsolutePath(path) || path.contains(QChar(0)))
        return false;
    const QStringList segments =
        QString(path).replace(QLatin1Char('\\'), QLatin1Char('/')).split(QLatin1Char('/'));
    for (const QString& segment : segments) {
        if (segment == QLatin1String(".."))
            return false;
    }
    return true;
}

bool SafeFileNames::isInside(const QString& folder, const QString& path)
{
    const QString base = QDir::cleanPath(folder);
    const QString clean = QDir::cleanPath(path);
    if (clean == base)
        return true;
    const QString prefix = base.endsWith(QLatin1Char('/')) ? base : base + QLatin1Char('/');
    return clean.startsWith(prefix);
}

QFileInfo SafeFileNames::makeUniqueFileName(const QFileInfo& file, int width, QChar separator)
{
    if (width == 0 && !file.exists())
        return file;
    const QDir dir = file.dir();
    const QString base = file.completeBaseName();
    const QString suffix = file.suffix();
    for (qint64 i = 1;; ++i) {
        const QString name = base + separator +
                             QStringLiteral("%1").arg(i, width, 10, QLatin1Char('0')) +
                             QLatin1Char('.') + suffix;
        const QFileInfo candidate(dir.filePath(name));
        if (!candidate.exists())
            return candidate;
    }
}

QString SafeFileNames::moveFile(const QString& target, const QString& source)
{
    if (QDir::cleanPath(target) == QDir::cleanPath(source))
        return QString();
    if (!QFileInfo::exists(target) && QFile::rename(source, target))
        return QString();
    return QStringLiteral("\"%1\" exists and could not be removed; original file at: \"%2\"")
        .arg(target, source);
}
