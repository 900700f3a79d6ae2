#include "app/LibraryBackgroundTasks.h"

#include "app/SerialThreadPool.h"
#include "librarian/Database.h"
#include "librarian/DatabaseConnectionInterface.h"
#include "librarian/Device.h"
#include "librarian/Librarian.h"
#include "librarian/List.h"
#include "librarian/PerformanceData.h"
#include "librarian/Track.h"
#include "tables/LoggingCategories.h"

#include <QDebug>
#include <QMutex>
#include <QMutexLocker>
#include <QDateTime>
#include <QtConcurrent/QtConcurrentRun>

#include <string>
#include <vector>

namespace librarytasks {

namespace {

// The library's code for a row that was removed meanwhile: nothing left to save.
constexpr int kRowRemoved = 38;

// Shared by the tasks that write tracks.
QMutex g_trackSavingMutex;

QMutex& trackLookUpMutex()
{
    static QMutex mutex;
    return mutex;
}

QMutex& renameOnDeviceMutex()
{
    static QMutex mutex;
    return mutex;
}

QMutex& renameOnAllDevicesMutex()
{
    static QMutex mutex;
    return mutex;
}

// The library's codes of the history tasks.
constexpr int kTrackDatabaseGone = 12;
constexpr int kNoHistoryList = 60;

std::vector<std::string> toUtf8Names(const QStringList& names)
{
    std::vector<std::string> result;
    result.reserve(static_cast<std::size_t>(names.size()));
    for (const QString& name : names)
        result.push_back(name.toStdString());
    return result;
}

void markAllChanged(librarian::MappingClassBase& row)
{
    for (std::size_t i = 0; i < row.valueCount(); ++i)
        row.valueAt(i)->setChanged(true);
}

QMutex& cleanUpMutex()
{
    static QMutex mutex;
    return mutex;
}

QMutex& clearListMutex()
{
    static QMutex mutex;
    return mutex;
}

QMutex& moveTracksMutex()
{
    static QMutex mutex;
    return mutex;
}

bool compact(const std::shared_ptr<librarian::DatabaseConnectionInterface>& connection)
{
    return connection && connection->compactDatabase() == 0;
}

} // namespace

std::shared_ptr<librarian::Track> lookUpTrack(std::weak_ptr<librarian::Librarian> library,
                                              long long universalTrackId)
{
    QMutexLocker lock(&trackLookUpMutex());
    const std::shared_ptr<librarian::Librarian> librarian = library.lock();
    return librarian ? librarian->getTrackByUniversalId(universalTrackId) : nullptr;
}

std::shared_ptr<librarian::Track> saveTrack(std::weak_ptr<librarian::Librarian> library,
                                            std::shared_ptr<librarian::Track> track, unsigned flags)
{
    QMutexLocker lock(&g_trackSavingMutex);
    if (!track || library.expired())
        return nullptr;
    if (!track->getDatabase()) {
        qCWarning(lcBrellixDatabase)
            << "Failed to save track:" << QString::fromStdString(track->path.getValue())
            << ", its database is gone";
        return nullptr;
    }
    const int code = track->update((flags & SaveNotify) != 0);
    if (code == 0 || code == kRowRemoved)
        return track;
    qCWarning(lcBrellixDatabase) << "Failed to save track:"
                                 << QString::fromStdString(track->path.getValue())
                                 << ", error code:" << code;
    return nullptr;
}

bool addHistoryEntry(std::weak_ptr<librarian::Librarian> library,
                     std::shared_ptr<librarian::Track> track, long long played)
{
    QMutexLocker lock(&g_trackSavingMutex);
    if (!track || library.expired())
        return false;
    int code = kTrackDatabaseGone;
    if (const std::shared_ptr<librarian::Database> database = track->getDatabase()) {
        const std::shared_ptr<librarian::List> list = database->getCurrentHistoryList();
        code =
            list ? list->appendTrackByUniversalId(track->getUniversalId(), played) : kNoHistoryList;
    }
    if (code == 0)
        return true;
    qCWarning(lcBrellixDatabase) << "Failed addTrackToCurrentHistorylistOfTracksDevice errorCode:"
                                 << code;
    return false;
}

bool addToHistoryList(std::weak_ptr<librarian::Librarian> library,
                      std::shared_ptr<librarian::Track> track, long long played,
                      QPointer<QObject> creator)
{
    QMutexLocker lock(&g_trackSavingMutex);
    const std::shared_ptr<librarian::Librarian> librarian = library.lock();
    if (!librarian || !track)
        return false;
    int code = librarian->addTrackToHistoryList(*track, played);
    if (code != kNoHistoryList)
        return code == 0;
    if (creator.isNull())
        return false;
    const std::string name =
        "%%%TITLE_NOT_EDITED%%%" + std::to_string(QDateTime::currentSecsSinceEpoch());
    code = librarian->createHistoryListForCurrentSession(name);
    if (code != 0) {
        qCWarning(lcBrellixDatabase) << "Failed to create new history list. Error code:" << code;
        return false;
    }
    return librarian->addTrackToHistoryList(*track, played) == 0;
}

std::shared_ptr<librarian::Track>
savePerformanceAndMetaData(std::weak_ptr<librarian::Librarian> library,
                           std::shared_ptr<librarian::Track> track)
{
    QMutexLocker lock(&g_trackSavingMutex);
    const std::shared_ptr<librarian::Librarian> librarian = library.lock();
    if (!librarian || !track)
        return nullptr;
    const std::shared_ptr<librarian::PerformanceData> performance =
        librarian->getPerformanceDataByUniversalId(track->getUniversalId());
    if (!performance)
        return nullptr;
    const std::shared_ptr<librarian::Database> database = track->getDatabase();
    if (!database)
        return nullptr;
    const QString path = QString::fromStdString(track->path.getValue());
    // The analysis goes: the flag and the three columns the analyzer fills first (the track's
    // facts, its beat grid and its overview waveform) are emptied, so that a track whose new
    // analysis never ends is not taken for analysed.
    performance->isAnalyzed.setValue(false);
    for (librarian::ValueBase* column : std::initializer_list<librarian::ValueBase*>{
             &performance->trackData, &performance->beatData, &performance->overviewWaveFormData}) {
        column->setFromVariant(librarian::NullValue{});
        column->setChanged(true);
    }
    const std::shared_ptr<librarian::DatabaseConnectionInterface> connection =
        database->getPerformanceDataConnection();
    int code = connection ? performance->updateIfModified(*connection)
                          : librarian::Librarian::kNoTargetConnection;
    if (code != 0) {
        qCWarning(lcBrellixDatabase)
            << "Failed to save performance data for file:" << path << ", error code:" << code;
        return nullptr;
    }
    track->analyzed.setValue(false);
    markAllChanged(*track);
    code = track->update(true);
    if (code == 0)
        return track;
    qCWarning(lcBrellixDatabase) << "Failed to save meta data for file:" << path
                                 << ", error code:" << code;
    return nullptr;
}

ListInformation renameListOnDevice(std::weak_ptr<librarian::Librarian> library, int listType,
                                   QStringList listPath, QString devicePath, QString newTitle,
                                   int databaseMask)
{
    QMutexLocker lock(&renameOnDeviceMutex());
    const std::shared_ptr<librarian::Librarian> librarian = library.lock();
    const std::vector<std::string> names = toUtf8Names(listPath);
    if (!librarian || names.empty())
        return ListInformation();
    const std::string root = devicePath.toStdString();
    for (const std::shared_ptr<librarian::Device>& device : librarian->getDeviceList()) {
        if (!device || device->rootPath() != root)
            continue;
        if (device->renameList(databaseMask, listType, names, newTitle.toStdString()) != 0)
            return ListInformation();
        return ListInformation{true, devicePath, listPath, newTitle};
    }
    return ListInformation();
}

ListInformation renameListOnAllDevices(std::weak_ptr<librarian::Librarian> library, int listType,
                                       QStringList listPath, QString newTitle, int databaseMask)
{
    QMutexLocker lock(&renameOnAllDevicesMutex());
    const std::shared_ptr<librarian::Librarian> librarian = library.lock();
    const std::vector<std::string> names = toUtf8Names(listPath);
    if (!librarian || names.empty())
        return ListInformation();
    const std::string title = newTitle.toStdString();
    std::vector<std::string> renamedNames = names;
    renamedNames.back() = title;
    std::vector<std::shared_ptr<librarian::Device>> renamed;
    for (const std::weak_ptr<librarian::Device>& weakDevice : librarian->getDevices()) {
        const std::shared_ptr<librarian::Device> device = weakDevice.lock();
        if (!device)
            continue;
        const int code = device->renameList(databaseMask, listType, names, title);
        if (code == 0) {
            renamed.push_back(device);
            continue;
        }
        // The lists stay alike on every drive: the drives renamed so far get the old title back.
        for (const std::shared_ptr<librarian::Device>& earlier : renamed) {
            const int undo =
                earlier->renameList(databaseMask, listType, renamedNames, names.back());
            if (undo != 0)
                qCWarning(lcBrellixDatabase)
                    << "Failed to restore the title of a list on"
                    << QString::fromStdString(earlier->rootPath()) << ", error code:" << undo;
        }
        qCWarning(lcBrellixDatabase)
            << "Failed to rename list on" << QString::fromStdString(device->rootPath())
            << ", error code:" << code;
        return ListInformation();
    }
    return ListInformation{true, ListInformation::allDevicesPath(), listPath, newTitle};
}

bool cleanUpDatabases(std::weak_ptr<librarian::Librarian> library)
{
    QMutexLocker lock(&cleanUpMutex());
    const std::shared_ptr<librarian::Librarian> librarian = library.lock();
    if (!librarian)
        return false;
    for (const std::weak_ptr<librarian::Device>& weakDevice : librarian->getDevices()) {
        const std::shared_ptr<librarian::Device> device = weakDevice.lock();
        if (!device)
            continue;
        for (const std::shared_ptr<librarian::Database>& database : device->getDatabasePointers()) {
            if (!database || !compact(database->getMetaDataConnection()) ||
                !compact(database->getPerformanceDataConnection()))
                return false;
        }
    }
    return true;
}

QFuture<std::shared_ptr<librarian::Track>>
startLookUpTrack(std::weak_ptr<librarian::Librarian> library, long long universalTrackId)
{
    return QtConcurrent::run(serialThreadPool(), &lookUpTrack, std::move(library),
                             universalTrackId);
}

QFuture<std::shared_ptr<librarian::Track>>
startSaveTrack(std::weak_ptr<librarian::Librarian> library, std::shared_ptr<librarian::Track> track,
               unsigned flags)
{
    return QtConcurrent::run(serialThreadPool(), &saveTrack, std::move(library), std::move(track),
                             flags);
}

QFuture<bool> startCleanUpDatabases(std::weak_ptr<librarian::Librarian> library)
{
    return QtConcurrent::run(serialThreadPool(), &cleanUpDatabases, std::move(library));
}

bool clearList(std::shared_ptr<librarian::List> list)
{
    QMutexLocker lock(&clearListMutex());
    if (!list)
        return false;
    const int rc = list->removeAllTracks();
    if (rc != 0)
        qCWarning(lcBrellixDatabase)
            << "Failed to empty the list" << list->id.getValue() << "- error code" << rc;
    return rc == 0;
}

int moveTracksByIndex(std::shared_ptr<librarian::List> list, QVector<QPair<int, int>> ranges,
                      int destination)
{
    QMutexLocker lock(&moveTracksMutex());
    if (!list || destination < 0)
        return -1;
    std::vector<librarian::List::IndexRange> indexRanges;
    indexRanges.reserve(std::size_t(ranges.size()));
    for (const QPair<int, int>& range : ranges)
        indexRanges.emplace_back(range.first, range.second);
    const int rc = list->moveTracks(indexRanges, unsigned(destination));
    if (rc != 0) {
        qCWarning(lcBrellixDatabase)
            << "Failed to move entries of the list" << list->id.getValue() << "- error code" << rc;
        return -1;
    }
    return destination;
}

QFuture<bool> startClearList(std::shared_ptr<librarian::List> list)
{
    return QtConcurrent::run(serialThreadPool(), &clearList, std::move(list));
}

QFuture<int> startMoveTracksByIndex(std::shared_ptr<librarian::List> list,
                                    QVector<QPair<int, int>> ranges, int destination)
{
    return QtConcurrent::run(serialThreadPool(), &moveTracksByIndex, std::move(list),
                             std::move(ranges), destination);
}

QFuture<bool> startAddHistoryEntry(std::weak_ptr<librarian::Librarian> library,
                                   std::shared_ptr<librarian::Track> track, long long played)
{
    return QtConcurrent::run(serialThreadPool(), &addHistoryEntry, std::move(library),
                             std::move(track), played);
}

QFuture<bool> startAddToHistoryList(std::weak_ptr<librarian::Librarian> library,
                                    std::shared_ptr<librarian::Track> track, long long played,
                                    QPointer<QObject> creator)
{
    return QtConcurrent::run(serialThreadPool(), &addToHistoryList, std::move(library),
                             std::move(track), played, std::move(creator));
}

QFuture<std::shared_ptr<librarian::Track>>
startSavePerformanceAndMetaData(std::weak_ptr<librarian::Librarian> library,
                                std::shared_ptr<librarian::Track> track)
{
    return QtConcurrent::run(serialThreadPool(), &savePerformanceAndMetaData, std::move(library),
                             std::move(track));
}

QFuture<ListInformation> startRenameListOnDevice(std::weak_ptr<librarian::Librarian> library,
                                                 int listType, QStringList listPath,
                                                 QString devicePath, QString newTitle,
                                                 int databaseMask)
{
    // More arguments than QtConcurrent::run hands through: bound in a call.
    return QtConcurrent::run(serialThreadPool(), [library = std::move(library), listType,
                                                  listPath = std::move(listPath),
                                                  devicePath = std::move(devicePath),
                                                  newTitle = std::move(newTitle), databaseMask]() {
        return renameListOnDevice(library, listType, listPath, devicePath, newTitle, databaseMask);
    });
}

QFuture<ListInformation> startRenameListOnAllDevices(std::weak_ptr<librarian::Librarian> library,
                                                     int listType, QStringList listPath,
                                                     QString newTitle, int databaseMask)
{
    return QtConcurrent::run(serialThreadPool(), &renameListOnAllDevices, std::move(library),
                             listType, std::move(listPath), std::move(newTitle), databaseMask);
}

LibraryTaskStarters programStarters()
{
    LibraryTaskStarters starters;
    starters.saveTrack = &startSaveTrack;
    starters.addHistoryEntry = &startAddHistoryEntry;
    starters.addToHistoryList = &startAddToHistoryList;
    starters.savePerformanceAndMetaData = &startSavePerformanceAndMetaData;
    starters.cleanUpDatabases = &startCleanUpDatabases;
    starters.pool = &serialThreadPool;
    return starters;
}

} // namespace librarytasks
