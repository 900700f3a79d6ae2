// Tracks handed out by a database for their universal ids: one live object per id across
// threads, fresh objects once the old one is released or made stale, and the reaction of
// observing rows to change notifications.
#include "TableFixture.h"

#include "librarian/Database.h"
#include "librarian/EErrorCode.h"
#include "statemap/base/Notifier.h"

#include <gtest/gtest.h>

#include <future>

using namespace librarian;

namespace {

class DatabaseRowAccessTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        tracks = tabletest::seedTracks(3, 41);
        ASSERT_EQ(tables.insertAll(tracks), Success);
        universalId = tracks[1]->getUniversalId();
        ASSERT_NE(universalId, -1);
    }

    tabletest::TableFixture tables;
    std::vector<std::shared_ptr<Track>> tracks;
    long long universalId = -1;
};

} // namespace

TEST_F(DatabaseRowAccessTest, OneLiveObjectPerUniversalId)
{
    auto first = tables.database->getTrackByUniversalId(universalId);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->title.getValue(), tracks[1]->title.getValue());
    EXPECT_EQ(first->getUniversalId(), universalId);
    EXPECT_FALSE(first->hasModifiedValues());
    EXPECT_EQ(tables.database->getTrackByUniversalId(universalId), first);
    EXPECT_TRUE(tables.database->hasCachedRow(universalId));

    std::weak_ptr<Track> released = first;
    first.reset();
    EXPECT_TRUE(released.expired()) << "the cache keeps no track alive";
    auto again = tables.database->getTrackByUniversalId(universalId);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->getUniversalId(), universalId);
}

TEST_F(DatabaseRowAccessTest, ConcurrentLookupsShareTheObject)
{
    std::promise<void> start;
    std::shared_future<void> go = start.get_future().share();
    std::vector<std::future<std::shared_ptr<Track>>> lookups;
    for (int i = 0; i < 4; ++i) {
        lookups.push_back(std::async(std::launch::async, [this, go] {
            go.wait();
            return tables.database->getTrackByUniversalId(universalId);
        }));
    }
    start.set_value();
    std::vector<std::shared_ptr<Track>> found;
    for (auto& lookup : lookups)
        found.push_back(lookup.get());
    ASSERT_TRUE(found.front());
    for (const auto& track : found)
        EXPECT_EQ(track, found.front());
}

TEST_F(DatabaseRowAccessTest, StaleObjectsAreReplaced)
{
    auto held = tables.database->getTrackByUniversalId(universalId);
    ASSERT_TRUE(held);
    const auto& notifier = tables.fixture.librarian->getNotifier();
    notifier->notify(TrackNotification::Removed{{universalId + 100}});
    EXPECT_TRUE(held->isCurrent()) << "another track's removal";
    EXPECT_EQ(tables.database->getTrackByUniversalId(universalId), held);

    notifier->notify(TrackNotification::Removed{{universalId}});
    EXPECT_FALSE(held->isCurrent());
    auto fresh = tables.database->getTrackByUniversalId(universalId);
    ASSERT_TRUE(fresh);
    EXPECT_NE(fresh, held);
    EXPECT_TRUE(fresh->isCurrent());

    notifier->notify(TrackNotification::UniversalIdChanged{universalId, universalId + 500});
    EXPECT_FALSE(fresh->isCurrent());
}

TEST_F(DatabaseRowAccessTest, UnknownIdsGiveNothing)
{
    // A second database of the same librarian: its ids come from the same counter.
    auto other = tables.fixture.makeDatabase("other/Korvel Library");
    auto connection = other->getMetaDataConnection();
    auto foreign = tabletest::seedTracks(1, 42).front();
    ASSERT_EQ(foreign->insert(*connection), Success);
    const long long foreignId = foreign->getUniversalId();
    ASSERT_EQ(other->getUniversalTrackId(1), foreignId);
    EXPECT_EQ(other->getTrackByUniversalId(foreignId)->path.getValue(), foreign->path.getValue());
    EXPECT_FALSE(tables.database->getTrackByUniversalId(foreignId));
    EXPECT_FALSE(tables.database->hasCachedRow(foreignId));
    EXPECT_FALSE(tables.database->getTrackByUniversalId(-1));
}

TEST_F(DatabaseRowAccessTest, ObservingRowsTakeOverChangedValues)
{
    auto observed = tables.database->getTrackByUniversalId(universalId);
    ASSERT_TRUE(observed);
    auto edited = std::make_shared<Track>(*observed);
    edited->title.setValue("Edited title");
    edited->rating.setValue(100);
    const auto& notifier = tables.fixture.librarian->getNotifier();

    notifier->notify(TrackNotification::Changed{edited, false, universalId + 1});
    EXPECT_NE(observed->title.getValue(), "Edited title") << "another track's change";

    observed->rating.setValue(20); // an unsaved change of the observer
    notifier->notify(TrackNotification::Changed{edited, false, universalId});
    EXPECT_EQ(observed->title.getValue(), "Edited title");
    EXPECT_EQ(observed->rating.getValue(), 20) << "unsaved changes survive";

    // Without a row in the notification the observer reads the track again.
    auto connection = tables.meta();
    ASSERT_EQ(
        connection->execute("UPDATE MetaData SET text = 'From the file' WHERE id = ? AND type = 2",
                            {tracks[1]->id.getValue()}),
        Success);
    observed.reset();
    auto other = std::make_shared<Track>();
    Track::loadById(tracks[1]->id.getValue(), *connection, *other);
    other->registerForNotifications(tables.fixture.librarian);
    notifier->notify(TrackNotification::Changed{nullptr, false, universalId});
    EXPECT_EQ(other->artist.getValue(), "From the file");
}
