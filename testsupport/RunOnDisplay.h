// Runs a test that needs a real OpenGL scene graph on the display (Xvfb in the test run): the
// test executables start on the offscreen platform with the software renderer. Test thread.
#pragma once

#include <QCoreApplication>
#include <QGuiApplication>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

namespace qbtest {

// Runs the test `testName` of this program again in a child process with `env`, and checks that
// it passed there.
inline void runTestInChild(const char* testName, const QProcessEnvironment& env)
{
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=") + QLatin1String(testName)});
    EXPECT_TRUE(child.waitForFinished(120000)) << testName;
    const QByteArray output = child.readAll();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}

// For tests that need a real scene graph (OpenGL, which only a display gives): true when this
// process already runs on the display ("xcb") and the test body should run. Otherwise, with a
// display, the test runs again as a child process on it, its result is checked here, and false is
// returned; without a display the test is skipped.
inline bool runOnDisplay(const char* testName)
{
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        // The test main asks for the software renderer; on the display the real one is used.
        qunsetenv("QT_QUICK_BACKEND");
        return true;
    }
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        GTEST_MESSAGE_AT_(__FILE__, __LINE__, "no display", ::testing::TestPartResult::kSkip);
        return false;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // The OpenGL driver is unloaded at exit, so its own allocations cannot be told apart from
    // ours in a leak report: the child checks memory errors but not leaks.
    const QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
    env.insert(QStringLiteral("ASAN_OPTIONS"), asan.isEmpty()
                                                   ? QStringLiteral("detect_leaks=0")
                                                   : asan + QStringLiteral(":detect_leaks=0"));
    runTestInChild(testName, env);
    return false;
}

} // namespace qbtest
