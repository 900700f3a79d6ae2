// The download register over real transfers from a loopback HTTP server: jobs of two decks share
// one transfer and hear every report in the order they were added, a cancelled job hears
// nothing more while the others go on, a file nobody waits for any more is stopped and deleted,
// final reports make the manager forget the file, failures (an error answer, a file that cannot
// be written) are reported as such, and the relay is also driven from threads of the test.
#include "streaming/HTTPDownloadManager.h"
#include "streaming/HTTPDownloader.h"
#include "testsupport/LocalHttpServer.h"
#include "testsupport/TempDir.h"

#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace {

struct Report
{
    std::string key;
    HTTPDownloadStatus status;
    quint64 total;
    quint64 received;
    std::string message;
};

// Collects the manager's reports (from any thread) and lets the test wait for them.
class Recorder
{
public:
    HTTPDownloadStatusCallback callback()
    {
        return [this](const std::string& key, HTTPDownloadStatus status, quint64 total,
                      quint64 received, const std::string& message) {
            Report report{key, status, total, received, message};
            if (hook)
                hook(report);
            std::lock_guard<std::mutex> lock(m_mutex);
            m_reports.push_back(report);
            m_condition.notify_all();
        };
    }
    bool waitFor(const std::function<bool(const std::vector<Report>&)>& done)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_condition.wait_for(lock, std::chrono::seconds(30),
                                    [&] { return done(m_reports); });
    }
    bool waitForFinal(const std::string& key)
    {
        return waitFor([&](const std::vector<Report>& reports) {
            for (const Report& r : reports)
                if (r.key == key && isFinalDownloadStatus(r.status))
                    return true;
            return false;
        });
    }
    std::vector<Report> all() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_reports;
    }
    std::vector<Report> of(const std::string& key) const
    {
        std::vector<Report> out;
        for (const Report& r : all())
            if (r.key == key)
                out.push_back(r);
        return out;
    }

    // Runs on the reporting thread before the report is stored.
    std::function<void(const Report&)> hook;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_condition;
    std::vector<Report> m_reports;
};

// Polls a condition that other threads bring about, with a safety limit.
bool pollUntil(const std::function<bool()>& done)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
        if (std::chrono::steady_clock::now() > limit)
            return false;
        std::this_thread::yield();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

std::string makeBody(size_t size)
{
    std::string body(size, '\0');
    for (size_t i = 0; i < size; ++i)
        body[i] = char('a' + (i * 7) % 26);
    return body;
}

QByteArray fileContents(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool fileExists(const std::string& path)
{
    return QFile::exists(QString::fromStdString(path));
}

class HTTPDownloadManagerTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(server.start()); }
    void TearDown() override
    {
        server.release();
        manager.reset();
        server.stop();
    }

    std::string url(const char* path) const { return server.url(path).toStdString(); }
    std::string target(const char* name) const { return temp.filePath(name).toStdString(); }

    qbtest::LocalHttpServer server;
    qbtest::TempDir temp;
    Recorder recorder;
    std::unique_ptr<HTTPDownloadManager> manager =
        std::make_unique<HTTPDownloadManager>(recorder.callback(), "Test");
};

