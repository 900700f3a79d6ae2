// The hot-cue control on a real state map: the unload reset for a track deck and for another kind
// of deck, the release of the track's cue data, and storing, naming, colouring, moving, deleting
// and resetting hot cues against the track's cue data with the deck's real stack answering.
#include "didiro/deckparts/QuickCueControl.h"

#include "DeckPartsFixture.h"
#include "didiro/events/PositionModifierStack.h"
#include "didiro/trackdata/CueData.h"
#include "didiro/trackdata/tests/FileTrackData.h"
#include "statemap/translators/ColorTranslator.h"
#include "statemap/translators/IntegerTranslator.h"

#include <gtest/gtest.h>

using namespace deckparts_test;

namespace {

const std::string kTrackPath = "/Didiro/Deck1/Track/";

std::string cue(int n, const char* suffix = "")
{
    return kTrackPath + "QuickCue" + std::to_string(n) + suffix;
}

class QuickCueTest : public ::testing::Test, public DeckPartsFixture
{
protected:
    void build(int dspType)
    {
        setList("/Didiro/Mixer/Channel1/DSPType", dspType, {"Track", "SuperLooper", "BPC"});
        control = zul::make_ref<QuickCueControl>(trackNode.get(), map.get(), 0);
        trackData = zul::make_ref<FileTrackData>(QStringLiteral("/media/DEMO/a.mp3"), nullptr);
        control->setTrackData(trackData);
        control->setQuickCuesEditable(true);
        for (int n = 1; n <= QuickCueControl::CueCount; ++n) {
            twoState(cue(n, "Exists"))->setState(true);
            text(cue(n, "Name"))->setString(QStringLiteral("Drop %1").arg(n));
            text(cue(n, "Icon"))->setString(QStringLiteral("star"));
        }
    }
    bool editable(const std::string& path)
    {
        zul::refptr<Translator> t = property(path)->translator();
        auto* ext = dynamic_cast<ExternalControllerTranslator*>(t.get());
        return ext && ext->editable();
    }

    zul::refptr<QuickCueControl> control;
    zul::refptr<FileTrackData> trackData;
};

} // namespace

TEST_F(QuickCueTest, ResetOnATrackDeckKeepsNamesAndIcons)
{
    build(0);
    ASSERT_TRUE(control->isTrackDeck());
    ASSERT_TRUE(editable(cue(1)));
    control->resetForUnload();
    EXPECT_FALSE(control->hasTrack());
    EXPECT_EQ(control->trackData().get(), nullptr);
    for (int n = 1; n <= QuickCueControl::CueCount; ++n) {
        EXPECT_FALSE(isOn(cue(n, "Exists"))) << n;
        EXPECT_EQ(text(cue(n, "Name"))->string(), QStringLiteral("Drop %1").arg(n));
        EXPECT_EQ(text(cue(n, "Icon"))->string(), QStringLiteral("star"));
        EXPECT_FALSE(editable(cue(n))) << n;
        EXPECT_FALSE(editable(kTrackPath + "DeleteQuickCue" + std::to_string(n))) << n;
    }
}

TEST_F(QuickCueTest, ResetOnAnotherDeckKindClearsNamesAndIcons)
{
    build(1);
    ASSERT_FALSE(control->isTrackDeck());
    control->resetForUnload();
    for (int n = 1; n <= QuickCueControl::CueCount; ++n) {
        EXPECT_FALSE(isOn(cue(n, "Exists"))) << n;
        EXPECT_EQ(text(cue(n, "Name"))->string(), QString());
        EXPECT_EQ(text(cue(n, "Icon"))->string(), QStringLiteral("quickcue"));
    }
}

TEST_F(QuickCueTest, CueDataChangesAfterTheResetDoNotReachTheControl)
{
    build(0);
    // The names that build() typed in went into the cue data and came back as notices.
    const int typed = control->cueDataNotices();
    zul::refptr<CueData> cues = trackData->cueData();
    emit cues->changed();
    emit cues->changedRemotely(); // reaches all three slots
    // At least those four; the empty data also empties the slots, whose names go back into it.
    const int connected = control->cueDataNotices();
    EXPECT_GE(connected, typed + 4);
    control->resetForUnload();
    emit cues->changed();
    emit cues->nameChanged();
    emit cues->colorChanged();
    emit cues->changedRemotely();
    EXPECT_EQ(control->cueDataNotices(), connected);
}

