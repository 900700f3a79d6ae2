// The aggregate list of the decks' texts on a real state map: sources of every kind, sources that
// get their translator late, and no notification when the list stays the same.
#include "didiro/deck/DeckProperties.h"
#include "statemap/translators/BrellixTranslatorFactory.h"
#include "statemap/tree/BrellixStateMap.h"
#include "statemap/tree/State.h"

#include <gtest/gtest.h>

namespace {

class ChangeCounter : public Property::Observer, public zul::refcounted
{
public:
    void stateChanged(Property*) override { ++changes; }
    int changes = 0;
};

} // namespace

TEST(DeckViewProperties, TheAggregateListFollowsItsSourcesAndStaysQuietWhenUnchanged)
{
    zul::refptr<TranslatorFactory> factory(new BrellixTranslatorFactory);
    zul::refptr<StateMap> map(new BrellixStateMap(factory.get()));
    auto property = [&](const char* path) { return zul::refptr<Property>(map->getProperty(path)); };
    property("/Decks/Deck1Name")->setState(State::makeString("Intro"));
    property("/Decks/Deck2Keys")
        ->setState(
            State::makeStringList(0, 0, {QStringLiteral("8A"), QStringLiteral("9A")}, false));
    property("/Decks/Deck3Tempo")->setState(State::makeDouble(120.0)); // another kind: nothing
    property("/Decks/All")->setState(State::makeStringList(QStringList()));
    const std::vector<zul::refptr<Property>> sources = {
        property("/Decks/Deck1Name"), property("/Decks/Deck2Keys"), property("/Decks/Deck3Tempo"),
        property("/Decks/Deck4Name")}; // no translator yet
    auto counter = zul::make_ref<ChangeCounter>();
    property("/Decks/All")->addObserver(counter.get());
    const int before = counter->changes;

    deckprops::rebuildStringList(sources, property("/Decks/All"));
    EXPECT_EQ(deckprops::entries(property("/Decks/All")),
              (QStringList{QStringLiteral("Intro"), QStringLiteral("8A"), QStringLiteral("9A")}));
    EXPECT_EQ(counter->changes, before + 1);
    deckprops::rebuildStringList(sources, property("/Decks/All"));
    EXPECT_EQ(counter->changes, before + 1) << "the same texts again notify no one";

    property("/Decks/Deck4Name")->setState(State::makeString("Outro"));
    deckprops::rebuildStringList(sources, property("/Decks/All"));
    EXPECT_EQ(deckprops::entries(property("/Decks/All")).value(3), QStringLiteral("Outro"));
    EXPECT_EQ(counter->changes, before + 2);
    property("/Decks/All")->removeObserver(counter.get());
}
