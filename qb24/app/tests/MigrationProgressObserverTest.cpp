// The start-up's view of a library migration: every progress report of a migrating database,
// from whatever thread, shows the migration text on the progress sink (on the main thread);
// once the observer is gone nothing changes.
#include "app/MigrationProgressObserver.h"
#include "app/ProgressManager.h"
#include "librarian/DatabaseMigrationNotification.h"
#include "statemap/base/Notifier.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace {

// The sink, counting the texts it was given on which threads.
class CountingProgress : public ProgressManager
{
public:
    int changes = 0;
    bool offMainThread = false;

protected:
    void statusMsgChangedNotification() override
    {
        ++changes;
        offMainThread |= QThread::currentThread() != QCoreApplication::instance()->thread();
    }
};

bool processUntil(const std::function<bool()>& done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

} // namespace

TEST(MigrationProgressObserver, ShowsTheMigrationTextWhileItLives)
{
    auto notifier = std::make_shared<zul::Notifier>();
    CountingProgress sink;
    const librarian::DatabaseMigrationNotification::Progress half{nullptr, 0.5f};
    {
        MigrationProgressObserver observer(notifier, &sink);
        notifier->notify(half);
        EXPECT_EQ(sink.statusMsg(), QStringLiteral("Migrating Database to latest version"));
        EXPECT_EQ(sink.changes, 1);

        // From the migrating thread: shown on the main thread, and only once.
        sink.setStatusMsg(QStringLiteral("Loading"));
        std::thread migration([&] {
            notifier->notify(half);
            notifier->notify(half);
        });
        migration.join();
        EXPECT_TRUE(processUntil([&] { return sink.changes == 3; }));
        QCoreApplication::processEvents();
        EXPECT_EQ(sink.changes, 3);
        EXPECT_EQ(sink.statusMsg(), QStringLiteral("Migrating Database to latest version"));
        EXPECT_FALSE(sink.offMainThread);
    }
    sink.setStatusMsg(QStringLiteral("Ready"));
    notifier->notify(half);
    QCoreApplication::processEvents();
    EXPECT_EQ(sink.statusMsg(), QStringLiteral("Ready"));
}
