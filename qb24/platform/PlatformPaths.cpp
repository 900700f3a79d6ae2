#include "platform/PlatformPaths.h"

#include <QDir>
#include <QMutex>
#include <QMutexLocker>

namespace platform {
namespace {

QMutex& rootMutex()
{
    static QMutex m;
    return m;
}

QString& rootStorage()
{
    static QString r = [] {
        QString fromEnv = qEnvironmentVariable(PlatformPaths::kRootVariable);
        return fromEnv.isEmpty() ? QString() : QDir::cleanPath(QDir(fromEnv).absolutePath());
    }();
    return r;
}

} // namespace

QString PlatformPaths::root()
{
    QMutexLocker lock(&rootMutex());
    return rootStorage();
}

void PlatformPaths::setRoot(const QString& root)
{
    QMutexLocker lock(&rootMutex());
    rootStorage() = root.isEmpty() ? QString() : QDir::cleanPath(QDir(root).absolutePath());
}

QString PlatformPaths::map(const QString& unitPath)
{
    const QString r = root();
    if (r.isEmpty() || !unitPath.startsWith(QLatin1Char('/')))
        return unitPath;
    if (unitPath == r || unitPath.startsWith(r + QLatin1Char('/')))
        return unitPath;
    return r + unitPath;
}

QString PlatformPaths::unmap(const QString& localPath)
{
    const QString r = root();
    if (r.isEmpty())
        return localPath;
    if (localPath == r)
        return QStringLiteral("/");
    if (localPath.startsWith(r + QLatin1Char('/')))
        return localPath.mid(r.size());
    return localPath;
}

} // namespace platform
