// zulNfs: the network file-sharing service. Built so far: the requests to share a local drive
// with other units and to end its sharing, which reach the root directory as queued calls unless
// the library has blocked the drive (while it works on it); for a blocked drive they only record
// whether it is to be shared when the block is lifted. The requests and the blocked-drives map
// belong to the idle (main) thread; the root directory works on its own thread.
#pragma once

#include <QMap>
#include <QObject>
#include <QString>
#include <QUrl>

#include <cstdint>

class zulNfsRootDirectory;

class zulNfs : public QObject
{
    Q_OBJECT

public:
    // rootDirectory: serves the shared drives (not owned; it may live on another thread).
    explicit zulNfs(zulNfsRootDirectory* rootDirectory, QObject* parent = nullptr);
    ~zulNfs() override;

    zulNfsRootDirectory* rootDirectory() const { return m_rootDirectory; }

    // The blocked drives, by the local-file URL of the drive's root (exact URL equality: a path
    // with a trailing "/" is another key), each with its share-when-allowed flag. The library
    // adds an entry when it blocks a drive and removes it when it lifts the block, sharing the
    // drive again when the flag is set.
    QMap<QUrl, bool>& blockedDrives() { return m_blockedDrives; }
    const QMap<QUrl, bool>& blockedDrives() const { return m_blockedDrives; }

    // Shares the drive at url under name; for a blocked drive only sets its flag (the name and
    // limit are not kept).
    void mountDirectory(const QUrl& url, const QString& name, int64_t fileSizeLimit);
    // Ends the sharing of the drive at url; for a blocked drive only clears its flag.
    void unmountDirectory(const QUrl& url);

private:
    zulNfsRootDirectory* m_rootDirectory;
    QMap<QUrl, bool> m_blockedDrives;
};