TEST_F(HTTPDownloadManagerTest, TwoDecksShareOneTransferAndHearEveryReportInOrder)
{
    const std::string body = makeBody(120000);
    server.serve("/shared", body, 6000, 15);
    const std::string path = target("shared.mp3");
    const std::string first = manager->startDownload(url("/shared"), 1, 0, nullptr, true, path);
    const std::string second = manager->startDownload(url("/shared"), 2, 0, nullptr, false, path);
    EXPECT_EQ(first.size(), 36u);
    EXPECT_NE(first, second);
    EXPECT_EQ(manager->jobKeysForPath(path), (std::vector<std::string>{first, second}));
    EXPECT_TRUE(manager->isDownloadingForDeck(path, 1));
    EXPECT_TRUE(manager->isDownloadingForDeck(path, 2));
    EXPECT_FALSE(manager->isDownloadingForDeck(path, 3));

    ASSERT_TRUE(recorder.waitForFinal(first));
    ASSERT_TRUE(recorder.waitForFinal(second));
    EXPECT_EQ(server.requestCount("/shared"), 1);

    // From the second job's first report on, every report reaches both, the first deck's job
    // first (before it, the transfer may have reported its start to the first job alone).
    const std::vector<Report> reports = recorder.all();
    const std::vector<Report> ofFirst = recorder.of(first);
    const std::vector<Report> ofSecond = recorder.of(second);
    ASSERT_LE(ofFirst.size() - ofSecond.size(), 1u);
    int progress = 0;
    for (size_t i = 1; i < reports.size(); ++i) {
        if (reports[i].key != second)
            continue;
        EXPECT_EQ(reports[i - 1].key, first);
        EXPECT_EQ(reports[i - 1].status, reports[i].status);
        EXPECT_EQ(reports[i - 1].received, reports[i].received);
        progress += reports[i].status == HTTPDownloadStatus::Downloading;
    }
    EXPECT_NE(reports.front().key, second);
    EXPECT_GE(progress, 1);
    EXPECT_EQ(reports.back().status, HTTPDownloadStatus::Completed);
    EXPECT_EQ(reports.back().received, body.size());
    EXPECT_EQ(fileContents(path), QByteArray::fromStdString(body));
    // The manager forgot the file (right after delivering the final report): no jobs, no
    // list, no downloader.
    EXPECT_TRUE(pollUntil([&] { return !manager->isTransferRunning(path); }));
    EXPECT_EQ(manager->jobCount(), 0u);
    EXPECT_FALSE(manager->hasJobList(path));
    EXPECT_FALSE(manager->isTransferRunning(path));
}

TEST_F(HTTPDownloadManagerTest, ACancelledJobHearsNothingMoreWhileTheOtherDeckCompletes)
{
    const std::string body = makeBody(60000);
    server.serve("/track", body, 3000, 15);
    const std::string path = target("track.mp3");
    const std::string first = manager->startDownload(url("/track"), 1, 0, nullptr, true, path);
    const std::string second = manager->startDownload(url("/track"), 2, 0, nullptr, true, path);
    manager->cancelDownloads(1);
    ASSERT_FALSE(recorder.of(first).empty());
    const Report cancelled = recorder.of(first).back();
    EXPECT_EQ(cancelled.status, HTTPDownloadStatus::Cancelled);
    EXPECT_EQ(cancelled.total, 0u);
    EXPECT_EQ(cancelled.received, 0u);
    const size_t firstCount = recorder.of(first).size();
    EXPECT_EQ(manager->jobKeysForPath(path), std::vector<std::string>{second});
    EXPECT_TRUE(manager->isTransferRunning(path));

    ASSERT_TRUE(recorder.waitForFinal(second));
    EXPECT_EQ(recorder.of(second).back().status, HTTPDownloadStatus::Completed);
    EXPECT_EQ(recorder.of(first).size(), firstCount);
    EXPECT_EQ(fileContents(path), QByteArray::fromStdString(body));
}

TEST_F(HTTPDownloadManagerTest, AFileNobodyWaitsForIsStoppedAndDeletedBeforeTheCallReturns)
{
    // Bytes keep coming, so the transfer sees its cancel request at a progress report.
    server.serve("/long", makeBody(4000000), 2000, 10);
    server.serve("/next", makeBody(1000));
    const std::string path = target("long.mp3");
    const std::string key = manager->startDownload(url("/long"), 1, 0, nullptr, true, path);
    ASSERT_TRUE(recorder.waitFor([&](const std::vector<Report>& reports) {
        for (const Report& r : reports)
            if (r.key == key && r.status == HTTPDownloadStatus::Downloading)
                return true;
        return false;
    }));
    ASSERT_TRUE(fileExists(path));

    // The deck asks for another file: its first job is cancelled, the transfer stopped and
    // its partial file deleted, all before the new job starts.
    const std::string next =
        manager->startDownload(url("/next"), 1, 0, nullptr, true, target("next.mp3"));
    EXPECT_FALSE(fileExists(path));
    EXPECT_FALSE(manager->isTransferRunning(path));
    EXPECT_FALSE(manager->isDownloadingForDeck(path, 1));
    const std::vector<Report> first = recorder.of(key);
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first.back().status, HTTPDownloadStatus::Cancelled);
    EXPECT_EQ(std::count_if(first.begin(), first.end(),
                            [](const Report& r) { return isFinalDownloadStatus(r.status); }),
              1);
    ASSERT_TRUE(recorder.waitForFinal(next));
    EXPECT_EQ(recorder.of(next).back().status, HTTPDownloadStatus::Completed);
}

