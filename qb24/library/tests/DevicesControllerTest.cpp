// The drives as the browser sees them, over drive folders found by the real hot plugger, the
// real librarian and job controller: the drive lists, choosing the shown drive (the switch
// waits for the old drive's jobs), the blockers of a drive, and ejections that wait for a
// loaded track until forced, are cancelled (the shown drive comes back), or keep failing.
#include "DriveLibraryFixture.h"

#include "librarian/Device.h"
#include "library/LibrarianController.h"
#include "library/browser/DeviceFilterModel.h"
#include "library/browser/DeviceModel.h"
#include "library/browser/DevicesController.h"
#include "library/jobs/FakeJob.h"
#include "library/jobs/JobController.h"
#include "statemap/translators/IntegerTranslator.h"
#include "statemap/translators/StringListTranslator.h"
#include "statemap/translators/StringTranslator.h"
#include "statemap/translators/TwoStateTranslator.h"
#include "statemap/tree/Property.h"
#include "statemap/tree/State.h"
#include "statemap/tree/StateMap.h"

#include "testsupport/TempDir.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using librarytest::DriveLibraryFixture;

namespace {

constexpr int kWait = 30000;
const std::string kNode = "/Client/Librarian/DevicesController/";

class DevicesFixture : public ::testing::Test
{
protected:
    void start(const QStringList& drives, bool demo = false)
    {
        f.configuration.emplace_back("NumberOfDecks", "2");
        for (const QString& drive : drives) {
            if (demo)
                ASSERT_TRUE(f.makeDemoDrive(drive));
            else
                f.makeDrive(drive);
        }
        f.start();
        // Short waits: the drive jobs' pauses are not what is tested.
        DevicesController::Timing timing;
        timing.autoSelectDelay = std::chrono::milliseconds(1);
        timing.blockerPoll = std::chrono::milliseconds(1);
        timing.retryPause = std::chrono::milliseconds(1);
        timing.settleTime = std::chrono::milliseconds(0);
        timing.switchPoll = std::chrono::milliseconds(1);
        devices()->setTiming(timing);
        QStringList paths;
        for (const QString& drive : drives)
            paths << f.drive(drive);
        ASSERT_TRUE(f.waitForRegistered(paths));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                for (const QString& path : paths) {
                    const int row = devices()->deviceModel()->rowOfPath(path);
                    if (row < 0 ||
                        !devices()->deviceModel()->value(row, DeviceModel::IsMigratedRole).toBool())
                        return false;
                }
                return true;
            },
            kWait));
    }
    void TearDown() override
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !f.jobs || f.jobs->jobCount() == 0; }, kWait));
        f.stop();
    }

    DevicesController* devices() const { return f.controller->devicesController(); }
    Property* property(const std::string& path) const { return f.map->getProperty(path); }
    Property* node(const std::string& name) const { return property(kNode + name); }
    QString text(const std::string& path) const
    {
        auto string = property(path)->translatorAs<StringTranslator>();
        return string ? string->string() : QString();
    }
    bool isOn(Property* p) const
    {
        auto state = p->translatorAs<TwoStateTranslator>();
        return state && state->state();
    }
    void setOn(Property* p, bool on) { p->translatorAs<TwoStateTranslator>()->setState(on); }
    int number(Property* p) const
    {
        return p->translatorAs<IntegerTranslator>()->unnormalizedValue();
    }
    void setNumber(Property* p, int value)
    {
        p->translatorAs<IntegerTranslator>()->setUnnormalized(value);
    }
    QStringList list(Property* p) const
    {
        return p->translatorAs<StringListTranslator>()->entries();
    }
    int listIndex(Property* p) const { return p->translatorAs<StringListTranslator>()->index(); }
    void loadOnDeck(int deck, const QString& path)
    {
        property("/Didiro/Deck" + std::to_string(deck) + "/Track/TrackName")
            ->setState(State::makeString(path));
    }
    // Chooses the drive through the node as the user interface does and waits for the switch.
    bool choose(const QString& path)
    {
        const int row = devices()->deviceModel()->rowOfPath(path);
        QSignalSpy changed(devices(), &DevicesController::currentDeviceChanged);
        setNumber(node("DeviceSourceSelectionIndex"), row);
        setOn(node("SelectDevice"), true);
        return QTest::qWaitFor(
            [&] { return changed.count() > 0 && !isOn(node("IsSelectingDevice")); }, kWait);
    }
    void ejectByIndex(const QString& path)
    {
        auto* ejectable = devices()->deviceModelEjectable();
        for (int row = 0; row < ejectable->rowCount(); ++row) {
            if (ejectable->data(ejectable->index(row, 0), DeviceModel::PathRole).toString() == path)
                setNumber(node("DeviceEjectSelectionIndex"), row);
        }
        setOn(node("EjectDevice"), true);
    }
    // The five published values of an ejection are at rest.
    bool ejectionAtRest() const
    {
        return !isOn(node("EjectionInProgress")) && number(node("EjectionBlocker")) == 0 &&
               text(kNode + "NameOfDeviceBeingEjected").isEmpty() && !isOn(node("ForceEjection")) &&
               !isOn(node("EjectionFailed"));
    }

    DriveLibraryFixture f;
};

} // namespace

