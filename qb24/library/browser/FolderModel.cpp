#include "library/browser/FolderModel.h"

#include "librarian/PrivateUseCharacters.h"

#include <QElapsedTimer>
#include <QThreadPool>
#include <QtConcurrent>

const QStringList& FolderModel::ignoredFolderNames()
{
    static const QStringList names = {QStringLiteral("System Volume Information"),
                                      QStringLiteral("FOUND.000"), QStringLiteral("$RECYCLE.BIN")};
    return names;
}

FolderModel::GatherResult FolderModel::gather(std::shared_ptr<QDirIterator> iterator,
                                              const QString& path, const QList<QFileInfo>& known)
{
    GatherResult result;
    if (!iterator)
        iterator =
            std::make_shared<QDirIterator>(path, QStringList(), QDir::Dirs | QDir::NoDotAndDotDot);
    result.iterator = iterator;
    QElapsedTimer timer;
    timer.start();
    while (iterator->hasNext() && timer.elapsed() <= 99) {
        iterator->next();
        const QFileInfo info = iterator->fileInfo();
        // Read here, so that the information is cached before the view asks.
        (void)info.size();
        (void)info.permissions();
        if (known.contains(info) || ignoredFolderNames().contains(info.fileName()))
            continue;
        result.entries.append(info);
    }
    if (!iterator->hasNext())
        result.iterator.reset();
    return result;
}

FolderModel::FolderModel(QObject* parent) : QAbstractItemModel(parent)
{
    connect(&m_watcher, &QFutureWatcher<GatherResult>::finished, this,
            &FolderModel::onGatherFinished);
}

FolderModel::~FolderModel()
{
    // A running slice works on its own copies; its result is dropped.
    m_watcher.disconnect(this);
    m_future.cancel();
}

void FolderModel::setRootPath(const QString& path)
{
    if (path == m_rootPath)
        return;
    beginResetModel();
    m_future.cancel();
    m_future.waitForFinished();
    ++m_generation;
    m_rootPath = path;
    m_entries.clear();
    m_refreshEntries.clear();
    m_refreshing = false;
    m_iterator.reset();
    m_gatherComplete = false;
    setIsEmpty(true);
    endResetModel();
    emit rootPathChanged(path);
    fetchMore(QModelIndex());
}

void FolderModel::refresh()
{
    m_refreshing = true;
    m_refreshEntries.clear();
    fetchMore(QModelIndex());
}

bool FolderModel::canFetchMore(const QModelIndex&) const
{
    if (m_rootPath.isEmpty())
        return false;
    return gatherRunning() || m_iterator || !m_gatherComplete || m_refreshing;
}

void FolderModel::fetchMore(const QModelIndex&)
{
    if (!canFetchMore(QModelIndex()))
        return;
    setIsFetching(true);
    if (gatherRunning())
        return;
    const QList<QFileInfo> known = m_refreshing ? m_refreshEntries : m_entries;
    const int generation = m_generation;
    m_future = QtConcurrent::run(QThreadPool::globalInstance(), &FolderModel::gather, m_iterator,
                                 m_rootPath, known);
    m_watcher.setProperty("generation", generation);
    m_watcher.setFuture(m_future);
}

void FolderModel::onGatherFinished()
{
    if (m_watcher.property("generation").toInt() != m_generation || m_future.isCanceled())
        return;
    const GatherResult result = m_future.result();
    if (!result.entries.isEmpty()) {
        if (m_refreshing) {
            m_refreshEntries.append(result.entries);
        } else {
            beginInsertRows(QModelIndex(), m_entries.size(),
                            m_entries.size() + result.entries.size() - 1);
            m_entries.append(result.entries);
            endInsertRows();
        }
    }
    m_iterator = result.iterator;
    if (m_iterator) {
        fetchMore(QModelIndex());
    } else {
        if (m_refreshing) {
            reconcile();
            m_refreshEntries.clear();
            m_refreshing = false;
        }
        setIsFetching(false);
        m_gatherComplete = true;
    }
    setIsEmpty(m_entries.isEmpty());
}

void FolderModel::reconcile()
{
    // By folder, not by count: a rename (one gone, one new) is a removal and an addition.
    for (int row = m_entries.size() - 1; row >= 0; --row) {
        if (m_refreshEntries.contains(m_entries.at(row)))
            continue;
        beginRemoveRows(QModelIndex(), row, row);
        m_entries.removeAt(row);
        endRemoveRows();
    }
    QList<QFileInfo> added;
    for (const QFileInfo& info : m_refreshEntries) {
        if (!m_entries.contains(info))
            added.append(info);
    }
    if (added.isEmpty())
        return;
    beginInsertRows(QModelIndex(), m_entries.size(), m_entries.size() + added.size() - 1);
    m_entries.append(added);
    endInsertRows();
}

void FolderModel::setIsFetching(bool fetching)
{
    if (fetching == m_isFetching)
        return;
    m_isFetching = fetching;
    emit isFetchingChanged(fetching);
}

void FolderModel::setIsEmpty(bool empty)
{
    if (empty == m_isEmpty)
        return;
    m_isEmpty = empty;
    emit isEmptyChanged(empty);
}

QModelIndex FolderModel::index(int row, int column, const QModelIndex& parent) const
{
    return hasIndex(row, column, parent) ? createIndex(row, column) : QModelIndex();
}

QModelIndex FolderModel::parent(const QModelIndex&) const
{
    return QModelIndex();
}

int FolderModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_entries.size();
}

int FolderModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 1;
}

QVariant FolderModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_entries.size())
        return QVariant();
    const QFileInfo& info = m_entries.at(index.row());
    if (role == Qt::DisplayRole)
        return librarian::normalizePrivateUseCharacters(info.fileName());
    if (role == FullPath)
        return info.absoluteFilePath();
    return QVariant();
}

QHash<int, QByteArray> FolderModel::roleNames() const
{
    static const QHash<int, QByteArray> names = {{Qt::DisplayRole, "display"},
                                                 {FullPath, "fullPath"}};
    return names;
}
