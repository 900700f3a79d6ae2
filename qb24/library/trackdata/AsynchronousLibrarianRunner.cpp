#include "library/trackdata/AsynchronousLibrarianRunner.h"

#include "librarian/Database.h"
#include "librarian/Librarian.h"
#include "librarian/Track.h"
#include "library/LibraryTaskStarters.h"
#include "tables/LoggingCategories.h"

#include <QCoreApplication>
#include <QFutureWatcher>
#include <QMetaObject>
#include <QRunnable>
#include <QThreadPool>

namespace {

// The program's task pool when it installed one (so that this work and its library tasks keep
// one order), else a worker of our own.
QThreadPool* runnerQueue()
{
    if (const std::function<QThreadPool*()> installed = LibraryTaskStarters::installed().pool)
        if (QThreadPool* pool = installed())
            return pool;
    static QThreadPool* const queue = [] {
        auto* pool = new QThreadPool;
        pool->setMaxThreadCount(1);
        pool->setExpiryTimeout(5000);
        return pool;
    }();
    return queue;
}

void postToApplication(std::function<void()> call)
{
    QCoreApplication* application = QCoreApplication::instance();
    if (!call || !application)
        return;
    QMetaObject::invokeMethod(application, std::move(call), Qt::QueuedConnection);
}

} // namespace

void AsynchronousLibrarianRunner::run(std::function<void()> work, std::function<void()> completion)
{
    runnerQueue()->start(
        QRunnable::create([work = std::move(work), completion = std::move(completion)]() mutable {
            if (work)
                work();
            postToApplication(std::move(completion));
        }));
}

bool AsynchronousLibrarianRunner::waitForAll(int msecs)
{
    return runnerQueue()->waitForDone(msecs);
}

void AsynchronousLibrarianRunner::updateTrack(const std::shared_ptr<librarian::Track>& track,
                                              std::function<void(int)> completion)
{
    if (!track) {
        if (completion)
            postToApplication([completion] { completion(librarian::Track::kNoSuchTrack); });
        return;
    }
    // The worker writes its own copy: the track data keeps changing the original on its thread.
    auto copy = std::make_shared<librarian::Track>(*track);
    const std::shared_ptr<librarian::Database> database = copy->getDatabase();
    const auto saveTrack = LibraryTaskStarters::installed().saveTrack;
    if (saveTrack && database) {
        // The program's save task (it logs a failure itself); a row removed meanwhile counts as
        // saved there.
        QFuture<std::shared_ptr<librarian::Track>> saved =
            saveTrack(database->getLibrarian(), copy, 1u);
        if (completion)
            postToApplication([saved, completion] {
                auto* watcher = new QFutureWatcher<std::shared_ptr<librarian::Track>>;
                QObject::connect(watcher, &QFutureWatcherBase::finished, watcher,
                                 [watcher, completion] {
                                     const bool ok = watcher->future().resultCount() > 0 &&
                                                     watcher->future().result() != nullptr;
                                     watcher->deleteLater();
                                     completion(ok ? 0 : -1);
                                 });
                watcher->setFuture(saved);
            });
        return;
    }
    auto result = std::make_shared<int>(0);
    run(
        [copy, result] {
            *result = copy->update(true);
            if (*result != 0)
                qCWarning(lcBrellixDatabase)
                    << "Failed to update the library row of"
                    << QString::fromStdString(copy->path.getValue()) << "error code" << *result;
        },
        completion ? std::function<void()>([completion, result] { completion(*result); })
                   : std::function<void()>());
}

void AsynchronousLibrarianRunner::fetchPerformanceData(
    const std::shared_ptr<librarian::Librarian>& librarian, long long universalTrackId,
    std::function<void(librarian::LibrarianPerformanceDataPointer)> completion)
{
    auto row = std::make_shared<librarian::LibrarianPerformanceDataPointer>();
    run(
        [librarian, universalTrackId, row] {
            if (librarian)
                *row = librarian::getOrCreatePerformanceDataByUniversalId(*librarian,
                                                                          universalTrackId);
        },
        [completion, row] {
            if (completion)
                completion(*row);
        });
}
