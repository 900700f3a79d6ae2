// The collection job over a seeded drive library, run by the real job controller: what each kind
// of request fills (playlists in their order, crates with their sub-crates, a missing crate as an
// empty complete list, the whole drive, searches, searches within a complete collection), how it
// ends (Success only with a complete result), and that it leaves the drive registry on its way out.
#include "library/jobs/CollectionJob.h"
#include "library/jobs/JobController.h"
#include "library/jobs/JobEndBeacon.h"
#include "SeededLibrary.h"

#include "librarian/EDatabaseType.h"
#include "librarian/EListType.h"
#include "librarian/List.h"
#include "librarian/TrackCollection.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>

namespace {

using librarytest::SeededLibrary;
using Status = ThreadWeaver::JobInterface::Status;

class CollectionJobTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { library = new SeededLibrary(1000); }
    static void TearDownTestSuite()
    {
        delete library;
        library = nullptr;
    }

    // A request of the kind the collection controller completes: librarian and result set.
    static CollectionJob::Settings request(int type, int databaseType)
    {
        CollectionJob::Settings settings;
        settings.librarian = library->librarian;
        settings.trackCollectionType = type;
        settings.databaseType = databaseType;
        settings.collectionForResult =
            librarian::TrackCollection::create(library->librarian, type, true);
        return settings;
    }

    // Runs the job to its end on the controller; false when its end never came.
    bool run(const QSharedPointer<CollectionJob>& job)
    {
        assignQueuePolicyLocked(job.data(), CollectionJob::queuePolicy());
        const QSharedPointer<JobEndBeacon> beacon = controller->enqueueJob(
            job, QStringLiteral("Updating Track List"), QStringLiteral("Refresh"), true, false);
        if (!beacon)
            return false;
        QSignalSpy spy(beacon.data(), &JobEndBeacon::done);
        return !beacon->isActive() || spy.wait(30000);
    }

    static SeededLibrary* library;
    zul::refptr<JobController> controller = zul::make_ref<JobController>(nullptr);
};

SeededLibrary* CollectionJobTest::library = nullptr;

const librarian::TrackOrdering kByTitle = {
    {librarian::TrackColumnTitle, librarian::OrderAscending}};

int houseTracks()
{
    int count = 0;
    for (int i = 0; i < 1000; ++i)
        count += SeededLibrary::genreOf(i) == "House" ? 1 : 0;
    return count;
}

} // namespace

