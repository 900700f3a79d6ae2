// Hot cues set through a deck's hot-cue control on a library track: the cue goes into the track's
// cue data, is saved to its row of the drive's library, and a fresh librarian's track data shows
// it in the slots again after a load; a deleted hot cue is gone from the row.
#include "LibraryTrackFixture.h"

#include "didiro/deckparts/QuickCueControl.h"
#include "didiro/events/PositionModifierStack.h"
#include "didiro/trackdata/CueData.h"
#include "didiro/trackdata/ITrackDataFactory.h"
#include "statemap/translators/BrellixTranslatorFactory.h"
#include "statemap/translators/IntegerTranslator.h"
#include "statemap/translators/StringTranslator.h"
#include "statemap/translators/TwoStateTranslator.h"
#include "statemap/tree/BrellixStateMap.h"
#include "statemap/tree/RefcountedStateNode.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

using namespace librarytest;

namespace {

// One deck's hot-cue control on its own property tree and stack.
struct HotCueDeck
{
    HotCueDeck()
        : factory(new BrellixTranslatorFactory), map(new BrellixStateMap(factory.get())),
          didiro(zul::make_ref<RefcountedStateNode>(nullptr, "Didiro", map.get())),
          deck(zul::make_ref<RefcountedStateNode>(didiro.get(), "Deck1", map.get())),
          track(zul::make_ref<RefcountedStateNode>(deck.get(), "Track", map.get())),
          stack(zul::make_ref<PositionModifierStack>(0, 1)),
          control(zul::make_ref<QuickCueControl>(track.get(), map.get(), 0))
    {
        control->setDeck(QuickCueControl::Deck{stack, nullptr, nullptr});
    }
    ~HotCueDeck() { control->setDeck(QuickCueControl::Deck{}); }

    Property* at(const std::string& name) const
    {
        return map->getProperty("/Didiro/Deck1/Track/" + name);
    }
    bool isOn(const std::string& name) const
    {
        zul::refptr<TwoStateTranslator> t = at(name)->translatorAs<TwoStateTranslator>();
        return t && t->state();
    }
    void setOn(const std::string& name, bool on) const
    {
        at(name)->translatorAs<TwoStateTranslator>()->setState(on);
    }
    QString text(const std::string& name) const
    {
        return at(name)->translatorAs<StringTranslator>()->string();
    }
    int integer(const std::string& name) const
    {
        return at(name)->translatorAs<IntegerTranslator>()->unnormalizedValue();
    }
    // Presses and releases a slot; the stack answers and completes the request.
    void press(int slot)
    {
        const std::string name = "QuickCue" + std::to_string(slot);
        setOn(name, true);
        stack->eventManager().tryProcessEvents();
        stack->idle();
        setOn(name, false);
    }

    zul::refptr<TranslatorFactory> factory;
    zul::refptr<StateMap> map;
    zul::refptr<RefcountedStateNode> didiro, deck, track;
    zul::refptr<PositionModifierStack> stack;
    zul::refptr<QuickCueControl> control;
};

} // namespace

TEST(HotCuesInTheLibrary, AHotCueIsSavedToTheTracksRowAndShownAgainAfterALoad)
{
    LibraryTrackFixture fx;
    const QString path = fx.writeWav("USB1", "Music/a.wav", 4.0);
    auto track = fx.addTrack(*fx.librarian, "USB1", path);
    ASSERT_TRUE(track);
    auto factory = fx.makeFactory(fx.librarian);
    zul::refptr<ITrackData> trackData = factory->createTrackData(path);
    ASSERT_TRUE(trackData);

    SaveWatcher watcher(fx.librarian);
    QSignalSpy saves(&watcher, &SaveWatcher::saved);
    {
        HotCueDeck deck;
        deck.control->setTrackData(trackData);
        // Beat 1.5 of the 120 BPM default grid at 44100 Hz.
        deck.stack->setPosition(1.5);
        deck.press(2);
        ASSERT_TRUE(deck.isOn("QuickCue2Exists"));
        deck.stack->setPosition(3.0);
        deck.press(5);
        ASSERT_TRUE(deck.isOn("QuickCue5Exists"));
        ASSERT_TRUE(saves.wait(10000));
        // A deleted hot cue leaves the row too.
        QSignalSpy moreSaves(&watcher, &SaveWatcher::saved);
        deck.setOn("DeleteQuickCue5", true);
        ASSERT_TRUE(moreSaves.wait(10000));
        settle();
        deck.control->resetForUnload();
    }

    auto library = fx.makeLibrarian();
    ASSERT_TRUE(fx.mainDatabase(*library, "USB1"));
    auto secondFactory = fx.makeFactory(library);
    zul::refptr<ITrackData> reread = secondFactory->createTrackData(path);
    ASSERT_TRUE(reread);
    EXPECT_EQ(reread->cueData()->position(1), 33075.0);
    EXPECT_EQ(reread->cueData()->name(1), "Cue 2");
    EXPECT_EQ(reread->cueData()->position(4), -1.0);

    HotCueDeck later;
    later.control->setTrackData(reread);
    EXPECT_TRUE(later.isOn("QuickCue2Exists"));
    EXPECT_EQ(later.text("QuickCue2Name"), QStringLiteral("Cue 2"));
    EXPECT_EQ(later.integer("QuickCue2Position"), 33075);
    EXPECT_EQ(later.text("QuickCue2Icon"), QString());
    EXPECT_FALSE(later.isOn("QuickCue5Exists"));
    EXPECT_FALSE(later.isOn("QuickCue1Exists"));
}
