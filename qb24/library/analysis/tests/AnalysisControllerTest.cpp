// The analysis controller "/Client/Librarian/Analyzer" over a real state map, real drive
// libraries, the real track data factory and the real analyzer program: the tempo range from the
// profile's "BPMRange" and the hold buttons (with their enabled states and repeaters), tracks
// queued by property from another thread (once each, the property emptied) until they are stored
// as analysed with the batch figures published, the job that queues every unanalysed track,
// "StopAnalysis" in the middle of a batch, and a deck unload that stops only a track no other deck
// shows.
#include "library/analysis/AnalysisController.h"

#include "didiro/BrellixTimer.h"
#include "didiro/analysis/AnalysisManager.h"
#include "library/jobs/JobController.h"
#include "library/trackdata/tests/LibraryTrackFixture.h"
#include "librarian/PerformanceData.h"
#include "librarian/Track.h"
#include "statemap/translators/BrellixTranslatorFactory.h"
#include "statemap/translators/Int64ArrayTranslator.h"
#include "statemap/translators/IntegerTranslator.h"
#include "statemap/translators/NormalizedFloatTranslator.h"
#include "statemap/translators/StringListTranslator.h"
#include "statemap/translators/StringTranslator.h"
#include "statemap/translators/TwoStateTranslator.h"
#include "statemap/tree/BrellixStateMap.h"
#include "statemap/tree/Property.h"
#include "statemap/tree/RefcountedStateNode.h"
#include "testsupport/TestSignals.h"
#include "testsupport/WavFile.h"

#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <thread>

namespace {

constexpr int kAnalysisWaitMs = 120000;
const std::string kNode = "/Client/Librarian/Analyzer/";

// The librarian's node "/Client/Librarian" that the controller is made under.
class LibrarianNode : public StateNode
{
public:
    LibrarianNode(zul::INode* parent, StateMap* map)
        : StateNode(parent, "Librarian", map, StateNode::AddToParent)
    {}
};

class AnalysisControllerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        map = zul::refptr<StateMap>(new BrellixStateMap(new BrellixTranslatorFactory));
        map->setIdleThread(QThread::currentThreadId());
        map->getProperty("/Configuration/NumberOfDecks")->setState(State::makeString("2"));
        // Tempo limits 40 and 250.
        map->getProperty("/Client/Preferences/TempoMinLimit")
            ->setState(State::createNormalizedFloatWithCurve("%.1f", 0, 0, 0.0f, 0.0f, 40.0f,
                                                             250.0f, 1.0f));
        map->getProperty("/Client/Preferences/TempoMaxLimit")
            ->setState(State::createNormalizedFloatWithCurve("%.1f", 0, 0, 1.0f, 1.0f, 40.0f,
                                                             250.0f, 1.0f));
        map->getProperty("/Client/Preferences/Profile/Application/BPMRange")
            ->setState(State::makeString(""));
        for (int deck = 1; deck <= 2; ++deck) {
            deckProperty(deck, "Unload")->setState(State::makeActionTrigger("", "Unload"));
            deckProperty(deck, "TrackName")->setState(State::createEmptyString());
        }
        librarian = fixture.makeLibrarian();
        AnalysisManager::Options options;
        options.analyzerCount = 3;
        options.analyzerPath = QStringLiteral(QB_OFFLINE_ANALYZER);
        options.pinProcesses = false;
        manager = std::make_shared<AnalysisManager>(options);
        factory = zul::make_ref<LibrarianTrackDataFactory>(librarian, fixture.fileFactory, manager,
                                                           58.0, 195.0, 0);
        jobs = zul::make_ref<JobController>(map.get());
        timer = zul::make_ref<BrellixTimer>(map.get(), 2u);
        timer->setTaskStacksEnabled(true);
        client = zul::make_ref<RefcountedStateNode>(nullptr, "Client", map.get());
        parent = zul::make_ref<LibrarianNode>(client.get(), map.get());
        controller = zul::make_ref<AnalysisController>(
            parent.get(), map.get(), zul::refptr<ITrackDataFactory>(factory), librarian,
            timer.get(), zul::weakptr<JobController>(jobs));
        // The idle tick that runs the changes made on other threads.
        QObject::connect(&idleTick, &QTimer::timeout, [this] { timer->deliverTicks(); });
        idleTick.start(10);
    }
    void TearDown() override
    {
        idleTick.stop();
        // Analyzers that have connected are told to quit; those still starting would be waited
        // for.
        QTest::qWaitFor(
            [this] {
                return manager->idleConnectionCount() + manager->runningJobCount() >=
                       manager->liveProcessCount();
            },
            10000);
        controller = nullptr;
        jobs = nullptr;
        factory = nullptr;
    }

    Property* deckProperty(int deck, const char* name) const
    {
        return map->getProperty("/Didiro/Deck" + std::to_string(deck) + "/Track/" + name);
    }
    zul::refptr<Property> node(const char* name) const
    {
        return zul::refptr<Property>(map->getProperty(kNode + name));
    }
    float tempo(const char* name) const
    {
        return node(name)->translatorAs<NormalizedFloatTranslator>()->unnormalized();
    }
    void setTempo(const char* name, float value) const
    {
        node(name)->translatorAs<NormalizedFloatTranslator>()->setUnnormalized(value);
    }
    bool enabled(const char* name) const
    {
        return node(name)->translatorAs<TwoStateTranslator>()->editable();
    }
    bool on(const char* name) const
    {
        return node(name)->translatorAs<TwoStateTranslator>()->state();
    }
    void setOn(const char* name, bool state) const
    {
        node(name)->translatorAs<TwoStateTranslator>()->setState(state);
    }
    int count(const char* name) const
    {
        return node(name)->translatorAs<IntegerTranslator>()->unnormalizedValue();
    }
    QString text(const char* name) const
    {
        return node(name)->translatorAs<StringTranslator>()->string();
    }
    void setBpmRange(const QString& range) const
    {
        zul::refptr<Property>(map->getProperty("/Client/Preferences/Profile/Application/BPMRange"))
            ->translatorAs<StringTranslator>()
            ->setString(range);
    }
    // Click tracks on a drive, added to its library (not analysed); their universal ids.
    QVector<int64_t> addTracks(int count, double seconds, const QString& drive = "DRIVE")
    {
        return fixture.addClickTracks(*librarian, count, drive, seconds);
    }
    bool analysed(int64_t id) const
    {
        return librarytest::LibraryTrackFixture::isAnalysed(*librarian, id);
    }

    librarytest::LibraryTrackFixture fixture;
    zul::refptr<StateMap> map;
    std::shared_ptr<librarian::Librarian> librarian;
    std::shared_ptr<AnalysisManager> manager;
    zul::refptr<LibrarianTrackDataFactory> factory;
    zul::refptr<JobController> jobs;
    zul::refptr<BrellixTimer> timer;
    zul::refptr<RefcountedStateNode> client;
    zul::refptr<LibrarianNode> parent;
    zul::refptr<AnalysisController> controller;
    QTimer idleTick;
};

