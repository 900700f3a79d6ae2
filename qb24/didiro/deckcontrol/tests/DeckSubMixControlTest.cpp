// The deck sub-mix control: twelve redirects below "SubMix" that point at the active player's
// sub-mix channels, re-pointed by deck type, with the deck and channel numbers from 1.
#include "didiro/deckcontrol/DeckSubMixControl.h"

#include "DeckControlTestSupport.h"

namespace {

using deckcontroltest::MapFixture;

class DeckSubMixControlTest : public MapFixture
{
protected:
    DeckSubMixControlTest()
        : deck(new RefcountedStateNode(didiro.get(), "Deck2", map.get())),
          subMix(new DeckSubMixControl(deck.get(), map.get(), 1))
    {}
    zul::refptr<RefcountedStateNode> deck;
    zul::refptr<DeckSubMixControl> subMix;
};

TEST_F(DeckSubMixControlTest, RedirectsFollowTheDeckType)
{
    // Before the first switch the twelve redirects exist but forward nowhere.
    for (int k = 1; k <= 4; ++k) {
        ASSERT_TRUE(subMix->volume(k));
        EXPECT_EQ(target("/Didiro/Deck2/SubMix/Volume" + std::to_string(k)), "");
        EXPECT_EQ(target("/Didiro/Deck2/SubMix/DualFilter" + std::to_string(k)), "");
        EXPECT_EQ(target("/Didiro/Deck2/SubMix/Meter" + std::to_string(k)), "");
    }
    EXPECT_FALSE(subMix->volume(0));
    EXPECT_FALSE(subMix->meter(5));

    subMix->setDeckType(0);
    subMix->updateRedirects();
    EXPECT_EQ(target("/Didiro/Deck2/SubMix/Volume1"),
              "/Didiro/Deck2/Track/SubMix/Channel1/Volume/Level");
    EXPECT_EQ(target("/Didiro/Deck2/SubMix/DualFilter3"),
              "/Didiro/Deck2/Track/SubMix/Channel3/DualFilter/Cutoff");
    EXPECT_EQ(target("/Didiro/Deck2/SubMix/Meter4"),
              "/Didiro/Deck2/Track/SubMix/Channel4/Meter/VolumeMeter");

    // The redirect reads and writes the channel's own volume.
    property("/Didiro/Deck2/Track/SubMix/Channel2/Volume/Level")
        ->setState(State::createIntegerWithValue(64, 0, 127));
    auto volume = subMix->volume(2)->translatorAs<IntegerTranslator>();
    ASSERT_TRUE(volume);
    EXPECT_EQ(volume->unnormalizedValue(), 64);
    volume->setUnnormalized(100);
    EXPECT_EQ(integer("/Didiro/Deck2/Track/SubMix/Channel2/Volume/Level"), 100);

    subMix->setDeckType(1);
    subMix->updateRedirects();
    EXPECT_EQ(target("/Didiro/Deck2/SubMix/Volume4"), "/Didiro/Deck2/Sampler/Bus4Level");
    EXPECT_EQ(target("/Didiro/Deck2/SubMix/DualFilter1"), "/Didiro/Deck2/Sampler/Bus1Cutoff");
    EXPECT_EQ(target("/Didiro/Deck2/SubMix/Meter2"), "/Didiro/Deck2/Sampler/Bus2Meter");

    // A pattern deck (and any other type) leaves them where the previous type put them.
    for (int type : {2, 7, -1}) {
        subMix->setDeckType(type);
        subMix->updateRedirects();
        EXPECT_EQ(target("/Didiro/Deck2/SubMix/Volume4"), "/Didiro/Deck2/Sampler/Bus4Level");
    }
    EXPECT_EQ(subMix->getPath(), "/Didiro/Deck2/SubMix");
}

} // namespace
