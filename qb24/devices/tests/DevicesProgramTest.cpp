// The built program with its devices on stand-ins: a private system bus with the UDisks 1
// stand-in (a drive plugged in and pulled out while the program runs) and the in-process
// sequencer with an answering control surface from a fixture file. The drive is named by label
// and slot, mounted, its track reaches the library and a deck, and it is dropped when pulled out;
// the control surface's firmware version appears under "/Client/MidiDeviceControl".
#include "testsupport/PlayerProcess.h"
#include "testsupport/TempDir.h"
#include "testsupport/TestSignals.h"
#include "testsupport/UDisksStandIn.h"
#include "testsupport/WavFile.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonObject>
#include <QUrl>
#include <QUuid>

#include <gtest/gtest.h>

namespace {

constexpr int kProgramTimeoutMs = 60000;

// An identity reply of the control surface with firmware 01 05 00 03 ("15.03").
const char* const kReply =
    "F0 7E 00 06 02 00 20 35 11 00 22 01 05 00 03 00 00 00 00 00 41 31 41 42 43 44 32 33 37 38 "
    "31 32 33 45 46 F7";

TEST(DevicesProgram, ADriveAndAControlSurfaceComeAndGoWhileTheProgramRuns)
{
    const qbtest::TempDir root;
    const QString media = root.filePath(QStringLiteral("media"));
    for (const char* folder : {"media/wm55-internal/.config", "tmp", "store/sdb1/Tracks"})
        ASSERT_TRUE(QDir().mkpath(root.filePath(QString::fromLatin1(folder))));
    ASSERT_TRUE(qbtest::WavFile::write(root.filePath(QStringLiteral("store/sdb1/Tracks/tone.wav")),
                                       qbtest::makeSine(1000.0, 2.0)));
    const QByteArray known =
        "<Devices><IdRequest message=\"7E 7F 06 01\"/><Device realName=\"SurfaceS4\"><class "
        "name=\"midi\"><property name=\"DeviceInquiryResponse\" "
        "value=\"7E ?? 06 02 00 20 35 11\"/></class></Device></Devices>";
    for (const char* file : {"vfs/Devices/KnownDevices.xml", "vfs/Devices/QB24/KnownDevices.xml"})
        ASSERT_TRUE(root.writeFile(QString::fromLatin1(file), known));
    ASSERT_TRUE(
        root.writeFile(QStringLiteral("midi.json"),
                       QByteArray("{\"controllers\":[{\"name\":\"S4 MIDI\",\"identityReply\":\"") +
                           kReply + "\"}]}"));

    qbtest::UDisksStandIn standIn(media);
    ASSERT_TRUE(standIn.start());

    QProcessEnvironment env = qbtest::PlayerProcess::environment(
        root.path(), QStringLiteral("qbtest-absent-") + QUuid::createUuid().toString(QUuid::Id128));
    env.insert(QStringLiteral("JACK_NO_START_SERVER"), QStringLiteral("1"));
    env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), standIn.address());
    env.insert(QStringLiteral("QB24_MIDI_FIXTURE"), root.filePath(QStringLiteral("midi.json")));
    env.insert(QStringLiteral("QT_LOGGING_RULES"),
               QStringLiteral("zul.brellix.info=true\nzul.brellix.database.info=true\n"
                              "zul.devicemanager.hotplugger.info=true"));
    qbtest::PlayerProcess player(kProgramTimeoutMs);
    ASSERT_TRUE(player.start(QStringLiteral(QB24_BINARY), env));
    ASSERT_TRUE(player.waitForLog(QStringLiteral("Start-up complete")))
        << player.log().toStdString();
    EXPECT_TRUE(player.log().contains(QStringLiteral("UDisks started.")))
        << player.log().toStdString();
    EXPECT_TRUE(player.waitForValue(QStringLiteral("/Client/MidiDeviceControl/SurfaceS4"),
                                    QStringLiteral("15.03")))
        << player.get(QStringLiteral("/Client/MidiDeviceControl/SurfaceS4")).toStdString();

    // Plugged into the slot "USB 1" (its drive first, which is no partition).
    standIn.addDevice(QJsonObject{{"name", "sdb"}, {"DeviceIsPartition", false}});
    const QString path = standIn.addDevice(QJsonObject{
        {"name", "sdb1"},
        {"PartitionType", "0x0c"},
        {"NativePath", "/sys/devices/platform/usb3/3-1/3-1.6/3-1.6:1.0/host0/block/sdb/sdb1"},
        {"PartitionSlave", "sdb"},
        {"IdType", "vfat"},
        {"IdLabel", "MUSIC"},
        {"PartitionSize", 1.0e9},
        {"files", root.filePath(QStringLiteral("store/sdb1"))}});
    ASSERT_FALSE(path.isEmpty());
    ASSERT_TRUE(player.waitForLog(QStringLiteral("\"MUSIC (USB 1)\" to partition list")))
        << player.log().toStdString();
    EXPECT_EQ(standIn.mountCalls(path), QStringList{"vfat|noatime,flush,usefree"});
    const QString track = media + QStringLiteral("/MUSIC/Tracks/tone.wav");
    EXPECT_TRUE(QFileInfo::exists(track));

    // The drive gets its library, then the track reaches it and a deck.
    ASSERT_TRUE(player.waitForLog(QStringLiteral("Drive in the library:")))
        << player.log().toStdString();
    EXPECT_TRUE(QFileInfo::exists(media + QStringLiteral("/MUSIC/Korvel Library/m.db")));
    ASSERT_TRUE(
        player.set(QStringLiteral("/Client/Librarian/AddToDatabaseAndLoadToDeck1"),
                   QStringLiteral("{\"url\":\"%1\"}").arg(QUrl::fromLocalFile(track).toString())));
    EXPECT_TRUE(player.waitForValue(QStringLiteral("/Didiro/Deck1/Track/SongLoaded"),
                                    QStringLiteral("\"state\":true"),
                                    QStringLiteral("/Didiro/Deck1/Track/SongLoadingFailed")))
        << player.log().toStdString();

    // Pulled out: announced and unregistered.
    ASSERT_TRUE(standIn.removeDevice(path));
    EXPECT_TRUE(player.waitForLog(QStringLiteral("Device removed"))) << player.log().toStdString();
    EXPECT_TRUE(player.quit()) << player.log().toStdString();
}

} // namespace
