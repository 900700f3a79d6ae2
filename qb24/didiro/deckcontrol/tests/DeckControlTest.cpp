// The deck control on a real state map, with its real track deck control, mixer control and
// didiro timer (whose idle queue the test runs): what a deck is built of per configuration,
// loading by path, unloading, deck type switching and refusal, "Play" following and driving the
// track deck's transport, remote start and stop behind their preference, the platter colour and
// the mirrored levels, the sub-mix redirects, and the deck's support objects.
#include "didiro/BrellixTimer.h"
#include "didiro/mixer/Mixer.h"
#include "didiro/mixer/MixerChannelControl.h"
#include "didiro/mixer/MixerControl.h"
#include "didiro/deck/BeatGridControl.h"
#include "didiro/deck/BeatJumpControl.h"
#include "didiro/deck/DeckDeviceHost.h"
#include "didiro/deckparts/DeckTypeChecker.h"
#include "didiro/deck/DummyScratchControlAudioInterface.h"
#include "didiro/deck/LoopRollControl.h"
#include "didiro/deck/SlicerControl.h"
#include "didiro/deck/TimeDisplayControl.h"
#include "didiro/deck/TrackDeck.h"
#include "didiro/deck/TrackDeckControl.h"
#include "didiro/deckcontrol/DeckAudibleTimeCalculator.h"
#include "didiro/deckcontrol/DeckControl.h"
#include "didiro/deckcontrol/DeckPadControl.h"
#include "didiro/deckparts/JogWheelScratchControl.h"
#include "didiro/deckparts/LoopControl.h"
#include "didiro/deckparts/MotorizedPlatterScratchControl.h"
#include "didiro/deckparts/MouseScratchControl.h"
#include "didiro/deckparts/QuickCueControl.h"
#include "didiro/deckparts/ScratchControl.h"
#include "didiro/deckparts/SpeedSliderControl.h"
#include "didiro/trackdata/ITrackDataFactory.h"
#include "didiro/transport/AutoPlayControlInterface.h"
#include "didiro/transport/PlayCueControl.h"
#include "statemap/base/GarbageCollection.h"
#include "statemap/base/tests/CollectorEnvironment.h"

#include "DeckControlTestSupport.h"

#include <QColor>

#include <thread>

namespace {

using deckcontroltest::MapFixture;
using deckcontroltest::PressCounter;
using deckcontroltest::TextWaiter;

// The program's garbage collector, as the application runs it.
const ::testing::Environment* const kCollector =
    ::testing::AddGlobalTestEnvironment(new CollectorEnvironment);

// The track data factory of the tests: no file is a library track here, so a load finds no
// track data (the track deck control reports the failed load).
class NoTrackDataFactory : public ITrackDataFactory
{
public:
    zul::refptr<ITrackData> createTrackData(const QString&) override { return nullptr; }
    bool writeAllPerformanceData() override { return true; }
};

struct ConfigEntry
{
    const char* key;
    const char* value;
};

class DeckControlTest : public MapFixture
{
protected:
    // The shipped player: locked deck type, motorised platters.
    static std::vector<ConfigEntry> playerConfiguration()
    {
        return {{"Name", "QB24"},         {"Player", "true"},
                {"LockDeckType", "true"}, {"MotorizedPlatters", "true"},
                {"NumberOfDecks", "2"},   {"ChannelVolumeControl", "true"}};
    }
    // A desktop unit: neither player nor console, the deck type unlocked.
    static std::vector<ConfigEntry> desktopConfiguration()
    {
        return {{"Name", "Desktop"}, {"NumberOfDecks", "2"}};
    }

    void build(const std::vector<ConfigEntry>& configuration, int decks = 1)
    {
        for (const ConfigEntry& entry : configuration)
            setConfig(entry.key, entry.value);
        property("/Client/SupportedFileTypes")
            ->setState(State::makeStringList(QStringList{".mp3", ".wav", ".flac"}));
        timer = zul::refptr<BrellixTimer>(new BrellixTimer(map.get(), 2));
        timer->setIdleThreadId(std::this_thread::get_id());
        timer->setTaskStacksEnabled(true);
        mixer = zul::refptr<MixerControl>(new MixerControl(didiro.get(), map.get(), nullptr));
        didiro->addChild(mixer.get());
        for (int i = 0; i < decks; ++i) {
            zul::refptr<DeckControl> deck(new DeckControl(
                zul::refptr<ITrackDataFactory>(new NoTrackDataFactory), nullptr, mixer.get(),
                nullptr, didiro.get(), i, map.get(), timer.get(), nullptr));
            didiro->addChild(deck.get());
            this->decks.push_back(deck);
        }
    }
    ~DeckControlTest() override
    {
        for (const auto& deck : decks)
            didiro->removeChild(deck.get());
    }

