#include "library/trackdata/SavePerformanceDataJob.h"

#include "librarian/Database.h"
#include "librarian/DatabaseConnectionInterface.h"
#include "librarian/EErrorCode.h"
#include "librarian/Librarian.h"
#include "librarian/TrackNotification.h"
#include "statemap/base/Notifier.h"
#include "tables/LoggingCategories.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QRunnable>
#include <QThreadPool>

namespace {

QThreadPool* saveQueue()
{
    static QThreadPool* const queue = [] {
        auto* pool = new QThreadPool;
        pool->setMaxThreadCount(1);
        pool->setExpiryTimeout(5000);
        return pool;
    }();
    return queue;
}

} // namespace

int SavePerformanceDataJob::saveAndAnnounce(librarian::Librarian* librarian,
                                            librarian::Database& database,
                                            librarian::PerformanceData& row)
{
    const std::shared_ptr<librarian::DatabaseConnectionInterface> connection =
        database.getPerformanceDataConnection();
    if (!connection)
        return librarian::NoConnection;
    const int rc = row.save(*connection);
    if (rc != librarian::Success)
        return rc;
    if (librarian) {
        librarian::TrackNotification::PerformanceDataChanged changed;
        changed.universalId = database.getUniversalTrackId(row.id.getValue());
        changed.flag = false;
        librarian->getNotifier()->notify(changed);
    }
    return librarian::Success;
}

void SavePerformanceDataJob::enqueue(const std::shared_ptr<librarian::Librarian>& librarian,
                                     const std::shared_ptr<librarian::Database>& database,
                                     librarian::LibrarianPerformanceDataPointer row,
                                     std::function<void(int)> completion)
{
    QRunnable* job = QRunnable::create([librarian, database, row, completion] {
        int rc = librarian::NoDatabaseGiven;
        if (database && row)
            rc = saveAndAnnounce(librarian.get(), *database, *row);
        if (rc != librarian::Success)
            qCWarning(lcBrellixDatabase)
                << "Saving track data failed for track" << (row ? row->id.getValue() : -1) << "of"
                << QString::fromStdString(database ? database->getRootPath() : std::string())
                << "error code" << rc;
        if (completion && QCoreApplication::instance())
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [completion, rc] { completion(rc); },
                Qt::QueuedConnection);
    });
    saveQueue()->start(job);
}

bool SavePerformanceDataJob::waitForAll(int msecs)
{
    return saveQueue()->waitForDone(msecs);
}