TEST_F(QuickCueTest, HandingOverNewTrackDataLetsGoOfTheOld)
{
    build(0);
    zul::refptr<CueData> oldCues = trackData->cueData();
    auto next = zul::make_ref<FileTrackData>(QStringLiteral("/media/DEMO/b.mp3"), nullptr);
    control->setTrackData(next);
    const int before = control->cueDataNotices();
    emit oldCues->changed();
    EXPECT_EQ(control->cueDataNotices(), before);
    emit next->cueData()->nameChanged();
    EXPECT_EQ(control->cueDataNotices(), before + 1);
    control->disconnectCueData(zul::refptr<ITrackData>()); // nothing to let go of: no effect
    EXPECT_TRUE(control->hasTrack());
}

// ---- Storing, naming, moving and resetting hot cues ---------------------------------------------

namespace {

// The control on its deck's real stack: a press of an empty slot is answered by the stack's
// quick-cue modifier (dispatch) and completed on the idle step, as on the unit.
class QuickCueSlots : public QuickCueTest
{
protected:
    QuickCueSlots() : stack(zul::make_ref<PositionModifierStack>(0, 1)) {}
    void build()
    {
        setList("/Didiro/Mixer/Channel1/DSPType", 0, {"Track", "SuperLooper", "BPC"});
        control = zul::make_ref<QuickCueControl>(trackNode.get(), map.get(), 0);
        control->setDeck(QuickCueControl::Deck{stack, nullptr, nullptr});
        trackData = zul::make_ref<FileTrackData>(QStringLiteral("/media/DEMO/a.mp3"), nullptr);
        control->setTrackData(trackData);
    }
    // Presses the slot (1-based) and lets the deck answer.
    void press(int n)
    {
        twoState(cue(n))->setState(true);
        stack->eventManager().tryProcessEvents();
        stack->idle();
        twoState(cue(n))->setState(false);
    }
    zul::refptr<CueData> cues() const { return trackData->cueData(); }
    QColor colour(int n)
    {
        return property(cue(n, "Color"))->translatorAs<ColorTranslator>()->color();
    }
    void setColour(int n, const QColor& c)
    {
        property(cue(n, "Color"))->translatorAs<ColorTranslator>()->setColor(c);
    }
    int integer(const std::string& path)
    {
        return property(path)->translatorAs<IntegerTranslator>()->unnormalizedValue();
    }
    void setInteger(const std::string& path, int value)
    {
        property(path)->translatorAs<IntegerTranslator>()->setUnnormalized(value);
    }

    zul::refptr<PositionModifierStack> stack;
};

} // namespace

TEST_F(QuickCueSlots, AnEmptySlotStoresThePlayPositionWithItsNameAndSchemeColour)
{
    property("/Scheme/ActionPanel/PadPalette/Color3")
        ->setState(State::createColor(QColor(10, 20, 30, 255)));
    build();
    stack->setPosition(5.0); // 120 BPM at 44100 Hz: sample 110250
    press(3);
    EXPECT_TRUE(isOn(cue(3, "Exists")));
    EXPECT_EQ(text(cue(3, "Icon"))->string(), QString());
    EXPECT_EQ(colour(3), QColor(10, 20, 30, 255));
    EXPECT_EQ(cues()->position(2), 110250.0);
    EXPECT_EQ(cues()->name(2), "Cue 3");
    EXPECT_EQ(text(cue(3, "Name"))->string(), QStringLiteral("Cue 3"));
    EXPECT_EQ(integer(cue(3, "Position")), 110250);
    EXPECT_EQ(cues()->color(2), QColor(10, 20, 30, 255)) << "the colour reaches the data";

    // A name typed before the press is kept.
    text(cue(4, "Name"))->setString(QStringLiteral("Intro"));
    stack->setPosition(2.0);
    press(4);
    EXPECT_EQ(cues()->name(3), "Intro");
    EXPECT_EQ(cues()->position(3), 44100.0);

    // Renaming, recolouring and placing a stored slot go into the data.
    text(cue(3, "Name"))->setString(QStringLiteral("Drop"));
    setColour(3, QColor(200, 0, 0, 255));
    setInteger(cue(3, "SetPosition"), 22050);
    EXPECT_EQ(cues()->name(2), "Drop");
    EXPECT_EQ(cues()->color(2), QColor(200, 0, 0, 255));
    EXPECT_EQ(cues()->position(2), 22050.0);
    EXPECT_EQ(integer(cue(3, "Position")), 22050);
}

