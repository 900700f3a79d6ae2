// The drive hot plug over UDisks 1: a private bus with the stand-in daemon (started on demand by
// the bus) answering for the devices each test plugs in. Which partitions are used, how they are
// named, mounted and announced, what pulling them out and unmounting them does, the drives present
// at start, the scan for unsupported drives and the queries by path.
#include "devices/zulDeviceHotPlugger.h"
#include "devices/zulDeviceHotPluggerPrivate.h"
#include "platform/PlatformPaths.h"
#include "statemap/base/refptr.h"
#include "testsupport/LogCapture.h"
#include "testsupport/TempDir.h"
#include "testsupport/UDisksStandIn.h"

#include "HotPlugTestSupport.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonObject>
#include <QThreadPool>

#include <gtest/gtest.h>

namespace {

constexpr qulonglong kSmall = 134217728;
const char* const kUsb1Path = "/sys/devices/platform/usb3/3-1/3-1.6/3-1.6:1.0/host0/block/sdb/sdb1";

// Records the object paths of the "DeviceAdded" and "DeviceRemoved" signals the stand-in sends.
class BusSignals : public QObject
{
    Q_OBJECT

public:
    explicit BusSignals(QDBusConnection bus)
    {
        for (const char* name : {"DeviceAdded", "DeviceRemoved"})
            bus.connect(QStringLiteral("org.freedesktop.UDisks"),
                        QStringLiteral("/org/freedesktop/UDisks"),
                        QStringLiteral("org.freedesktop.UDisks"), QString::fromLatin1(name), this,
                        SLOT(onSignal(QDBusObjectPath)));
    }
    QStringList paths;

public slots:
    void onSignal(QDBusObjectPath path) { paths << path.path(); }
};

class UDisksHotPlug : public hotplugtest::DriveFixture
{
protected:
    void SetUp() override
    {
        DriveFixture::SetUp();
        standIn = std::make_unique<qbtest::UDisksStandIn>(media);
        ASSERT_TRUE(standIn->start());
        signals_ = std::make_unique<BusSignals>(standIn->connection());
        plugger->privatePart()->setBusConnection(standIn->connection());
        // The slot table of the built-in configuration, as the client installs it.
        plugger->setSlotLabelResolver([](const QString& nativePath) {
            return nativePath.contains(QLatin1String("usb3/3-1/3-1.6/"))  ? QStringLiteral("USB 1")
                   : nativePath.contains(QLatin1String("ff0c0000.dwmmc")) ? QStringLiteral("SD")
                                                                          : QString();
        });
        plugger->setSlotTypeResolver([](const QString& nativePath) {
            return nativePath.contains(QLatin1String("ff0c0000.dwmmc")) ? 2 : 0;
        });
    }
    void TearDown() override
    {
        QThreadPool::globalInstance()->waitForDone();
        DriveFixture::TearDown();
    }

    // A folder of a drive's files, with one track.
    QString files(const QString& name)
    {
        const QString folder = root.filePath(QStringLiteral("store/") + name);
        QDir().mkpath(folder);
        QFile track(folder + QStringLiteral("/track.wav"));
        track.open(QIODevice::WriteOnly);
        track.write("RIFF");
        return folder;
    }

    // A partition of a USB drive "sdX" (added too, as a drive that is not system internal).
    QJsonObject partition(const QString& name, const QString& label, const QString& type,
                          qulonglong size = kSmall)
    {
        return QJsonObject{{"name", name},
                           {"PartitionType", "0x0c"},
                           {"DeviceIsPartition", true},
                           {"NativePath", QString::fromLatin1(kUsb1Path) + name},
                           {"PartitionSlave", "sdb"},
                           {"IdType", type},
                           {"IdLabel", label},
                           {"PartitionSize", double(size)},
                           {"files", files(name)}};
    }

