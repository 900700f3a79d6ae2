// The release step of a drive ejection over a real state map: each usage flag triggers only its
// own properties (analysis stop, deck unloads of tracks on the drive, the recorder's abort), the
// job aborts go to the drive and to every drive, the zone-out player is unloaded only when it
// plays from the drive, and a drive path never matches a sibling drive whose name extends it.
#include "library/controllers/DriveReleaseStep.h"

#include "library/controllers/ListControllerOperations.h"
#include "statemap/translators/BrellixTranslatorFactory.h"
#include "statemap/translators/StringTranslator.h"
#include "statemap/translators/TwoStateTranslator.h"
#include "statemap/tree/BrellixStateMap.h"
#include "statemap/tree/Property.h"

#include <QThread>

#include <gtest/gtest.h>

#include <map>

namespace {

const char* const kTriggers[] = {"/Client/Librarian/Analyzer/StopAnalysis", "/Didiro/Deck1/Unload",
                                 "/Didiro/Deck2/Unload", "/Didiro/Deck3/Unload",
                                 "/Didiro/Mixer/Main/Recorder/Abort"};

class DriveReleaseStepTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        map = zul::refptr<StateMap>(new BrellixStateMap(new BrellixTranslatorFactory));
        map->setIdleThread(QThread::currentThreadId());
        for (const char* path : kTriggers) {
            map->getProperty(path)->setState(State::makeActionTrigger("Off", "On"));
            auto action = map->getProperty(path)->translatorAs<TwoStateTranslator>();
            ASSERT_TRUE(action);
            // A plain pointer: the translator keeps the connection, which must not keep it.
            TwoStateTranslator* trigger = action.get();
            QObject::connect(trigger, &TwoStateTranslator::toggled, trigger, [this, path, trigger] {
                if (trigger->state())
                    ++fired[path];
            });
        }
        setDeckTrack(1, "/media/USB/Music/a.mp3");
        setDeckTrack(2, "/media/USB2/Music/b.mp3");
        setDeckTrack(3, "");
    }

    void setDeckTrack(int deck, const char* path)
    {
        map->getProperty(QStringLiteral("/Didiro/Deck%1/Track/TrackName").arg(deck).toStdString())
            ->setState(State::makeString(path));
    }

    DriveReleaseStep::Owner owner(int flags)
    {
        DriveReleaseStep::Owner o;
        o.driveUsageFlags = [flags, this](const QString& path) {
            askedFor << path;
            return flags;
        };
        o.abortJobsOfDevice = [this](const QString& path) { aborted << path; };
        o.zoneOutTrackPath = [this] { return zoneOutPath; };
        o.unloadZoneOut = [this] { ++zoneOutUnloads; };
        return o;
    }

    int run(int flags, const QString& drive = QStringLiteral("/media/USB"))
    {
        DriveReleaseStep step(map.get(), 3, owner(flags), std::chrono::milliseconds(0));
        return step.run(drive);
    }

    zul::refptr<StateMap> map;
    std::map<std::string, int> fired;
    QStringList askedFor;
    QStringList aborted;
    QString zoneOutPath;
    int zoneOutUnloads = 0;
};

TEST_F(DriveReleaseStepTest, EachUsageReleasesOnlyItsOwnUsers)
{
    struct Case
    {
        int flags;
        std::map<std::string, int> fired;
        QStringList aborted;
    };
    const QStringList bothAborts{QStringLiteral("/media/USB"), QStringLiteral("ALL_DRIVES")};
    const std::vector<Case> cases = {
        {0, {}, {}},
        {DriveReleaseStep::UsedByRecorder, {{"/Didiro/Mixer/Main/Recorder/Abort", 1}}, {}},
        {DriveReleaseStep::UsedByAnalysis, {{"/Client/Librarian/Analyzer/StopAnalysis", 1}}, {}},
        {DriveReleaseStep::UsedByJobs, {}, bothAborts},
        // Deck 1 plays from the drive; deck 2 from "/media/USB2", deck 3 holds nothing.
        {DriveReleaseStep::UsedByLoadedTrack, {{"/Didiro/Deck1/Unload", 1}}, {}},
        {15,
         {{"/Didiro/Mixer/Main/Recorder/Abort", 1},
          {"/Client/Librarian/Analyzer/StopAnalysis", 1},
          {"/Didiro/Deck1/Unload", 1}},
         bothAborts},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        fired.clear();
        aborted.clear();
        askedFor.clear();
        EXPECT_EQ(run(c.flags), 1);
        EXPECT_EQ(askedFor, QStringList{QStringLiteral("/media/USB")});
        EXPECT_EQ(fired, c.fired);
        EXPECT_EQ(aborted, c.aborted);
        EXPECT_EQ(zoneOutUnloads, 0);
    }
}

