// Durations, byte sizes and time stamps as display texts.
#include "librarian/DisplayFormatting.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace librarian;

TEST(DisplayFormattingTest, Durations)
{
    const struct
    {
        int seconds;
        const char* clock;
        const char* units;
    } cases[] = {
        {0, "00:00", "0s"},
        {59, "00:59", "59s"},
        {60, "01:00", "1m0s"},
        {3599, "59:59", "59m59s"},
        {3600, "1:00:00", "1hr0m0s"},
        {3661, "1:01:01", "1hr1m1s"},
        {36000, "10:00:00", "10hr0m0s"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatDurationSeconds(c.seconds), QString::fromLatin1(c.clock)) << c.seconds;
        EXPECT_EQ(formatDurationUnits(c.seconds), QString::fromLatin1(c.units)) << c.seconds;
    }
}

TEST(DisplayFormattingTest, ByteSizes)
{
    const QLocale locale;
    auto number = [&locale](double value) { return locale.toString(value, 'f', 1); };
    const qint64 mb = 1024 * 1024;
    const struct
    {
        qint64 bytes;
        bool larger;
        QString expected;
    } cases[] = {
        {0, true, QStringLiteral("0.0 MB")},
        {-5, false, QStringLiteral("0.0 MB")},
        {100000, true, QStringLiteral("0.1 MB")}, // 0.095 MB
        {5 * mb / 2, false, number(2.5) + QStringLiteral(" MB")},
        {1024 * mb, false, number(1024.0) + QStringLiteral(" MB")},
        {1024 * mb, true, number(1.0) + QStringLiteral(" GB")},
        {static_cast<qint64>(0.95 * 1024) * mb, true,
         number(972.0) + QStringLiteral(" MB")}, // exactly 0.95 GB
        {1024LL * 1024 * mb, true, number(1.0) + QStringLiteral(" TB")},
        {3LL * 1024 * mb / 2, true, number(1.5) + QStringLiteral(" GB")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatByteSize(c.bytes, c.larger), c.expected) << c.bytes << " " << c.larger;
}

TEST(DisplayFormattingTest, TimestampsFromManyThreads)
{
    const QString format = QStringLiteral("yyyy-MM-dd HH:mm:ss");
    const quint32 seconds = 1700000000u;
    const QString expected = QDateTime::fromSecsSinceEpoch(seconds, Qt::LocalTime).toString(format);
    EXPECT_EQ(formatTimestamp(seconds, format), expected);
    EXPECT_EQ(formatDateTimeLocked(QDateTime::fromSecsSinceEpoch(seconds, Qt::LocalTime), format),
              expected);

    std::vector<std::thread> threads;
    std::vector<QString> results(8);
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&results, t, &format, seconds] {
            for (int i = 0; i < 200; ++i)
                results[t] = formatTimestamp(seconds, format);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (const QString& result : results)
        EXPECT_EQ(result, expected);
}