TEST_F(AnalysisControllerTest, TempoRangeFollowsTheProfileAndKeepsTheBoundsApart)
{
    EXPECT_FLOAT_EQ(tempo("AnalysisRangeMinTempo"), 58.0f);
    EXPECT_FLOAT_EQ(tempo("AnalysisRangeMaxTempo"), 195.0f);
    struct Case
    {
        const char* range;
        float minimum;
        float maximum;
    };
    // A text of two numbers, one number alone (the limits), an empty text (the defaults), and
    // numbers beyond the limits.
    for (const Case& c : {Case{"70-140", 70, 140}, Case{"140", 40, 250}, Case{"", 58, 195},
                          Case{"20-300", 40, 250}, Case{"90-100", 90, 100}}) {
        setBpmRange(QString::fromLatin1(c.range));
        EXPECT_FLOAT_EQ(tempo("AnalysisRangeMinTempo"), c.minimum) << c.range;
        EXPECT_FLOAT_EQ(tempo("AnalysisRangeMaxTempo"), c.maximum) << c.range;
        // Each bound's range stops one BPM short of the other bound.
        EXPECT_FLOAT_EQ(
            node("AnalysisRangeMaxTempo")->translatorAs<NormalizedFloatTranslator>()->minimum(),
            c.minimum + 1.0f)
            << c.range;
        EXPECT_FLOAT_EQ(
            node("AnalysisRangeMinTempo")->translatorAs<NormalizedFloatTranslator>()->maximum(),
            c.maximum - 1.0f)
            << c.range;
    }

    // 99 and 100: neither bound may move toward the other.
    setTempo("AnalysisRangeMinTempo", 99.0f);
    EXPECT_FLOAT_EQ(tempo("AnalysisRangeMinTempo"), 99.0f);
    EXPECT_FALSE(enabled("AnalysisRangeMinTempoIncrease"));
    EXPECT_FALSE(enabled("AnalysisRangeMaxTempoDecrease"));
    EXPECT_TRUE(enabled("AnalysisRangeMinTempoDecrease"));
    EXPECT_TRUE(enabled("AnalysisRangeMaxTempoIncrease"));
    EXPECT_FLOAT_EQ(
        node("AnalysisRangeMaxTempo")->translatorAs<NormalizedFloatTranslator>()->minimum(),
        100.0f);
}

