#include "app/LibraryBackgroundTasks.h"

#include "app/SerialThreadPool.h"
#include "librarian/Database.h"
#include "librarian/DatabaseConnectionInterface.h"
#include "librarian/Device.h"
#include "librarian/Librarian.h"
#include "librarian/Track.h"
#include "tables/LoggingCategories.h"

#include <QDebug>
#include <QMutex>
#include <QMutexLocker>
#include <QtConcurrent/QtConcurrentRun>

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

QMutex& cleanUpMutex()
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

} // namespace librarytasks