TEST_F(CollectionJobTest, EachKindOfRequestFillsItsResult)
{
    struct Case
    {
        const char* name;
        std::function<CollectionJob::Settings()> make;
        Status status;
        int tracks;
        const char* firstTitle; // empty: not checked
    };
    const std::vector<Case> cases = {
        {"playlist in its entry order",
         [] {
             auto s =
                 request(librarian::TrackCollection::NumberedListSource, librarian::MainDatabase);
             s.listType = librarian::Playlist;
             s.listId = library->playlist->getUniversalId();
             return s;
         },
         Status::Status_Success, 5, "Track 0021 Bass"},
        {"empty playlist",
         [] {
             auto s =
                 request(librarian::TrackCollection::NumberedListSource, librarian::MainDatabase);
             s.listType = librarian::Playlist;
             s.listId = library->emptyPlaylist->getUniversalId();
             return s;
         },
         Status::Status_Success, 0, ""},
        {"history list",
         [] {
             auto s =
                 request(librarian::TrackCollection::HistoryListSource, librarian::MainDatabase);
             s.listType = librarian::HistoryList;
             s.listId = library->historyList->getUniversalId();
             return s;
         },
         Status::Status_Success, 5, "Track 0001 Grün Bass"},
        {"a list id that names no list",
         [] {
             auto s =
                 request(librarian::TrackCollection::NumberedListSource, librarian::MainDatabase);
             s.listType = librarian::Playlist;
             s.listId = 987654;
             return s;
         },
         Status::Status_Aborted, 0, ""},
        {"crate on the drive, sorted by title",
         [] {
             auto s = request(librarian::TrackCollection::CrateSource, librarian::MainDatabase);
             s.listType = librarian::Crate;
             s.device = library->device;
             s.listPath = QStringList{QStringLiteral("House")};
             s.sorting = kByTitle;
             return s;
         },
         Status::Status_Success, houseTracks(), "Track 0004 Grün"},
        {"crate that does not exist: empty and complete",
         [] {
             auto s = request(librarian::TrackCollection::CrateSource, librarian::MainDatabase);
             s.listType = librarian::Crate;
             s.device = library->device;
             s.listPath = QStringList{QStringLiteral("Nowhere")};
             return s;
         },
         Status::Status_Success, 0, ""},
        {"crate request on a Serato database of a drive",
         [] {
             auto s =
                 request(librarian::TrackCollection::CrateSource | 0x80, librarian::SeratoDatabase);
             s.listType = librarian::Crate;
             s.device = library->device;
             s.listPath = QStringList{QStringLiteral("House")};
             return s;
         },
         Status::Status_Aborted, 0, ""},
        {"the whole drive (the crates' root)",
         [] {
             auto s = request(librarian::TrackCollection::CrateSource | 2, librarian::MainDatabase);
             s.listType = librarian::Crate;
             s.device = library->device;
             s.sorting = kByTitle;
             return s;
         },
         Status::Status_Success, 1000, "Track 0001 Grün Bass"},
        {"search of the whole drive",
         [] {
             auto s = request(librarian::TrackCollection::CrateSource | 2, librarian::MainDatabase);
             s.listType = librarian::Crate;
             s.device = library->device;
             s.sorting = kByTitle;
             s.searchString = QStringLiteral("  Grün   Bass ");
             return s;
         },
         Status::Status_Success, library->countMatching({"Grün", "Bass"}), "Track 0001 Grün Bass"},
        {"search within a playlist",
         [] {
             auto s =
                 request(librarian::TrackCollection::NumberedListSource, librarian::MainDatabase);
             s.listType = librarian::Playlist;
             s.listId = library->playlist->getUniversalId();
             s.searchString = QStringLiteral("Grün");
             return s;
         },
         Status::Status_Success, 1, "Track 0031 Grün Bass"}, // of 21, 11, 31, 41, 51
        {"another source kind fills nothing and stays incomplete",
         [] { return request(1, librarian::MainDatabase); }, Status::Status_Aborted, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto job = QSharedPointer<CollectionJob>::create(c.make());
        ASSERT_TRUE(run(job));
        EXPECT_EQ(job->status(), c.status);
        const auto& result = job->settings().collectionForResult;
        EXPECT_EQ(int(result->size()), c.tracks);
        if (c.status == Status::Status_Success) {
            EXPECT_TRUE(result->isComplete());
        }
        if (*c.firstTitle && result->size() > 0) {
            EXPECT_EQ(SeededLibrary::titles(*result).front(), c.firstTitle);
        }
        EXPECT_FALSE(controller->isDriveInUse(QString::fromStdString(library->drivePath)));
        EXPECT_FALSE(
            controller->isDriveInUse(QString::fromLatin1(DrivesInUseInterface::kAllDrives)));
    }
}

TEST_F(CollectionJobTest, ASearchWithinACompleteCollectionOnlySearchesIt)
{
    // The drive's tracks with "Grün", then "Bass" within them: the words of both narrow.
    auto first = request(librarian::TrackCollection::CrateSource | 2, librarian::MainDatabase);
    first.listType = librarian::Crate;
    first.device = library->device;
    first.searchString = QStringLiteral("Grün");
    const auto firstJob = QSharedPointer<CollectionJob>::create(first);
    ASSERT_TRUE(run(firstJob));
    const auto within = firstJob->settings().collectionForResult;
    ASSERT_TRUE(within->isComplete());
    ASSERT_EQ(int(within->size()), library->countMatching({"Grün"}));

    auto second = first;
    second.searchString = QStringLiteral("Bass");
    second.collectionToSearchWithin = within;
    second.collectionForResult =
        librarian::TrackCollection::create(library->librarian, second.trackCollectionType, true);
    const auto secondJob = QSharedPointer<CollectionJob>::create(second);
    ASSERT_TRUE(run(secondJob));
    EXPECT_EQ(secondJob->status(), Status::Status_Success);
    EXPECT_EQ(int(secondJob->settings().collectionForResult->size()),
              library->countMatching({"Grün", "Bass"}));
    // The collection searched within was not refilled.
    EXPECT_EQ(int(within->size()), library->countMatching({"Grün"}));
}

TEST_F(CollectionJobTest, AnAbortedJobEndsAbortedWithAnIncompleteResult)
{
    auto settings = request(librarian::TrackCollection::CrateSource | 2, librarian::MainDatabase);
    settings.listType = librarian::Crate;
    settings.device = library->device;
    const auto job = QSharedPointer<CollectionJob>::create(settings);
    job->requestAbort();
    ASSERT_TRUE(run(job));
    EXPECT_EQ(job->status(), Status::Status_Aborted);
    EXPECT_FALSE(job->settings().collectionForResult->isComplete());
}

TEST(CollectionJobWordsTest, SearchTextsSplitAtSpaces)
{
    EXPECT_EQ(CollectionJob::searchWords(QStringLiteral("  deep  house ")),
              (std::vector<std::string>{"deep", "house"}));
    EXPECT_TRUE(CollectionJob::searchWords(QStringLiteral("   ")).empty());
    EXPECT_EQ(CollectionJob::searchWords(QStringLiteral("Grün")),
              (std::vector<std::string>{"Grün"}));
}
