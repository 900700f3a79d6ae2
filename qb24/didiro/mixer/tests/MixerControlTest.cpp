// The mixer control on a real state map: what it builds per configuration, how its properties
// drive the mixer, and the configuration readers it relies on.
#include "didiro/mixer/ChannelLimiter.h"
#include "didiro/Configuration.h"
#include "didiro/DidiroConstants.h"
#include "didiro/mixer/LimiterControl.h"
#include "didiro/mixer/MainChannel.h"
#include "didiro/mixer/MainChannelControl.h"
#include "didiro/mixer/MeterControl.h"
#include "didiro/mixer/Mixer.h"
#include "didiro/mixer/MixerChannelControl.h"
#include "didiro/mixer/MixerChannel.h"
#include "didiro/mixer/MixerControl.h"
#include "didiro/mixer/VolumeControl.h"
#include "statemap/translators/BrellixTranslatorFactory.h"
#include "statemap/translators/IntegerTranslator.h"
#include "statemap/translators/StringTranslator.h"
#include "statemap/translators/TwoStateTranslator.h"
#include "statemap/tree/BrellixStateMap.h"
#include "statemap/tree/State.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A stand-in for the zone player's stage.
class PatternStage : public zul::Dsp
{
public:
    int process(int, float**, int, float**, int, int*, int) override { return 0; }
};

class MapFixture : public ::testing::Test
{
protected:
    MapFixture() : factory(new BrellixTranslatorFactory), map(new BrellixStateMap(factory.get())) {}
    void setText(const std::string& path, const char* text)
    {
        map->getProperty(path)->setState(State::makeString(text));
    }
    void setConfig(const char* key, const char* text)
    {
        setText(std::string("/Configuration/") + key, text);
    }
    zul::refptr<TwoStateTranslator> twoState(const std::string& path)
    {
        return map->getProperty(path)->translatorAs<TwoStateTranslator>();
    }
    zul::refptr<BrellixTranslatorFactory> factory;
    zul::refptr<StateMap> map;
};

using ConfigurationTest = MapFixture;

TEST_F(ConfigurationTest, TextsConvertAsFlagsAndNumbers)
{
    struct Case
    {
        const char* text; // null: no setting
        bool flag;
        unsigned number;
    };
    const Case cases[] = {{nullptr, false, 0}, {"", false, 0},      {"0", false, 0},
                          {"False", false, 0}, {"false", false, 0}, {"no", true, 0},
                          {"True", true, 0},   {"two", true, 0},    {"4", true, 4}};
    int n = 0;
    for (const Case& c : cases) {
        const std::string key = "Case" + std::to_string(n++);
        if (c.text)
            setConfig(key.c_str(), c.text);
        EXPECT_EQ(Configuration::flag(map.get(), key.c_str()), c.flag)
            << (c.text ? c.text : "(none)");
        if (c.text)
            setConfig("NumberOfDecks", c.text);
        EXPECT_EQ(Configuration::numberOfDecks(map.get()), c.number)
            << (c.text ? c.text : "(none)");
    }
    // Player false: Console decides.
    setConfig("Player", "False");
    setConfig("Console", "0");
    EXPECT_FALSE(Configuration::isPlayerOrConsole(map.get()));
    setConfig("Console", "True");
    EXPECT_TRUE(Configuration::isPlayerOrConsole(map.get()));
}

TEST_F(ConfigurationTest, ModelChecksKeepTheirFirstAnswerExceptLT09)
{
    setConfig("Name", "RV14");
    EXPECT_TRUE(Configuration::isRV14(map.get()));
    setConfig("Name", "LT09");
    EXPECT_TRUE(Configuration::isRV14(map.get()));
    EXPECT_TRUE(Configuration::isLT09(map.get()));
    setConfig("Name", "lt09");
    EXPECT_FALSE(Configuration::isLT09(map.get()));
    EXPECT_EQ(Configuration::deviceSerialTemplateArgument(map.get()),
              QStringLiteral("[0-9A-F]{4}"));
    setConfig("DeviceSerialTemplateArgument", "2378");
    EXPECT_EQ(Configuration::deviceSerialTemplateArgument(map.get()), QStringLiteral("2378"));
}

class MixerControlTest : public MapFixture
{
protected:
    void build(const char* decks)
    {
        setConfig("NumberOfDecks", decks);
        control = zul::refptr<MixerControl>(new MixerControl(nullptr, map.get(), nullptr));
        mixer = control->getMixer();
    }
    zul::refptr<MixerControl> control;
    zul::refptr<Mixer> mixer;
};