TEST_F(DevicesFixture, TheDriveListsFollowTheMountedDrives)
{
    start({"USB2", "AUDIO"});
    EXPECT_EQ(list(node("Devices")), (QStringList{f.drive("AUDIO"), f.drive("USB2")}));
    EXPECT_EQ(listIndex(node("Devices")), -1);
    EXPECT_EQ(list(node("RecordingDevices")),
              (QStringList{"NO DEVICE", f.drive("AUDIO"), f.drive("USB2")}));
    EXPECT_EQ(list(node("DeviceSlots")).size(), 2);
    EXPECT_EQ(devices()->deviceModelEjectable()->rowCount(), 2);
    EXPECT_EQ(devices()->localDeviceModel()->rowCount(), 2);
    EXPECT_EQ(number(node("DeviceSourceSelectionIndex")), 0);

    // The player number is every local drive's owner.
    property("/Client/Preferences/Player")
        ->setState(State::makeStringList(1, 0, {"1", "2", "3", "4"}, false));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return devices()->deviceModel()->value(0, DeviceModel::IdentifierRole).toString() ==
                   "2";
        },
        kWait));

    QSignalSpy removed(devices(), &DevicesController::deviceRemoved);
    ASSERT_TRUE(QDir(f.drive("AUDIO")).removeRecursively());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return list(node("Devices")) == QStringList{f.drive("USB2")}; }, kWait));
    ASSERT_EQ(removed.count(), 1);
    EXPECT_EQ(removed.at(0).at(0).toString(), f.drive("AUDIO"));
    EXPECT_EQ(list(node("RecordingDevices")), (QStringList{"NO DEVICE", f.drive("USB2")}));
}

TEST_F(DevicesFixture, ThePlayerNumberKnownAtStartIsTheDrivesOwner)
{
    f.beforeControllers = [](StateMap& map) {
        map.getProperty("/Client/Preferences/Player")
            ->setState(State::makeStringList(2, 0, {"1", "2", "3", "4"}, false));
    };
    start({"USB2"});
    EXPECT_EQ(devices()->deviceModel()->value(0, DeviceModel::IdentifierRole).toString(), "3");
}

