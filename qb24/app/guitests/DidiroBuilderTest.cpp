#include "GuiFixture.h"

#include "didiro/deckcontrol/DeckControl.h"
#include "didiro/core/MasterControl.h"
#include "didiro/mixer/Mixer.h"
#include "statemap/io/StateSerializer.h"
#include "statemap/translators/IntegerTranslator.h"
#include "statemap/tree/RedirectProperty.h"

using namespace guitest;

namespace {

class DidiroBuilderTest : public GuiFixture
{
};

TEST_F(DidiroBuilderTest, BuildsTheDecksAndTheDidiroProperties)
{
    buildDidiro();
    ASSERT_EQ(didiro->deckControls.size(), 2u);
    EXPECT_EQ(didiro->deckControls[0]->getPath(), "/Didiro/Deck1");
    EXPECT_EQ(didiro->deckControls[1]->getPath(), "/Didiro/Deck2");
    auto count = translator<IntegerTranslator>("/Didiro/DeckCount");
    ASSERT_TRUE(count);
    EXPECT_EQ(count->unnormalizedValue(), 2);
    EXPECT_EQ(count->minimum(), 1);
    EXPECT_EQ(count->maximum(), 2);
    EXPECT_EQ(translator<IntegerTranslator>("/Didiro/NumQuickCues")->unnormalizedValue(), 8);
    EXPECT_TRUE(translator<TwoStateTranslator>("/Didiro/MixerMode")->state());
    // Nobody plays: silent.
    EXPECT_TRUE(translator<TwoStateTranslator>("/Didiro/Silent")->state());
    EXPECT_TRUE(didiro->isRunning());
    EXPECT_TRUE(didiro->idleTimer()->isActive());
    EXPECT_EQ(didiro->idleTimer()->interval(), 35);
    EXPECT_DOUBLE_EQ(didiro->masterControl->appliedMasterTempo(), 120.0);
    // The sync actions exist: per deck, and for all decks under the sync node.
    EXPECT_EQ(property("/Didiro/Sync/SyncAll")->getType(), 3);
    EXPECT_EQ(property("/Didiro/Deck1/UnSync")->getType(), 3);
    EXPECT_EQ(property("/Didiro/Deck2/SetDeckToSyncMaster")->getType(), 3);
    // The didiro's own children.
    const std::vector<std::string> children = didiro->childListNames();
    for (const char* name : {"Deck1", "Deck2", "Mixer", "Master", "GigTimer"})
        EXPECT_NE(std::find(children.begin(), children.end(), name), children.end()) << name;
}

// Sample rates from the configuration, with the fallback when it gives none.
struct RateCase
{
    const char* name;
    const char* configuredRate; // null: no value
    uint32_t expected;
};

void PrintTo(const RateCase& c, std::ostream* os)
{
    *os << c.name;
}

class SampleRateTest : public DidiroBuilderTest, public ::testing::WithParamInterface<RateCase>
{
};

TEST_P(SampleRateTest, ReachesTheDidiroAndTheMixer)
{
    if (GetParam().configuredRate)
        setString("/Configuration/SampleRate", QString::fromLatin1(GetParam().configuredRate));
    else
        setString("/Configuration/SampleRate", QString());
    buildDidiro();
    EXPECT_EQ(audioInfo.sampleRate, GetParam().expected);
    EXPECT_DOUBLE_EQ(didiro->sampleRate(), GetParam().expected);
    EXPECT_DOUBLE_EQ(didiro->mixer->sampleRate(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Rates, SampleRateTest,
                         ::testing::Values(RateCase{"Configured", "48000", 48000},
                                           RateCase{"Missing", nullptr, 44100}),
                         [](const ::testing::TestParamInfo<RateCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(DidiroBuilderTest, LegacyTempoPathFollowsTheDeckTempo)
{
    buildDidiro();
    property("/Didiro/Deck1/CurrentBPM")
        ->translatorAs<NormalizedFloatTranslator>()
        ->setUnnormalized(126.0f);
    auto legacy = translator<NormalizedFloatTranslator>("/Didiro/Deck1/Track/CurrentBPM");
    ASSERT_TRUE(legacy);
    EXPECT_FLOAT_EQ(legacy->unnormalized(), 126.0f);
}

TEST_F(DidiroBuilderTest, SavedStateAppliesOnlyToControlsBuiltBeforeItIsDetached)
{
    // A state file holding a saved master tempo, mixer mode and deck count.
    {
        buildDidiro();
        property("/Didiro/Master/MasterTempo")
            ->translatorAs<NormalizedFloatTranslator>()
            ->setUnnormalized(100.0f);
        translator<TwoStateTranslator>("/Didiro/MixerMode")->setState(false);
        translator<IntegerTranslator>("/Didiro/DeckCount")->setUnnormalized(1);
        translator<TwoStateTranslator>("/Didiro/SaveState")->setState(true);
        ASSERT_TRUE(QFile::exists(didiro->stateFilePath()));
        didiro.reset();
    }
    // A fresh program.
    zul::refptr<StateMap> fresh(new BrellixStateMap(factory.get()));
    fresh->setIdleThread(QThread::currentThreadId());
    ASSERT_TRUE(
        loadConfigurationText(QStringLiteral(":/Configuration.txt"), fresh.get(), QString()));
    fresh->getProperty("/Client/Locations/StatePath")->setState(State::makeString(statePath()));
    map = fresh;
    buildDidiro();
    EXPECT_FLOAT_EQ(
        translator<NormalizedFloatTranslator>("/Didiro/Master/MasterTempo")->unnormalized(),
        100.0f);
    EXPECT_FALSE(translator<TwoStateTranslator>("/Didiro/MixerMode")->state());
    // Created after the saved state was detached: its initial state.
    EXPECT_EQ(translator<IntegerTranslator>("/Didiro/DeckCount")->unnormalizedValue(), 2);
    EXPECT_FALSE(map->deSerializer());
}

TEST_F(DidiroBuilderTest, DecksAreWiredToTheMixerAndTheAudioBlockDecidesSilence)
{
    buildDidiro();
    ASSERT_TRUE(didiro->isInitialized());
    // Each deck's channel plays its track deck.
    for (int k = 0; k < 2; ++k) {
        auto type = translator<StringListTranslator>(
            ("/Didiro/Mixer/Channel" + std::to_string(k + 1) + "/DSPType").c_str());
        ASSERT_TRUE(type);
        EXPECT_EQ(type->index(), 0);
        EXPECT_EQ(didiro->deckControls[size_t(k)]->deckType(), DeckControl::TrackDeckType);
    }
    EXPECT_EQ(didiro->instantDoubleControls.size(), 2u);
    // Nothing is loaded, nothing plays: an audio block renders silence and the idle tick says so.
    std::vector<float> l(256), r(256), l2(256), r2(256);
    float* main[2] = {l.data(), r.data()};
    float* channels[4] = {l.data(), r.data(), l2.data(), r2.data()};
    float* none[2] = {nullptr, nullptr};
    didiro->process(main, channels, none, none, none, none, none, 256);
    didiro->idle();
    EXPECT_TRUE(translator<TwoStateTranslator>("/Didiro/Silent")->state());
    // A deck without a track does not start when "Play" is pressed.
    translator<TwoStateTranslator>("/Didiro/Deck2/Play")->setState(true);
    EXPECT_FALSE(translator<TwoStateTranslator>("/Didiro/Deck2/PlayState")->state());
}

} // namespace
