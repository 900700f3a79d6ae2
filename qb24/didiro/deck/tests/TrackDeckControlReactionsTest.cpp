// The track deck control's reactions to its properties, on the real property tree with the
// events it posts recorded from the deck's real event manager.

#include "didiro/deck/tests/TrackDeckControlFixture.h"

#include "didiro/deck/DeckProperties.h"
#include "didiro/events/PositionModifierStack.h"
#include "didiro/events/NudgeEvents.h"
#include "didiro/events/ScratchEvents.h"
#include "didiro/events/TrackDeckEvents.h"
#include "statemap/translators/ExternalControllerTranslator.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <cmath>

using namespace tdc;

namespace {

class Reactions : public ::testing::Test
{
protected:
    Reactions() : log(f.trackDeck().eventManager()) {}

    // Dispatches what the control posted (as the audio thread does) and completes it.
    std::vector<std::string> drain()
    {
        f.pump();
        std::vector<std::string> names = log.names();
        log.clear();
        return names;
    }
    void press(const std::string& name)
    {
        f.setOn(name, true);
        f.setOn(name, false);
    }

    ControlFixture f;
    EventLog log;
};

} // namespace

TEST_F(Reactions, KeyLockChangeIsSwallowedOnceAfterConstruction)
{
    drain();
    f.setOn("KeyLock", false);
    EXPECT_TRUE(drain().empty());
    EXPECT_FALSE(f.isOn("IgnoreNextKeyLockEvent"));

    f.setOn("KeyLock", true);
    f.trackDeck().eventManager().tryProcessEvents();
    EXPECT_EQ(log.values("KeyLockActive"), std::vector<double>{1.0});
    EXPECT_EQ(drain(), (std::vector<std::string>{"KeyLockActive"}));
    EXPECT_EQ(f.integer("KeyOffset"), 0);
}

TEST_F(Reactions, IncrementKeyTwiceRaisesTheTuneByTwoSemitones)
{
    drain();
    press("IncrementKey");
    const std::vector<std::string> first = drain();
    press("IncrementKey");
    drain();
    EXPECT_NEAR(f.unnormalized("Tune"), 2.0f, 1e-4);
    EXPECT_NEAR(f.control().tune(), 2.0, 1e-4);
    // Releasing the button changes nothing: one pitch change per press.
    EXPECT_EQ(first, (std::vector<std::string>{"PitchChanged"}));
    press("DecrementKey");
    drain();
    EXPECT_NEAR(f.unnormalized("Tune"), 1.0f, 1e-4);
}

TEST_F(Reactions, ATuneChangePostsThePitchRatio)
{
    drain();
    deckprops::setUnnormalized(zul::refptr<Property>(f.prop("Tune")), 2.0f);
    EXPECT_EQ(drain(), (std::vector<std::string>{"PitchChanged"}));
    ASSERT_EQ(log.values("PitchChanged").size(), 0u); // cleared by drain
    deckprops::setUnnormalized(zul::refptr<Property>(f.prop("Tune")), -1.0f);
    f.trackDeck().eventManager().tryProcessEvents();
    ASSERT_EQ(log.values("PitchChanged").size(), 1u);
    EXPECT_NEAR(log.values("PitchChanged")[0], 1.0 / 1.05946309435, 1e-9);
    // The same tune again posts nothing.
    deckprops::setUnnormalized(zul::refptr<Property>(f.prop("Tune")), -1.0f);
    drain();
    EXPECT_TRUE(log.names().empty());
}

TEST_F(Reactions, DecimalKeyResetKeepsOnlyTheCents)
{
    struct Case
    {
        float tune;
        float expected;
    };
    for (const Case& c :
         std::vector<Case>{{2.3f, 0.3f}, {2.7f, -0.3f}, {3.005f, 0.0f}, {-1.25f, -0.25f}}) {
        SCOPED_TRACE(c.tune);
        deckprops::setUnnormalized(zul::refptr<Property>(f.prop("Tune")), c.tune);
        f.setOn("KeyResetDecimal", true);
        EXPECT_NEAR(f.unnormalized("Tune"), c.expected, 0.011f);
        f.setOn("KeyResetDecimal", false);
    }
    f.setOn("KeyReset", true);
    EXPECT_NEAR(f.unnormalized("Tune"), 0.0f, 1e-4);
}

