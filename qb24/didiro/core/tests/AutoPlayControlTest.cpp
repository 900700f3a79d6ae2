// Auto play over a real drive library: tracks inserted into a real "Korvel Library" database,
// their files written to the drive (one of them missing), a real TrackCollection of them behind
// a stand-in list controller, and the decks' properties on a real state map. Advances run on the
// control's own pool and are waited for; rejected tracks are retried through the idle thread's
// queue.
#include "didiro/core/AutoPlayControl.h"
#include "didiro/core/CollectionControllerInterface.h"
#include "didiro/core/LibraryControllerInterface.h"
#include "didiro/deck/DeckProperties.h"
#include "librarian/EErrorCode.h"
#include "librarian/TrackCollection.h"
#include "librarian/tests/DriveFixture.h"
#include "librarian/tests/TableFixture.h"
#include "statemap/base/GarbageCollection.h"
#include "statemap/translators/BrellixTranslatorFactory.h"
#include "statemap/translators/NormalizedFloatTranslator.h"
#include "statemap/tree/BrellixStateMap.h"
#include "statemap/tree/RedirectProperty.h"
#include "statemap/tree/RefcountedStateNode.h"
#include "statemap/tree/State.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <mutex>

namespace {

// The collection controller as auto play sees it: the list, its node path and its current row.
class ListController : public CollectionControllerInterface
{
public:
    ListController(StateMap* map, std::shared_ptr<librarian::TrackCollection> collection)
        : m_map(map), m_collection(std::move(collection))
    {
        map->getProperty(statePath() + "/CurrentIndex")
            ->setState(State::createIntegerWithValue(0, -1, 100000));
    }
    std::shared_ptr<librarian::TrackCollection> trackCollection() const override
    {
        return m_collection;
    }
    std::string statePath() const override { return "/Library/Collection"; }
    bool isPrepareList() const override { return false; }
    void setCurrentIndex(int index) override
    {
        requestedIndex.store(index);
        deckprops::setInteger(
            zul::refptr<Property>(m_map->getProperty(statePath() + "/CurrentIndex")), index);
    }
    void setIndexForLoadingDeck(int) override {}
    std::atomic<int> requestedIndex{-2};

private:
    StateMap* m_map;
    std::shared_ptr<librarian::TrackCollection> m_collection;
};

class Library : public LibraryControllerInterface
{
public:
    std::shared_ptr<CollectionControllerInterface> collectionController() const override
    {
        return list;
    }
    std::shared_ptr<CollectionControllerInterface> prepareListController() const override
    {
        return nullptr;
    }
    bool isStreamingCollectionInUse() const override { return false; }
    void advanceStreaming(int, bool, bool) override {}
    std::shared_ptr<ListController> list;
};

class PlayWatcher : public Property::Observer, public zul::refcounted
{
public:
    explicit PlayWatcher(AutoPlayControl& control) : m_control(control) {}
    void stateChanged(Property* property) override
    {
        if (!deckprops::isOn(zul::refptr<Property>(property)))
            return;
        (m_control.isAutoPlayActive(0) ? activeWhenPlayed : inactiveWhenPlayed) += 1;
    }
    int activeWhenPlayed = 0, inactiveWhenPlayed = 0;

private:
    AutoPlayControl& m_control;
};

class AutoPlayTest : public ::testing::Test
{
protected:
    AutoPlayTest()
        : factory(new BrellixTranslatorFactory), map(new BrellixStateMap(factory.get())),
          didiro(zul::make_ref<RefcountedStateNode>(nullptr, "Didiro", map.get()))
    {
        // Five file tracks on a drive; the file of track 3 is gone.
        auto database = drive.mainDatabase("A");
        std::vector<std::shared_ptr<librarian::Track>> tracks = tabletest::seedTracks(5, 11);
        {
            auto transaction = database->beginTransaction();
            auto lease = database->getMetaDataConnection();
            for (const auto& track : tracks) {
                track->trackType.setValue(1);
                track->fileFound.setValue(true);
                EXPECT_EQ(track->insert(*lease), librarian::EErrorCode::Success);
            }
            EXPECT_EQ(transaction->commit(), librarian::EErrorCode::Success);
        }
        auto collection = librarian::TrackCollection::create(
            drive.fixture.librarian, librarian::TrackCollection::MainDatabaseTracks, false);
        std::vector<long long> ids;
        for (const auto& track : tracks)
            ids.push_back(track->getUniversalId());
        collection->addTracks(ids);
        for (unsigned i = 0; i < collection->size(); ++i) {
            std::shared_ptr<librarian::Track> track = collection->getTrackAt(i);
            paths.push_back(QString::fromStdString(track ? track->absolutePath() : std::string()));
            if (i == 3)
                continue;
            QDir().mkpath(QFileInfo(paths.back()).absolutePath());
            QFile file(paths.back());
            EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << paths.back().toStdString();
        }

        map->getProperty("/Configuration/NumberOfDecks")->setState(State::makeString("2"));
        for (int deck = 1; deck <= 2; ++deck) {
            const std::string d = "/Didiro/Deck" + std::to_string(deck);
            map->getProperty(d + "/Track/TrackName")->setState(State::makeString(""));
            map->getProperty(d + "/Track/TrackLoadSource")
                ->setState(State::createIntegerWithValue(0, 0, 10));
            map->getProperty(d + "/Track/PlayPauseLEDState")
                ->setState(State::makeTwoState(false, false, "Off", "On", false));
            map->getProperty(d + "/Play")
                ->setState(State::makeTwoState(false, false, "Off", "On", false));
            map->getProperty(d + "/RejectedContentFlash")
                ->setState(State::makeActionTrigger("Off", "On"));
        }
        library = std::make_shared<Library>();
        library->list = std::make_shared<ListController>(map.get(), collection);
        map->getRedirectProperty("/Client/Librarian/Collection/CurrentIndex")
            ->redirect(library->list->statePath() + "/CurrentIndex");
        control = zul::make_ref<AutoPlayControl>(didiro.get(), map.get(), nullptr);
        control->setLibraryController(library);
    }
    ~AutoPlayTest() override
    {
        control->waitForAdvances();
        // The control goes here, on this thread, before its parent node: left to the garbage
        // collector, a Qt object would be deleted later, after the node.
        zul::refptr<zul::Irefcounted> last(control.get());
        control.reset();
        zul::GarbageCollection::destroyObject(last, true);
    }

