// Sorting a track list view: a click on a column header as new sort keys (alone, or added, or
// changing an existing key in place), the keys as the views see them (the play order only in a
// playlist), the settings form, and a view sorted by tempo over a seeded drive library.
#include "library/browser/ColumnSorting.h"
#include "library/browser/LibrarianCollectionController.h"
#include "library/browser/LibrarianCollectionModel.h"
#include "library/jobs/JobController.h"
#include "library/jobs/JobEndBeacon.h"
#include "BrowserFixture.h"

#include "librarian/EDatabaseType.h"
#include "librarian/EListType.h"
#include "librarian/TrackCollection.h"
#include "statemap/translators/BrellixTranslatorFactory.h"
#include "statemap/tree/BrellixStateMap.h"
#include "statemap/tree/RefcountedStateNode.h"
#include "testsupport/TempDir.h"

#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

namespace {

using librarian::TrackOrdering;
using librarytest::SeededLibrary;

TrackOrdering keys(std::initializer_list<std::pair<int, int>> pairs)
{
    TrackOrdering sorting;
    for (const auto& pair : pairs)
        sorting.emplace_back(librarian::ETrackColumn(pair.first), librarian::EOrder(pair.second));
    return sorting;
}

} // namespace

TEST(ColumnSortingTest, AClickMakesTheNewSortKeys)
{
    struct Case
    {
        const char* name;
        TrackOrdering current;
        const char* role;
        Qt::SortOrder order;
        bool append;
        TrackOrdering expected;
    };
    const TrackOrdering artistThenBpm = keys({{1, 0}, {8, 1}});
    const std::vector<Case> cases = {
        {"tempo alone", artistThenBpm, "bpm", Qt::DescendingOrder, false, keys({{8, 1}})},
        {"a key of the same column keeps its place", artistThenBpm, "artist", Qt::DescendingOrder,
         true, keys({{1, 1}, {8, 1}})},
        {"a new key goes last", artistThenBpm, "year", Qt::AscendingOrder, true,
         keys({{1, 0}, {8, 1}, {13, 0}})},
        {"an unknown role sorts by title",
         {},
         "nonsense",
         Qt::AscendingOrder,
         false,
         keys({{0, 0}})},
        {"a role without column sorts by title",
         {},
         "albumArt",
         Qt::DescendingOrder,
         false,
         keys({{0, 1}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(
            ColumnSorting::sortedBy(c.current, QString::fromLatin1(c.role), c.order, c.append),
            c.expected);
    }
}

TEST(ColumnSortingTest, ViewsSeeRolesAndThePlayOrderOnlyInPlaylists)
{
    const TrackOrdering playOrder = keys({{24, 0}});
    EXPECT_TRUE(ColumnSorting::toRoleSorting(playOrder, false).empty());
    const auto inPlaylist = ColumnSorting::toRoleSorting(playOrder, true);
    ASSERT_EQ(inPlaylist.size(), 1u);
    EXPECT_EQ(ColumnSorting::nameOfRole(inPlaylist[0].first), QByteArray("playOrder"));

    // Columns without a role (the prepare-list position, the plain tempo) and orders outside 0 and
    // 1 are left out both ways.
    const TrackOrdering mixed = keys({{25, 0}, {1, 0}, {7, 1}, {2, 5}});
    const auto roles = ColumnSorting::toRoleSorting(mixed, false);
    ASSERT_EQ(roles.size(), 1u);
    EXPECT_EQ(roles[0].first, LibrarianCollectionModel::Artist);
    const ColumnSorting::RoleSorting back = {
        {LibrarianCollectionModel::AlbumArt, Qt::AscendingOrder},
        {LibrarianCollectionModel::Bpm, Qt::DescendingOrder}};
    EXPECT_EQ(ColumnSorting::toTrackCollectionSorting(back), keys({{8, 1}}));

    EXPECT_FALSE(ColumnSorting::sortingToVariant({}).isValid());
    EXPECT_EQ(ColumnSorting::sortingToVariant(back).toList().at(1).toList(),
              (QVariantList{int(LibrarianCollectionModel::Bpm), 1}));
}

TEST(ColumnSortingTest, TheModelReportsTheKeysOfACompleteCollection)
{
    struct Case
    {
        const char* name;
        int flags;
        TrackOrdering sorting;
        QStringList roles;
        QList<int> indexes;
    };
    const std::vector<Case> cases = {
        {"playlist by play order", 0x010, keys({{24, 0}}), {"playOrder"}, {-1}},
        {"crate by play order", 0x004, keys({{24, 0}}), {}, {}},
        {"three keys numbered",
         0x004,
         keys({{1, 0}, {2, 0}, {11, 0}}),
         {"artist", "album", "track"},
         {0, 1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LibrarianCollectionModel model;
        auto collection = librarian::TrackCollection::create(nullptr, c.flags, false);
        collection->setSorting(c.sorting);
        collection->updateTotals(true, librarian::DatabaseInterruptor());
        QSignalSpy reset(&model, &LibrarianCollectionModel::resetColumnSorting);
        QSignalSpy marks(&model, &LibrarianCollectionModel::columnSortingChangedFor);
        model.setTrackCollection(collection);
        EXPECT_EQ(reset.count(), 1);
        QStringList roles;
        QList<int> indexes;
        for (const auto& mark : marks) {
            roles << mark.at(0).toString();
            indexes << mark.at(2).toInt();
        }
        EXPECT_EQ(roles, c.roles);
        EXPECT_EQ(indexes, c.indexes);
    }
}

namespace {

class SortedViewTest : public ::testing::Test, public browsertest::BrowserFixture
{
protected:
    SortedViewTest() : BrowserFixture(200) {}
};

} // namespace

TEST_F(SortedViewTest, AViewSortsByTempoAndRemembersIt)
{
    qbtest::TempDir settingsFolder;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsFolder.path());

    // Before any request a click does nothing.
    controller->sortColumn(QStringLiteral("bpm"), Qt::DescendingOrder, false);
    EXPECT_TRUE(controller->collectionJobBeacon().isNull());
    EXPECT_EQ(controller->getLastSortingRole(), QStringLiteral("song"));

    controller->startNewCollectionJob(wholeDrive());
    ASSERT_TRUE(settled());
    controller->sortColumn(QStringLiteral("artist"), Qt::AscendingOrder, false);
    ASSERT_TRUE(settled());
    controller->sortColumn(QStringLiteral("bpm"), Qt::DescendingOrder, true);
    ASSERT_TRUE(settled());
    EXPECT_EQ(controller->lastSettings().sorting, keys({{1, 0}, {8, 1}}));
    EXPECT_EQ(controller->getLastSortingRole(), QStringLiteral("bpm"));
    EXPECT_EQ(controller->getLastSortOrder(), Qt::DescendingOrder);

    // Tempo alone, descending: the view's rows come in falling tempo.
    controller->sortColumn(QStringLiteral("bpm"), Qt::DescendingOrder, false);
    ASSERT_TRUE(settled());
    LibrarianCollectionModel* model = controller->collectionModel();
    ASSERT_EQ(model->rowCount(), 200);
    int previous = 1000;
    for (int row = 0; row < model->rowCount(); ++row) {
        const int bpm = model->index(row).data(LibrarianCollectionModel::Bpm).toInt();
        EXPECT_LE(bpm, previous) << "row " << row;
        previous = bpm;
    }

    controller->saveColumnSorting();
    EXPECT_EQ(QSettings().value(QStringLiteral("ColumnSortingCollection")).toList().at(0).toList(),
              (QVariantList{int(LibrarianCollectionModel::Bpm), 1}));
}