TEST_F(Reactions, NudgeButtonsHoldTheFactorOfTheButtonStillHeld)
{
    drain();
    f.setOn("NudgeForward", true);
    f.setOn("NudgeBackward", true);
    f.setOn("NudgeForward", false);
    EXPECT_EQ(drain(),
              (std::vector<std::string>{"NudgeStart", "Nudge", "NudgeStart", "Nudge", "Nudge"}));
    f.setOn("NudgeBackward", false);
    EXPECT_EQ(drain(), (std::vector<std::string>{"NudgeStop", "Nudge"}));
}

TEST_F(Reactions, NudgeFactors)
{
    std::vector<double> factors;
    struct Recorder
    {
        std::vector<double>* out;
        void onNudge(NudgeEvents::Nudge& e) { out->push_back(e.value); }
    } recorder{&factors};
    f.trackDeck().eventManager().addHandler(&recorder, &Recorder::onNudge);
    f.setOn("NudgeForward", true);
    f.setOn("NudgeBackward", true);
    f.setOn("NudgeBackward", false);
    f.setOn("NudgeForward", false);
    f.trackDeck().eventManager().tryProcessEvents();
    f.trackDeck().eventManager().removeHandler(&recorder, &Recorder::onNudge);
    f.pump();
    EXPECT_EQ(factors, (std::vector<double>{1.075, 0.925, 1.075, 1.0}));
}

TEST_F(Reactions, DirectionAndBleepLockEachOther)
{
    drain();
    f.setOn("Direction", true);
    EXPECT_FALSE(f.editable("Bleep"));
    f.trackDeck().eventManager().tryProcessEvents();
    EXPECT_EQ(log.values("DirectionChange"), std::vector<double>{1.0}); // backward, not momentary
    EXPECT_EQ(drain(), (std::vector<std::string>{"DirectionChange"}));
    // Bleep is locked while playing backwards: pressing it posts nothing.
    f.setOn("Bleep", true);
    EXPECT_TRUE(drain().empty());
    f.setOn("Bleep", false);
    f.setOn("Direction", false);
    EXPECT_TRUE(f.editable("Bleep"));
    drain();

    f.setOn("Bleep", true);
    EXPECT_FALSE(f.editable("Direction"));
    f.setOn("Bleep", false);
    EXPECT_TRUE(f.editable("Direction"));
}

TEST_F(Reactions, SeekAndSlipButtonsPostTheirEvents)
{
    drain();
    f.setOn("SeekForward", true);
    f.setOn("SeekForward", false);
    f.setOn("SlipMode", true);
    EXPECT_EQ(drain(),
              (std::vector<std::string>{"SeekForwardStart", "SeekForwardStop", "SlipActive"}));
    EXPECT_TRUE(f.control().isSlipModeOn());
}

TEST_F(Reactions, PlatterMotorPermissionAndRampTime)
{
    struct Case
    {
        bool motor, layer, outOfRange, allowed;
    };
    const std::vector<Case> cases = {{true, true, false, true},
                                     {true, true, true, false},
                                     {false, true, false, false},
                                     {true, false, false, false}};
    for (const Case& c : cases) {
        auto set = [&](const char* name, bool on) {
            f.at(std::string("/Didiro/Deck1/") + name)
                ->setState(State::makeTwoState(on, false, "Off", "On", false));
        };
        set("ExternalPlatterSpeedOutOfRange", c.outOfRange);
        set("ExternalPlatterLayerActive", c.layer);
        set("ExternalPlatterMotorOn", c.motor);
        EXPECT_EQ(f.control().isPlatterDriving(), c.allowed);
    }
}

