// Small routines of the shell: the shortening steps of the script root's abbreviate, the
// statistics of the render timings, and directory listings in batches.
#include "app/DirectoryContentHandle.h"
#include "app/TextAbbreviation.h"
#include "app/ValueStatistics.h"
#include "testsupport/TempDir.h"

#include <QDir>
#include <QSet>

#include <gtest/gtest.h>

// ---- Abbreviation
// ----------------------------------------------------------------------------------

namespace {

// Every text the steps go through from `text` until the last stage, and the final stage.
QStringList abbreviationSteps(const QString& text, int* finalStage)
{
    QStringList steps;
    int stage = -1;
    QString current = text;
    while (stage != 3) {
        current = abbreviateStep(current, stage);
        steps.append(current);
    }
    *finalStage = stage;
    return steps;
}

} // namespace

TEST(Abbreviation, StepsThroughBlanksWordsVowelsAndOneMiddleCharacter)
{
    struct Case
    {
        QString text;
        QStringList steps;
    } cases[] = {
        {QStringLiteral("  Deep   House  "),
         {QStringLiteral("Deep House"), QStringLiteral("DeepHouse"), QStringLiteral("DeepHous"),
          QStringLiteral("DeepHos"), QStringLiteral("DeepHs"), QStringLiteral("DepHs"),
          QStringLiteral("DpHs"), QStringLiteral("Dps")}},
        // Each blank followed by a character joins the words, the search resuming at the
        // replaced character.
        {QStringLiteral("a b c"),
         {QStringLiteral("aBC"), QStringLiteral("BC"), QStringLiteral("B")}},
        // A stage that changes nothing falls through within the same step.
        {QStringLiteral("xyz"), {QStringLiteral("xz")}},
        {QString(), {QString()}},
        {QStringLiteral("AEIOU"),
         {QStringLiteral("AEIO"), QStringLiteral("AEI"), QStringLiteral("AE"), QStringLiteral("A"),
          QString(), QString()}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        int stage = 0;
        EXPECT_EQ(abbreviationSteps(c.text, &stage), c.steps);
        EXPECT_EQ(stage, 3);
    }
}

TEST(Abbreviation, VowelsAreFoundInEitherLetterCaseFromTheEnd)
{
    int stage = 2;
    EXPECT_EQ(abbreviateStep(QStringLiteral("bAnd"), stage), QStringLiteral("bnd"));
    EXPECT_EQ(stage, 2);
    EXPECT_EQ(abbreviateStep(QStringLiteral("bnd"), stage), QStringLiteral("bd"));
    EXPECT_EQ(stage, 3);
}

// ---- Statistics
// --------------------------------------------------------------------------------------

TEST(ValueStatistics, FiguresOfTheRenderTimings)
{
    struct Case
    {
        std::vector<double> values;
        double lower, upper, minimum, maximum, median, average;
    } cases[] = {
        {{40, 10, 30, 20}, 10, 40, 10, 40, 30, 20},
        {{7.5}, 7.5, 7.5, 7.5, 7.5, 7.5, 0},
        {{}, 0, 0, 0, 0, 0, 0},
        // Twenty values 1..20: 5 % is position 1, 95 % position 19, the median position 10; the
        // average leaves the largest value out.
        {{20, 19, 18, 17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1},
         2,
         20,
         1,
         20,
         11,
         10},
    };
    for (const Case& c : cases) {
        const ValueStatistics s(c.values, 5, 95);
        EXPECT_DOUBLE_EQ(s.lowerPercentile(), c.lower);
        EXPECT_DOUBLE_EQ(s.upperPercentile(), c.upper);
        EXPECT_DOUBLE_EQ(s.minimum(), c.minimum);
        EXPECT_DOUBLE_EQ(s.maximum(), c.maximum);
        EXPECT_DOUBLE_EQ(s.median(), c.median);
        EXPECT_DOUBLE_EQ(s.average(), c.average);
    }
    // A percentage past the end gives the last value.
    EXPECT_DOUBLE_EQ(ValueStatistics({1, 2, 3}, 0, 100).upperPercentile(), 3);
}

// ---- Directory listing in batches
// ---------------------------------------------------------------------

TEST(DirectoryContentHandle, ListsInBatchesAndResumes)
{
    const qbtest::TempDir dir;
    for (int i = 0; i < 250; ++i)
        ASSERT_TRUE(dir.writeFile(QStringLiteral("f%1.txt").arg(i), "x"));
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("sub")));

    auto files = zulUtils::file::openDirectoryContent(QDir(dir.path()), QDir::Files);
    EXPECT_TRUE(files->nextBatch(0).isEmpty());
    QSet<QString> seen;
    QList<int> sizes;
    while (files->hasMore()) {
        const QStringList batch = files->nextBatch(100);
        sizes.append(batch.size());
        for (const QString& name : batch) {
            EXPECT_FALSE(name.contains(QLatin1Char('/')));
            seen.insert(name);
        }
    }
    EXPECT_EQ(sizes, (QList<int>{100, 100, 50}));
    EXPECT_EQ(seen.size(), 250);
    EXPECT_FALSE(seen.contains(QStringLiteral("sub")));
    EXPECT_TRUE(files->nextBatch(100).isEmpty());

    auto folders =
        zulUtils::file::openDirectoryContent(QDir(dir.path()), QDir::Dirs | QDir::NoDotAndDotDot);
    EXPECT_EQ(folders->nextBatch(100), QStringList{QStringLiteral("sub")});
    EXPECT_FALSE(folders->hasMore());

    // A directory that does not exist has nothing.
    auto none = zulUtils::file::openDirectoryContent(QDir(dir.filePath(QStringLiteral("gone"))),
                                                     QDir::Files);
    EXPECT_FALSE(none->hasMore());
    EXPECT_TRUE(none->nextBatch(100).isEmpty());
}
