#include "platform/NullAudioOutput.h"
#include "platform/PlatformPaths.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

using platform::PlatformPaths;

TEST(PlatformPaths, MapsUnitPathsUnderTheRoot)
{
    PlatformPaths::setRoot(QStringLiteral("/tmp/unit-root/"));
    struct Case
    {
        const char* in;
        const char* mapped;
    };
    const Case cases[] = {
        {"/media/wm55-internal/logging.ini", "/tmp/unit-root/media/wm55-internal/logging.ini"},
        {"/sys/class/power_supply", "/tmp/unit-root/sys/class/power_supply"},
        {"/tmp/unit-root/media/x", "/tmp/unit-root/media/x"}, // already under the root
        {"relative/file", "relative/file"},
    };
    for (const auto& c : cases) {
        const QString mapped = PlatformPaths::map(QString::fromUtf8(c.in));
        EXPECT_EQ(mapped, QString::fromUtf8(c.mapped)) << c.in;
    }
    EXPECT_EQ(PlatformPaths::unmap(QStringLiteral("/tmp/unit-root/media/a")),
              QStringLiteral("/media/a"));
    EXPECT_EQ(PlatformPaths::unmap(QStringLiteral("/tmp/unit-rootx/a")),
              QStringLiteral("/tmp/unit-rootx/a"));
    PlatformPaths::setRoot(QString());
    EXPECT_EQ(PlatformPaths::map(QStringLiteral("/media/a")), QStringLiteral("/media/a"));
}

TEST(NullAudioOutput, CallsBackWithBlocksOfTheConfiguredShape)
{
    platform::NullAudioOutput out;
    std::mutex m;
    std::condition_variable cv;
    int calls = 0;
    bool shapeOk = true;
    ASSERT_TRUE(out.start(48000, 48, 2, [&](float* const* outputs, int channels, int frames) {
        std::lock_guard<std::mutex> lock(m);
        shapeOk = shapeOk && channels == 2 && frames == 48 && outputs[0] && outputs[1];
        outputs[1][47] = 1.0f; // the buffers are ours to write
        ++calls;
        cv.notify_all();
    }));
    EXPECT_FALSE(out.start(48000, 48, 2, [](float* const*, int, int) {})); // already running
    {
        std::unique_lock<std::mutex> lock(m);
        ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(10), [&] { return calls >= 5; }));
    }
    out.stop();
    EXPECT_TRUE(shapeOk);
    EXPECT_FALSE(out.isRunning());
    EXPECT_GE(out.blocksDelivered(), 5);
}

TEST(NullAudioOutput, RefusesAnImpossibleConfiguration)
{
    platform::NullAudioOutput out;
    auto cb = [](float* const*, int, int) {};
    EXPECT_FALSE(out.start(0, 256, 2, cb));
    EXPECT_FALSE(out.start(48000, 0, 2, cb));
    EXPECT_FALSE(out.start(48000, 256, 0, cb));
    EXPECT_FALSE(out.isRunning());
}
