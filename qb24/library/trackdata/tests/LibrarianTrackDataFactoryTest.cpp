// The track data factory on real drive folders: one shared object per file across threads and
// paths, entries whose library database went away, writing all performance data, the deferred
// creation, the device-changing reaction and the change observer.
#include "LibraryTrackFixture.h"

#include "library/LibrarianController.h"
#include "library/trackdata/LibrarianTrackDataTrackChangeObserver.h"
#include "didiro/trackdata/CueData.h"
#include "librarian/Database.h"
#include "librarian/DatabaseInterruptor.h"
#include "librarian/DatabaseConnectionInterface.h"
#include "librarian/Device.h"
#include "librarian/EDatabaseType.h"
#include "librarian/Track.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QSignalSpy>
#include <QThread>

#include <future>
#include <thread>

using namespace librarytest;

namespace {

class LibrarianTrackDataFactoryTest : public ::testing::Test
{
protected:
    LibraryTrackFixture fx;
};

} // namespace

TEST_F(LibrarianTrackDataFactoryTest, OneObjectPerFileAcrossThreadsAndPaths)
{
    const QString path = fx.writeWav("USB1", "Music/a.wav");
    ASSERT_TRUE(fx.addTrack(*fx.librarian, "USB1", path));
    const QString link = fx.drive("USB1") + "/link.wav";
    ASSERT_TRUE(QFile::link(path, link));
    auto factory = fx.makeFactory(fx.librarian);

    // The deck's load worker asks on its own thread.
    zul::refptr<ITrackData> fromWorker;
    std::thread worker([&] { fromWorker = factory->createTrackData(path); });
    worker.join();
    ASSERT_TRUE(fromWorker);
    EXPECT_EQ(fromWorker->thread(), QCoreApplication::instance()->thread());
    EXPECT_EQ(fromWorker->cueData()->thread(), QCoreApplication::instance()->thread());

    zul::refptr<ITrackData> fromMain = factory->createTrackData(path);
    zul::refptr<ITrackData> throughLink = factory->createTrackData(link);
    EXPECT_EQ(fromMain.get(), fromWorker.get());
    EXPECT_EQ(throughLink.get(), fromWorker.get());
    // A cue set on one deck shows on the other.
    fromMain->cueData()->setPosition(5, 300.0);
    EXPECT_EQ(fromWorker->cueData()->position(5), 300.0);
    EXPECT_EQ(factory->cacheSize(), 1u);

    // Released everywhere: the next request builds a new object and the dead entry goes.
    fromWorker = nullptr;
    fromMain = nullptr;
    throughLink = nullptr;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    zul::refptr<ITrackData> later = factory->createTrackData(path);
    EXPECT_TRUE(later);
    EXPECT_EQ(factory->cacheSize(), 1u);
}

TEST_F(LibrarianTrackDataFactoryTest, ConcurrentRequestsEndWithOneSharedObject)
{
    const QString path = fx.writeWav("USB1", "Music/a.wav");
    ASSERT_TRUE(fx.addTrack(*fx.librarian, "USB1", path));
    auto factory = fx.makeFactory(fx.librarian);
    std::promise<void> go;
    std::shared_future<void> start = go.get_future().share();
    std::vector<zul::refptr<ITrackData>> results(4);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < results.size(); ++i)
        threads.emplace_back([&, i] {
            start.wait();
            results[i] = factory->createTrackData(path);
        });
    go.set_value();
    for (std::thread& t : threads)
        t.join();
    for (const auto& result : results)
        EXPECT_EQ(result.get(), results.front().get());
}

TEST_F(LibrarianTrackDataFactoryTest, ADriveThatCameBackGetsANewObject)
{
    const QString path = fx.writeWav("USB1", "Music/a.wav");
    ASSERT_TRUE(fx.addTrack(*fx.librarian, "USB1", path));
    auto factory = fx.makeFactory(fx.librarian);
    zul::refptr<ITrackData> held = factory->createTrackData(path);
    ASSERT_TRUE(held->isTrackDatabaseAvailable());

    auto device = fx.librarian->getDeviceForPath(path.toStdString());
    fx.librarian->removeDevice(device);
    device.reset();
    EXPECT_FALSE(held->isTrackDatabaseAvailable());
    ASSERT_TRUE(fx.mainDatabase(*fx.librarian, "USB1"));

    zul::refptr<ITrackData> fresh = factory->createTrackData(path);
    ASSERT_TRUE(fresh);
    EXPECT_NE(fresh.get(), held.get());
    EXPECT_TRUE(fresh->isTrackDatabaseAvailable());
    EXPECT_EQ(fresh->title(), "Title");
}

