#include "LibraryFixture.h"

#include "librarian/EErrorCode.h"
#include "librarian/SqliteFunctions.h"
#include "librarian/exception.h"
#include "statemap/base/Notifier.h"

#include <gtest/gtest.h>

#include <future>

using namespace librarian;

namespace {

struct Changed
{
    int value;
};

class Recorder : public zul::Notifier::Observer
{
public:
    ~Recorder() override { unsubscribeFromAll(); }
    void onChanged(const Changed& n) { values.push_back(n.value); }
    std::vector<int> values;
};

class TransactionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        database = fixture.makeDatabase("drive/Korvel Library");
        fixture.librarian->getNotifier()->subscribe(&recorder, &Recorder::onChanged);
    }

    // Writes one track and its performance data through the thread's connections and files a
    // held-back notification under the transaction.
    void write(Database::Transaction& transaction, int id, int parent)
    {
        auto meta = database->getMetaDataConnection();
        auto performance = database->getPerformanceDataConnection();
        ASSERT_EQ(
            meta->execute("INSERT INTO Track (id, path) VALUES (?, ?)", {id, std::to_string(id)}),
            Success);
        ASSERT_EQ(performance->execute(
                      "INSERT INTO PerformanceData (trackId, bpm, parent) VALUES (?, 120, ?)",
                      {id, parent ? ValueVariant(parent) : ValueVariant(NullValue())}),
                  Success);
        fixture.librarian->getNotifier()->notifyDeferred(transaction.identifier(), Changed{id});
    }

    std::vector<std::string> tracks()
    {
        auto meta = database->getMetaDataConnection();
        return libtest::column(*meta, "SELECT id FROM Track ORDER BY id");
    }
    std::vector<std::string> performance()
    {
        auto connection = database->getPerformanceDataConnection();
        return libtest::column(*connection, "SELECT trackId FROM PerformanceData ORDER BY trackId");
    }
    void expectFilesSound()
    {
        for (const char* file : {"drive/Korvel Library/m.db", "drive/Korvel Library/p.db"})
            EXPECT_EQ(libtest::shellIntegrity(fixture.path(file)), "ok") << file;
    }

    libtest::LibraryFixture fixture;
    std::shared_ptr<Database> database;
    Recorder recorder;
};

} // namespace

TEST_F(TransactionTest, ReleasingWithoutCommitRollsBothFilesBackAndDropsNotifications)
{
    {
        auto transaction = database->beginTransaction();
        ASSERT_TRUE(transaction);
        write(*transaction, 1, 0);
        EXPECT_EQ(tracks(),
                  std::vector<std::string>{"1"}); // visible on the thread's own connection
    }
    EXPECT_TRUE(tracks().empty());
    EXPECT_TRUE(performance().empty());
    EXPECT_TRUE(recorder.values.empty());
    expectFilesSound();
}

TEST_F(TransactionTest, CommitWritesBothFilesThenDeliversNotificationsInOrder)
{
    int rc = -1;
    auto transaction = database->beginTransaction(&rc);
    ASSERT_EQ(rc, Success);
    write(*transaction, 1, 0);
    write(*transaction, 2, 1);
    EXPECT_TRUE(recorder.values.empty());
    EXPECT_EQ(transaction->commit(), Success);
    EXPECT_EQ(recorder.values, (std::vector<int>{1, 2}));
    EXPECT_EQ(transaction->end(), Success); // ending again answers the first result
    transaction.reset();
    EXPECT_EQ(tracks(), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(performance(), (std::vector<std::string>{"1", "2"}));
    expectFilesSound();
}

TEST_F(TransactionTest, ARefusedCommitLeavesBothFilesAsTheyWere)
{
    {
        auto first = database->beginTransaction();
        write(*first, 1, 0);
        first->setCommit(true);
    }
    recorder.values.clear();
    auto transaction = database->beginTransaction();
    ASSERT_TRUE(transaction);
    write(*transaction, 2, 1);
    write(*transaction, 3, 99); // a deferred foreign key that nothing resolves
    transaction->setCommit(true);
    EXPECT_EQ(transaction->end(), ConstraintViolated);
    EXPECT_TRUE(fixture.log.contains("Commit failed, changes have been rolled back"));
    transaction.reset();
    EXPECT_TRUE(recorder.values.empty());
    EXPECT_EQ(tracks(), std::vector<std::string>{"1"});
    EXPECT_EQ(performance(), std::vector<std::string>{"1"});
    expectFilesSound();
}

TEST_F(TransactionTest, TheThreadsConnectionsArePinnedForTheTransaction)
{
    auto transaction = database->beginTransaction();
    ASSERT_TRUE(transaction);
    EXPECT_EQ(database->getMetaDataConnection(), transaction->connections()[0]);
    EXPECT_EQ(database->getPerformanceDataConnection(), transaction->connections()[1]);
    auto elsewhere =
        std::async(std::launch::async, [this] { return database->getMetaDataConnection(); }).get();
    ASSERT_TRUE(elsewhere);
    EXPECT_NE(elsewhere, transaction->connections()[0]);
    // A second transaction on the same thread cannot begin: transactions do not nest.
    try {
        Database::Transaction nested(database);
        FAIL() << "nested transaction began";
    } catch (const librarian::exception& error) {
        EXPECT_NE(error.code, Success);
        EXPECT_STREQ(error.what(), "Failed starting transaction");
    }
    EXPECT_TRUE(transaction->connections()[0]->isInTransaction());
    EXPECT_EQ(transaction->commit(), Success);
    EXPECT_NE(database->getMetaDataConnection(), transaction->connections()[0]);
}

TEST_F(TransactionTest, ABeginThatCannotGetTheWriteLockFailsAndHoldsNothing)
{
    auto blocker = database->createLease(1);
    ASSERT_EQ(blocker->beginTransaction(), Success); // the performance-data file is taken
    setBusyHandlerCallLimit(2);
    int rc = Success;
    auto transaction = database->beginTransaction(&rc);
    setBusyHandlerCallLimit(0);
    EXPECT_FALSE(transaction);
    EXPECT_EQ(rc, DatabaseBusy);
    // The meta-data file, begun first, was given back.
    auto other = database->createLease(0);
    setBusyHandlerCallLimit(2);
    EXPECT_EQ(other->beginTransaction(), Success);
    setBusyHandlerCallLimit(0);
    EXPECT_EQ(other->rollbackTransaction(), Success);
    EXPECT_EQ(blocker->rollbackTransaction(), Success);
    EXPECT_TRUE(database->beginTransaction());
}
