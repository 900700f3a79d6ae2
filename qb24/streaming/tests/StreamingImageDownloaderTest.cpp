// Streaming images fetched over loopback HTTP: one image asked for by two threads is fetched once,
// two different images download side by side, and a failed fetch leaves no file.
#include "streaming/StreamingImageDownloader.h"
#include "testsupport/LocalHttpServer.h"
#include "testsupport/TempDir.h"

#include <QFile>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

namespace {

class StreamingImageDownloaderTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(server.start()); }
    void TearDown() override
    {
        server.release();
        server.stop();
    }
    std::string url(const char* path) const { return server.url(path).toStdString(); }
    std::string target(const char* name) const { return temp.filePath(name).toStdString(); }
    static QByteArray contents(const std::string& path)
    {
        QFile file(QString::fromStdString(path));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    qbtest::LocalHttpServer server;
    qbtest::TempDir temp;
};

TEST_F(StreamingImageDownloaderTest, OneImageAskedForTwiceAtOnceIsFetchedOnce)
{
    const std::string body(50000, 'c');
    // The answer holds after its first bytes until both requests are under way.
    server.serve("/cover/1.jpg", body, 0, 0, 100);
    const std::string path = target("1.jpg");
    bool first = false, second = false;
    std::thread a(
        [&] { first = StreamingImageDownloader::download(url("/cover/1.jpg"), "cover-1", path); });
    std::thread b(
        [&] { second = StreamingImageDownloader::download(url("/cover/1.jpg"), "cover-1", path); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!server.isHolding() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    server.release();
    a.join();
    b.join();
    EXPECT_TRUE(first);
    EXPECT_TRUE(second);
    EXPECT_EQ(server.requestCount("/cover/1.jpg"), 1);
    EXPECT_EQ(contents(path), QByteArray::fromStdString(body));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(path + ".part")));
    EXPECT_EQ(StreamingImageDownloader::imageMutex("cover-1"),
              StreamingImageDownloader::imageMutex("cover-1"));
}

TEST_F(StreamingImageDownloaderTest, AnotherImageDownloadsWhileTheFirstIsHeld)
{
    server.serve("/a.jpg", std::string(20000, 'a'), 0, 0, 10);
    server.serve("/b.jpg", std::string(300, 'b'));
    bool first = false;
    std::thread a(
        [&] { first = StreamingImageDownloader::download(url("/a.jpg"), "a", target("a.jpg")); });
    // The first image stays held while the second comes in whole.
    ASSERT_TRUE(StreamingImageDownloader::download(url("/b.jpg"), "b", target("b.jpg")));
    EXPECT_EQ(contents(target("b.jpg")), QByteArray(300, 'b'));
    server.release();
    a.join();
    EXPECT_TRUE(first);
    EXPECT_EQ(contents(target("a.jpg")), QByteArray(20000, 'a'));
}

TEST_F(StreamingImageDownloaderTest, AFailedFetchLeavesNoFileAndSaysWhy)
{
    const struct
    {
        const char* name;
        std::string url;
    } cases[] = {
        {"no such image", url("/missing.jpg")},
        {"nobody listens", "http://127.0.0.1:1/x.jpg"},
    };
    for (const auto& c : cases) {
        const std::string path = target("missing.jpg");
        std::string error;
        EXPECT_FALSE(StreamingImageDownloader::download(c.url, c.name, path, &error)) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
        EXPECT_FALSE(QFile::exists(QString::fromStdString(path))) << c.name;
        EXPECT_FALSE(QFile::exists(QString::fromStdString(path + ".part"))) << c.name;
    }
}

} // namespace
