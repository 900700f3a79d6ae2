// The row count of one parent of an item model: counted at once, following inserted and removed
// rows under that parent only, and silent on a reset that keeps the number.
#include "library/browser/CountObserver.h"

#include <QSignalSpy>
#include <QStandardItemModel>
#include <QStringListModel>

#include <gtest/gtest.h>

TEST(CountObserverTest, CountsTheRowsOfOneParent)
{
    QStandardItemModel model;
    for (const char* name : {"Crates", "Playlists", "History"})
        model.appendRow(new QStandardItem(QString::fromLatin1(name)));
    CountObserver top(&model);
    EXPECT_EQ(top.count(), 3);
    CountObserver crates(&model, model.index(0, 0));
    EXPECT_EQ(crates.count(), 0);
    QSignalSpy topChanges(&top, &CountObserver::countChanged);
    QSignalSpy crateChanges(&crates, &CountObserver::countChanged);

    // Rows under a child change only that child's count.
    model.item(0)->appendRow(new QStandardItem(QStringLiteral("House")));
    EXPECT_EQ(crates.count(), 1);
    EXPECT_EQ(topChanges.count(), 0);
    model.appendRow(new QStandardItem(QStringLiteral("Prepare")));
    EXPECT_EQ(top.count(), 4);
    ASSERT_EQ(topChanges.count(), 1);
    EXPECT_EQ(topChanges.at(0).at(0).toInt(), 4);
    // A row above the counted child moves it: its count stays its own.
    model.insertRow(0, new QStandardItem(QStringLiteral("First")));
    EXPECT_EQ(crates.count(), 1);
    model.removeRow(4);
    EXPECT_EQ(top.count(), 4);
    EXPECT_EQ(crateChanges.count(), 1);
}

TEST(CountObserverTest, AResetThatKeepsTheNumberSaysNothing)
{
    QStringListModel list({QStringLiteral("A"), QStringLiteral("B")});
    CountObserver observer(&list);
    QSignalSpy changes(&observer, &CountObserver::countChanged);
    list.setStringList({QStringLiteral("C"), QStringLiteral("D")});
    EXPECT_EQ(changes.count(), 0);
    list.setStringList({QStringLiteral("E")});
    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(observer.count(), 1);
}
