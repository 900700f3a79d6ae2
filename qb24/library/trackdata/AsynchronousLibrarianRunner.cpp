#include "library/trackdata/AsynchronousLibrarianRunner.h"

#include "librarian/Librarian.h"
#include "librarian/Track.h"
#include "tables/LoggingCategories.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QRunnable>
#include <QThreadPool>

namespace {

QThreadPool* runnerQueue()
{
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