    zul::refptr<Property> property(const std::string& path)
    {
        return zul::refptr<Property>(map->getProperty(path));
    }
    QString trackName(int deck)
    {
        return deckprops::text(
            property("/Didiro/Deck" + std::to_string(deck) + "/Track/TrackName"));
    }
    void setTrackName(int deck, const QString& path)
    {
        deckprops::setText(property("/Didiro/Deck" + std::to_string(deck) + "/Track/TrackName"),
                           path);
    }
    float progress(int deck)
    {
        return property("/Didiro/AutoPlay/AdvanceProgress" + std::to_string(deck))
            ->translatorAs<NormalizedFloatTranslator>()
            ->value();
    }
    void setCurrentIndex(int index) { library->list->setCurrentIndex(index); }
    bool advance(int deck, bool forward, bool forcePlay = false)
    {
        const bool started = control->startAdvance(deck - 1, forward, forcePlay);
        control->waitForAdvances();
        return started;
    }

    drivetest::DriveFixture drive;
    std::vector<QString> paths;
    zul::refptr<TranslatorFactory> factory;
    zul::refptr<StateMap> map;
    zul::refptr<RefcountedStateNode> didiro;
    std::shared_ptr<Library> library;
    zul::refptr<AutoPlayControl> control;
};

} // namespace