TEST_F(MixerControlTest, BuildsOneChannelNodeAndWorkerPerDeck)
{
    struct Case
    {
        const char* decks;
        unsigned channels;
        unsigned workers;
    };
    for (Case c : {Case{"1", 1, 0}, Case{"2", 2, 1}, Case{"4", 4, 3}, Case{"6", 4, 3}}) {
        SCOPED_TRACE(c.decks);
        build(c.decks);
        EXPECT_EQ(control->channelCount(), c.channels);
        EXPECT_EQ(mixer->channelCount(), c.channels);
        EXPECT_EQ(mixer->runningThreadCount(), c.workers);
        ASSERT_EQ(control->channelControls().size(), size_t(c.channels));
        EXPECT_EQ(control->channelControl(0)->getPath(), "/Mixer/Channel1");
        ASSERT_TRUE(control->mainControl());
        EXPECT_EQ(control->mainControl()->getPath(), "/Mixer/Main");
        control.reset();
        mixer.reset();
    }
}

TEST_F(MixerControlTest, InternalMixerModeSelectsTheRoutine)
{
    build("2");
    auto mode = twoState("/Mixer/InternalMixerMode");
    ASSERT_TRUE(mode);
    EXPECT_EQ(mixer->routine(), Mixer::Routine::Routed);
    mode->setState(true);
    EXPECT_EQ(mixer->routine(), Mixer::Routine::InternalMix);
    mode->setState(false);
    EXPECT_EQ(mixer->routine(), Mixer::Routine::Routed);
    control.reset();
    mixer.reset();
    build("1");
    EXPECT_EQ(mixer->routine(), Mixer::Routine::RoutedUnthreaded);
}

TEST_F(MixerControlTest, CueSoloIsMirroredAndAutoPflPicksOneChannel)
{
    map->getProperty("/Client/Preferences/CueSolo")
        ->setState(State::makeTwoState(false, false, "Off", "On", true));
    build("2");
    auto exclusive = twoState("/Mixer/CueExclusive");
    ASSERT_TRUE(exclusive);
    EXPECT_FALSE(exclusive->state());
    twoState("/Client/Preferences/CueSolo")->setState(true);
    EXPECT_TRUE(exclusive->state());
    exclusive->setState(false);
    EXPECT_TRUE(twoState("/Client/Preferences/CueSolo")->state());

    // "AutoPFLDeckIndex" is found by path under "/Didiro/Mixer"; the control here has no parent,
    // so the channels observe that path regardless.
    auto index = map->getProperty("/Didiro/Mixer/AutoPFLDeckIndex");
    index->setState(State::createIntegerWithValue(1, -1, 3));
    EXPECT_FALSE(twoState("/Mixer/Channel1/PFL")->state());
    EXPECT_TRUE(twoState("/Mixer/Channel2/PFL")->state());
    index->translatorAs<IntegerTranslator>()->setUnnormalized(-1);
    EXPECT_FALSE(twoState("/Mixer/Channel2/PFL")->state());
}

TEST_F(MixerControlTest, DeckLayerSetsThePreviewPairAndClearsThePreviewTrack)
{
    setConfig("HasDeckLayers", "True");
    setConfig("Preview", "True");
    map->getProperty("/Client/Librarian/Preview/PreviewTrackPath")
        ->setState(State::makeString("a.wav"));
    map->getProperty("/GUI/Decks/Deck/Layer")->setState(State::createIntegerWithValue(0, 0, 3));
    build("2");
    map->getProperty("/GUI/Decks/Deck/Layer")
        ->translatorAs<IntegerTranslator>()
        ->setUnnormalized(1);
    EXPECT_EQ(mixer->previewOutputIndex(), 1u);
    auto path = map->getProperty("/Client/Librarian/Preview/PreviewTrackPath")
                    ->translatorAs<StringTranslator>();
    ASSERT_TRUE(path);
    EXPECT_TRUE(path->string().isEmpty());
}