TEST_F(DevicesFixture, AChosenDriveIsShownAndChoosingItAgainQueuesNothing)
{
    start({"AUDIO", "USB2"});
    property("/Network/NetworkId")->setState(State::makeString(QString("{UNIT-7}")));
    property("/GUI/AskToLoadProfile")->setState(State::makeActionTrigger("", ""));
    ASSERT_TRUE(choose(f.drive("USB2")));
    EXPECT_EQ(devices()->currentDevicePath(), f.drive("USB2"));
    EXPECT_EQ(text(kNode + "CurrentDevice"), f.drive("USB2"));
    EXPECT_EQ(text(kNode + "CurrentDeviceName"), "USB2");
    EXPECT_EQ(text(kNode + "CurrentDeviceNetworkPath"), "net://UNIT-7/USB2");
    EXPECT_EQ(listIndex(node("Devices")), 1);
    ASSERT_TRUE(f.librarian->getCurrentDevice());
    EXPECT_EQ(QString::fromStdString(f.librarian->getCurrentDevice()->rootPath()), f.drive("USB2"));
    EXPECT_EQ(f.controller->currentDevicePath(), f.drive("USB2"));

    // The same drive again: the profile question, no switch.
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.jobs->jobCount() == 0; }, kWait));
    auto ask = property("/GUI/AskToLoadProfile")->translatorAs<TwoStateTranslator>();
    ASSERT_TRUE(ask);
    const int asked = ask->stateTrueCount();
    devices()->selectDevice(f.drive("USB2"));
    EXPECT_EQ(f.jobs->jobCount(), 0);
    EXPECT_EQ(ask->stateTrueCount(), asked + 1);

    // An unknown drive and a drive whose database is corrupted cannot be chosen.
    devices()->selectDevice(f.drive("NOWHERE"));
    f.controller->onDeviceLibraryFailed(f.drive("AUDIO"));
    devices()->selectDevice(f.drive("AUDIO"));
    EXPECT_FALSE(isOn(node("IsSelectingDevice")));
    EXPECT_EQ(f.jobs->jobCount(), 0);
    EXPECT_TRUE(
        devices()
            ->deviceModel()
            ->value(devices()->deviceModel()->rowOfPath(f.drive("AUDIO")), DeviceModel::IsCorrupted)
            .toBool());

    // No drive: the unit's own library is current.
    QSignalSpy changed(devices(), &DevicesController::currentDeviceChanged);
    devices()->selectDevice(QString());
    ASSERT_TRUE(QTest::qWaitFor([&] { return changed.count() == 1; }, kWait));
    EXPECT_TRUE(text(kNode + "CurrentDevice").isEmpty());
    EXPECT_FALSE(f.librarian->getCurrentDevice());
}

TEST_F(DevicesFixture, ASwitchWaitsWhileJobsUseTheOldDrive)
{
    start({"AUDIO", "USB2"});
    ASSERT_TRUE(choose(f.drive("AUDIO")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.jobs->jobCount() == 0; }, kWait));

    // A job of the old drive that ignores the abort holds the switch until it leaves.
    const ThreadWeaver::JobPointer user(new FakeJob);
    f.jobs->addJobUsingDrive(user, f.drive("AUDIO"));
    QSignalSpy messages(f.jobs.get(), &JobController::jobProgressMessage);
    QSignalSpy changed(devices(), &DevicesController::currentDeviceChanged);
    devices()->selectDevice(f.drive("USB2"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (const QList<QVariant>& message : messages) {
                if (message.at(1).toString() == "Waiting ...")
                    return true;
            }
            return false;
        },
        kWait));
    EXPECT_TRUE(static_cast<Job*>(user.data())->abortFlag());
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(devices()->currentDevicePath(), f.drive("AUDIO"));
    f.jobs->removeJobUsingDrive(user, f.drive("AUDIO"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return changed.count() == 1; }, kWait));
    EXPECT_EQ(devices()->currentDevicePath(), f.drive("USB2"));
    // A local drive left stays in the library.
    EXPECT_TRUE(f.controller->isDeviceRegistered(f.drive("AUDIO")));
}