TEST_F(AutoPlayTest, TakesTheCurrentTrackOrTheNextUsableOneInTheDirection)
{
    ASSERT_EQ(paths.size(), 5u);
    struct Case
    {
        const char* what;
        int current;
        bool forward;
        int onOtherDeck; // -1: deck 2 is empty
        int expected;
    };
    const Case cases[] = {
        {"the current track, not loaded anywhere", 1, true, -1, 1},
        {"the current track even when the next one is loaded", 1, true, 2, 1},
        {"beyond the end: the last track", 9, true, -1, 4},
        {"loaded elsewhere: the next one", 1, true, 1, 2},
        {"the next one's file is gone: skipped", 2, true, 2, 4},
        {"backward from the first wraps to the last", 0, false, 0, 4},
        {"forward from the last wraps to the first", 4, true, 4, 0},
    };
    for (const Case& c : cases) {
        setTrackName(1, QString());
        setTrackName(2, c.onOtherDeck >= 0 ? paths[size_t(c.onOtherDeck)] : QString());
        setCurrentIndex(c.current);
        ASSERT_TRUE(advance(1, c.forward)) << c.what;
        EXPECT_EQ(trackName(1), paths[size_t(c.expected)]) << c.what;
        EXPECT_EQ(library->list->requestedIndex.load(), c.expected) << c.what;
        EXPECT_TRUE(control->isAutoPlayActive(0)) << c.what;
        EXPECT_FLOAT_EQ(progress(1), 1.0f) << c.what;
        EXPECT_EQ(deckprops::integer(property("/Didiro/Deck1/Track/TrackLoadSource")), 2);
        control->fileLoaded(0, paths[size_t(c.expected)]);
        EXPECT_FALSE(control->isAutoPlayActive(0)) << c.what;
        EXPECT_FLOAT_EQ(progress(1), 0.0f) << c.what;
        EXPECT_EQ(control->currentIndex(), c.expected) << c.what;
        EXPECT_FALSE(deckprops::isOn(property("/Didiro/Deck1/Play"))) << c.what;
    }
}

TEST_F(AutoPlayTest, ALoadingDeckRefusesAnotherAdvanceAndPlaysWhenItsOwnFileIsLoaded)
{
    // The deck's transport asks auto play from its reaction to "Play" (it must not find the
    // control's lock held, nor the entry still pending).
    auto watcher = zul::make_ref<PlayWatcher>(*control);
    property("/Didiro/Deck1/Play")->addObserver(watcher.get());
    setCurrentIndex(0);
    ASSERT_TRUE(advance(1, true, true));
    EXPECT_FALSE(advance(1, true)) << "the first load is still under way";
    control->fileLoaded(0, paths[2]); // another file
    EXPECT_TRUE(control->isAutoPlayActive(0));
    EXPECT_FALSE(deckprops::isOn(property("/Didiro/Deck1/Play")));
    control->fileLoaded(0, paths[0]);
    EXPECT_FALSE(control->isAutoPlayActive(0));
    EXPECT_TRUE(deckprops::isOn(property("/Didiro/Deck1/Play"))) << "play was asked for";
    EXPECT_EQ(watcher->activeWhenPlayed, 0);
    EXPECT_EQ(watcher->inactiveWhenPlayed, 1);
    property("/Didiro/Deck1/Play")->removeObserver(watcher.get());
}

TEST_F(AutoPlayTest, ARejectedTrackIsSkippedWhenTheNextOneIsTriedAndPlays)
{
    setCurrentIndex(1);
    ASSERT_TRUE(advance(1, true));
    ASSERT_EQ(trackName(1), paths[1]);
    // The deck refuses the file: the pending entry moves aside and the next track is tried from
    // the idle thread's queue.
    deckprops::setOn(property("/Didiro/Deck1/RejectedContentFlash"), true);
    EXPECT_FALSE(control->isAutoPlayActive(0));
    // The queued retry runs (only queued calls are delivered here), then its advance.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    control->waitForAdvances();
    ASSERT_EQ(trackName(1), paths[2]) << "the rejected track 1 is skipped";
    control->fileLoaded(0, paths[2]);
    EXPECT_TRUE(deckprops::isOn(property("/Didiro/Deck1/Play"))) << "a retry plays";
}

TEST_F(AutoPlayTest, WithoutAListOrWithAnEmptyOneNothingStarts)
{
    control->setLibraryController(nullptr);
    EXPECT_FALSE(advance(1, true));
    auto empty = librarian::TrackCollection::create(
        drive.fixture.librarian, librarian::TrackCollection::MainDatabaseTracks, false);
    library->list = std::make_shared<ListController>(map.get(), empty);
    control->setLibraryController(library);
    EXPECT_FALSE(advance(1, true)) << "empty and its query not complete";
    EXPECT_FALSE(control->isAutoPlayActive(0));
    EXPECT_EQ(trackName(1), QString());
}