TEST_F(MixerControlTest, FeatureControlsAndTheirStagesFollowTheConfiguration)
{
    for (const char* key : {"Meter", "ChannelVolumeControl", "Limiter", "CueChannel", "ZoneOut"})
        setConfig(key, "True");
    setConfig("NumberOfDecks", "2");
    zul::refptr<PatternStage> zonePlayer(new PatternStage);
    control =
        zul::refptr<MixerControl>(new MixerControl(nullptr, map.get(), nullptr, zonePlayer.get()));
    mixer = control->getMixer();

    auto level = [this](const std::string& path) {
        return map->getProperty(path)->translatorAs<IntegerTranslator>()->unnormalizedValue();
    };
    EXPECT_EQ(level("/Mixer/Channel1/Volume/Level"), 102);
    EXPECT_EQ(level("/Mixer/Main/Volume/Level"), 127);
    ASSERT_TRUE(control->mainControl()->limiterControl());
    // The limiter's initial settings reached the stage at construction.
    ChannelLimiter* limiter = control->mainControl()->limiterControl()->limiter();
    EXPECT_TRUE(limiter->isRamping());
    EXPECT_TRUE(limiter->isActive());
    EXPECT_EQ(mixer->mainChannel()->dsp(5), limiter);
    ASSERT_TRUE(control->channelControl(1)->meterControl());
    EXPECT_EQ(mixer->channel(1)->dsp(4), control->channelControl(1)->meterControl()->meter());
    EXPECT_TRUE(control->channelControl(0)->cueSend());
    ASSERT_TRUE(control->cueControl());

    // The zone player is off until "Active" turns on.
    ASSERT_TRUE(control->zoneControl());
    EXPECT_FALSE(zonePlayer->isEnabled());
    twoState("/Mixer/Zone/Active")->setState(true);
    EXPECT_TRUE(zonePlayer->isEnabled());
    twoState("/Mixer/Zone/Active")->setState(false);
    EXPECT_FALSE(zonePlayer->isEnabled());

    // "ChannelLimiterEnabled" reaches every channel limiter that exists (none here).
    twoState("/Mixer/ChannelLimiterEnabled")->setState(false);
}

TEST_F(MixerControlTest, MasterLimiterNeedsTheLimiterActiveConstant)
{
    struct Case
    {
        const char* constant; // null: no constant
        bool limiter;
    };
    setConfig("Limiter", "True");
    for (Case c :
         {Case{nullptr, true}, Case{"TRUE", true}, Case{"False", false}, Case{"no", false}}) {
        SCOPED_TRACE(c.constant ? c.constant : "(none)");
        if (c.constant)
            setText("/Constants/LimiterActive", c.constant);
        build("2");
        EXPECT_EQ(control->mainControl()->limiterControl() != nullptr, c.limiter);
        control.reset();
        mixer.reset();
    }
}

TEST_F(MixerControlTest, VolumeLevelIsClampedAndMovesTheFader)
{
    zul::refptr<VolumeControl> volume(new VolumeControl(nullptr, map.get(), 200));
    auto level = map->getProperty("/Volume/Level")->translatorAs<IntegerTranslator>();
    ASSERT_TRUE(level);
    EXPECT_EQ(level->unnormalizedValue(), 127);
    level->setUnnormalized(40);
    EXPECT_EQ(volume->fader()->position(), 40);
}

TEST_F(MixerControlTest, UnregisteredDeckTypeSnapsBackToTrack)
{
    setConfig("LockDeckType", "True");
    build("2");
    MixerChannelControl* channel = control->channelControl(0);
    channel->setDspType(MixerChannelControl::BPC);
    EXPECT_EQ(channel->dspType(), MixerChannelControl::Track);
}

} // namespace

namespace {

TEST(DidiroConstants, RecordingSuffixIsCaseSensitiveAndRegistrationsAreRemovedByValue)
{
    struct Case
    {
        const char* name;
        const char* expected;
    };
    for (Case c :
         {Case{"Mix", "Mix.wav"}, Case{"Mix.wav", "Mix.wav"}, Case{"Mix.WAV", "Mix.WAV.wav"}})
        EXPECT_EQ(DidiroConstants::withRecordingSuffix(QString::fromLatin1(c.name)),
                  QString::fromLatin1(c.expected));
    DidiroConstants::addDoubleRegistration(QStringLiteral("a"));
    DidiroConstants::addDoubleRegistration(QStringLiteral("b"));
    DidiroConstants::addDoubleRegistration(QStringLiteral("a"));
    DidiroConstants::removeDoubleRegistration(QStringLiteral("a"));
    EXPECT_EQ(DidiroConstants::doubleRegistrations(), QStringList{QStringLiteral("b")});
    DidiroConstants::removeDoubleRegistration(QStringLiteral("b"));
}

} // namespace
