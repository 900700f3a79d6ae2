// The sub-directory tester on real folders: a non-empty path counts as having sub-folders until
// the background check answers, hidden folders do not count, a stale answer is dropped and a
// tester deleted during its check hears nothing.
#include "app/BrellixHasSubDirTester.h"
#include "app/BrellixQmlTypes.h"
#include "testsupport/EventLoopWait.h"
#include "testsupport/LogCapture.h"
#include "testsupport/TempDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QSignalSpy>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

namespace {

// Holds every thread of the global pool until released, so that checks queue up behind it.
class PoolBlocker
{
public:
    PoolBlocker()
    {
        for (int i = 0; i < QThreadPool::globalInstance()->maxThreadCount(); ++i) {
            QThreadPool::globalInstance()->start([this] {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_condition.wait(lock, [this] { return m_released; });
            });
        }
    }
    ~PoolBlocker() { release(); }
    void release()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_released = true;
        }
        m_condition.notify_all();
        QThreadPool::globalInstance()->waitForDone();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_condition;
    bool m_released = false;
};

class HasSubDirTesterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        registerBrellixQmlTypes();
        ASSERT_TRUE(dir.writeFile(QStringLiteral("flat/file.txt"), "x"));
        ASSERT_TRUE(dir.writeFile(QStringLiteral("hidden/.cache/file.txt"), "x"));
        ASSERT_TRUE(dir.writeFile(QStringLiteral("nested/Sub/file.txt"), "x"));
    }
    QString path(const char* name) const { return dir.filePath(QLatin1String(name)); }

    qbtest::TempDir dir;
};

} // namespace

TEST_F(HasSubDirTesterTest, AnswersAfterTheCheckAndCountsTrueMeanwhile)
{
    struct Case
    {
        const char* folder;
        bool answer;
    } cases[] = {{"flat", false}, {"hidden", false}, {"nested", true}, {"missing", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        BrellixHasSubDirTester tester;
        QSignalSpy pathChanged(&tester, &BrellixHasSubDirTester::pathChanged);
        tester.setPath(path(c.folder));
        EXPECT_TRUE(tester.hasSubDir());
        EXPECT_EQ(pathChanged.count(), 1);
        if (c.answer) {
            QThreadPool::globalInstance()->waitForDone();
            QCoreApplication::processEvents();
        }
        EXPECT_TRUE(qbtest::processEventsUntil([&] { return tester.hasSubDir() == c.answer; }));
        // The same path again starts nothing and tells nothing.
        tester.setPath(path(c.folder));
        EXPECT_EQ(pathChanged.count(), 1);
    }
}

TEST_F(HasSubDirTesterTest, AnEmptyPathIsFalseAtOnce)
{
    BrellixHasSubDirTester tester;
    tester.setPath(path("nested"));
    tester.setPath(QString());
    EXPECT_FALSE(tester.hasSubDir());
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_FALSE(tester.hasSubDir());
}

TEST_F(HasSubDirTesterTest, TheAnswerOfAnEarlierPathIsDropped)
{
    BrellixHasSubDirTester tester;
    QSignalSpy answers(&tester, &BrellixHasSubDirTester::hasSubDirChanged);
    // A (with sub-folders) is checked while B (without) is already set.
    tester.setPath(path("nested"));
    tester.setPath(path("flat"));
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_TRUE(qbtest::processEventsUntil([&] { return !tester.hasSubDir(); }));
    // An answer that arrives late for another path changes nothing.
    QMetaObject::invokeMethod(&tester, "onSubDirCheckDone",
                              Q_ARG(BrellixHasSubDirTester::Result,
                                    BrellixHasSubDirTester::Result(path("nested"), true)));
    EXPECT_FALSE(tester.hasSubDir());
    // true at once, false from B's check: A's answer never showed.
    EXPECT_EQ(answers.count(), 2);
}

TEST_F(HasSubDirTesterTest, ATesterDeletedDuringItsCheckHearsNothing)
{
    qbtest::LogCapture log;
    PoolBlocker blocker;
    auto* tester = new BrellixHasSubDirTester;
    tester->setPath(path("nested"));
    BrellixHasSubDirTester survivor;
    survivor.setPath(path("flat"));
    delete tester;
    blocker.release();
    // The forwarder of the cancelled check goes without touching the deleted tester or warning;
    // the other tester's check still answers it.
    EXPECT_TRUE(qbtest::processEventsUntil([&] { return !survivor.hasSubDir(); }));
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(log.warnings(), QStringList());
    EXPECT_FALSE(survivor.hasSubDir());
}
