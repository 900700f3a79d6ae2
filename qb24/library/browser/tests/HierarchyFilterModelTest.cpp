// One level of a tree as a flat list: moving down and up, rows under the level followed (and
// rows elsewhere not), the level's own changes reported with the list's indexes, a level that
// leaves the tree emptying the list, and the JavaScript form of a model index. Checked by
// QAbstractItemModelTester throughout.
#include "library/browser/HierarchyFilterModel.h"

#include "testsupport/LogCapture.h"

#include <QAbstractItemModelTester>
#include <QJSEngine>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QStandardItemModel>

#include <gtest/gtest.h>

namespace {

QStringList shown(const HierarchyFilterModel& model)
{
    QStringList texts;
    for (int row = 0; row < model.rowCount(); ++row)
        texts << model.index(row, 0).data().toString();
    return texts;
}

// "Crates" (House (Deep), Techno), "Playlists" (Warm up), "History".
void fill(QStandardItemModel& tree)
{
    auto* crates = new QStandardItem(QStringLiteral("Crates"));
    auto* house = new QStandardItem(QStringLiteral("House"));
    house->appendRow(new QStandardItem(QStringLiteral("Deep")));
    crates->appendRow(house);
    crates->appendRow(new QStandardItem(QStringLiteral("Techno")));
    auto* playlists = new QStandardItem(QStringLiteral("Playlists"));
    playlists->appendRow(new QStandardItem(QStringLiteral("Warm up")));
    tree.appendRow(crates);
    tree.appendRow(playlists);
    tree.appendRow(new QStandardItem(QStringLiteral("History")));
}

} // namespace

TEST(HierarchyFilterModelTest, OneLevelOfTheTreeFollowsItsSource)
{
    qbtest::LogCapture log;
    QStandardItemModel tree;
    fill(tree);
    HierarchyFilterModel level;
    QAbstractItemModelTester tester(&level,
                                    QAbstractItemModelTester::FailureReportingMode::Warning);
    level.setSourceModel(&tree);
    EXPECT_EQ(shown(level), (QStringList{"Crates", "Playlists", "History"}));
    EXPECT_TRUE(level.hasRows());
    level.goUp();
    EXPECT_EQ(level.rowCount(), 3);

    QSignalSpy parentChanges(&level, &HierarchyFilterModel::sourceParentIndexChanged);
    level.goTo(level.index(0, 0));
    EXPECT_EQ(shown(level), (QStringList{"House", "Techno"}));
    EXPECT_EQ(parentChanges.count(), 1);
    EXPECT_TRUE(level.hasDirectChild(tree.item(0)->child(1)->index()));
    EXPECT_FALSE(level.hasDirectChild(tree.item(1)->child(0)->index()));

    // Rows elsewhere leave the list alone; rows under the level appear at their rows.
    QSignalSpy inserted(&level, &QAbstractItemModel::rowsInserted);
    tree.item(1)->appendRow(new QStandardItem(QStringLiteral("Peak time")));
    EXPECT_EQ(inserted.count(), 0);
    tree.item(0)->insertRow(1, new QStandardItem(QStringLiteral("Disco")));
    EXPECT_EQ(shown(level), (QStringList{"House", "Disco", "Techno"}));
    EXPECT_EQ(inserted.count(), 1);
    // A renamed row is reported with this model's index.
    QSignalSpy changed(&level, &QAbstractItemModel::dataChanged);
    tree.item(0)->child(2)->setText(QStringLiteral("Techno 2"));
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).value<QModelIndex>().model(), &level);
    EXPECT_EQ(changed.at(0).at(0).value<QModelIndex>().row(), 2);
    tree.item(0)->removeRow(1);
    EXPECT_EQ(shown(level), (QStringList{"House", "Techno 2"}));

    // An empty level has no rows; back up to the crates.
    level.goTo(level.index(1, 0));
    EXPECT_FALSE(level.hasRows());
    level.goUp();
    EXPECT_EQ(level.rowCount(), 2);

    // The level leaves the tree: orphaned, and the list empties instead of showing the top.
    QSignalSpy orphaned(&level, &HierarchyFilterModel::orphaned);
    tree.removeRow(0);
    EXPECT_EQ(orphaned.count(), 1);
    EXPECT_TRUE(level.isOrphan());
    EXPECT_EQ(level.rowCount(), 0);
    EXPECT_FALSE(level.hasRows());
    level.setSourceParentIndex(QModelIndex());
    EXPECT_EQ(shown(level), (QStringList{"Playlists", "History"}));

    for (const auto& message : log.messages())
        EXPECT_NE(message.category, QLatin1String("qt.modeltest")) << message.text.toStdString();
}

TEST(HierarchyFilterModelTest, AQmlModelIndexChoosesTheSameLevel)
{
    QStandardItemModel tree;
    fill(tree);
    HierarchyFilterModel level;
    level.setSourceModel(&tree);

    QJSEngine engine;
    QJSValue index = engine.newObject();
    index.setProperty("row", 1);
    index.setProperty("column", 0);
    index.setProperty("internalId", 0);
    index.setProperty("model", engine.newQObject(&tree));
    index.setProperty("parent", engine.toScriptValue(QModelIndex()));
    QQmlEngine::setObjectOwnership(&tree, QQmlEngine::CppOwnership);
    level.setSourceParentIndexVariant(QVariant::fromValue(index));
    EXPECT_EQ(shown(level), QStringList{"Warm up"});

    // An object without a model index's properties changes nothing; a plain value is refused.
    QJSValue incomplete = engine.newObject();
    incomplete.setProperty("row", 0);
    level.setSourceParentIndexVariant(QVariant::fromValue(incomplete));
    EXPECT_EQ(shown(level), QStringList{"Warm up"});
    qbtest::LogCapture log;
    level.setSourceParentIndexVariant(QVariant(42));
    EXPECT_TRUE(log.contains(QtWarningMsg, QStringLiteral("setSourceParentIndexVariant")));
    EXPECT_EQ(shown(level), QStringList{"Warm up"});
}