TEST_F(AnalysisControllerTest, HoldingAButtonStepsOneBpmUntilTheEndThenItsRepeaterStops)
{
    setTempo("AnalysisRangeMaxTempo", 246.0f);
    const int receiversBefore = timer->receiverCount();
    setOn("AnalysisRangeMaxTempoIncrease", true);
    // The first step at once, then after the initial delay one per interval.
    EXPECT_FLOAT_EQ(tempo("AnalysisRangeMaxTempo"), 247.0f);
    idleTick.stop();
    for (int i = 0; i < 40 && timer->receiverCount() > receiversBefore; ++i) {
        timer->accountBlock(0.1);
        timer->deliverTicks();
    }
    EXPECT_FLOAT_EQ(tempo("AnalysisRangeMaxTempo"), 250.0f);
    EXPECT_FALSE(enabled("AnalysisRangeMaxTempoIncrease"));
    EXPECT_EQ(timer->receiverCount(), receiversBefore);

    // Holding the lower bound's decrease button walks it down to the lowest limit.
    setTempo("AnalysisRangeMinTempo", 43.0f);
    setOn("AnalysisRangeMinTempoDecrease", true);
    for (int i = 0; i < 40 && timer->receiverCount() > receiversBefore; ++i) {
        timer->accountBlock(0.1);
        timer->deliverTicks();
    }
    EXPECT_FLOAT_EQ(tempo("AnalysisRangeMinTempo"), 40.0f);
    EXPECT_FALSE(enabled("AnalysisRangeMinTempoDecrease"));
    EXPECT_EQ(timer->receiverCount(), receiversBefore);
}

TEST_F(AnalysisControllerTest, TracksQueuedByPropertyFromAnotherThreadAreAnalysedOnce)
{
    const QVector<int64_t> ids = addTracks(3, 12.0);
    QList<bool> running;
    QObject::connect(node("AnalysisIsRunning")->translatorAs<TwoStateTranslator>().get(),
                     &TwoStateTranslator::toggled,
                     [&running, this] { running << on("AnalysisIsRunning"); });
    // A job's helper writes from its own thread, twice with the same tracks.
    std::thread writer([this, ids] {
        const zul::refptr<Int64ArrayTranslator> array =
            node("AddTrackToAnalysisQueue")->translatorAs<Int64ArrayTranslator>();
        array->setArray(ids);
        array->setArray(ids);
    });
    writer.join();
    ASSERT_TRUE(QTest::qWaitFor([&] { return running.size() >= 2 && !on("AnalysisIsRunning"); },
                                kAnalysisWaitMs))
        << count("AnalyzedTracksCount") << " analysed";
    EXPECT_TRUE(
        node("AddTrackToAnalysisQueue")->translatorAs<Int64ArrayTranslator>()->array().isEmpty());
    EXPECT_EQ(running.first(), true);
    EXPECT_EQ(count("AnalyzedTracksCount"), 3);
    EXPECT_EQ(count("TracksInProgress"), 0);
    EXPECT_EQ(controller->queue()->largestInProgressCount(), 3);
    EXPECT_EQ(text("AnalyzedTrackName"), QString());
    EXPECT_FLOAT_EQ(tempo("OverallAnalysisProgress"), 1.0f);
    EXPECT_TRUE(controller->trackNamesInProgress().isEmpty());
    ASSERT_TRUE(factory->writeAllPerformanceData());
    for (int64_t id : ids)
        EXPECT_TRUE(analysed(id)) << id;
}