TEST_F(LibrarianTrackDataFactoryTest, WriteAllSavesNowAndReportsTracksOutsideTheLibrary)
{
    auto factory = fx.makeFactory(fx.librarian);
    EXPECT_TRUE(factory->writeAllPerformanceData());

    const QString path = fx.writeWav("USB1", "Music/a.wav");
    auto track = fx.addTrack(*fx.librarian, "USB1", path);
    zul::refptr<ITrackData> trackData = factory->createTrackData(path);
    auto* data = libraryTrackData(trackData);
    // Marked but not yet written (the deferred write has not run).
    data->performanceData()->quickCues.setValue(librarian::Blob{1, 2, 3});
    EXPECT_TRUE(factory->writeAllPerformanceData());
    // Written on this thread: readable at once.
    auto connection = track->getDatabase()->getPerformanceDataConnection();
    librarian::PerformanceData row;
    ASSERT_EQ(row.load(*connection, track->id.getValue()), 0);
    EXPECT_FALSE(row.trackData.isNull());

    zul::refptr<ITrackData> loose = factory->createTrackData(fx.writeWav("USB1", "Loose/b.wav"));
    EXPECT_FALSE(factory->writeAllPerformanceData());
}

TEST_F(LibrarianTrackDataFactoryTest, DeferredCreationFulfilsThePromiseOnTheFactoryThread)
{
    const QString path = fx.writeWav("USB1", "Music/a.wav");
    auto factory = fx.makeFactory(fx.librarian);
    LibrarianTrackDataConstructionInfo info;
    info.librarian = fx.librarian;
    info.path = path;
    info.fileFactory = fx.fileFactory;
    info.tempoMinimum = 60.0;
    info.tempoMaximum = 180.0;

    auto promise = std::make_shared<std::promise<ITrackData*>>();
    zul::refptr<ITrackData> made;
    QThread* madeOn = nullptr;
    QEventLoop loop;
    std::thread requester([&] {
        emit factory->createTrackDataDeferred(info, promise);
        made = zul::refptr<ITrackData>(promise->get_future().get(), zul::adoptRef);
        QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
    });
    loop.exec();
    requester.join();
    ASSERT_TRUE(made);
    madeOn = made->thread();
    EXPECT_EQ(madeOn, QCoreApplication::instance()->thread());
    EXPECT_EQ(made->path(), path);
    EXPECT_EQ(made->tempoLimits(), std::make_pair(60.0, 180.0));

    // A promise fulfilled already, and a missing one, are refused.
    EXPECT_THROW(factory->onCreateTrackDataDeferred(info, promise), std::future_error);
    EXPECT_THROW(factory->onCreateTrackDataDeferred(info, nullptr), std::future_error);
}

TEST_F(LibrarianTrackDataFactoryTest, ADeviceChangeDropsOnlyStreamedTracks)
{
    // A streaming database with one track (streamed tracks are stored by their full path).
    const QString streamed = fx.writeWav("USB1", "Stream/stream1.wav");
    ASSERT_TRUE(fx.mainDatabase(*fx.librarian, "USB1"));
    auto streaming = fx.librarian->openDeviceDatabase(
        fx.librarian->getDeviceForPath(streamed.toStdString()), "/Korvel Library",
        librarian::StreamingDatabase, librarian::DatabaseInterruptor());
    ASSERT_TRUE(streaming);
    ASSERT_TRUE(fx.librarian->setSingleDatabase(librarian::StreamingDatabase, streaming));
    {
        auto row = librarian::Track::create();
        row->path.setValue(streamed.toStdString());
        row->title.setValue("Streamed");
        ASSERT_EQ(row->insert(*streaming->getMetaDataConnection()), 0);
    }
    const QString local = fx.writeWav("USB1", "Music/a.wav");
    ASSERT_TRUE(fx.addTrack(*fx.librarian, "USB1", local));

    auto factory = fx.makeFactory(fx.librarian);
    zul::refptr<LibrarianController> controller = fx.makeController(fx.librarian);
    factory->setLibrarianController(zul::weakptr<LibrarianController>(controller));
    zul::refptr<ITrackData> streamTrack = factory->createTrackData(streamed);
    zul::refptr<ITrackData> localTrack = factory->createTrackData(local);
    EXPECT_EQ(streamTrack->title(), "Streamed");
    EXPECT_EQ(factory->createTrackData(streamed).get(), streamTrack.get());
    EXPECT_EQ(factory->cacheSize(), 2u);

    controller->setDeviceChanging(true);
    EXPECT_EQ(factory->cacheSize(), 1u);
    EXPECT_NE(factory->createTrackData(streamed).get(), streamTrack.get());
    EXPECT_EQ(factory->createTrackData(local).get(), localTrack.get());
    controller->setDeviceChanging(false);
}

TEST_F(LibrarianTrackDataFactoryTest, TheObserverForwardsChangesAndOnlyRemotePerformanceData)
{
    auto notifier = std::make_shared<zul::Notifier>();
    LibrarianTrackDataTrackChangeObserver observer;
    observer.subscribe(notifier);
    observer.subscribe(notifier); // once per observer and handler
    QSignalSpy changed(&observer, &LibrarianTrackDataTrackChangeObserver::trackChanged);
    QSignalSpy remote(&observer,
                      &LibrarianTrackDataTrackChangeObserver::performanceDataChangedRemotely);
    librarian::TrackNotification::Changed change;
    change.universalId = 12;
    notifier->notify(change);
    notifier->notify(librarian::TrackNotification::PerformanceDataChanged{12, false});
    notifier->notify(librarian::TrackNotification::PerformanceDataChanged{13, true});
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.first().at(0).value<int64_t>(), 12);
    ASSERT_EQ(remote.count(), 1);
    EXPECT_EQ(remote.first().at(0).value<int64_t>(), 13);
}
