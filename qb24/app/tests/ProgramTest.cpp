// Runs the built QB24 program as a process.
#include <QProcess>

#include <gtest/gtest.h>

TEST(Program, PrintsItsVersionLineAndExits)
{
    QProcess p;
    p.start(QStringLiteral(QB24_BINARY), {QStringLiteral("-v")});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()).trimmed(),
              QStringLiteral("RK7300V Kestra - 1.4.2.eba292b"));
}