TEST_F(Reactions, QuantizeToGridWithAnOffState)
{
    DeckSetup setup;
    setup.configuration["QuantizeIncludesOffState"] = QStringLiteral("true");
    ControlFixture g(setup);
    const QStringList entries{"Off", "1", "2", "4", "8", "32"};
    struct Case
    {
        int index;
        double value;
    };
    for (const Case& c : std::vector<Case>{{0, 0.0}, {3, 4.0}, {1, 1.0}, {5, 32.0}}) {
        g.at("/Client/Preferences/Profile/Application/QuantizeToGrid")
            ->setState(State::makeStringList(c.index, 0, entries, false));
        EXPECT_DOUBLE_EQ(g.trackDeck().stack().quantizer().value.load(), c.value) << c.index;
    }
    // With the off state in the list the master switch is not observed.
    g.at("/Didiro/Master/QuantizeEnabled")
        ->setState(State::makeTwoState(false, false, "", "", false));
    EXPECT_DOUBLE_EQ(g.trackDeck().stack().quantizer().value.load(), 32.0);
}

TEST_F(Reactions, QuantizeToGridFollowsTheMasterSwitch)
{
    const QStringList entries{"1", "2", "4", "8", "32"};
    f.at("/Didiro/Master/QuantizeEnabled")
        ->setState(State::makeTwoState(true, false, "Off", "On", false));
    f.at("/Client/Preferences/Profile/Application/QuantizeToGrid")
        ->setState(State::makeStringList(2, 0, entries, false));
    EXPECT_DOUBLE_EQ(f.trackDeck().stack().quantizer().value.load(), 4.0);
    f.at("/Didiro/Master/QuantizeEnabled")
        ->setState(State::makeTwoState(false, false, "Off", "On", false));
    EXPECT_DOUBLE_EQ(f.trackDeck().stack().quantizer().value.load(), 0.0);
}

TEST(TrackDeckControlConstruction, RampDownPathFollowsTheConfiguration)
{
    struct Case
    {
        const char* perLayer;
        const char* perDeck;
        const char* layers;
        int decks;
        int deck;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"false", "true", "true", 4, 1, "/Client/Preferences/RampDownTime/DeckRight"},
        {"false", "true", "true", 4, 2, "/Client/Preferences/RampDownTime/DeckLeft"},
        {"false", "true", "true", 2, 0, "/Client/Preferences/RampDownTime"},
        {"false", "true", "false", 2, 1, "/Client/Preferences/RampDownTime/DeckRight"},
        {"true", "true", "true", 4, 2, "/Client/Preferences/RampDownTime/Deck3"},
        {"false", "false", "false", 2, 0, "/Client/Preferences/RampDownTime"},
    };
    for (const Case& c : cases) {
        DeckSetup setup;
        setup.numberOfDecks = c.decks;
        setup.configuration["RampDownTimePerLayer"] = c.perLayer;
        setup.configuration["RampDownTimePerDeck"] = c.perDeck;
        setup.configuration["HasDeckLayers"] = c.layers;
        ControlFixture f(setup, c.deck + 1);
        EXPECT_EQ(f.control(c.deck).rampDownTimePath(), c.expected) << c.decks << " " << c.deck;
    }
}

TEST(TrackDeckControlConstruction, HandlersAreRegisteredOnceAndRemovedWithTheControl)
{
    ControlFixture f;
    EventManager& m = f.trackDeck().eventManager();
    EXPECT_EQ(m.handlerCount<ScratchEvents::Start>(EventManager::Registry::Completion), 1u);
    EXPECT_EQ(m.handlerCount<TrackDeckEvents::Load>(EventManager::Registry::Completion), 2u)
        << "the control's and the transport's";
    zul::refptr<TrackDeck> deck = f.control().getTrackDeck();
    f.controls[0]->detachFromParent(false);
    f.controls.clear();
    QCoreApplication::processEvents();
    EXPECT_EQ(
        deck->eventManager().handlerCount<ScratchEvents::Start>(EventManager::Registry::Completion),
        0u);
}

