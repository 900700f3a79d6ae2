// The check of paths named by foreign library files, over real files, folders and symbolic links
// in temporary drive roots: what is accepted, and why the rest is refused.
#include "importers/ForeignPath.h"

#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace {

TEST(ForeignPath, AcceptsOnlyRegularFilesBelowARegisteredRoot)
{
    qbtest::TempDir drive;
    qbtest::TempDir elsewhere;
    ASSERT_TRUE(drive.writeFile(QStringLiteral("Music/a.mp3"), "x"));
    ASSERT_TRUE(drive.writeFile(QStringLiteral("Music/Caf\u00e9 #?'.mp3"), "x"));
    ASSERT_TRUE(drive.writeFile(QStringLiteral("Music/Decomposed Cafe\u0301.mp3"), "x"));
    ASSERT_TRUE(elsewhere.writeFile(QStringLiteral("secret.mp3"), "x"));
    ASSERT_TRUE(QFile::link(elsewhere.filePath(QStringLiteral("secret.mp3")),
                            drive.filePath(QStringLiteral("Music/out.mp3"))));
    ASSERT_TRUE(QFile::link(drive.filePath(QStringLiteral("Music/a.mp3")),
                            drive.filePath(QStringLiteral("Music/in.mp3"))));
    ASSERT_TRUE(
        QFile::link(QStringLiteral("/dev/null"), drive.filePath(QStringLiteral("null.mp3"))));

    const ForeignPath paths({drive.path(), QStringLiteral("/no/such/root")});
    ASSERT_EQ(paths.roots().size(), 1);
    const QString canonicalA = QDir(drive.path()).canonicalPath() + QStringLiteral("/Music/a.mp3");

    struct Case
    {
        QString path;
        ForeignPath::Verdict verdict;
        QString canonical;
    };
    const Case cases[] = {
        {drive.filePath(QStringLiteral("Music/a.mp3")), ForeignPath::Verdict::Accepted, canonicalA},
        {drive.filePath(QStringLiteral("Music/in.mp3")), ForeignPath::Verdict::Accepted,
         canonicalA},
        {drive.filePath(QStringLiteral("Music/Cafe\u0301 #?'.mp3"))
             .normalized(QString::NormalizationForm_C),
         ForeignPath::Verdict::Accepted,
         QDir(drive.path()).canonicalPath() + QStringLiteral("/Music/Caf\u00e9 #?'.mp3")},
        {drive.filePath(QStringLiteral("Music/Decomposed Caf\u00e9.mp3")),
         ForeignPath::Verdict::Accepted,
         QDir(drive.path()).canonicalPath() + QStringLiteral("/Music/Decomposed Cafe\u0301.mp3")},
        {QString(), ForeignPath::Verdict::Empty, QString()},
        {QStringLiteral("Music/a.mp3"), ForeignPath::Verdict::Relative, QString()},
        {drive.filePath(QStringLiteral("Music/../Music/a.mp3")),
         ForeignPath::Verdict::ParentReference, QString()},
        {drive.filePath(QStringLiteral("Music/none.mp3")), ForeignPath::Verdict::Missing,
         QString()},
        {drive.filePath(QStringLiteral("Music")), ForeignPath::Verdict::NotRegularFile, QString()},
        {drive.filePath(QStringLiteral("null.mp3")), ForeignPath::Verdict::NotRegularFile,
         QString()},
        {drive.filePath(QStringLiteral("Music/out.mp3")), ForeignPath::Verdict::OutsideRoots,
         QString()},
        {elsewhere.filePath(QStringLiteral("secret.mp3")), ForeignPath::Verdict::OutsideRoots,
         QString()},
    };
    for (const Case& c : cases) {
        const ForeignPath::Result result = paths.check(c.path);
        EXPECT_EQ(result.verdict, c.verdict) << c.path.toStdString();
        EXPECT_EQ(result.canonicalPath, c.canonical) << c.path.toStdString();
        EXPECT_EQ(result.key, c.canonical.normalized(QString::NormalizationForm_C));
    }
    EXPECT_EQ(ForeignPath::describe(QStringLiteral("/x"), ForeignPath::Verdict::OutsideRoots),
              QStringLiteral("/x: outside the registered drives"));
}

} // namespace
