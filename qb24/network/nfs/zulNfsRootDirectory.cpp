#include "network/nfs/zulNfsRootDirectory.h"

#include "tables/LoggingCategories.h"

#include <QMetaType>

#include <algorithm>

zulNfsRootDirectory::zulNfsRootDirectory(QObject* parent) : QObject(parent)
{
    static const int registered = qRegisterMetaType<int64_t>("int64_t");
    Q_UNUSED(registered);
}

zulNfsRootDirectory::~zulNfsRootDirectory() = default;

QMap<QUrl, zulNfsRootDirectory::Mount> zulNfsRootDirectory::mounts() const
{
    QMutexLocker locker(&m_tableMutex);
    return m_mounts;
}

void zulNfsRootDirectory::mountDirectory(const QUrl& url, const QString& name,
                                         int64_t fileSizeLimit)
{
    QMutexLocker locker(&m_tableMutex);
    qCInfo(lcNetworkDirectoryRoot) << "Mounting" << url << "as" << name;
    const bool nameTaken = std::any_of(m_mounts.cbegin(), m_mounts.cend(),
                                       [&](const Mount& mount) { return mount.name == name; });
    if (m_mounts.contains(url) || nameTaken) {
        qCWarning(lcNetworkDirectoryRoot) << "Tried adding already existing directory!";
        return;
    }
    m_mounts.insert(url, Mount{name, fileSizeLimit});
    qCDebug(lcNetworkDirectoryRoot) << "Directory added";
    emit changed();
}

void zulNfsRootDirectory::unmountDirectory(const QUrl& url)
{
    QMutexLocker locker(&m_tableMutex);
    m_mounts.remove(url);
    emit changed();
    emit unmountDirectoryFinished(url);
}

bool zulNfsRootDirectory::isDirectoryMounted(const QUrl& url) const
{
    QMutexLocker locker(&m_tableMutex);
    return m_mounts.contains(url);
}
