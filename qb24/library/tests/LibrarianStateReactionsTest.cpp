// The librarian controller's reactions to the properties it watches, over the demo drive as the
// player has it: the supported file types handed on, the library id of the track on each deck
// (also when the deck reports from another thread), and "LoadToDeck%1" loading the one chosen
// row of the track list.
#include "DriveLibraryFixture.h"

#include "librarian/EDatabaseType.h"
#include "librarian/EListType.h"
#include "librarian/TrackCollection.h"
#include "library/LibrarianController.h"
#include "library/browser/LibrarianCollectionController.h"
#include "library/browser/LibrarianCollectionModel.h"
#include "statemap/translators/Int64ArrayTranslator.h"
#include "statemap/translators/StringListTranslator.h"
#include "statemap/translators/StringTranslator.h"
#include "statemap/translators/TwoStateTranslator.h"
#include "statemap/tree/Property.h"
#include "statemap/tree/State.h"
#include "statemap/tree/StateMap.h"

#include <QItemSelectionModel>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <thread>

using librarytest::DriveLibraryFixture;

TEST(LibrarianStateReactionsTest, TheSupportedFileTypesGainTheDeckSetsUnlessTheDeckTypeIsLocked)
{
    struct Case
    {
        const char* lockDeckType;
        QStringList expected;
    };
    const QStringList types{".mp3", ".wav"};
    for (const Case& c : {Case{nullptr, {".mp3", ".wav", ".clipset", ".drumset"}},
                          Case{"true", {".mp3", ".wav"}}}) {
        DriveLibraryFixture f;
        if (c.lockDeckType)
            f.configuration = {{"LockDeckType", c.lockDeckType}};
        f.start();
        f.map->getProperty("/Client/SupportedFileTypes")->setState(State::makeStringList(types));
        EXPECT_EQ(f.controller->supportedFileTypes(), c.expected) << c.lockDeckType;
        auto mirror = f.map->getProperty("/Client/Librarian/LibrarianFileTypes")
                          ->translatorAs<StringListTranslator>();
        ASSERT_TRUE(mirror);
        EXPECT_EQ(mirror->entries(), c.expected);
    }
}

TEST(LibrarianStateReactionsTest, EachDeckKnowsTheLibraryIdOfItsTrackAndTheChosenRowLoads)
{
    DriveLibraryFixture f;
    ASSERT_TRUE(f.makeDemoDrive("DEMO"));
    f.start();
    ASSERT_TRUE(f.waitForRegistered({f.drive("DEMO")}));
    const QVector<qint64> ids = f.importDemoFolder("DEMO");
    ASSERT_EQ(ids.size(), 3);
    auto trackName = [&](int deck) {
        return f.map->getProperty("/Didiro/Deck" + std::to_string(deck) + "/Track/TrackName");
    };

    // Deck 1 from the idle thread, deck 2 from another thread: both end up known.
    trackName(1)->setState(State::makeString(f.demoTrack("DEMO", "Demo Pulse 128.mp3")));
    std::thread deck([&] {
        trackName(2)->setState(State::makeString(f.drive("DEMO") + "/Elsewhere/none.mp3"));
    });
    deck.join();
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.controller->loadedTrackId(1) >= 0; }, 30000));
    EXPECT_TRUE(ids.contains(f.controller->loadedTrackId(1)));
    EXPECT_EQ(f.controller->loadedTrackId(2), -1);
    EXPECT_EQ(f.controller->loadedTrackId(3), -1);

    // The drive's whole library in the track list.
    LibrarianCollectionController* collection = f.controller->collectionController();
    ASSERT_TRUE(f.showWholeDrive(collection, "DEMO", 3));

    // On a desktop only the list the focus is in loads.
    EXPECT_EQ(f.controller->currentCollectionController(), nullptr);
    QSignalSpy current(f.controller.get(),
                       &LibrarianController::currentCollectionControllerChanged);
    f.map->getProperty("/Qml/ControlFocus/FocusArea")
        ->setState(State::makeString(QString("Tracklist")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return current.count() == 1; }, 30000));
    EXPECT_EQ(f.controller->currentCollectionController(), collection);
    f.controller->updateCurrentCollectionController();
    EXPECT_EQ(current.count(), 1);
    auto loadTrigger = f.map->getProperty("/Client/Librarian/LoadToDeck2");
    auto loaded = [&] {
        auto text =
            f.map->getProperty("/Didiro/Deck2/LoadToDeck")->translatorAs<StringTranslator>();
        return text ? text->string() : QString();
    };
    QItemSelectionModel* selection = collection->selectionModel();
    auto* model = collection->collectionModel();
    struct Case
    {
        const char* name;
        QVector<int> rows;
        bool loads;
    };
    for (const Case& c : {Case{"two rows", {0, 1}, false}, Case{"one row", {2}, true}}) {
        selection->clearSelection();
        for (int row : c.rows)
            selection->select(model->index(row), QItemSelectionModel::Select);
        loadTrigger->translatorAs<TwoStateTranslator>()->setState(true);
        EXPECT_FALSE(loadTrigger->translatorAs<TwoStateTranslator>()->state()) << c.name;
        EXPECT_EQ(loaded(), c.loads ? collection->trackPathAt(2) : QString()) << c.name;
    }
    EXPECT_FALSE(loaded().isEmpty());

    // The analysis actions can be switched off for the user interface and on again.
    auto analyse = f.map->getProperty("/Client/Librarian/Collection/AnalyzeSelectedTracks")
                       ->translatorAs<TwoStateTranslator>();
    auto stop = f.map->getProperty("/Client/Librarian/StopTrackAnalysis")
                    ->translatorAs<TwoStateTranslator>();
    f.controller->disableAnalysis();
    EXPECT_FALSE(analyse->editable());
    EXPECT_FALSE(stop->editable());
    f.controller->enableAnalysis();
    EXPECT_TRUE(analyse->editable());
    EXPECT_TRUE(stop->editable());
}