    // Adds a device and waits until the hot plugger's examination of it has come back.
    QString plug(const QJsonObject& device)
    {
        const QString path = qbtest::UDisksStandIn::devicePath(device.value("name").toString());
        const int before = signals_->paths.count(path);
        EXPECT_EQ(standIn->addDevice(device), path);
        settleAfter(path, before);
        return path;
    }
    void pull(const QString& path)
    {
        const int before = signals_->paths.count(path);
        ASSERT_TRUE(standIn->removeDevice(path));
        settleAfter(path, before);
    }
    // Runs the event loop until the stand-in's signal for the path arrived (the hot plugger
    // hears it in the same delivery) and the pool's work came back.
    void settleAfter(const QString& path, int signalsBefore)
    {
        QElapsedTimer timer;
        timer.start();
        while (signals_->paths.count(path) == signalsBefore && timer.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        ASSERT_GT(signals_->paths.count(path), signalsBefore)
            << "no signal for " << path.toStdString();
        settle();
    }
    static void settle()
    {
        for (int i = 0; i < 3; ++i) {
            QThreadPool::globalInstance()->waitForDone();
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }
    QString mounted(const QString& label) const { return media + QLatin1Char('/') + label; }

    std::unique_ptr<qbtest::UDisksStandIn> standIn;
    std::unique_ptr<BusSignals> signals_;
};

TEST_F(UDisksHotPlug, StartingAnswersWhetherTheServiceWasStartedOrRunning)
{
    qbtest::LogCapture log(QStringLiteral("zul.devicemanager.hotplugger.info=true"));
    ASSERT_TRUE(plugger->privatePart()->startUDisks());
    EXPECT_TRUE(log.contains(QtInfoMsg, QStringLiteral("UDisks started.")));
    EXPECT_TRUE(plugger->privatePart()->hasUDisks());
    // A second hot plugger finds it running.
    zul::refptr<zulDeviceHotPlugger> second = zul::make_ref<zulDeviceHotPlugger>();
    second->privatePart()->setBusConnection(standIn->connection());
    ASSERT_TRUE(second->privatePart()->startUDisks());
    EXPECT_TRUE(log.contains(QtInfoMsg, QStringLiteral("UDisks was already started.")));
}

TEST(UDisksHotPlugWithoutService, StartingFailsAndLeavesNoProxy)
{
    qbtest::DBusDaemon bus;
    ASSERT_TRUE(bus.start());
    const QDBusConnection connection =
        QDBusConnection::connectToBus(bus.address(), QStringLiteral("qbtest-no-udisks"));
    zul::refptr<zulDeviceHotPlugger> plugger = zul::make_ref<zulDeviceHotPlugger>();
    plugger->privatePart()->setBusConnection(connection);
    qbtest::LogCapture log;
    EXPECT_FALSE(plugger->privatePart()->startUDisks());
    EXPECT_TRUE(log.containsWarning(QStringLiteral("Starting UDisks service failed:")));
    EXPECT_FALSE(plugger->privatePart()->hasUDisks());
    QDBusConnection::disconnectFromBus(QStringLiteral("qbtest-no-udisks"));
}

// One partition plugged in: whether it is used, how it is mounted and what is announced.
struct PartitionCase
{
    const char* name;
    QJsonObject changes;
    uint32_t supported;
    QString mountCall; // empty: no mount request
    bool announced;
    QString unsupported; // the name reported as unsupported
};

void PrintTo(const PartitionCase& c, std::ostream* os)
{
    *os << c.name;
}

class UDisksPartitionCases : public UDisksHotPlug,
                             public ::testing::WithParamInterface<PartitionCase>
{
};

TEST_P(UDisksPartitionCases, AreUsedMountedAndAnnouncedAsTheUnitDoes)
{
    const PartitionCase& c = GetParam();
    standIn->addDevice(QJsonObject{{"name", "sdb"}, {"DeviceIsPartition", false}});
    standIn->addDevice(QJsonObject{
        {"name", "mmcblk2"}, {"DeviceIsPartition", false}, {"DeviceIsSystemInternal", true}});
    ASSERT_TRUE(plugger->privatePart()->startUDisks());
    plugger->setSupportedFileSystems(c.supported);
    QJsonObject device =
        partition(QStringLiteral("sdb1"), QStringLiteral("MUSIC"), QStringLiteral("vfat"));
    for (auto it = c.changes.begin(); it != c.changes.end(); ++it)
        device.insert(it.key(), it.value());
    const QString path = plug(device);
    ASSERT_FALSE(path.isEmpty());

    const QStringList calls = standIn->mountCalls(path);
    EXPECT_EQ(calls.isEmpty() ? QString() : calls.first(), c.mountCall);
    EXPECT_EQ(announced(zulDeviceHotPluggerObserver::StorageDeviceAdded),
              c.announced ? QStringList{mounted(device.value("IdLabel").toString())}
                          : QStringList());
    EXPECT_EQ(observer.unsupported,
              c.unsupported.isEmpty() ? QStringList() : QStringList{c.unsupported});
    EXPECT_EQ(bool(plugger->deviceForPath(QStringLiteral("/media/MUSIC/track.wav"))), c.announced);
}

INSTANTIATE_TEST_SUITE_P(
    Partitions, UDisksPartitionCases,
    ::testing::Values(
        PartitionCase{"SmallFat32", {}, 6, "vfat|noatime,flush", true, {}},
        PartitionCase{"LargeFat32",
                      {{"PartitionSize", double(kSmall + 1)}},
                      6,
                      "vfat|noatime,flush,usefree",
                      true,
                      {}},
        PartitionCase{"ExFat", {{"IdType", "exfat"}}, 6, "exfat|noatime", true, {}},
        PartitionCase{
            "NtfsWhenEverythingIsMounted", {{"IdType", "ntfs"}}, 0, "ntfs-3g|noatime", true, {}},
        PartitionCase{"NtfsIsUnsupported", {{"IdType", "ntfs"}}, 6, {}, false, "MUSIC (USB 1)"},
        PartitionCase{"FatIsUnsupported", {{"IdType", "fat"}}, 6, {}, false, "MUSIC (USB 1)"},
        PartitionCase{"EfiGuid",
                      {{"PartitionType", "C12A7328-F81F-11D2-BA4B-00A0C93EC93B"}},
                      6,
                      {},
                      false,
                      {}},
        PartitionCase{"EfiMbr", {{"PartitionType", "0xEF"}}, 6, {}, false, {}},
        PartitionCase{"LowerCaseEfiGuidIsNoEfi",
                      {{"PartitionType", "c12a7328-f81f-11d2-ba4b-00a0c93ec93b"}},
                      6,
                      "vfat|noatime,flush",
                      true,
                      {}},
        PartitionCase{"WholeDiskFileSystem", {{"DeviceIsPartition", false}}, 6, {}, false, {}},
        PartitionCase{"BuiltInEmmc",
                      {{"NativePath", "/sys/devices/platform/ff0f0000.dwmmc/mmc_host/mmc1"}},
                      6,
                      {},
                      false,
                      {}},
        PartitionCase{"SystemInternalDrive", {{"PartitionSlave", "mmcblk2"}}, 6, {}, false, {}},
        PartitionCase{"AlreadyMounted", {{"mounted", true}}, 6, {}, true, {}}),
    [](const ::testing::TestParamInfo<PartitionCase>& info) {
        return std::string(info.param.name);
    });

TEST_F(UDisksHotPlug, DrivesAreNamedByLabelAndSlotAndNumbered)
{
    standIn->addDevice(QJsonObject{{"name", "sdb"}, {"DeviceIsPartition", false}});
    ASSERT_TRUE(plugger->privatePart()->startUDisks());
    plug(partition("sdb1", "MUSIC", "vfat"));
    plug(partition("sdc1", "MUSIC", "vfat"));
    QJsonObject card = partition("mmcblk1p1", "   ", "vfat");
    card["NativePath"] = "/sys/devices/platform/ff0c0000.dwmmc/mmc_host/mmc0/mmcblk1p1";
    plug(card);
    QJsonObject odd = partition("sdd1", QStringLiteral("BAD\x01LABEL"), "vfat");
    odd["NativePath"] = "/sys/devices/platform/usb3/3-1/3-1.9/sdd1";
    qbtest::LogCapture log;
    plug(odd);
    EXPECT_TRUE(log.containsWarning(QStringLiteral("Ignoring the label of")));

    QStringList names;
    for (const UDisksDevicePointer& device : plugger->privatePart()->registeredDevices())
        names << device->displayName;
    names.sort();
    EXPECT_EQ(names, (QStringList{"MUSIC (USB 1)", "MUSIC 2 (USB 1)", "NO NAME", "NO NAME (SD)"}));
    EXPECT_EQ(plugger->deviceTypeForPath(mounted("mmcblk1p1") + "/x.wav"), zulDeviceHotPlugger::SD);
    EXPECT_EQ(plugger->deviceTypeForPath(mounted("MUSIC") + "/x.wav"), zulDeviceHotPlugger::USB);
    EXPECT_EQ(plugger->fileSystemTypeForPath(mounted("MUSIC") + "/x.wav"),
              zulDeviceHotPlugger::FAT32);
}

TEST_F(UDisksHotPlug, PullingADriveOutAnnouncesItsPathsAndUnregistersIt)
{
    standIn->addDevice(QJsonObject{{"name", "sdb"}, {"DeviceIsPartition", false}});
    ASSERT_TRUE(plugger->privatePart()->startUDisks());
    plugger->setSupportedFileSystems(6);
    const QString path = plug(partition("sdb1", "MUSIC", "vfat"));
    EXPECT_TRUE(QFile::exists(mounted("MUSIC") + "/track.wav"));
    // A repeated "DeviceAdded" announces the registered drive again.
    plugger->privatePart()->deviceAdded(QDBusObjectPath(path));
    settle();
    EXPECT_EQ(announced(zulDeviceHotPluggerObserver::StorageDeviceAdded),
              (QStringList{mounted("MUSIC"), mounted("MUSIC")}));

    pull(path);
    EXPECT_FALSE(QFile::exists(mounted("MUSIC")));
    EXPECT_EQ(announced(zulDeviceHotPluggerObserver::StorageDeviceRemoved),
              QStringList{mounted("MUSIC")});
    EXPECT_TRUE(plugger->privatePart()->registeredDevices().empty());
    EXPECT_TRUE(observer.ejectionFailures.isEmpty());

    qbtest::LogCapture log;
    plugger->privatePart()->deviceRemoved(QStringLiteral("/org/freedesktop/UDisks/devices/sdz9"));
    EXPECT_TRUE(log.containsWarning(QStringLiteral("is an unknown UDisksDevice")));
}

TEST_F(UDisksHotPlug, AFailedMountOrUnmountIsReportedAndChangesNothing)
{
    standIn->addDevice(QJsonObject{{"name", "sdb"}, {"DeviceIsPartition", false}});
    ASSERT_TRUE(plugger->privatePart()->startUDisks());
    plugger->setSupportedFileSystems(6);
    QJsonObject refused = partition("sdc1", "REFUSED", "vfat");
    refused["refuseMount"] = true;
    {
        qbtest::LogCapture log;
        const QString path = plug(refused);
        EXPECT_EQ(standIn->mountCalls(path), QStringList{"vfat|noatime,flush"});
        EXPECT_TRUE(log.containsWarning(QStringLiteral("Mounting failed:")));
        EXPECT_TRUE(announced(zulDeviceHotPluggerObserver::StorageDeviceAdded).isEmpty());
        EXPECT_TRUE(plugger->privatePart()->registeredDevices().empty());
    }

    const QString busy = plug(partition("sdb1", "BUSY", "vfat"));
    ASSERT_TRUE(standIn->setKeepMounted(busy, true));
    const UDisksDevicePointer device = plugger->deviceForPath(mounted("BUSY"));
    ASSERT_TRUE(device);
    EXPECT_FALSE(plugger->privatePart()->unmountAndUnRegisterDevice(device));
    EXPECT_EQ(observer.ejectionFailures, QStringList{mounted("BUSY")});
    EXPECT_TRUE(plugger->deviceForPath(mounted("BUSY")));

    ASSERT_TRUE(standIn->setKeepMounted(busy, false));
    EXPECT_TRUE(plugger->privatePart()->unmountAndUnRegisterDevice(device));
    EXPECT_EQ(announced(zulDeviceHotPluggerObserver::StorageDeviceRemoved),
              QStringList{mounted("BUSY")});
    EXPECT_FALSE(plugger->deviceForPath(mounted("BUSY")));
}

TEST_F(UDisksHotPlug, DrivesPresentAtStartAndUnsupportedOnesAreFound)
{
    standIn->addDevice(QJsonObject{{"name", "sdb"}, {"DeviceIsPartition", false}});
    QJsonObject present = partition("sdb1", "MUSIC", "vfat");
    standIn->addDevice(present);
    standIn->addDevice(partition("sdb2", "WINDOWS", "ntfs"));
    QJsonObject efi = partition("sdb3", "EFI", "vfat");
    efi["PartitionType"] = "0xEF";
    standIn->addDevice(efi);
    ASSERT_TRUE(plugger->privatePart()->startUDisks());
    plugger->setSupportedFileSystems(6);
    plugger->privatePart()->addPresentDevices();
    settle();
    EXPECT_EQ(announced(zulDeviceHotPluggerObserver::StorageDeviceAdded),
              QStringList{mounted("MUSIC")});
    // The examination reported the NTFS partition once; the scan finds it again.
    observer.unsupported.clear();
    plugger->privatePart()->scanForUnsupportedDevices();
    settle();
    EXPECT_EQ(observer.unsupported, QStringList{"WINDOWS (USB 1)"});
}

TEST_F(UDisksHotPlug, QueriesMatchTheFirstTwoPathComponents)
{
    standIn->addDevice(QJsonObject{{"name", "sdb"}, {"DeviceIsPartition", false}});
    ASSERT_TRUE(plugger->privatePart()->startUDisks());
    plug(partition("sdb1", "MUSIC", "vfat"));
    plug(partition("sdc1", "MUSIC 2", "exfat"));
    const auto music = plugger->deviceForPath(QStringLiteral("/media/MUSIC/Tracks/a.mp3"));
    ASSERT_TRUE(music);
    EXPECT_EQ(music->objectPath(), qbtest::UDisksStandIn::devicePath("sdb1"));
    EXPECT_EQ(plugger->deviceForPath(QStringLiteral("media/MUSIC/a.mp3")), music);
    EXPECT_EQ(plugger->deviceForPath(QStringLiteral("/media/MUSIC")), music);
    const auto second = plugger->deviceForPath(QStringLiteral("/media/MUSIC 2/a.mp3"));
    ASSERT_TRUE(second);
    EXPECT_NE(second, music);
    EXPECT_FALSE(plugger->deviceForPath(QStringLiteral("/media")));
    EXPECT_FALSE(plugger->deviceForPath(QString()));
    EXPECT_EQ(plugger->fileSystemTypeForPath(QStringLiteral("/media/MUSIC 2/a.mp3")),
              zulDeviceHotPlugger::ExFat);
    EXPECT_EQ(plugger->slotLabelForDevice(music), QStringLiteral("USB 1"));
    EXPECT_EQ(plugger->mountedDrivePaths(), (QStringList{mounted("MUSIC"), mounted("MUSIC 2")}));
}

} // namespace

#include "DriveHotPlugUDisksTest.moc"
