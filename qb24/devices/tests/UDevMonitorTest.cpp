// Sound devices coming and going, seen through a real libudev monitor on a umockdev testbed: the
// test runs under umockdev-wrapper (its own test entry, see CMakeLists.txt) and is skipped
// elsewhere. "change" and "remove" events of the "sound" subsystem become pairs of hot-plug
// notifications; "add", other actions and other subsystems become nothing.
// GLib names a structure member "signals", which Qt defines as a keyword: the keyword is lifted
// around the header (other sources of a unity batch may have defined it already).
#ifdef signals
#undef signals
#define QB_UMOCKDEV_RESTORE_SIGNALS
#endif
#include <umockdev.h>
#ifdef QB_UMOCKDEV_RESTORE_SIGNALS
#define signals Q_SIGNALS
#undef QB_UMOCKDEV_RESTORE_SIGNALS
#endif

#include "devices/UDevMonitor.h"
#include "devices/zulDeviceHotPlugger.h"

#include "HotPlugTestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

namespace {

using hotplugtest::HotPlugRecorder;

// Whether the wrapper preloaded its library (umockdev_in_mock_environment answers false here
// even then).
bool underUmockdevWrapper()
{
    return qEnvironmentVariable("LD_PRELOAD").contains(QLatin1String("libumockdev-preload"));
}

class UDevMonitorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!underUmockdevWrapper())
            GTEST_SKIP() << "runs under umockdev-wrapper";
        testbed = umockdev_testbed_new();
        // The sound card exists before the hot plugger starts watching.
        card = umockdev_testbed_add_device(testbed, "sound", "card1", nullptr, "number", "1",
                                           nullptr, "ID_BUS", "usb", nullptr);
        disk = umockdev_testbed_add_device(testbed, "block", "sdb", nullptr, "size", "1024",
                                           nullptr, "DEVTYPE", "disk", nullptr);
        ASSERT_TRUE(card && disk);
        plugger = zul::make_ref<zulDeviceHotPlugger>();
        plugger->addObserver(&observer);
    }
    void TearDown() override
    {
        if (plugger)
            plugger->removeObserver(&observer);
        plugger.reset();
        g_free(card);
        g_free(disk);
        if (testbed)
            g_object_unref(testbed);
    }

    // Sends an event and then a sentinel "change" of the card; answers the notifications that
    // came before the sentinel's pair.
    std::vector<int> notificationsOf(const gchar* device, const gchar* action)
    {
        observer.records.clear();
        umockdev_testbed_uevent(testbed, device, action);
        umockdev_testbed_uevent(testbed, card, "change");
        QElapsedTimer timer;
        timer.start();
        auto sentinelSeen = [this] {
            const auto& r = observer.records;
            return r.size() >= 2 &&
                   r[r.size() - 2].type == zulDeviceHotPluggerObserver::USBDeviceAdded &&
                   r.back().type == zulDeviceHotPluggerObserver::AudioDeviceAdded;
        };
        while (!sentinelSeen() && timer.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        std::vector<int> types;
        for (const auto& record : observer.records) {
            EXPECT_TRUE(record.path.isEmpty());
            types.push_back(record.type);
        }
        if (types.size() >= 2)
            types.resize(types.size() - 2);
        else
            ADD_FAILURE() << "the sentinel event did not arrive";
        return types;
    }

    UMockdevTestbed* testbed = nullptr;
    gchar* card = nullptr;
    gchar* disk = nullptr;
    HotPlugRecorder observer;
    zul::refptr<zulDeviceHotPlugger> plugger;
};

TEST_F(UDevMonitorTest, SoundEventsBecomeNotificationPairs)
{
    EXPECT_EQ(notificationsOf(card, "change"),
              (std::vector<int>{zulDeviceHotPluggerObserver::USBDeviceAdded,
                                zulDeviceHotPluggerObserver::AudioDeviceAdded}));
    EXPECT_EQ(notificationsOf(card, "remove"),
              (std::vector<int>{zulDeviceHotPluggerObserver::USBDeviceRemoved,
                                zulDeviceHotPluggerObserver::AudioDeviceRemoved}));
}

TEST_F(UDevMonitorTest, AdditionsOtherActionsAndOtherSubsystemsAreIgnored)
{
    EXPECT_TRUE(notificationsOf(card, "add").empty());
    EXPECT_TRUE(notificationsOf(card, "bind").empty());
    EXPECT_TRUE(notificationsOf(disk, "change").empty());
    EXPECT_TRUE(notificationsOf(disk, "remove").empty());
    gchar* later =
        umockdev_testbed_add_device(testbed, "sound", "card2", nullptr, nullptr, nullptr);
    EXPECT_TRUE(notificationsOf(later, "add").empty());
    g_free(later);
}

TEST(UDevMonitorSocket, IgnoresOtherSockets)
{
    UDevMonitor monitor;
    monitor.start();
    bool signalled = false;
    QObject::connect(&monitor, &UDevMonitor::deviceChanged, [&] { signalled = true; });
    monitor.onSocketActivated(monitor.socket() + 1000);
    EXPECT_FALSE(signalled);
}

} // namespace
