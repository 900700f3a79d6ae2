// FolderModel: the sub-folders of one folder (rootPath) as a flat list for the file browser's
// folder pane. The folder is read on Qt's global thread pool in slices of at most 100 ms; each
// slice's folders are appended when it ends, so a large or remote folder fills in steps. A
// refresh reads the folder again in the background and then reconciles the rows by folder:
// vanished ones go, new ones are appended. Lives on the idle thread; the slices touch no member.
#pragma once

#include <QAbstractItemModel>
#include <QDirIterator>
#include <QFileInfo>
#include <QFuture>
#include <QFutureWatcher>
#include <QList>
#include <QString>

#include <memory>

class FolderModel : public QAbstractItemModel
{
    Q_OBJECT
    Q_PROPERTY(QString rootPath READ rootPath WRITE setRootPath NOTIFY rootPathChanged)
    Q_PROPERTY(bool isFetching READ isFetching NOTIFY isFetchingChanged)
    Q_PROPERTY(bool isEmpty READ isEmpty NOTIFY isEmptyChanged)

public:
    enum Roles { FullPath = Qt::UserRole + 1 };
    Q_ENUM(Roles)

    // What one slice found, and where the reading goes on (null when the folder is exhausted).
    struct GatherResult
    {
        std::shared_ptr<QDirIterator> iterator;
        QList<QFileInfo> entries;
    };

    // Folder names never listed.
    static const QStringList& ignoredFolderNames();
    // One slice of reading (any thread): at most about 100 ms, entries already in `known` and
    // ignored names left out.
    static GatherResult gather(std::shared_ptr<QDirIterator> iterator, const QString& path,
                               const QList<QFileInfo>& known);

    explicit FolderModel(QObject* parent = nullptr);
    ~FolderModel() override;

    QString rootPath() const { return m_rootPath; }
    void setRootPath(const QString& path);
    bool isFetching() const { return m_isFetching; }
    bool isEmpty() const { return m_isEmpty; }
    // Reads the folder again; the rows change once it has been read completely.
    Q_INVOKABLE void refresh();

    QModelIndex index(int row, int column,
                      const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

public slots:
    void setIsFetching(bool fetching);
    void setIsEmpty(bool empty);

signals:
    void rootPathChanged(QString rootPath);
    void isFetchingChanged(bool isFetching);
    void isEmptyChanged(bool isEmpty);

private:
    void onGatherFinished();
    void reconcile();
    bool gatherRunning() const { return m_future.isRunning(); }

    QString m_rootPath;
    QFutureWatcher<GatherResult> m_watcher;
    QFuture<GatherResult> m_future;
    // Tags the gathers: the end of one that a new root path replaced is not taken.
    int m_generation = 0;
    bool m_gatherComplete = true;
    std::shared_ptr<QDirIterator> m_iterator;
    QList<QFileInfo> m_entries;
    QList<QFileInfo> m_refreshEntries;
    bool m_refreshing = false;
    bool m_isFetching = false;
    bool m_isEmpty = true;
};