TEST_F(DriveReleaseStepTest, ZoneOutPlayerAndMissingOwnerPieces)
{
    zoneOutPath = QStringLiteral("/media/USB2/c.mp3");
    EXPECT_EQ(run(DriveReleaseStep::UsedByLoadedTrack), 1);
    EXPECT_EQ(zoneOutUnloads, 0);
    zoneOutPath = QStringLiteral("/media/USB/c.mp3");
    EXPECT_EQ(run(DriveReleaseStep::UsedByLoadedTrack), 1);
    EXPECT_EQ(zoneOutUnloads, 1);

    // An empty drive path unloads nothing.
    fired.clear();
    EXPECT_EQ(run(DriveReleaseStep::UsedByLoadedTrack, QString()), 1);
    EXPECT_TRUE(fired.empty());
    EXPECT_EQ(zoneOutUnloads, 1);

    // Without the devices controller nothing is done; without the job controller and the
    // zone-out controller the rest still runs.
    fired.clear();
    DriveReleaseStep::Owner none;
    EXPECT_EQ(DriveReleaseStep(map.get(), 3, none, std::chrono::milliseconds(0)).run("/media/USB"),
              0);
    DriveReleaseStep::Owner devicesOnly;
    devicesOnly.driveUsageFlags = [](const QString&) { return 15; };
    EXPECT_EQ(
        DriveReleaseStep(map.get(), 3, devicesOnly, std::chrono::milliseconds(0)).run("/media/USB"),
        1);
    EXPECT_EQ(fired.size(), 3u);
    EXPECT_TRUE(aborted.isEmpty());
}

TEST(DriveReleaseStepPaths, DrivePathIsAFolder)
{
    struct Case
    {
        const char* path;
        const char* drive;
        bool onDrive;
    };
    const Case cases[] = {
        {"/media/USB/a.mp3", "/media/USB", true},
        {"/media/USB/a.mp3", "/media/USB/", true},
        {"/media/USB2/a.mp3", "/media/USB", false},
        {"/media/usb/a.mp3", "/media/USB", false},
        {"/media/USB", "/media/USB", true},
        {"", "/media/USB", false},
        {"/media/USB/a.mp3", "", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DriveReleaseStep::isOnDrive(c.path, c.drive), c.onDrive)
            << c.path << " " << c.drive;
}

TEST(ListControllerOperationsTest, SourcesPathsAndTextUpdates)
{
    using Ops = ListControllerOperations;
    const std::pair<int, int> sources[] = {{0, 1},  {1, 1}, {2, 4},  {3, 8}, {4, 16},
                                           {5, 64}, {6, 3}, {7, 32}, {8, 1}, {-1, 1}};
    for (const auto& [source, kinds] : sources)
        EXPECT_EQ(Ops::databaseTypesOfListSource(source), kinds) << source;

    EXPECT_EQ(Ops::toLibraryListPath({"Playlists", "Sets", "Friday"}),
              (std::vector<std::string>{"Sets", "Friday"}));
    EXPECT_TRUE(Ops::toLibraryListPath({"Playlists"}).empty());
    EXPECT_TRUE(Ops::toLibraryListPath({}).empty());
    EXPECT_EQ(Ops::toLibraryListPath({"Crates", "Über"}), (std::vector<std::string>{"Über"}));

    zul::refptr<StateMap> map(new BrellixStateMap(new BrellixTranslatorFactory));
    map->setIdleThread(QThread::currentThreadId());
    Property* text = map->getProperty("/Client/Librarian/ListName");
    text->setState(State::makeString("Sets"));
    auto translator = text->translatorAs<StringTranslator>();
    ASSERT_TRUE(translator);
    int changes = 0;
    QObject::connect(translator.get(), &StringTranslator::stringChanged, [&changes] { ++changes; });
    EXPECT_FALSE(Ops::updateTextProperty("Sets", text));
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(Ops::updateTextProperty("Friday", text));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(translator->string(), QStringLiteral("Friday"));

    Property* trigger = map->getProperty("/Client/Librarian/SomeTrigger");
    trigger->setState(State::makeActionTrigger("Off", "On"));
    EXPECT_FALSE(Ops::updateTextProperty("Friday", trigger));
    EXPECT_FALSE(Ops::updateTextProperty("Friday", nullptr));
}

} // namespace
