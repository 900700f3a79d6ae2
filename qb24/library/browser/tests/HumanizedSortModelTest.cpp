// Rows in the order a person expects (numbers by value, empty texts first) and the rows a view
// comes back to per list.
#include "library/browser/HumanizedSortModel.h"
#include "library/browser/IndexRestorer.h"

#include <QStringListModel>

#include <gtest/gtest.h>

TEST(HumanizedSortModelTest, NumbersInsideTextsSortByValue)
{
    QStringListModel source({QStringLiteral("Track 10"), QStringLiteral("Track 2"), QString(),
                             QStringLiteral("Track 1"), QStringLiteral("9 Lives"),
                             QStringLiteral("10 Years")});
    HumanizedSortModel sorted;
    sorted.setSourceModel(&source);
    QStringList rows;
    for (int row = 0; row < sorted.rowCount(); ++row)
        rows << sorted.index(row, 0).data().toString();
    EXPECT_EQ(rows,
              (QStringList{QString(), "9 Lives", "10 Years", "Track 1", "Track 2", "Track 10"}));
    // Rows added later find their place.
    source.insertRows(0, 1);
    source.setData(source.index(0), QStringLiteral("Track 3"));
    EXPECT_EQ(sorted.index(5, 0).data().toString(), QStringLiteral("Track 3"));
}

TEST(IndexRestorerTest, RowsAreKeptPerList)
{
    IndexRestorer restorer;
    restorer.storeIndex(QStringLiteral("Playlists/Warm up"), 12);
    restorer.storeIndex(QStringLiteral("Crates/House"), 3);
    EXPECT_EQ(restorer.restoreIndex(QStringLiteral("Playlists/Warm up")), 12);
    EXPECT_EQ(restorer.lastKey(), QStringLiteral("Playlists/Warm up"));
    EXPECT_EQ(restorer.restoreIndex(QStringLiteral("Unknown")), -1);
}