TEST(LibrarianStateReactionsTest, DroppedFilesAreImportedAndQueuedForAnalysis)
{
    DriveLibraryFixture f;
    ASSERT_TRUE(f.makeDemoDrive("DEMO"));
    f.start();
    ASSERT_TRUE(f.waitForRegistered({f.drive("DEMO")}));
    f.map->getProperty("/Client/Preferences/AutoAnalysis")
        ->setState(State::makeTwoState(true, false, "Off", "On", true));
    LibrarianCollectionController* collection = f.controller->collectionController();
    QSignalSpy inserting(collection, &LibrarianCollectionController::isInsertingChanged);
    collection->addTracksFromMimeData(
        {{LibrarianCollectionController::kUriListFormat,
          QVariant::fromValue(QList<QUrl>{QUrl::fromLocalFile(f.drive("DEMO") + "/Demo")})}},
        -1);
    EXPECT_TRUE(collection->isInserting());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !collection->isInserting() && f.jobs->jobCount() == 0; }, 30000));
    EXPECT_EQ(inserting.count(), 2);
    const auto track = f.librarian->findTrackByPathOnAllDevices(
        f.demoTrack("DEMO", "Demo Tone 124.flac").toStdString());
    ASSERT_TRUE(track);
    auto queue = f.map->getProperty("/Client/Librarian/Analyzer/AddTrackToAnalysisQueue")
                     ->translatorAs<Int64ArrayTranslator>();
    ASSERT_TRUE(queue);
    EXPECT_EQ(queue->array().size(), 3);
    EXPECT_TRUE(queue->array().contains(track->getUniversalId()));
}

TEST(LibrarianStateReactionsTest, ResetPlayedClearsTheMarksAndADeckTempoIsStoredWithItsTrack)
{
    DriveLibraryFixture f;
    ASSERT_TRUE(f.makeDemoDrive("DEMO"));
    f.start();
    ASSERT_TRUE(f.waitForRegistered({f.drive("DEMO")}));
    ASSERT_EQ(f.importDemoFolder("DEMO").size(), 3);
    const QString wav = f.demoTrack("DEMO", "Demo Beat 120.wav");
    const QString mp3 = f.demoTrack("DEMO", "Demo Pulse 128.mp3");
    auto track = [&](const QString& path) {
        return f.librarian->findTrackByPathOnAllDevices(path.toStdString());
    };
    auto idle = [&] { return QTest::qWaitFor([&] { return f.jobs->jobCount() == 0; }, 30000); };

    // Played marks go, through the action, which resets itself.
    for (const QString& path : {wav, mp3}) {
        auto row = track(path);
        ASSERT_TRUE(row);
        row->played.setValue(true);
        ASSERT_EQ(row->update(true), 0);
    }
    auto reset = f.map->getProperty("/Client/Librarian/ResetPlayedTracks")
                     ->translatorAs<TwoStateTranslator>();
    ASSERT_TRUE(reset);
    reset->setState(true);
    EXPECT_FALSE(reset->state());
    ASSERT_TRUE(idle());
    for (const QString& path : {wav, mp3})
        EXPECT_FALSE(track(path)->played.getValue()) << path.toStdString();

    // The deck's tempo goes to its analysed track; an unanalysed track, a file outside the
    // library and a deck without a track keep what they had.
    auto analysed = f.librarian->getOrCreatePerformanceDataByUniversalId(
        track(wav)->getUniversalId());
    ASSERT_TRUE(analysed);
    analysed->isAnalyzed.setValue(true);
    ASSERT_EQ(analysed->save(*track(wav)->getDatabase()->getPerformanceDataConnection()), 0);
    const double mp3Before = track(mp3)->bpmAnalyzed.getValue();
    auto setDeck = [&](int deck, const QString& path, float bpm) {
        const std::string at = "/Didiro/Deck" + std::to_string(deck) + "/Track/";
        f.map->getProperty(at + "TrackName")->setState(State::makeString(path));
        // One change of the tempo, as a deck makes it (range 60 to 200 BPM).
        const float value = (bpm - 60.0f) / 140.0f;
        f.map->getProperty(at + "OriginalTempo")
            ->setState(State::makeNormalizedFloat("%.3f", 0, nullptr, value, value, 60.0f,
                                                  200.0f, 0.0f));
    };
    setDeck(1, wav, 121.5f);
    setDeck(2, mp3, 133.0f);
    ASSERT_TRUE(idle());
    EXPECT_DOUBLE_EQ(track(wav)->bpmAnalyzed.getValue(), 121.5);
    EXPECT_DOUBLE_EQ(track(mp3)->bpmAnalyzed.getValue(), mp3Before);
    setDeck(1, f.drive("DEMO") + "/Elsewhere/none.wav", 90.0f);
    setDeck(1, QString(), 95.0f);
    ASSERT_TRUE(idle());
    EXPECT_DOUBLE_EQ(track(wav)->bpmAnalyzed.getValue(), 121.5);
}