TEST_F(AnalysisControllerTest, AnalyzeUnanalyzedQueuesEveryUnanalysedTrackOfEveryDrive)
{
    QVector<int64_t> ids = addTracks(2, 12.0, QStringLiteral("ONE"));
    ids += addTracks(1, 12.0, QStringLiteral("TWO"));
    setOn("AnalyzeUnanalyzed", true);
    // The command is taken at once; the job queues the tracks.
    EXPECT_FALSE(on("AnalyzeUnanalyzed"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return controller->queue()->analysedCount() == 3 && !on("AnalysisIsRunning"); },
        kAnalysisWaitMs));
    ASSERT_TRUE(factory->writeAllPerformanceData());
    for (int64_t id : ids)
        EXPECT_TRUE(analysed(id)) << id;
}

TEST_F(AnalysisControllerTest, StopAnalysisZeroesTheFiguresAndEndsTheBatch)
{
    const QVector<int64_t> ids = addTracks(7, 60.0);
    node("AddTrackToAnalysisQueue")->translatorAs<Int64ArrayTranslator>()->setArray(ids);
    ASSERT_TRUE(QTest::qWaitFor([&] { return count("TracksInProgress") > 0; }, kAnalysisWaitMs));
    EXPECT_EQ(count("TracksToAnalyze"), 7)
        << controller->queue()->waitingCount() << " waiting, "
        << controller->queue()->inProgressCount() << " in progress, "
        << controller->queue()->analysedCount() << " analysed";
    setOn("StopAnalysis", true);
    // All at once.
    EXPECT_FALSE(on("StopAnalysis"));
    EXPECT_FALSE(on("AnalysisIsRunning"));
    EXPECT_EQ(count("TracksToAnalyze"), 0);
    EXPECT_EQ(count("TracksInProgress"), 0);
    EXPECT_EQ(count("AnalyzedTracksCount"), 0);
    EXPECT_FLOAT_EQ(tempo("OverallAnalysisProgress"), 0.0f);
    EXPECT_EQ(text("AnalyzedTrackName"), QString());
    EXPECT_TRUE(controller->trackNamesInProgress().isEmpty());
    // The queue lets go of every track.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return controller->queue()->waitingCount() == 0 &&
                   controller->queue()->inProgressCount() == 0;
        },
        kAnalysisWaitMs));
    EXPECT_LT(controller->queue()->analysedCount(), 7);
}

TEST_F(AnalysisControllerTest, UnloadStopsTheAnalysisOnlyWhenNoOtherDeckShowsTheTrack)
{
    const QVector<int64_t> ids = addTracks(1, 240.0);
    const QString path = fixture.drive(QStringLiteral("DRIVE")) + QStringLiteral("/clicks0.wav");
    QStringList events;
    QObject::connect(controller->queue(), &AnalysisQueue::trackAnalysisStopped, controller.get(),
                     [&events](const QString&) { events << "stopped"; });
    QObject::connect(controller->queue(), &AnalysisQueue::trackAnalysisFinished, controller.get(),
                     [&events](const QString&) { events << "finished"; });
    QObject::connect(controller->queue(), &AnalysisQueue::trackAnalysisStarted, controller.get(),
                     [&events](const QString&) { events << "started"; });
    node("AddTrackToAnalysisQueue")->translatorAs<Int64ArrayTranslator>()->setArray(ids);
    const zul::refptr<ITrackData> trackData = factory->createTrackData(path);
    ASSERT_TRUE(QTest::qWaitFor([&] { return trackData->isDetecting(); }, kAnalysisWaitMs));

    auto setName = [this](int deck, const QString& name) {
        zul::refptr<Property>(deckProperty(deck, "TrackName"))
            ->translatorAs<StringTranslator>()
            ->setString(name);
    };
    auto unload = [this](int deck) {
        const zul::refptr<TwoStateTranslator> trigger =
            zul::refptr<Property>(deckProperty(deck, "Unload"))->translatorAs<TwoStateTranslator>();
        trigger->setState(false);
        trigger->setState(true);
    };
    setName(1, path);
    setName(2, path);
    unload(1);
    EXPECT_TRUE(trackData->isDetecting());

    setName(2, QString());
    unload(1);
    EXPECT_FALSE(trackData->isDetecting());
    // The stop reaches the analyzer (also when it came right after the start); the queue lets
    // go of the track, which stays unanalysed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return events.contains(QStringLiteral("stopped")); },
                                kAnalysisWaitMs))
        << events.join(" ").toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller->queue()->inProgressCount() == 0; },
                                kAnalysisWaitMs));
    ASSERT_TRUE(factory->writeAllPerformanceData());
    EXPECT_FALSE(analysed(ids.front())) << events.join(" ").toStdString();
}

} // namespace
