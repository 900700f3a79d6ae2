// Library changes between units over a real drive library: incoming messages are checked and
// become notifications (at once for a track on a deck, else in one batch), and a local
// performance-data change becomes exactly one outgoing message written as JSON.
#include "librarian/Database.h"
#include "librarian/Librarian.h"
#include "librarian/Track.h"
#include "librarian/TrackNotification.h"
#include "library/AddTracksJob.h"
#include "library/jobs/JobController.h"
#include "library/remote/DelayedNotificationImpl.h"
#include "library/remote/RemoteChangeMessage.h"
#include "library/remote/RemoteLibrarianNotifier.h"
#include "library/remote/RemoteLibrarianObserver.h"
#include "library/tests/DriveLibraryFixture.h"
#include "statemap/base/Notifier.h"
#include "statemap/translators/StringTranslator.h"
#include "statemap/tree/Property.h"
#include "statemap/tree/StateMap.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <vector>

namespace {

// Records the track notifications of the librarian's notifier, from any thread.
class NotificationRecorder : public zul::Notifier::Observer
{
public:
    explicit NotificationRecorder(const std::shared_ptr<zul::Notifier>& notifier)
    {
        notifier->subscribe(this, &NotificationRecorder::onChanged);
        notifier->subscribe(this, &NotificationRecorder::onPerformanceData);
    }
    ~NotificationRecorder() override { unsubscribeFromAll(); }

    void onChanged(const librarian::TrackNotification::Changed& changed)
    {
        std::lock_guard<std::mutex> lock(mutex);
        changes.push_back({changed.universalId, changed.flag});
    }
    void onPerformanceData(const librarian::TrackNotification::PerformanceDataChanged& changed)
    {
        std::lock_guard<std::mutex> lock(mutex);
        performanceData.push_back({changed.universalId, changed.flag});
    }
    size_t changeCount()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return changes.size();
    }
    size_t performanceDataCount()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return performanceData.size();
    }

    std::mutex mutex;
    std::vector<std::pair<long long, bool>> changes;
    std::vector<std::pair<long long, bool>> performanceData;
};

QJsonObject payload(const QString& uuid, const QString& trackId)
{
    return QJsonObject{{"databaseUuid", uuid}, {"trackId", trackId}};
}

class RemoteChangesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(f.makeDemoDrive("SHARED"));
        f.start();
        ASSERT_TRUE(f.waitForRegistered({f.drive("SHARED")}));
        database = f.mainDatabase("SHARED");
        ASSERT_TRUE(database);
        uuid = QString::fromStdString(database->getUuid());
        ASSERT_FALSE(uuid.isEmpty());
    }
    void TearDown() override { f.stop(); }

    librarytest::DriveLibraryFixture f;
    std::shared_ptr<librarian::Database> database;
    QString uuid;
};

} // namespace

TEST(RemoteChangeMessageTest, OnlyWellFormedPayloadsAreRead)
{
    const QString uuid = QStringLiteral("6f1c9a52-3a4e-4c1b-9d2e-0a1b2c3d4e5f");
    struct Case
    {
        QJsonObject payload;
        bool accepted;
    };
    const Case cases[] = {
        {payload(uuid, "42"), true},
        {payload("{" + uuid + "}", "0"), true},
        {payload("", "42"), false},
        {payload("not-a-uuid", "42"), false},
        {payload(uuid, "forty-two"), false},
        {payload(uuid, "-3"), false},
        {payload(uuid, "42 OR 1=1"), false},
        {payload(uuid, "99999999999999999999"), false},
        {QJsonObject{{"databaseUuid", uuid}, {"trackId", 42}}, false},
        {QJsonObject{{"databaseUuid", uuid}}, false},
    };
    for (const Case& c : cases) {
        RemoteChangeMessage message;
        EXPECT_EQ(RemoteChangeMessage::parse(c.payload, message), c.accepted)
            << QJsonDocument(c.payload).toJson().constData();
    }

    // A hostile text of ours cannot change the outgoing message's structure.
    RemoteChangeMessage outgoing;
    outgoing.databaseUuid = "a\", \"trackId\" : \"7";
    outgoing.trackId = 12;
    const QJsonObject sent = QJsonDocument::fromJson(outgoing.performanceDataChangedText()).object();
    const QJsonObject inner = sent.value("korvel.performanceData.changed").toObject();
    EXPECT_EQ(sent.size(), 1);
    EXPECT_EQ(inner.value("databaseUuid").toString().toStdString(), outgoing.databaseUuid);
    EXPECT_EQ(inner.value("trackId").toString(), "12");
}

