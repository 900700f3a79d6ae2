// Restricting the process to a CPU that does not exist fails with a log line, and the caller
// goes on.
#include "app/ProcessAffinity.h"

#include <QString>

#include <gtest/gtest.h>

#include <sched.h>

namespace {

QString g_lastWarning;
QtMessageHandler g_previous = nullptr;

void keepWarnings(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type == QtWarningMsg)
        g_lastWarning = text;
    if (g_previous)
        g_previous(type, context, text);
}

} // namespace

TEST(ProcessAffinity, AFailureIsLoggedAndLeavesTheMaskAsItWas)
{
    cpu_set_t before;
    ASSERT_EQ(sched_getaffinity(0, sizeof(before), &before), 0);

    g_previous = qInstallMessageHandler(keepWarnings);
    for (int cpu : {CPU_SETSIZE - 1, CPU_SETSIZE, -1}) {
        g_lastWarning.clear();
        EXPECT_FALSE(restrictProcessToCpu(cpu)) << cpu;
        EXPECT_TRUE(g_lastWarning.contains(QStringLiteral("Failed to set process affinity!")))
            << cpu;
    }
    qInstallMessageHandler(g_previous);

    cpu_set_t after;
    ASSERT_EQ(sched_getaffinity(0, sizeof(after), &after), 0);
    EXPECT_TRUE(CPU_EQUAL(&before, &after));
}
