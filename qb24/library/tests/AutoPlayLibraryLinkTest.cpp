// Auto play over the library's facade: the browser's track list of a real drive library is the
// list followed, its next track goes onto the deck, the list's current row follows and auto play
// reads that row back through the list's own "CurrentIndex".
#include "DriveLibraryFixture.h"

#include "didiro/core/AutoPlayControl.h"
#include "didiro/core/LibraryControllerInterface.h"
#include "librarian/EDatabaseType.h"
#include "librarian/EListType.h"
#include "librarian/TrackCollection.h"
#include "library/LibrarianController.h"
#include "library/browser/LibrarianCollectionController.h"
#include "library/browser/LibrarianCollectionModel.h"
#include "statemap/base/GarbageCollection.h"
#include "statemap/translators/IntegerTranslator.h"
#include "statemap/translators/StringTranslator.h"
#include "statemap/tree/Property.h"
#include "statemap/tree/RefcountedStateNode.h"
#include "statemap/tree/State.h"
#include "statemap/tree/StateMap.h"

#include <QTest>

#include <gtest/gtest.h>

using librarytest::DriveLibraryFixture;

TEST(AutoPlayLibraryLinkTest, TheBrowsersListOffersItsNextTrackToTheDeck)
{
    DriveLibraryFixture f;
    ASSERT_TRUE(f.makeDemoDrive("DEMO"));
    f.start();
    ASSERT_TRUE(f.waitForRegistered({f.drive("DEMO")}));
    ASSERT_EQ(f.importDemoFolder("DEMO").size(), 3);
    for (int deck = 1; deck <= 2; ++deck) {
        const std::string d = "/Didiro/Deck" + std::to_string(deck);
        f.map->getProperty(d + "/Track/TrackName")->setState(State::makeString(""));
        f.map->getProperty(d + "/Track/TrackLoadSource")
            ->setState(State::createIntegerWithValue(0, 0, 10));
        f.map->getProperty(d + "/Track/PlayPauseLEDState")
            ->setState(State::makeTwoState(false, false, "Off", "On", false));
    }

    // The whole drive in the browser's list.
    LibrarianCollectionController* list = f.controller->collectionController();
    ASSERT_TRUE(f.showWholeDrive(list, "DEMO", 3));

    std::shared_ptr<LibraryControllerInterface> library = f.controller->libraryControllerInterface();
    ASSERT_TRUE(library);
    std::shared_ptr<CollectionControllerInterface> followed = library->collectionController();
    ASSERT_TRUE(followed);
    EXPECT_EQ(followed->statePath(), "/Client/Librarian/Collection");
    EXPECT_FALSE(followed->isPrepareList());
    EXPECT_FALSE(library->prepareListController());
    EXPECT_FALSE(library->isStreamingCollectionInUse());
    ASSERT_TRUE(followed->trackCollection());
    EXPECT_EQ(followed->trackCollection()->size(), 3u);

    // The first row is on deck 1: auto play offers the second.
    auto currentIndex = [&] {
        auto index = f.map->getProperty("/Client/Librarian/Collection/CurrentIndex")
                         ->translatorAs<IntegerTranslator>();
        return index ? index->unnormalizedValue() : -1;
    };
    list->setCurrentIndex(0);
    f.map->getProperty("/Didiro/Deck1/Track/TrackName")
        ->setState(State::makeString(list->trackPathAt(0)));
    auto didiro = zul::make_ref<RefcountedStateNode>(nullptr, "Didiro", f.map.get());
    auto control = zul::make_ref<AutoPlayControl>(didiro.get(), f.map.get(), f.controller.get());
    control->setLibraryController(library);
    EXPECT_TRUE(control->internalAdvance(0, true, false));
    auto trackName =
        f.map->getProperty("/Didiro/Deck1/Track/TrackName")->translatorAs<StringTranslator>();
    ASSERT_TRUE(trackName);
    EXPECT_EQ(trackName->string(), list->trackPathAt(1));
    EXPECT_TRUE(control->isAutoPlayActive(0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return currentIndex() == 1; }, 30000));

    // Auto play follows the list's current row: deck 2 gets the row after the one on deck 1.
    EXPECT_TRUE(control->internalAdvance(1, true, false));
    auto secondName =
        f.map->getProperty("/Didiro/Deck2/Track/TrackName")->translatorAs<StringTranslator>();
    ASSERT_TRUE(secondName);
    EXPECT_EQ(secondName->string(), list->trackPathAt(2));
    ASSERT_TRUE(QTest::qWaitFor([&] { return currentIndex() == 2; }, 30000));

    control->waitForAdvances();
    zul::refptr<zul::Irefcounted> last(control.get());
    control.reset();
    zul::GarbageCollection::destroyObject(last, true);
}