TEST_F(DevicesFixture, TheBlockersOfADrive)
{
    start({"USB", "USB2"});
    const QString usb = f.drive("USB");
    const ThreadWeaver::JobPointer user(new FakeJob);
    struct Case
    {
        const char* name;
        std::function<void()> set;
        std::function<void()> undo;
        int expected;
    };
    const std::vector<Case> cases{
        {"nothing", [] {}, [] {}, DevicesController::NOT_BLOCKED},
        {"a track of another drive whose name begins alike",
         [&] { loadOnDeck(1, f.drive("USB2") + "/a.mp3"); }, [&] { loadOnDeck(1, ""); },
         DevicesController::NOT_BLOCKED},
        {"a track on deck 2", [&] { loadOnDeck(2, usb + "/Demo/a.mp3"); },
         [&] { loadOnDeck(2, ""); }, DevicesController::BLOCKED_BY_LOADED},
        {"a job of the drive", [&] { f.jobs->addJobUsingDrive(user, usb); },
         [&] { f.jobs->removeJobUsingDrive(user, usb); },
         DevicesController::BLOCKED_BY_RUNNING_JOBS},
        {"a job of every drive", [&] { f.jobs->addJobUsingAllDrives(user); },
         [&] { f.jobs->removeJobUsingAllDrives(user); },
         DevicesController::BLOCKED_BY_RUNNING_JOBS},
        {"the analysis",
         [&] { f.controller->setAnalysisDriveCheck([usb](const QString& p) { return p == usb; }); },
         [&] { f.controller->setAnalysisDriveCheck({}); },
         DevicesController::BLOCKED_BY_ANALYZATION},
        {"a recording onto the drive",
         [&] {
             node("RecordingDevices")
                 ->translatorAs<StringListTranslator>()
                 ->setIndex(list(node("RecordingDevices")).indexOf(usb));
             property("/Didiro/Mixer/Main/Recorder/Active")
                 ->setState(State::makeTwoState(true, false, "Off", "On", true));
         },
         [&] {
             property("/Didiro/Mixer/Main/Recorder/Active")
                 ->setState(State::makeTwoState(false, false, "Off", "On", true));
         },
         DevicesController::BLOCKED_BY_RECORDING},
    };
    for (const Case& c : cases) {
        c.set();
        EXPECT_EQ(devices()->ejectionBlockersForPath(usb), c.expected) << c.name;
        c.undo();
    }
    // Network drives compare in one form.
    loadOnDeck(1, "net://unit/USB/a.mp3");
    EXPECT_EQ(devices()->ejectionBlockersForPath("/net:/unit/USB"),
              DevicesController::BLOCKED_BY_LOADED);
    loadOnDeck(1, "");
}

TEST_F(DevicesFixture, AnEjectionWaitsForTheLoadedTrackUntilForced)
{
    start({"DEMO"}, true);
    const QString demo = f.drive("DEMO");
    loadOnDeck(1, f.demoTrack("DEMO", "Demo Pulse 128.mp3"));
    property("/Didiro/Deck1/Unload")->setState(State::makeActionTrigger("", ""));
    auto unload = property("/Didiro/Deck1/Unload")->translatorAs<TwoStateTranslator>();
    ASSERT_TRUE(unload);

    QSignalSpy removed(devices(), &DevicesController::deviceRemoved);
    ejectByIndex(demo);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return isOn(node("EjectionInProgress")) &&
                   number(node("EjectionBlocker")) == DevicesController::BLOCKED_BY_LOADED;
        },
        kWait));
    EXPECT_EQ(text(kNode + "NameOfDeviceBeingEjected"), "DEMO");
    EXPECT_FALSE(isOn(node("EjectDevice")));
    EXPECT_TRUE(f.controller->isDeviceRegistered(demo));

    // Forced: the deck is asked to unload (the test's deck then lets go of its track).
    const int unloadsBefore = unload->stateTrueCount();
    setOn(node("ForceEjection"), true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return unload->stateTrueCount() > unloadsBefore; }, kWait));
    loadOnDeck(1, "");
    ASSERT_TRUE(QTest::qWaitFor([&] { return removed.count() == 1; }, kWait));
    EXPECT_FALSE(f.controller->isDeviceRegistered(demo));
    EXPECT_TRUE(QTest::qWaitFor([&] { return ejectionAtRest(); }, kWait));
    EXPECT_FALSE(devices()->isEjecting());
    EXPECT_TRUE(list(node("Devices")).isEmpty());
    // Ejected through the controller: not improperly.
    EXPECT_FALSE(f.controller->deviceEjectedImproperly());
}