TEST(TrackDeckControlConstruction, SavedValuesAreKeptWhereThePropertyIsPersistent)
{
    // Values present in the tree before the control is built (as a loaded state file leaves
    // them): kept for persistent properties without the force flag, replaced otherwise.
    DeckSetup setup;
    ControlFixture probe(setup, 0);
    auto preset = [&](const char* name, const State& state) {
        probe.at(std::string("/Didiro/Deck1/Track/") + name)->setState(state);
    };
    preset("ShowFileLoadError", State::createIntegerWithValue(5, 0, 8));
    preset("KeyLock", State::makeTwoState(false, true, "Off", "On", false));
    preset("SlipMode", State::makeTwoState(true, false, "Off", "On", false));
    preset("TrackName", State::makeString("/old/track.mp3"));
    auto node = zul::make_ref<RefcountedStateNode>(probe.didiro.get(), "Deck1", probe.map.get());
    auto slider = zul::make_ref<SpeedSliderControl>(node.get(), probe.map.get(), 0);
    auto control = zul::make_ref<TrackDeckControl>(
        probe.factory, node.get(), 0, probe.map.get(), probe.timer.get(), slider,
        zul::refptr<MixerChannelControl>(), zul::refptr<AutoPlayControlInterface>(),
        zul::refptr<DeckDeviceHost>());
    EXPECT_EQ(deckprops::integer(zul::refptr<Property>(probe.prop("ShowFileLoadError"))), 5);
    EXPECT_FALSE(deckprops::isOn(zul::refptr<Property>(probe.prop("KeyLock"))));
    EXPECT_FALSE(deckprops::isOn(zul::refptr<Property>(probe.prop("SlipMode"))));
    EXPECT_TRUE(deckprops::text(zul::refptr<Property>(probe.prop("TrackName"))).isEmpty());
    control->detachFromParent(false);
}

TEST(TrackDeckControlMetadata, RatingAndPlayedMarkOnlyReachTheLoadedTrack)
{
    ControlFixture f;
    const QString a = f.writeWav(QStringLiteral("a.wav"), makeSine(220.0, 2.0, 44100));
    const QString b = f.writeWav(QStringLiteral("b.wav"), makeSine(330.0, 2.0, 44100));
    ASSERT_TRUE(f.load(a));
    zul::refptr<TaggedTrackData> track = f.factory->trackDataFor(a);

    deckprops::setInteger(zul::refptr<Property>(f.prop("Rating")), 80);
    EXPECT_EQ(track->rating(), 80);
    EXPECT_EQ(track->ratingWrites(), 1);

    // The same value again is not written.
    deckprops::setInteger(zul::refptr<Property>(f.prop("Rating")), 80);
    EXPECT_EQ(track->ratingWrites(), 1);

    // Played marking once, until the played tracks are reset.
    f.setOn("TrackWasPlayed", true);
    f.setOn("TrackWasPlayed", false);
    f.setOn("TrackWasPlayed", true);
    EXPECT_EQ(track->userValueWrites(), 1);
    f.at("/Client/Librarian/ResetPlayedTracks")
        ->setState(State::makeTwoState(true, false, "", "", false));
    f.setOn("TrackWasPlayed", false);
    f.setOn("TrackWasPlayed", true);
    EXPECT_EQ(track->userValueWrites(), 2);

    // While another track is being loaded the old one takes no rating.
    f.factory->closeGate();
    f.setText("TrackName", b);
    ASSERT_TRUE(f.factory->waitForWaitingRequest());
    deckprops::setInteger(zul::refptr<Property>(f.prop("Rating")), 20);
    EXPECT_EQ(track->rating(), 80);
    f.factory->openGate();
    f.waitFor([&] { return f.control().loadedPath() == b; });
}

TEST(TrackDeckControlMetadata, OriginalKeyEntriesAreCheckedAndWrittenBack)
{
    ControlFixture f;
    const QString a = f.writeWav(QStringLiteral("k.wav"), makeSine(220.0, 2.0, 44100));
    ASSERT_TRUE(f.load(a));
    zul::refptr<TaggedTrackData> track = f.factory->trackDataFor(a);

    f.setText("SetOriginalKey", QStringLiteral("Am"));
    EXPECT_EQ(f.text("OriginalKey"), QStringLiteral("Am"));
    EXPECT_EQ(track->trackKey(), 1); // Am is the relative minor of C: stored index 1
    // An unknown entry is replaced by the current key.
    f.setText("SetOriginalKey", QStringLiteral("H#"));
    EXPECT_EQ(f.text("SetOriginalKey"), QStringLiteral("Am"));
    EXPECT_EQ(f.text("OriginalKey"), QStringLiteral("Am"));
    EXPECT_EQ(track->trackKeyWrites(), 1);
    // An empty entry clears the key.
    f.setText("SetOriginalKey", QString());
    EXPECT_TRUE(f.text("OriginalKey").isEmpty());
    EXPECT_EQ(track->trackKey(), -1);
}

