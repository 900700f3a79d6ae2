// The multi-row insert on a real library file: keys continue from the stored maximum, the
// category values follow the rows, and a batch that fails anywhere leaves the file and the rows
// as they were.
#include "TableFixture.h"

#include "librarian/CopiedTrack.h"
#include "librarian/Database.h"
#include "librarian/EErrorCode.h"
#include "librarian/ListTrackList.h"

#include <gtest/gtest.h>

using namespace librarian;

namespace {

class BatchInsertTest : public ::testing::Test
{
protected:
    // Stores the pictures of the tracks first, as the track batch writer does.
    int insertTracks(const std::vector<std::shared_ptr<Track>>& tracks, bool chunked)
    {
        auto connection = tables.meta();
        int rc = Track::storeAlbumArtOfTracks(*connection, tracks);
        if (rc != Success)
            return rc;
        return chunked ? MappingClassBase::insertBatchInChunks(*connection, tracks)
                       : MappingClassBase::insertBatch(*connection, tracks, false);
    }
    long long count(const std::string& table)
    {
        return tables.shellNumber("SELECT COUNT(*) FROM " + table);
    }

    tabletest::TableFixture tables;
};

} // namespace

TEST_F(BatchInsertTest, KeysContinueFromTheHighestStoredIdInRowOrder)
{
    auto first = tabletest::seedTracks(7, 11);
    ASSERT_EQ(insertTracks(first, false), Success);
    auto more = tabletest::seedTracks(3, 12, 100);
    ASSERT_EQ(insertTracks(more, false), Success);
    for (std::size_t i = 0; i < more.size(); ++i) {
        EXPECT_EQ(more[i]->id.getValue(), static_cast<long long>(8 + i));
        EXPECT_FALSE(more[i]->hasModifiedValues());
    }
    EXPECT_EQ(tables.column("SELECT text FROM MetaData WHERE id = 9 AND type = 1"),
              std::vector<std::string>{more[1]->title.getValue()});
    EXPECT_EQ(tables.column("SELECT value FROM MetaDataInteger WHERE id = 10 AND type = 5"),
              std::vector<std::string>{std::to_string(more[2]->rating.getValue())});
    EXPECT_EQ(count("Track"), 10);
    EXPECT_EQ(tables.integrity(), "ok");
}

TEST_F(BatchInsertTest, EmptyAndUnkeyedBatches)
{
    auto connection = tables.meta();
    EXPECT_EQ(
        MappingClassBase::insertBatch(*connection, std::vector<std::shared_ptr<Track>>(), false),
        Success);
    auto tracks = tabletest::seedTracks(3, 13);
    tracks[2]->id.setFromVariant(ValueVariant(std::string("no key")));
    EXPECT_EQ(insertTracks(tracks, false), MappingClassBase::kKeyNotGenerated);
    EXPECT_EQ(count("Track"), 0);
    EXPECT_TRUE(tracks[0]->id.isNull());
    EXPECT_TRUE(tracks[0]->hasModifiedValues());
}

TEST_F(BatchInsertTest, AFailureInTheMiddleLeavesFileAndRowsAsBefore)
{
    ASSERT_EQ(insertTracks(tabletest::seedTracks(4, 14), false), Success);
    const long long metaDataBefore = count("MetaData");

    // The table of cases: one batch statement, and the chunked writer whose second statement
    // fails (a Track row binds 18 values, so a statement takes 44 rows).
    for (bool chunked : {false, true}) {
        auto batch = tabletest::seedTracks(chunked ? 120 : 10, 15, 500);
        batch[chunked ? 70 : 5]->path.setValue(batch[1]->path.getValue()); // unique path violated
        EXPECT_EQ(insertTracks(batch, chunked), ConstraintViolated) << chunked;
        EXPECT_EQ(count("Track"), 4) << chunked;
        EXPECT_EQ(count("MetaData"), metaDataBefore) << chunked;
        for (const auto& track : batch) {
            EXPECT_TRUE(track->id.isNull() && track->id.isGenerated());
            EXPECT_TRUE(track->title.isChanged());
        }
    }
    EXPECT_EQ(tables.integrity(), "ok");

    // The same rows go in once the conflict is gone.
    auto batch = tabletest::seedTracks(120, 15, 500);
    ASSERT_EQ(insertTracks(batch, true), Success);
    EXPECT_EQ(batch.back()->id.getValue(), 124);
    EXPECT_EQ(count("Track"), 124);
    EXPECT_EQ(tables.integrity(), "ok");
}

TEST_F(BatchInsertTest, AFailedBatchInsideATransactionKeepsTheEarlierWrites)
{
    auto transaction = tables.database->beginTransaction();
    ASSERT_TRUE(transaction);
    auto connection = tables.meta();
    ASSERT_TRUE(connection->isInTransaction());
    auto early = tabletest::seedTracks(2, 16);
    ASSERT_EQ(insertTracks(early, false), Success);
    auto failing = tabletest::seedTracks(3, 17, 50);
    failing[2]->path.setValue(early[0]->path.getValue());
    EXPECT_EQ(insertTracks(failing, false), ConstraintViolated);
    EXPECT_TRUE(connection->isInTransaction()) << "the caller's transaction stays open";
    ASSERT_EQ(transaction->commit(), Success);
    EXPECT_EQ(count("Track"), 2);
    EXPECT_EQ(tables.integrity(), "ok");
}

TEST_F(BatchInsertTest, KeyedRowsAreReplaced)
{
    auto connection = tables.meta();
    ASSERT_EQ(insertTracks(tabletest::seedTracks(3, 18), false), Success);
    std::vector<std::shared_ptr<CopiedTrack>> copies;
    for (long long id = 1; id <= 3; ++id) {
        auto copy = std::make_shared<CopiedTrack>();
        copy->trackId.setValue(id);
        copy->uuidOfSourceDatabase.setValue("source");
        copy->idOfTrackInSourceDatabase.setValue(id * 10);
        copies.push_back(copy);
    }
    ASSERT_EQ(MappingClassBase::insertBatchInChunks(*connection, copies), Success);
    copies[1]->idOfTrackInSourceDatabase.setValue(99);
    ASSERT_EQ(MappingClassBase::insertBatchInChunks(*connection, copies), Success)
        << "every row has its key: replaced";
    EXPECT_EQ(tables.column("SELECT idOfTrackInSourceDatabase FROM CopiedTrack ORDER BY trackId"),
              (std::vector<std::string>{"10", "99", "30"}));
    // Without the replace form the same rows conflict.
    EXPECT_EQ(MappingClassBase::insertBatch(*connection, copies, false), ConstraintViolated);

    // A case-insensitive selection finds the copy whatever the letter case.
    CopiedTrack example;
    example.uuidOfSourceDatabase.setValue("SOURCE");
    std::vector<std::shared_ptr<CopiedTrack>> found;
    ASSERT_EQ(CopiedTrack::selectWhere({&example.uuidOfSourceDatabase}, false, *connection, found),
              Success);
    EXPECT_EQ(found.size(), 3u);
    found.clear();
    ASSERT_EQ(CopiedTrack::selectWhere({&example.uuidOfSourceDatabase}, true, *connection, found),
              Success);
    EXPECT_TRUE(found.empty());
    ASSERT_EQ(CopiedTrack::selectWhere({}, true, *connection, found), Success);
    EXPECT_TRUE(found.empty());
}