TEST_F(DevicesFixture, ACancelledEjectionOfTheShownDriveShowsItAgain)
{
    start({"DEMO"}, true);
    const QString demo = f.drive("DEMO");
    ASSERT_TRUE(choose(demo));
    loadOnDeck(1, f.demoTrack("DEMO", "Demo Beat 120.wav"));

    devices()->ejectDevice(demo);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return number(node("EjectionBlocker")) == DevicesController::BLOCKED_BY_LOADED; },
        kWait));
    EXPECT_TRUE(text(kNode + "CurrentDevice").isEmpty());
    // A second request while one runs starts nothing.
    devices()->ejectDevice(demo);
    EXPECT_TRUE(devices()->notifyDeviceEjectionRequested(demo));

    QSignalSpy changed(devices(), &DevicesController::currentDeviceChanged);
    setOn(node("CancelEjection"), true);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return !devices()->isEjecting() && changed.count() >= 2 &&
                   !isOn(node("EjectionRollbackInProgress")) &&
                   devices()->currentDevicePath() == demo;
        },
        kWait));
    EXPECT_EQ(text(kNode + "CurrentDevice"), demo);
    EXPECT_TRUE(ejectionAtRest());
    EXPECT_TRUE(f.controller->isDeviceRegistered(demo));
    loadOnDeck(1, "");
}

TEST_F(DevicesFixture, AnUnmountThatKeepsFailingKeepsTheDriveUntilCancelled)
{
    start({"USB2"});
    const QString usb = f.drive("USB2");
    std::atomic<int> attempts{0};
    devices()->setUnmounter([&attempts](const QString&) {
        ++attempts;
        return false;
    });
    devices()->ejectDevice(usb);
    ASSERT_TRUE(QTest::qWaitFor([&] { return isOn(node("EjectionFailed")); }, kWait));
    EXPECT_EQ(attempts.load(), 30);
    // The library keeps using the drive that stayed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.controller->isDeviceRegistered(usb); }, kWait));
    EXPECT_TRUE(devices()->isEjecting());

    setOn(node("CancelEjection"), true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !devices()->isEjecting(); }, kWait));
    EXPECT_TRUE(ejectionAtRest());
    EXPECT_EQ(list(node("Devices")), QStringList{usb});
}

TEST_F(DevicesFixture, EjectAllLeavesTheShownDriveForLast)
{
    start({"A1", "B2", "C3"});
    ASSERT_TRUE(choose(f.drive("A1")));
    QSignalSpy removed(devices(), &DevicesController::deviceRemoved);
    QSignalSpy all(devices(), &DevicesController::allEjected);
    devices()->ejectAllDevices();
    ASSERT_TRUE(QTest::qWaitFor([&] { return all.count() == 1; }, kWait));
    ASSERT_EQ(removed.count(), 3);
    EXPECT_EQ(removed.at(2).at(0).toString(), f.drive("A1"));
    EXPECT_TRUE(f.controller->getDeviceList().isEmpty());
    EXPECT_FALSE(isOn(node("ForceEjection")));
}

TEST_F(DevicesFixture, APluggedDriveIsMigratedAndGetsTheVersionFile)
{
    start({"USB2"});
    property("/GUI/AutoUpdate/CheckFileForUpdates")->setState(State::createEmptyString());
    // The update description goes onto every local drive, and onto drives plugged later.
    property("/GUI/AutoUpdate/UpdatesXML")->setState(State::makeString(QString("<updates/>")));
    auto version = [&](const QString& drive) {
        QFile file(DevicesController::versionFilePath(f.drive(drive)));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return version("USB2") == "<updates/>"; }, kWait));

    QSignalSpy migrating(devices(), &DevicesController::isMigratingChanged);
    QSignalSpy names(devices(), &DevicesController::migratingDrivesChanged);
    f.makeDrive("LATER");
    ASSERT_TRUE(f.waitForRegistered({f.drive("LATER")}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return migrating.count() == 2; }, kWait));
    EXPECT_TRUE(migrating.at(0).at(0).toBool());
    EXPECT_FALSE(migrating.at(1).at(0).toBool());
    ASSERT_EQ(names.count(), 2);
    EXPECT_EQ(names.at(0).at(0).toStringList(), QStringList{"LATER"});
    EXPECT_TRUE(names.at(1).at(0).toStringList().isEmpty());
    const int row = devices()->deviceModel()->rowOfPath(f.drive("LATER"));
    EXPECT_TRUE(devices()->deviceModel()->value(row, DeviceModel::IsMigratedRole).toBool());
    EXPECT_FALSE(devices()->deviceModel()->value(row, DeviceModel::IsMigratingRole).toBool());
    EXPECT_TRUE(QTest::qWaitFor([&] { return version("LATER") == "<updates/>"; }, kWait));

    devices()->checkDeviceForFirmwareUpdate(f.drive("LATER"));
    EXPECT_EQ(text("/GUI/AutoUpdate/CheckFileForUpdates"),
              f.drive("LATER") + "/Korvel Library/version");
}