TEST(TrackDeckControlScratch, ScratchStartAndStopShowInScratching)
{
    ControlFixture f;
    f.control().scratchStart();
    f.pump();
    f.pump();
    EXPECT_TRUE(f.isOn("Scratching"));
    f.control().scratchStop();
    f.pump();
    f.pump();
    EXPECT_FALSE(f.isOn("Scratching"));

    f.control().startMovePaused();
    EXPECT_TRUE(f.trackDeck().isMovePaused());
    f.control().stopMovePaused();
    EXPECT_FALSE(f.trackDeck().isMovePaused());
}

TEST(TrackDeckControlMetadata, TheKeyDisplayFollowsTheKeyAndTheTune)
{
    ControlFixture f;
    const QString a = f.writeWav(QStringLiteral("key.wav"), makeSine(220.0, 2.0, 44100));
    ASSERT_TRUE(f.load(a));
    ASSERT_TRUE(f.control().keyLockState());

    f.setText("SetOriginalKey", QStringLiteral("Am"));
    EXPECT_EQ(f.text("CurrentKey"), QStringLiteral("Am"));
    EXPECT_EQ(f.integer("CurrentKeyIndex"), 9 + 12);
    EXPECT_EQ(f.text("PrevKey"), QStringLiteral("G#m"));
    EXPECT_EQ(f.text("NextKey"), QStringLiteral("A#m"));

    // One semitone up with key lock on: the shown key moves with the tune.
    deckprops::setUnnormalized(zul::refptr<Property>(f.prop("Tune")), 1.0f);
    EXPECT_EQ(f.text("CurrentKey"), QStringLiteral("A#m"));
    EXPECT_EQ(f.integer("KeyOffset"), 1);
    // At the top of the range there is no next key.
    deckprops::setUnnormalized(zul::refptr<Property>(f.prop("Tune")), 12.0f);
    EXPECT_TRUE(f.text("NextKey").isEmpty());
    EXPECT_EQ(f.text("PrevKey"), QStringLiteral("G#m"));
    EXPECT_EQ(f.text("CurrentKey"), QStringLiteral("Am"));

    // Only the tempo changing while key lock is on changes no key.
    deckprops::setUnnormalized(zul::refptr<Property>(f.prop("Tune")), 0.0f);
    f.sliders[0]->setSpeed(false, 1.0595);
    f.control().updateKeyDisplay();
    EXPECT_EQ(f.text("CurrentKey"), QStringLiteral("Am"));

    // Without key lock the key follows the tempo: a semitone faster shows the key a semitone up.
    f.setOn("KeyLock", false); // swallowed once after construction
    f.setOn("KeyLock", true);
    f.setOn("KeyLock", false);
    ASSERT_TRUE(f.waitFor([&] { return !f.control().keyLockState(); }));
    f.control().updateKeyDisplay();
    EXPECT_EQ(f.text("CurrentKey"), QStringLiteral("A#m"));
}

// "NextTrack" and "PreviousTrack" are refused while auto-play drives the deck; otherwise each
// press asks the auto-play control to move once.
TEST_F(Reactions, TrackSkipsAreRefusedWhileAutoPlayDrivesTheDeck)
{
    struct Case
    {
        const char* button;
        bool autoPlayActive;
        int advances;
    };
    const Case cases[] = {
        {"NextTrack", false, 1},
        {"NextTrack", true, 0},
        {"PreviousTrack", false, 1},
        {"PreviousTrack", true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.button) + (c.autoPlayActive ? " with auto-play" : ""));
        f.autoPlay->active = c.autoPlayActive;
        const int before = f.autoPlay->advances.load();
        press(c.button);
        QCoreApplication::processEvents();
        EXPECT_EQ(f.autoPlay->advances.load() - before, c.advances);
        EXPECT_FALSE(f.isOn(c.button));
    }
}
