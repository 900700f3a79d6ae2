// The deck pad control: eight generic pads whose redirects follow the deck type and the selected
// pad view, the slicer and loop side effects of switching views, and the view lock while the beat
// grid is edited.
#include "didiro/deckcontrol/DeckPad.h"
#include "didiro/deckcontrol/DeckPadControl.h"
#include "statemap/translators/ActionHoldTranslator.h"

#include "DeckControlTestSupport.h"

namespace {

using deckcontroltest::MapFixture;

class DeckPadControlTest : public MapFixture
{
protected:
    DeckPadControlTest()
        : deck(new RefcountedStateNode(didiro.get(), "Deck1", map.get())),
          type(map->getProperty("/Didiro/Deck1/Type"))
    {
        type->setState(State::makeStringList(
            QStringList{QStringLiteral("Track Deck"), QStringLiteral("Clip Deck"),
                        QStringLiteral("BPC Deck"), QStringLiteral("Other")}));
        // The track deck's slicer and loop properties that the pad control acts on.
        for (const char* name : {"Slicer/Active", "Slicer/Fixed", "LoopInState"})
            setSwitch(std::string("/Didiro/Deck1/Track/") + name, false);
        for (const char* name : {"LoopRegionCancel", "DeleteLoopIn"})
            property(std::string("/Didiro/Deck1/Track/") + name)
                ->setState(State::makeActionTrigger("Off", "On"));
        for (int k = 1; k <= 8; ++k)
            property("/Didiro/Deck1/Track/Loop/QuickLoop" + std::to_string(k))
                ->setState(State::createHoldButton("Up", "Down"));
        pads =
            zul::refptr<DeckPadControl>(new DeckPadControl(deck.get(), type, map.get(), 0, "Pads"));
        deck->addChild(pads.get());
    }
    void selectType(int i) { type->translatorAs<StringListTranslator>()->setIndex(i); }
    void selectView(const char* name) { view()->setString(QString::fromLatin1(name)); }
    zul::refptr<StringListTranslator> view()
    {
        return property("/Didiro/Deck1/Pads/View")->translatorAs<StringListTranslator>();
    }
    std::string pad(int n, const char* column)
    {
        return target("/Didiro/Deck1/Pads/Pad" + std::to_string(n) + "/" + column);
    }
    int realPad(int n)
    {
        return integer("/Didiro/Deck1/Pads/Pad" + std::to_string(n) + "/RealPadIndex");
    }