TEST_F(RemoteChangesTest, DeckTracksAtOnceOthersInOneBatch)
{
    NotificationRecorder recorder(f.librarian->getNotifier());
    const long long onDeck = database->getUniversalTrackId(5);
    {
        // A short gathering time keeps the test quick; the program uses 10 s.
        RemoteLibrarianObserver observer(
            f.librarian, [onDeck](long long id) { return id == onDeck; },
            std::chrono::milliseconds(200));

        // Nothing for messages that name no database of ours or are malformed.
        observer.onTrackChanged(payload("6f1c9a52-3a4e-4c1b-9d2e-0a1b2c3d4e5f", "5"));
        observer.onTrackChanged(payload("", "5"));
        observer.onTrackChanged(payload(uuid, "five"));
        EXPECT_EQ(recorder.changeCount(), 0u);

        observer.onPerformanceDataChanged(payload(uuid, "5"));
        ASSERT_EQ(recorder.performanceDataCount(), 1u); // on this thread, at once
        EXPECT_EQ(recorder.performanceData[0], std::make_pair(onDeck, true));

        for (int id = 10; id < 15; ++id)
            observer.onTrackChanged(payload(uuid, QString::number(id)));
        EXPECT_TRUE(QTest::qWaitFor([&] { return recorder.changeCount() == 5; }, 30000));
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(recorder.changes[size_t(i)],
                      std::make_pair(database->getUniversalTrackId(10 + i), true));
    }
}

namespace {
std::atomic<int> announcedChanges{0};
void countAnnouncement(librarian::Librarian&, long long)
{
    ++announcedChanges;
}
} // namespace

TEST_F(RemoteChangesTest, DestroyingTheOwnerWhileABatchWaitsAnnouncesNothing)
{
    {
        DelayedNotificationImpl<&countAnnouncement> delayed(std::chrono::hours(1));
        delayed.notify(f.librarian, 1);
        delayed.notify(f.librarian, 2);
    }
    EXPECT_EQ(announcedChanges.load(), 0);
}

TEST_F(RemoteChangesTest, ALocalPerformanceDataChangeSendsOneMessage)
{
    Property* send = f.map->getProperty("/Client/Broadcast/Send");
    send->requestState(State::createEmptyString(), true);
    QThreadPool serial;
    serial.setMaxThreadCount(1);
    RemoteLibrarianNotifier notifier(f.librarian, f.map.get(), &serial);
    auto import = QSharedPointer<AddTracksJob>::create(
        QList<QUrl>{QUrl::fromLocalFile(f.drive("SHARED") + "/Demo")}, true, f.librarian,
        QString(), QString(), QString());
    import->setSupportedExtensions({".mp3", ".flac", ".wav"});
    ASSERT_TRUE(librarytest::DriveLibraryFixture::waitForDone(
        f.jobs->enqueueJob(import, "Import tracks", "AddTracks", true)));
    const auto track = f.librarian->getTrackByPath(
        f.demoTrack("SHARED", "Demo Beat 120.wav").toStdString());
    ASSERT_TRUE(track);
    const long long universalId = track->getUniversalId();
    const long long trackId = database->getLocalTrackId(universalId);
    ASSERT_GE(trackId, 0);

    librarian::TrackNotification::PerformanceDataChanged remote;
    remote.universalId = universalId;
    remote.flag = true;
    notifier.onPerformanceDataChanged(remote); // came from another unit: nothing goes out
    serial.waitForDone();
    EXPECT_TRUE(send->translatorAs<StringTranslator>()->string().isEmpty());
    librarian::TrackNotification::PerformanceDataChanged local;
    local.universalId = universalId;
    notifier.onPerformanceDataChanged(local);
    serial.waitForDone();

    const QJsonObject sent =
        QJsonDocument::fromJson(send->translatorAs<StringTranslator>()->string().toUtf8()).object();
    const QJsonObject inner = sent.value("korvel.performanceData.changed").toObject();
    EXPECT_EQ(inner.value("databaseUuid").toString(), uuid);
    EXPECT_EQ(inner.value("trackId").toString(), QString::number(trackId));
}
