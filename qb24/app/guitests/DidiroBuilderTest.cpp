#include "GuiFixture.h"

#include "app/DeckControl.h"
#include "app/MasterControl.h"
#include "didiro/Mixer.h"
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
    // The per-deck sync actions exist.
    EXPECT_EQ(property("/Didiro/Deck1/SyncAll")->getType(), 3);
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

TEST_F(DidiroBuilderTest, DeckPlayFollowsTheTransportAndSilenceFollowsTheDecks)
{
    buildDidiro();
    auto deck2Play = translator<TwoStateTranslator>("/Didiro/Deck2/Play");
    deck2Play->setState(true);
    EXPECT_TRUE(translator<TwoStateTranslator>("/Didiro/Deck2/Track/PlayPauseLEDState")->state());
    EXPECT_TRUE(translator<TwoStateTranslator>("/Didiro/Deck2/PlayState")->state());
    EXPECT_FALSE(translator<TwoStateTranslator>("/Didiro/Silent")->state());
    // The transport pressed directly: the deck-level values follow.
    translator<TwoStateTranslator>("/Didiro/Deck2/Track/PlayPause")->setState(true);
    translator<TwoStateTranslator>("/Didiro/Deck2/Track/PlayPause")->setState(false);
    EXPECT_FALSE(deck2Play->state());
    EXPECT_FALSE(translator<TwoStateTranslator>("/Didiro/Deck2/PlayState")->state());
    EXPECT_TRUE(translator<TwoStateTranslator>("/Didiro/Silent")->state());
}

} // namespace