TEST_F(HTTPDownloadManagerTest, FailuresAreReportedAsFailuresAndLeaveNoFile)
{
    server.serve("/ok", makeBody(5000));
    struct Case
    {
        const char* name;
        std::string url;
        std::string path;
        HTTPDownloadStatus status;
    };
    const Case cases[] = {
        {"error answer", url("/missing"), target("missing.mp3"), HTTPDownloadStatus::Error},
        {"unwritable file", url("/ok"), target("no-such-folder/ok.mp3"), HTTPDownloadStatus::Error},
        {"no server", "http://127.0.0.1:1/x", target("refused.mp3"), HTTPDownloadStatus::Error},
        {"complete", url("/ok"), target("ok.mp3"), HTTPDownloadStatus::Completed},
    };
    int deck = 1;
    for (const Case& c : cases) {
        const std::string key = manager->startDownload(c.url, deck++, 0, nullptr, true, c.path);
        ASSERT_TRUE(recorder.waitForFinal(key)) << c.name;
        const Report last = recorder.of(key).back();
        EXPECT_EQ(last.status, c.status) << c.name;
        if (c.status == HTTPDownloadStatus::Error) {
            EXPECT_FALSE(last.message.empty()) << c.name;
            // The downloader is released once its thread lets go; its file goes with it.
            EXPECT_TRUE(pollUntil([&] { return !fileExists(c.path); })) << c.name;
        } else {
            EXPECT_TRUE(last.message.empty());
            EXPECT_EQ(fileContents(c.path).size(), 5000);
        }
    }
}