TEST_F(DevicesFixture, AReadyDriveWithAnExportGoesToItsImport)
{
    start({"USB2"});
    QStringList handed;
    devices()->setDeviceExportHandler([&handed](const QString& path) { handed << path; });
    ASSERT_TRUE(QDir().mkpath(f.media() + "/PIO/PIONEER/rekordbox"));
    QFile(f.media() + "/PIO/PIONEER/rekordbox/export.pdb").open(QIODevice::WriteOnly);
    ASSERT_TRUE(f.waitForRegistered({f.drive("PIO")}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !handed.isEmpty(); }, kWait));
    EXPECT_EQ(handed, QStringList{f.drive("PIO")});
}

TEST_F(DevicesFixture, ASingleDriveIsChosenOnceArmedAndGivenUpWhenItGoes)
{
    f.configuration = {{"AutoSelectSingleSource", "true"}};
    start({"USB2"});
    property("/GUI/SelectDatabaseSource")
        ->setState(State::makeTwoState(false, false, "No", "Yes", true));
    // Not armed yet: nothing is chosen.
    devices()->triggerDeviceAutoSelection();
    EXPECT_EQ(f.jobs->jobCount(), 0);
    QSignalSpy changed(devices(), &DevicesController::currentDeviceChanged);
    devices()->autoSelectDevice();
    ASSERT_TRUE(QTest::qWaitFor([&] { return changed.count() == 1; }, kWait));
    EXPECT_EQ(devices()->currentDevicePath(), f.drive("USB2"));

    // Pulled out: no drive is shown and the user is asked for a source.
    ASSERT_TRUE(QDir(f.drive("USB2")).removeRecursively());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return changed.count() == 2 && devices()->currentDevicePath().isEmpty(); }, kWait));
    EXPECT_TRUE(isOn(property("/GUI/SelectDatabaseSource")));
}

TEST_F(DevicesFixture, AnEjectionAskedByTheHotPluggerReleasesTheDriveWithoutUnmounting)
{
    start({"USB2"});
    std::atomic<int> unmounts{0};
    devices()->setUnmounter([&unmounts](const QString&) {
        ++unmounts;
        return false;
    });
    // On its own thread the request waits until the ejection has ended.
    EXPECT_FALSE(devices()->notifyDeviceEjectionRequested(f.drive("USB2")));
    std::atomic<int> answer{-1};
    std::thread plugger(
        [&] { answer = devices()->notifyDeviceEjectionRequested(f.drive("USB2")) ? 1 : 0; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer.load() >= 0; }, kWait));
    plugger.join();
    EXPECT_EQ(answer.load(), 1);
    EXPECT_FALSE(f.controller->isDeviceRegistered(f.drive("USB2")));
    EXPECT_EQ(unmounts.load(), 0);
}

TEST(DeviceExportTest, AFolderWithTheExportFileIsAnExport)
{
    qbtest::TempDir dir;
    const QString root = dir.filePath("drive");
    QDir().mkpath(root + "/PIONEER/rekordbox");
    QDir().mkpath(dir.filePath("plain"));
    QDir().mkpath(dir.filePath("folder/PIONEER/rekordbox/export.pdb"));
    QFile(root + "/PIONEER/rekordbox/export.pdb").open(QIODevice::WriteOnly);
    QFile(dir.filePath("file")).open(QIODevice::WriteOnly);
    const std::pair<QString, bool> cases[] = {
        {root, true},
        {root + "/PIONEER/rekordbox/export.pdb", false},
        {dir.filePath("plain"), false},
        {dir.filePath("folder"), false},
        {dir.filePath("file"), false},
        {dir.filePath("missing"), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DevicesController::isRekordboxDeviceExport(c.first), c.second)
            << c.first.toStdString();
}
