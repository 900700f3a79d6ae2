// zulNfsRootDirectory: the table of this unit's drives shared with other units, each under a
// display name and with the largest file size its drive accepts. Built so far: sharing and
// withdrawing a drive. Lives on the file-sharing service's thread and is reached through queued
// calls of its slots; the table is guarded by its mutex.
#pragma once

#include <QMap>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QUrl>

#include <cstdint>

class zulNfsRootDirectory : public QObject
{
    Q_OBJECT

public:
    struct Mount
    {
        QString name;
        int64_t fileSizeLimit = 0;
    };

    explicit zulNfsRootDirectory(QObject* parent = nullptr);
    ~zulNfsRootDirectory() override;

    // A copy of the table of shared drives by local-file URL.
    QMap<QUrl, Mount> mounts() const;

signals:
    void changed();
    void unmountDirectoryFinished(QUrl url);

public slots:
    // Shares the local folder url under name; a URL already shared, or a name already in use, is
    // refused with a warning.
    void mountDirectory(const QUrl& url, const QString& name, int64_t fileSizeLimit);
    // Ends the sharing of the folder at url (also when it was not shared).
    void unmountDirectory(const QUrl& url);
    bool isDirectoryMounted(const QUrl& url) const;

private:
    mutable QMutex m_tableMutex;
    QMap<QUrl, Mount> m_mounts;
};