// The relay driven directly from the test's threads, on jobs whose transfer is held by the
// server: what each status does to the register.
TEST_F(HTTPDownloadManagerTest, OnlyAFinalStatusMakesTheManagerForgetTheFile)
{
    server.serve("/held", makeBody(10000), 0, 0, 0);
    struct Case
    {
        HTTPDownloadStatus status;
        bool forgotten;
    };
    const Case cases[] = {
        {HTTPDownloadStatus::Downloading, false},
        {HTTPDownloadStatus::Error, true},
        {HTTPDownloadStatus::Cancelled, true},
        {HTTPDownloadStatus::Completed, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string path = target(("held" + std::to_string(n++) + ".mp3").c_str());
        const std::string a = manager->startDownload(url("/held"), 1, 0, nullptr, true, path);
        const std::string b = manager->startDownload(url("/held"), 2, 0, nullptr, true, path);
        const size_t before = recorder.all().size();
        std::thread reporter([&] {
            manager->onDownloaderStatus(path, c.status, 10000, 5000,
                                        c.status == HTTPDownloadStatus::Error ? "failed" : "");
        });
        reporter.join();
        std::vector<Report> reports = recorder.all();
        reports.erase(reports.begin(), reports.begin() + long(before));
        // Reports of the held transfer itself may interleave; the relayed ones carry 5000.
        std::vector<std::string> told;
        for (const Report& r : reports)
            if (r.received == 5000 && r.status == c.status)
                told.push_back(r.key);
        EXPECT_EQ(told, (std::vector<std::string>{a, b})) << int(c.status);
        EXPECT_EQ(manager->hasJobList(path), !c.forgotten) << int(c.status);
        EXPECT_EQ(manager->isTransferRunning(path), !c.forgotten) << int(c.status);
        EXPECT_EQ(manager->jobKeysForPath(path).size(), c.forgotten ? 0u : 2u);
        // The held transfer never moves: its file is forgotten through a final report.
        if (!c.forgotten)
            manager->onDownloaderStatus(path, HTTPDownloadStatus::Cancelled, 0, 0, "");
    }
    EXPECT_EQ(manager->jobCount(), 0u);

    // A report for a path without a job list changes nothing and calls nobody.
    const size_t before = recorder.all().size();
    std::thread([&] {
        manager->onDownloaderStatus(target("unknown.mp3"), HTTPDownloadStatus::Completed, 1, 1, "");
    }).join();
    EXPECT_EQ(recorder.all().size(), before);
}

TEST_F(HTTPDownloadManagerTest, AJobAddedWhileTheFinalReportIsDeliveredGetsItToo)
{
    const std::string body = makeBody(3000);
    server.serve("/small", body);
    const std::string path = target("small.mp3");
    std::string late;
    std::mutex lateMutex;
    // On the transfer's thread, as the first job hears of the end, another deck asks for the
    // same file: the callback holds no lock of the manager, and the new job shares the
    // finishing transfer.
    std::string first;
    recorder.hook = [&](const Report& report) {
        std::lock_guard<std::mutex> lock(lateMutex);
        if (late.empty() && report.status == HTTPDownloadStatus::Completed)
            late = manager->startDownload(url("/small"), 2, 0, nullptr, true, path);
    };
    first = manager->startDownload(url("/small"), 1, 0, nullptr, true, path);
    ASSERT_TRUE(recorder.waitForFinal(first));
    std::string lateKey;
    {
        std::lock_guard<std::mutex> lock(lateMutex);
        lateKey = late;
    }
    ASSERT_FALSE(lateKey.empty());
    ASSERT_TRUE(recorder.waitForFinal(lateKey));
    EXPECT_EQ(recorder.of(lateKey).back().status, HTTPDownloadStatus::Completed);
    EXPECT_EQ(server.requestCount("/small"), 1);
    EXPECT_EQ(manager->jobCount(), 0u);
    EXPECT_FALSE(manager->isTransferRunning(path));
    EXPECT_EQ(fileContents(path), QByteArray::fromStdString(body));
}

TEST_F(HTTPDownloadManagerTest, AbortAllEndsEveryTransferWithOneCancelledReportPerJob)
{
    manager->abortAll(); // nothing running: nothing happens
    EXPECT_TRUE(recorder.all().empty());
    server.serve("/a", makeBody(4000000), 2000, 10);
    const std::string a1 = manager->startDownload(url("/a"), 1, 0, nullptr, true, target("a.mp3"));
    const std::string a2 = manager->startDownload(url("/a"), 2, 0, nullptr, true, target("a.mp3"));
    ASSERT_TRUE(recorder.waitFor([&](const std::vector<Report>& reports) {
        for (const Report& r : reports)
            if (r.status == HTTPDownloadStatus::Downloading)
                return true;
        return false;
    }));
    manager->abortAll();
    ASSERT_TRUE(recorder.waitForFinal(a1));
    ASSERT_TRUE(recorder.waitForFinal(a2));
    for (const std::string& key : {a1, a2}) {
        const std::vector<Report> reports = recorder.of(key);
        EXPECT_EQ(reports.back().status, HTTPDownloadStatus::Cancelled);
        EXPECT_EQ(std::count_if(reports.begin(), reports.end(),
                                [](const Report& r) { return isFinalDownloadStatus(r.status); }),
                  1);
    }
    EXPECT_TRUE(pollUntil([&] { return !manager->isTransferRunning(target("a.mp3")); }));
    EXPECT_EQ(manager->jobCount(), 0u);
}

TEST_F(HTTPDownloadManagerTest, ReleasingTheManagerStopsHeldTransfersWithoutReports)
{
    server.serve("/stuck", makeBody(10000), 0, 0, 100);
    const std::string path = target("stuck.mp3");
    manager->startDownload(url("/stuck"), 1, 0, nullptr, true, path);
    ASSERT_TRUE(pollUntil([&] { return server.isHolding(); }));
    manager.reset();
    const size_t count = recorder.all().size();
    for (const Report& r : recorder.all())
        EXPECT_FALSE(isFinalDownloadStatus(r.status));
    server.release();
    EXPECT_EQ(recorder.all().size(), count);
    EXPECT_FALSE(fileExists(path));
}

} // namespace
