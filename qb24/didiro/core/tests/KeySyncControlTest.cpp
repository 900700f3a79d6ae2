// Key sync on a real state map, with decks whose keys and audible times the test sets: the
// manual choice of the key master, the automatic choice (a key first, then the longest audible,
// the master's small hold, the lower deck on a tie) and the key handed to the key targets.
#include "didiro/core/KeySyncControl.h"
#include "didiro/core/KeyTarget.h"
#include "statemap/translators/BrellixTranslatorFactory.h"
#include "statemap/translators/StringListTranslator.h"
#include "statemap/tree/BrellixStateMap.h"
#include "statemap/tree/RefcountedStateNode.h"
#include "statemap/tree/State.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

struct DeckKey
{
    int number = 0;
    int record = 0;
    double factor = 1.0;
    double audible = 0.0;
};

class KeySyncTest : public ::testing::Test
{
protected:
    KeySyncTest()
        : factory(new BrellixTranslatorFactory), map(new BrellixStateMap(factory.get())),
          didiro(zul::make_ref<RefcountedStateNode>(nullptr, "Didiro", map.get())),
          sync(zul::make_ref<RefcountedStateNode>(didiro.get(), "Sync", map.get()))
    {
        map->getProperty("/Configuration/NumberOfDecks")->setState(State::makeString("4"));
        KeySyncControl::Decks sources;
        sources.keyInfo = [this](int deck, int& record, double& factor) {
            const DeckKey& d = decks[size_t(deck)];
            record = d.record;
            factor = d.factor;
            return d.number;
        };
        sources.audibleSeconds = [this](int deck) { return decks[size_t(deck)].audible; };
        control = zul::make_ref<KeySyncControl>(sync.get(), map.get(), sources);
        control->setKeyTargets({targets[0], targets[1]});
    }

    zul::refptr<StringListTranslator> list(const char* name)
    {
        return zul::refptr<Property>(map->getProperty(std::string("/Didiro/Sync/KeySync/") + name))
            ->translatorAs<StringListTranslator>();
    }

    zul::refptr<TranslatorFactory> factory;
    zul::refptr<StateMap> map;
    zul::refptr<RefcountedStateNode> didiro, sync;
    std::array<DeckKey, 4> decks;
    std::array<zul::refptr<KeyTarget>, 2> targets = {zul::make_ref<KeyTarget>(),
                                                     zul::make_ref<KeyTarget>()};
    zul::refptr<KeySyncControl> control;
};

TEST_F(KeySyncTest, TheAutomaticChoiceAndTheManualChoiceOfTheKeyMaster)
{
    struct Step
    {
        const char* what;
        std::array<DeckKey, 4> decks;
        int manual; // index of "ManualKeyMasterDeck" set before the step, -1 to leave it
        int master; // expected current master after the step
        int manualAfter;
    };
    const DeckKey none{};
    const std::vector<Step> steps = {
        {"no keys, nothing audible: deck 1", {none, none, none, none}, -1, 0, 0},
        {"longest audible without keys",
         {DeckKey{0, 0, 1.0, 5}, DeckKey{0, 0, 1.0, 9}, none, none},
         -1,
         1,
         0},
        {"a key beats any audible time",
         {DeckKey{0, 0, 1.0, 500}, DeckKey{0, 0, 1.0, 9}, DeckKey{3, 1, 1.0, 1}, none},
         -1,
         2,
         0},
        {"the master holds against 0.005 s more",
         {none, none, DeckKey{3, 1, 1.0, 10.0}, DeckKey{5, 2, 1.0, 10.005}},
         -1,
         2,
         0},
        {"but not against 0.02 s more",
         {none, none, DeckKey{3, 1, 1.0, 10.0}, DeckKey{5, 2, 1.0, 10.02}},
         -1,
         3,
         0},
        {"a tie goes to the lower deck",
         {DeckKey{4, 1, 1.0, 7}, DeckKey{4, 1, 1.0, 7}, none, none},
         -1,
         0,
         0},
        {"a chosen deck with a key leads",
         {DeckKey{4, 1, 1.0, 7}, DeckKey{6, 2, 1.0, 0}, none, none},
         2,
         1,
         2},
        {"a chosen deck without a key returns the choice to Auto",
         {DeckKey{4, 1, 1.0, 7}, DeckKey{6, 2, 1.0, 0}, none, none},
         3,
         1,
         0},
        {"then Auto decides", {DeckKey{4, 1, 1.0, 7}, DeckKey{6, 2, 1.0, 0}, none, none}, -1, 0, 0},
    };
    for (const Step& step : steps) {
        decks = step.decks;
        if (step.manual >= 0)
            list("ManualKeyMasterDeck")->setIndex(step.manual);
        control->idle();
        EXPECT_EQ(control->currentMaster(), step.master) << step.what;
        EXPECT_EQ(list("CurrentKeyMasterDeck")->index(), step.master) << step.what;
        EXPECT_EQ(list("ManualKeyMasterDeck")->index(), step.manualAfter) << step.what;
    }
}

TEST_F(KeySyncTest, TheMastersKeyReachesBothTargetsWhichFlagOnlyChanges)
{
    decks[1] = DeckKey{7, 2, 1.059463, 3.0};
    control->idle();
    for (const zul::refptr<KeyTarget>& target : targets) {
        EXPECT_EQ(target->keyInfo(), zul::SyncInfo::KeyInfo(7, 2, 1.059463));
        EXPECT_TRUE(target->takeKeyChange());
    }
    control->idle();
    EXPECT_FALSE(targets[0]->takeKeyChange()) << "the same key is no change";
    decks[1].factor = 1.0;
    control->idle();
    EXPECT_TRUE(targets[1]->takeKeyChange()) << "a new factor is";

    // A deck outside the configured four is never asked.
    list("ManualKeyMasterDeck")->setIndex(9);
    control->idle();
    EXPECT_EQ(control->currentMaster(), 1);
}

} // namespace