TEST_F(QuickCueSlots, MovingToAnEmptySlotMovesAndToAStoredOneSwaps)
{
    build();
    stack->setPosition(1.0);
    press(1);
    setColour(1, QColor(1, 2, 3, 255));
    // Slot 1 to the empty slot 5.
    setInteger(kTrackPath + "QuickCueMoveSource", 0);
    setInteger(kTrackPath + "QuickCueMoveDestination", 4);
    twoState(kTrackPath + "QuickCueMove")->setState(true);
    EXPECT_FALSE(isOn(kTrackPath + "QuickCueMove"));
    EXPECT_TRUE(isOn(cue(5, "Exists")));
    EXPECT_FALSE(isOn(cue(1, "Exists")));
    EXPECT_EQ(cues()->position(4), 22050.0);
    EXPECT_EQ(cues()->name(4), "Cue 1");
    EXPECT_EQ(cues()->color(4), QColor(1, 2, 3, 255));
    EXPECT_EQ(cues()->position(0), -1.0);
    EXPECT_EQ(text(cue(5, "Name"))->string(), QStringLiteral("Cue 1"));

    // Two stored slots swap in properties and data.
    stack->setPosition(3.0);
    press(2);
    setInteger(kTrackPath + "QuickCueMoveSource", 1);
    setInteger(kTrackPath + "QuickCueMoveDestination", 4);
    twoState(kTrackPath + "QuickCueMove")->setState(true);
    EXPECT_EQ(cues()->position(4), 66150.0);
    EXPECT_EQ(cues()->name(4), "Cue 2");
    EXPECT_EQ(cues()->position(1), 22050.0);
    EXPECT_EQ(cues()->name(1), "Cue 1");
    EXPECT_EQ(cues()->color(1), QColor(1, 2, 3, 255));
    EXPECT_TRUE(isOn(cue(2, "Exists")));
    EXPECT_TRUE(isOn(cue(5, "Exists")));
}

TEST_F(QuickCueSlots, DeleteResetAndQuickCuesThatArriveFromElsewhere)
{
    build();
    stack->setPosition(1.0);
    press(1);
    press(2);
    // Deleting an empty slot only resets the trigger.
    twoState(kTrackPath + "DeleteQuickCue6")->setState(true);
    EXPECT_FALSE(isOn(kTrackPath + "DeleteQuickCue6"));
    twoState(kTrackPath + "DeleteQuickCue1")->setState(true);
    EXPECT_FALSE(isOn(cue(1, "Exists")));
    EXPECT_EQ(colour(1).alpha(), 0);
    EXPECT_EQ(cues()->position(0), -1.0);
    EXPECT_EQ(cues()->name(0), "");

    // The reset empties the slots but leaves the data.
    twoState(kTrackPath + "ResetQuickCues")->setState(true);
    EXPECT_FALSE(isOn(kTrackPath + "ResetQuickCues"));
    EXPECT_FALSE(isOn(cue(2, "Exists")));
    EXPECT_EQ(text(cue(2, "Icon"))->string(), QStringLiteral("quickcue"));
    EXPECT_EQ(text(cue(2, "Name"))->string(), QString());
    EXPECT_EQ(cues()->position(1), 22050.0);

    // A cue that shows up in the data (another unit) fills its slot with its own colour.
    cues()->setColor(6, QColor(9, 8, 7, 255));
    cues()->setPosition(6, 4410.0);
    cues()->setName(6, "remote");
    emit cues()->changedRemotely();
    EXPECT_TRUE(isOn(cue(7, "Exists")));
    EXPECT_EQ(colour(7), QColor(9, 8, 7, 255));
    EXPECT_EQ(text(cue(7, "Name"))->string(), QStringLiteral("remote"));
    EXPECT_EQ(integer(cue(7, "Position")), 4410);
}

TEST_F(QuickCueSlots, OnAnotherDeckTypeNothingReacts)
{
    build();
    setList("/Didiro/Mixer/Channel1/DSPType", 1, {"Track", "SuperLooper", "BPC"});
    twoState(cue(3))->setState(true);
    stack->eventManager().tryProcessEvents();
    stack->idle();
    EXPECT_FALSE(isOn(cue(3, "Exists")));
    EXPECT_EQ(stack->eventManager().queuedEventCount(), 0);
}
