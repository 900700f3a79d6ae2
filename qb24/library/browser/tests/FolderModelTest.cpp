// The folder pane's model over real folders in a temporary directory: sub-folders only (no files,
// no hidden or system folders), read in the background, the same root twice resetting nothing,
// and a refresh reconciled folder by folder (an added, a removed and a renamed folder).
#include "library/browser/FolderModel.h"

#include "testsupport/LogCapture.h"
#include "testsupport/TempDir.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

QStringList names(const FolderModel& model)
{
    QStringList shown;
    for (int row = 0; row < model.rowCount(); ++row)
        shown << model.index(row, 0).data().toString();
    shown.sort();
    return shown;
}

bool idle(const FolderModel& model)
{
    return QTest::qWaitFor([&] { return !model.isFetching(); }, 30000);
}

} // namespace

TEST(FolderModelTest, SubFoldersAreListedAndRefreshedByName)
{
    qbtest::LogCapture log;
    qbtest::TempDir root;
    for (const char* folder :
         {"House", "Techno", ".hidden", "System Volume Information", "system volume information",
          "$RECYCLE.BIN", "FOUND.000", "Grün Sachen"})
        ASSERT_TRUE(QDir(root.path()).mkpath(QString::fromUtf8(folder)));
    ASSERT_TRUE(root.writeFile(QStringLiteral("track.mp3"), "not a folder"));

    FolderModel model;
    QAbstractItemModelTester tester(&model,
                                    QAbstractItemModelTester::FailureReportingMode::Warning);
    QSignalSpy fetching(&model, &FolderModel::isFetchingChanged);
    model.setRootPath(root.path());
    ASSERT_TRUE(idle(model));
    EXPECT_EQ(names(model),
              (QStringList{"Grün Sachen", "House", "Techno", "system volume information"}));
    EXPECT_FALSE(model.isEmpty());
    EXPECT_GE(fetching.count(), 2);
    const QModelIndex first = model.index(0, 0);
    EXPECT_EQ(first.data(FolderModel::FullPath).toString(), root.filePath(first.data().toString()));

    // The same root again resets nothing.
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    model.setRootPath(root.path());
    EXPECT_EQ(resets.count(), 0);

    // One added, one removed, one renamed: the refresh follows each folder.
    ASSERT_TRUE(QDir(root.path()).mkdir(QStringLiteral("Disco")));
    ASSERT_TRUE(QDir(root.filePath(QStringLiteral("Techno"))).removeRecursively());
    ASSERT_TRUE(QDir(root.path()).rename(QStringLiteral("House"), QStringLiteral("Deep House")));
    model.refresh();
    ASSERT_TRUE(idle(model));
    EXPECT_EQ(names(model),
              (QStringList{"Deep House", "Disco", "Grün Sachen", "system volume information"}));

    for (const auto& message : log.messages())
        EXPECT_NE(message.category, QLatin1String("qt.modeltest")) << message.text.toStdString();
}

TEST(FolderModelTest, FoldersWithoutSubFoldersAreEmpty)
{
    qbtest::TempDir root;
    ASSERT_TRUE(root.writeFile(QStringLiteral("only.wav"), "file"));
    for (const QString& path : {root.path(), root.filePath(QStringLiteral("missing"))}) {
        SCOPED_TRACE(path.toStdString());
        FolderModel model;
        model.setRootPath(path);
        ASSERT_TRUE(idle(model));
        EXPECT_EQ(model.rowCount(), 0);
        EXPECT_TRUE(model.isEmpty());
        EXPECT_FALSE(model.canFetchMore(QModelIndex()));
    }
}