    zul::refptr<RefcountedStateNode> deck;
    zul::refptr<Property> type;
    zul::refptr<DeckPadControl> pads;
};

TEST_F(DeckPadControlTest, TheFirstViewOfTheDeckTypeIsAppliedAtOnce)
{
    ASSERT_EQ(pads->pads().size(), 8u);
    EXPECT_EQ(view()->entries(),
              QStringList({"CUES", "LOOPS", "MANUAL", "AUTO", "ROLL", "SLICER", "FIXED"}));
    EXPECT_EQ(pads->appliedViewIndex(), 0);
    EXPECT_EQ(pad(3, "Action"), "/Didiro/Deck1/Track/QuickCue3");
    EXPECT_EQ(pad(3, "ShiftAction"), "/Didiro/Deck1/Track/DeleteQuickCue3");
    // The flash column exists with empty entries: the pad flashes with its quick cue.
    EXPECT_EQ(pad(1, "Flash"), "/Didiro/Deck1/Track/QuickCue1");
    EXPECT_EQ(pad(8, "Icon"), "/Didiro/Deck1/Track/QuickCue8Icon");
    EXPECT_EQ(pad(8, "BackgroundActive"), "");
    EXPECT_EQ(realPad(8), 7);

    // A pad's redirect reaches the bound property.
    property("/Didiro/Deck1/Track/QuickCue2Name")->setState(State::makeString("Drop"));
    EXPECT_EQ(text("/Didiro/Deck1/Pads/Pad2/Label"), QStringLiteral("Drop"));
}

TEST_F(DeckPadControlTest, ViewsAndDeckTypesRebindThePads)
{
    selectView("MANUAL");
    EXPECT_EQ(pad(1, "State"), "/Didiro/Deck1/Track/HalveLoop");
    EXPECT_EQ(pad(5, "State"), "/Didiro/Deck1/Track/LoopInState");
    EXPECT_EQ(pad(5, "ShiftAction"), "/Didiro/Deck1/Track/DeleteLoopIn");
    EXPECT_EQ(pad(7, "State"), "/Didiro/Deck1/Track/LoopEnableState");

    selectView("ROLL");
    EXPECT_EQ(pad(4, "ShiftAction"), "/Didiro/Deck1/Track/Loop/QuickLoop4");
    EXPECT_EQ(pad(4, "State"), ""); // no state column

    // The sampler deck: its group, first view at once; the lower row starts at real pad 8.
    selectType(1);
    EXPECT_EQ(view()->entries(), QStringList({"TOP", "BOTTOM"}));
    EXPECT_EQ(pad(1, "Action"), "/Didiro/Deck1/Sampler/Pad1/Play");
    selectView("BOTTOM");
    EXPECT_EQ(pad(1, "Action"), "/Didiro/Deck1/Sampler/Pad9/Play");
    EXPECT_EQ(realPad(1), 8);

    selectType(2);
    EXPECT_EQ(pad(2, "Flash"), "/Didiro/Deck1/BPC/Pad2/SampleTriggered");

    // A type without pad views leaves every pad unbound.
    selectType(3);
    EXPECT_TRUE(view()->entries().isEmpty());
    for (int n = 1; n <= 8; ++n) {
        EXPECT_EQ(pad(n, "Action"), "");
        EXPECT_EQ(realPad(n), 0); // -1, kept within the property's range
    }
}

TEST_F(DeckPadControlTest, EnteringAndLeavingTheSlicerViews)
{
    // ROLL -> SLICER releases a held roll and switches the slicer on (not fixed).
    selectView("ROLL");
    property("/Didiro/Deck1/Track/Loop/QuickLoop8")
        ->translatorAs<ActionHoldTranslator>()
        ->setState(true);
    selectView("SLICER");
    EXPECT_FALSE(isOn("/Didiro/Deck1/Track/Loop/QuickLoop8"));
    EXPECT_TRUE(isOn("/Didiro/Deck1/Track/Slicer/Active"));
    EXPECT_FALSE(isOn("/Didiro/Deck1/Track/Slicer/Fixed"));

    // SLICER -> FIXED leaves the slicer on and makes it fixed; FIXED -> CUES turns it off.
    selectView("FIXED");
    EXPECT_TRUE(isOn("/Didiro/Deck1/Track/Slicer/Active"));
    EXPECT_TRUE(isOn("/Didiro/Deck1/Track/Slicer/Fixed"));
    selectView("CUES");
    EXPECT_FALSE(isOn("/Didiro/Deck1/Track/Slicer/Active"));

    // MANUAL -> FIXED with a pending loop-in drops it.
    auto deleteLoopIn =
        deckcontroltest::PressCounter::watch(property("/Didiro/Deck1/Track/DeleteLoopIn"));
    selectView("MANUAL");
    setSwitch("/Didiro/Deck1/Track/LoopInState", true);
    setSwitch("/Didiro/Deck1/Track/Slicer/Fixed", false);
    selectView("FIXED");
    EXPECT_EQ(deleteLoopIn->presses(), 1);
    EXPECT_TRUE(isOn("/Didiro/Deck1/Track/Slicer/Fixed"));
    EXPECT_TRUE(isOn("/Didiro/Deck1/Track/Slicer/Active"));

    // The slicer's fixed flag switched on elsewhere selects "FIXED".
    selectView("LOOPS");
    setSwitch("/Didiro/Deck1/Track/Slicer/Fixed", true);
    EXPECT_EQ(view()->toString(), QStringLiteral("FIXED"));
}

TEST_F(DeckPadControlTest, BeatGridEditingAndThePadLockReturnToTheFirstView)
{
    selectView("AUTO");
    EXPECT_EQ(pad(1, "Action"), "/Didiro/Deck1/Track/SetAutoLoop4");
    EXPECT_EQ(pad(8, "BackgroundActive"), "/Didiro/Deck1/Track/SetAutoLoopState11");
    setSwitch("/GUI/TrackDeckEditBPM1", true);
    EXPECT_EQ(view()->index(), 0);
    EXPECT_FALSE(view()->editable());
    setSwitch("/GUI/TrackDeckEditBPM1", false);
    EXPECT_TRUE(view()->editable());

    selectView("LOOPS");
    setSwitch("/Client/Preferences/Profile/Application/PadLock", true);
    EXPECT_EQ(view()->index(), 0);
}

} // namespace