    DeckControl& deck(int i = 0) { return *decks.at(static_cast<size_t>(i)); }
    // A two-state preference or setting at the path, switched.
    void setPreference(const std::string& path, bool on) { setSwitch(path, on); }
    // The track deck's play lamp, as its transport sets it.
    void setPlayLamp(bool on) { setSwitch("/Didiro/Deck1/Track/PlayPauseLEDState", on); }
    // Writes a text property from the calling thread.
    void write(const std::string& path, const QString& value)
    {
        property(path)->translatorAs<StringTranslator>()->setString(value);
    }
    void selectType(const QString& name)
    {
        property("/Didiro/Deck1/Type")->translatorAs<StringListTranslator>()->setString(name);
    }
    QColor colour(const std::string& path)
    {
        auto t = property(path)->translatorAs<ColorTranslator>();
        return t ? t->color() : QColor();
    }
    void setColour(const std::string& path, const QColor& c)
    {
        property(path)->translatorAs<ColorTranslator>()->setColor(c);
    }
    void setLevel(const std::string& path, float value)
    {
        property(path)->translatorAs<NormalizedFloatTranslator>()->setValue(value, 0, 0);
    }

    zul::refptr<BrellixTimer> timer;
    zul::refptr<MixerControl> mixer;
    std::vector<zul::refptr<DeckControl>> decks;
};

TEST_F(DeckControlTest, TheShippedPlayerDeckHasItsPlayersAndControls)
{
    build(playerConfiguration());
    EXPECT_EQ(deck().getPath(), "/Didiro/Deck1");
    EXPECT_STREQ(deck().metaObject()->className(), "DeckControl");
    EXPECT_TRUE(deck().qt_metacast("RefcountedStateNode"));
    EXPECT_TRUE(deck().qt_metacast("networkService::BeatInfoInterface"));

    zul::refptr<TrackDeckControl> track = deck().getTrackDeckControl();
    ASSERT_TRUE(track);
    EXPECT_EQ(track->getPath(), "/Didiro/Deck1/Track");
    EXPECT_EQ(deck().currentDeck(), static_cast<Deck*>(track.get()));
    EXPECT_TRUE(track->isActive());
    EXPECT_EQ(deck().deckType(), DeckControl::TrackDeckType);

    // Jog wheel and motorised platter, no mouse on a player; their properties under the deck.
    const auto members = deck().scratchMembers();
    ASSERT_EQ(members.size(), 2u);
    EXPECT_TRUE(dynamic_cast<JogWheelScratchControl*>(members[0].get()));
    EXPECT_TRUE(dynamic_cast<MotorizedPlatterScratchControl*>(members[1].get()));
    EXPECT_EQ(deck().scratchControl()->scratchModes().size(), 2u);
    EXPECT_TRUE(map->findProperty("/Didiro/Deck1/ExternalScratchWheelTouch"));
    EXPECT_TRUE(map->findProperty("/Didiro/Deck1/MotorizedPlatterMove"));
    EXPECT_FALSE(map->findProperty("/Didiro/Deck1/MouseScratchTouch"));
    // The track deck's audio goes through the scratch group.
    EXPECT_EQ(track->scratchAudioInterface(),
              static_cast<ScratchControlAudioInterface*>(deck().scratchControl().get()));

    // One pad control, the sub-mix, the track deck among the deck node's children.
    EXPECT_TRUE(deck().padControl());
    EXPECT_FALSE(deck().secondPadControl());
    EXPECT_TRUE(deck().childListContains("Track"));
    EXPECT_TRUE(deck().childListContains("SubMix"));
    EXPECT_TRUE(deck().childListContains("Pads"));

    // Only the client's file types; the deck type is locked.
    EXPECT_EQ(property("/Didiro/Deck1/SupportedFileTypes")
                  ->translatorAs<StringListTranslator>()
                  ->entries(),
              QStringList({".mp3", ".wav", ".flac"}));
    EXPECT_EQ(text("/Didiro/Deck1/Type"), QStringLiteral("Track Deck"));
    EXPECT_FALSE(
        property("/Didiro/Deck1/Type")
            ->requestState(State::makeStringList(1, 0, DeckControl::deckTypeNames(), true), true));
    selectType("Clip Deck");
    EXPECT_EQ(index("/Didiro/Deck1/Type"), 0);

    // The platter's current colour on this unit shows "JogColor".
    EXPECT_EQ(target("/Didiro/Deck1/CurrentColor"), "/Didiro/Deck1/JogColor");
    // The track deck feeds the mixer channel.
    EXPECT_EQ(mixer->channelControl(0)->dspType(), 0);
}

TEST_F(DeckControlTest, ADesktopDeckAcceptsSetFilesAndHasAMouseScratch)
{
    build(desktopConfiguration());
    const auto members = deck().scratchMembers();
    ASSERT_EQ(members.size(), 2u);
    EXPECT_TRUE(dynamic_cast<JogWheelScratchControl*>(members[0].get()));
    EXPECT_TRUE(dynamic_cast<MouseScratchControl*>(members[1].get()));
    EXPECT_EQ(
        property("/Didiro/Deck1/SupportedFileTypes")
            ->translatorAs<StringListTranslator>()
            ->entries(),
        QStringList({".mp3", ".wav", ".flac", ".jdrumset", ".drumset", ".jclipset", ".clipset"}));
    EXPECT_EQ(target("/Didiro/Deck1/CurrentColor"), "");
    EXPECT_FALSE(map->findProperty("/Didiro/Deck1/MotorizedPlatterMove"));
}

TEST(DeckTypeForPath, TheWholeExtensionDecides)
{
    struct Case
    {
        const char* path;
        const char* type;
    };
    const Case cases[] = {
        {"/sets/Kit.drumset", "BPC Deck"},
        {"/sets/Kit.jdrumset", "BPC Deck"},
        {"/sets/Loops.clipset", "Clip Deck"},
        {"/sets/Loops.jclipset", "Clip Deck"},
        {"/music/Song.mp3", "Track Deck"},
        {"/music/Song", "Track Deck"},
        {"/music/Kit.DRUMSET", "Track Deck"}, // compared case-sensitively
        // Only the whole extension counts: a suffix that merely ends a set extension does not.
        {"/music/Song.set", "Track Deck"},
        {"/music/Song.t", "Track Deck"},
        {"/music/Song.rumset", "Track Deck"},
        {"/music/Kit.drumset.mp3", "Track Deck"},
        {"/music/drumset", "Track Deck"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DeckControl::deckTypeNameForPath(QString::fromLatin1(c.path)),
                  QString::fromLatin1(c.type))
            << c.path;
}

TEST_F(DeckControlTest, APathWrittenToLoadToDeckReachesTheTrackDeck)
{
    build(playerConfiguration(), 2);
    property("/Didiro/Mixer/AutoPFLDeckIndex")->setState(State::createIntegerWithValue(-1, -1, 3));
    setPreference("/Client/Preferences/EnableAutoPFLSelect", true);

    // An empty path does nothing.
    write("/Didiro/Deck2/LoadToDeck", QString());
    EXPECT_EQ(text("/Didiro/Deck2/Track/TrackName"), QString());

    auto trackName = TextWaiter::watch(property("/Didiro/Deck2/Track/TrackName"));
    auto autoPfl = TextWaiter::watch(property("/Didiro/Mixer/AutoPFLDeckIndex"));
    write("/Didiro/Deck2/LoadToDeck", "/music/First.mp3");
    EXPECT_TRUE(trackName->waitFor("/music/First.mp3"));
    EXPECT_EQ(integer("/Didiro/Deck2/Track/TrackLoadSource"), 1);
    // The pre-listen follows the deck that loads (deck 2 is index 1).
    EXPECT_TRUE(autoPfl->waitFor("1"));
    // Deck 1 is untouched.
    EXPECT_EQ(text("/Didiro/Deck1/Track/TrackName"), QString());
}

TEST_F(DeckControlTest, APlayingDeckRefusesLoadsWhilePlayingDecksAreLocked)
{
    build(playerConfiguration());
    property("/Client/Preferences/Profile/Application/LockPlayingDeck")
        ->setState(State::makeStringList(0, 0, QStringList{"Off", "On"}, false));
    auto lock = property("/Client/Preferences/Profile/Application/LockPlayingDeck")
                    ->translatorAs<StringListTranslator>();

    setPlayLamp(true);
    ASSERT_TRUE(isOn("/Didiro/Deck1/PlayState"));
    lock->setString("On");
    write("/Didiro/Deck1/LoadToDeck", "/music/Refused.mp3");
    EXPECT_EQ(text("/Didiro/Deck1/Track/TrackName"), QString());
    EXPECT_EQ(text("/Didiro/Deck1/LoadToDeck"), QStringLiteral("/music/Refused.mp3"));

    // With the preference off the playing deck loads.
    auto trackName = TextWaiter::watch(property("/Didiro/Deck1/Track/TrackName"));
    lock->setString("Off");
    write("/Didiro/Deck1/LoadToDeck", "/music/Accepted.mp3");
    EXPECT_TRUE(trackName->waitFor("/music/Accepted.mp3"));

    // With the lock on and the deck paused it loads too.
    lock->setString("On");
    setPlayLamp(false);
    write("/Didiro/Deck1/LoadToDeck", "/music/Paused.mp3");
    EXPECT_TRUE(trackName->waitFor("/music/Paused.mp3"));
}

TEST_F(DeckControlTest, DeckTypesWithoutAPlayerAreRefused)
{
    build(desktopConfiguration());
    zul::refptr<TrackDeckControl> track = deck().getTrackDeckControl();

    // Selected on the idle thread: refused at once.
    selectType("Clip Deck");
    EXPECT_EQ(text("/Didiro/Deck1/Type"), QStringLiteral("Track Deck"));
    EXPECT_EQ(index("/Didiro/Mixer/Channel1/DSPType"), 0);
    EXPECT_EQ(deck().currentDeck(), static_cast<Deck*>(track.get()));
    EXPECT_TRUE(track->isActive());

    // A set file written from another thread: the type switch waits for the idle thread, the
    // load goes to the player active when it was written.
    auto trackName = TextWaiter::watch(property("/Didiro/Deck1/Track/TrackName"));
    std::thread writer([this] { write("/Didiro/Deck1/LoadToDeck", "/sets/Kit.drumset"); });
    writer.join();
    EXPECT_TRUE(trackName->waitFor("/sets/Kit.drumset"));
    EXPECT_EQ(text("/Didiro/Deck1/Type"), QStringLiteral("BPC Deck"));
    timer->deliverTicks();
    EXPECT_EQ(text("/Didiro/Deck1/Type"), QStringLiteral("Track Deck"));
    EXPECT_EQ(deck().deckType(), DeckControl::TrackDeckType);
    EXPECT_EQ(deck().currentDeck(), static_cast<Deck*>(track.get()));

    // Called directly with a type outside the list.
    deck().setDeckType(7);
    EXPECT_EQ(deck().deckType(), DeckControl::TrackDeckType);
    EXPECT_TRUE(track->isActive());
}

TEST_F(DeckControlTest, UnloadPressesTheTrackDecksUnload)
{
    build(playerConfiguration());
    auto unload = PressCounter::watch(property("/Didiro/Deck1/Track/Unload"));
    request("/Didiro/Deck1/Unload", true);
    EXPECT_EQ(unload->presses(), 1);
    EXPECT_FALSE(isOn("/Didiro/Deck1/Unload"));
}

TEST_F(DeckControlTest, PlayFollowsAndDrivesTheTrackDeck)
{
    build(playerConfiguration());
    auto playPause = PressCounter::watch(property("/Didiro/Deck1/Track/PlayPause"));

    // The transport's lamp is mirrored without pressing anything.
    setPlayLamp(true);
    EXPECT_TRUE(isOn("/Didiro/Deck1/Play"));
    EXPECT_TRUE(isOn("/Didiro/Deck1/PlayState"));
    setPlayLamp(false);
    EXPECT_FALSE(isOn("/Didiro/Deck1/Play"));
    EXPECT_FALSE(isOn("/Didiro/Deck1/PlayState"));
    EXPECT_EQ(playPause->presses(), 0);

    // "Play" pressed while the transport stands: one press of the transport's play button.
    request("/Didiro/Deck1/Play", true);
    EXPECT_EQ(playPause->presses(), 1);
    EXPECT_FALSE(isOn("/Didiro/Deck1/Track/PlayPause")); // pressed and released

    // While a streamed track downloads, the button only arms playing afterwards.
    request("/Didiro/Deck1/Play", false);
    const int pressesBefore = playPause->presses();
    setSwitch("/Didiro/Deck1/Downloading", true);
    request("/Didiro/Deck1/Play", true);
    EXPECT_FALSE(isOn("/Didiro/Deck1/Play"));
    EXPECT_TRUE(isOn("/Didiro/Deck1/PlayAfterDownload"));
    request("/Didiro/Deck1/Play", true);
    EXPECT_FALSE(isOn("/Didiro/Deck1/PlayAfterDownload"));
    EXPECT_EQ(playPause->presses(), pressesBefore);

    // "PlayStatePath" names the property "Play" follows.
    setSwitch("/Didiro/Deck1/Downloading", false);
    setSwitch("/Test/OtherPlayState", true);
    write("/Didiro/Deck1/PlayStatePath", "/Test/OtherPlayState");
    EXPECT_TRUE(isOn("/Didiro/Deck1/PlayState"));
    setPlayLamp(true); // no longer followed
    setSwitch("/Test/OtherPlayState", false);
    EXPECT_FALSE(isOn("/Didiro/Deck1/PlayState"));
}

TEST_F(DeckControlTest, RemoteStartAndStopNeedTheirPreference)
{
    build(playerConfiguration());
    auto playPause = PressCounter::watch(property("/Didiro/Deck1/Track/PlayPause"));

    // Preference off: the requests are refused.
    EXPECT_FALSE(request("/Didiro/Deck1/RemoteStart", true));
    EXPECT_FALSE(isOn("/Didiro/Deck1/Play"));
    EXPECT_EQ(playPause->presses(), 0);

    setPreference("/Client/Preferences/Profile/Application/RemoteStartStop", true);
    request("/Didiro/Deck1/RemoteStart", true);
    EXPECT_TRUE(isOn("/Didiro/Deck1/Play"));
    EXPECT_EQ(playPause->presses(), 1);
    EXPECT_FALSE(isOn("/Didiro/Deck1/RemoteStart"));

    // Stop on a paused deck only returns to off.
    request("/Didiro/Deck1/RemoteStop", true);
    EXPECT_TRUE(isOn("/Didiro/Deck1/Play"));
    EXPECT_FALSE(isOn("/Didiro/Deck1/RemoteStop"));

    // Stop on a playing deck pauses it.
    setPlayLamp(true);
    request("/Didiro/Deck1/RemoteStop", true);
    EXPECT_FALSE(isOn("/Didiro/Deck1/Play"));
    EXPECT_FALSE(isOn("/Didiro/Deck1/RemoteStop"));

    // Preference off again.
    setPreference("/Client/Preferences/Profile/Application/RemoteStartStop", false);
    setPlayLamp(false);
    const int pressesBefore = playPause->presses();
    request("/Didiro/Deck1/RemoteStart", true);
    EXPECT_FALSE(isOn("/Didiro/Deck1/Play"));
    EXPECT_EQ(playPause->presses(), pressesBefore);
}

TEST_F(DeckControlTest, PlatterColourAndMirroredLevels)
{
    build(playerConfiguration());
    setColour("/Didiro/Deck1/Color", QColor(200, 10, 20));
    EXPECT_EQ(colour("/Didiro/Deck1/JogColor"), QColor(200, 10, 20));

    // Faded out on the linked mixer while on air: light grey.
    setPreference("/Client/Preferences/Profile/Application/OnAirMode", true);
    setLevel("/Didiro/Deck1/ExternalMixerVolume", 0.05f);
    EXPECT_EQ(colour("/Didiro/Deck1/JogColor"), QColor(215, 215, 215, 255));
    setLevel("/Didiro/Deck1/ExternalMixerVolume", 0.5f);
    EXPECT_EQ(colour("/Didiro/Deck1/JogColor"), QColor(200, 10, 20));

    // The channel fader's level, mirrored.
    property("/Didiro/Mixer/Channel1/Volume/Level")
        ->translatorAs<IntegerTranslator>()
        ->setUnnormalized(0);
    EXPECT_FLOAT_EQ(normalized("/Didiro/Deck1/DeckFaderVolume"), 0.0f);
    property("/Didiro/Mixer/Channel1/Volume/Level")
        ->translatorAs<IntegerTranslator>()
        ->setUnnormalized(127);
    EXPECT_FLOAT_EQ(normalized("/Didiro/Deck1/DeckFaderVolume"), 1.0f);

    // The linked mixer's post-crossfader level, and its reset when the mixer goes.
    property("/Didiro/Mixer/Channel1/Crossfader/PostCrossfadeLevel")
        ->setState(State::makeNormalizedFloat("%f", 0, nullptr, 1.0f, 1.0f, 0.0f, 1.0f, 0.0f));
    setLevel("/Didiro/Mixer/Channel1/Crossfader/PostCrossfadeLevel", 0.25f);
    EXPECT_FLOAT_EQ(normalized("/Didiro/Deck1/ExternalMixerVolume"), 0.25f);
    setText("/Client/KorvelConnect/MixerUuid", "{mixer}");
    EXPECT_FLOAT_EQ(normalized("/Didiro/Deck1/ExternalMixerVolume"), 0.25f);
    setText("/Client/KorvelConnect/MixerUuid", QString());
    EXPECT_FLOAT_EQ(normalized("/Didiro/Deck1/ExternalMixerVolume"), 1.0f);
}

TEST_F(DeckControlTest, TheSubMixFollowsTheDeckTypeOnceItIsSet)
{
    build(playerConfiguration());
    EXPECT_EQ(target("/Didiro/Deck1/SubMix/Volume1"), "");
    // The didiro announces every property once at start-up.
    property("/Didiro/Deck1/Type")->notifyStateChanged();
    EXPECT_EQ(target("/Didiro/Deck1/SubMix/Volume1"),
              "/Didiro/Deck1/Track/SubMix/Channel1/Volume/Level");
    EXPECT_EQ(target("/Didiro/Deck1/SubMix/Meter4"),
              "/Didiro/Deck1/Track/SubMix/Channel4/Meter/VolumeMeter");
    property("/Didiro/Deck1/Track/SubMix/Channel1/Volume/Level")
        ->setState(State::createIntegerWithValue(90, 0, 127));
    EXPECT_EQ(integer("/Didiro/Deck1/SubMix/Volume1"), 90);
}

TEST_F(DeckControlTest, SupportObjectsOfTheDecks)
{
    build(playerConfiguration(), 2);

    // The audible-time record of deck 2: its channel and its deck, zeroed accumulators.
    zul::refptr<DeckAudibleTimeCalculator> record(
        new DeckAudibleTimeCalculator(1, mixer.get(), decks));
    EXPECT_EQ(record->mixerChannelControl().get(), mixer->channelControl(1));
    EXPECT_EQ(record->deck().get(), decks[1].get());
    for (int i = 0; i < DeckAudibleTimeCalculator::kWordCount; ++i)
        EXPECT_EQ(record->word(i), 0);
    record->setAudioFormat(48000.0f, 2.0f);
    EXPECT_FLOAT_EQ(record->sampleRate(), 48000.0f);
    zul::refptr<DeckAudibleTimeCalculator> missing(
        new DeckAudibleTimeCalculator(5, mixer.get(), decks));
    EXPECT_FALSE(missing->deck());
    EXPECT_FALSE(missing->mixerChannelControl());

    // The beat-info query answers the active player's record.
    EXPECT_EQ(deck(1).beatInfo(), deck(1).getTrackDeckControl()->beatInfo());
}

using DeckSupportTest = MapFixture;

TEST_F(DeckSupportTest, TypeCheckerAndPlaceholderScratchInterface)
{
    // The deck-type checker of deck index 1 answers from mixer channel 2.
    const QStringList types{"Track", "SuperLooper", "BPC"};
    property("/Didiro/Mixer/Channel1/DSPType")->setState(State::makeStringList(1, 0, types, true));
    property("/Didiro/Mixer/Channel2/DSPType")->setState(State::makeStringList(2, 0, types, true));
    zul::refptr<DeckTypeChecker> checker(new DeckTypeChecker(map.get(), 1));
    EXPECT_TRUE(checker->isDeckType(2));
    EXPECT_FALSE(checker->isDeckType(1));
    property("/Didiro/Mixer/Channel2/DSPType")->translatorAs<StringListTranslator>()->setIndex(0);
    EXPECT_TRUE(checker->isDeckType(0));

    // The placeholder scratch interface returns the last value stored, 0 before any.
    zul::refptr<DummyScratchControlAudioInterface> placeholder(
        new DummyScratchControlAudioInterface);
    EXPECT_EQ(placeholder->tempo(), 0.0);
    placeholder->setTempo(123.25);
    EXPECT_EQ(placeholder->tempo(), 123.25);
    placeholder->setTransportState(4);
    EXPECT_EQ(placeholder->tempo(), 123.25);
}

} // namespace
