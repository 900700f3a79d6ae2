#include "network/nfs/zulNfs.h"

#include "network/nfs/zulNfsRootDirectory.h"

zulNfs::zulNfs(zulNfsRootDirectory* rootDirectory, QObject* parent)
    : QObject(parent), m_rootDirectory(rootDirectory)
{
}

zulNfs::~zulNfs() = default;

void zulNfs::mountDirectory(const QUrl& url, const QString& name, int64_t fileSizeLimit)
{
    const auto blocked = m_blockedDrives.find(url);
    if (blocked != m_blockedDrives.end()) {
        blocked.value() = true;
        return;
    }
    QMetaObject::invokeMethod(m_rootDirectory, "mountDirectory", Qt::QueuedConnection,
                              Q_ARG(const QUrl&, url), Q_ARG(const QString&, name),
                              Q_ARG(int64_t, fileSizeLimit));
}

void zulNfs::unmountDirectory(const QUrl& url)
{
    const auto blocked = m_blockedDrives.find(url);
    if (blocked != m_blockedDrives.end()) {
        blocked.value() = false;
        return;
    }
    QMetaObject::invokeMethod(m_rootDirectory, "unmountDirectory", Qt::QueuedConnection,
                              Q_ARG(const QUrl&, url));
}
