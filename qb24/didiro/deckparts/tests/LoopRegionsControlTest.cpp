// The loop-region pads of a deck's track node on a real state map: the property builders, the
// pads' state redirects, the names and colours mirrored from the track's loop data, selection
// and the current region's activity, and the reset on a track deck and on another deck type.
#include "didiro/deckparts/LoopRegionsControl.h"
#include "didiro/trackdata/LoopData.h"
#include "didiro/trackdata/tests/FileTrackData.h"
#include "statemap/translators/ActionTriggerTranslator.h"
#include "statemap/translators/ColorTranslator.h"
#include "statemap/translators/DoubleTranslator.h"
#include "statemap/tree/RedirectProperty.h"

#include "DeckPartsFixture.h"

#include <gtest/gtest.h>

#include <QColor>

namespace {

class LoopRegionsTest : public ::testing::Test, public deckparts_test::DeckPartsFixture
{
protected:
    static std::string pad(const char* name) { return std::string("/Didiro/Deck1/Track/") + name; }
    void setDeckType(int type)
    {
        setList("/Didiro/Mixer/Channel1/DSPType", type,
                {QStringLiteral("Track"), QStringLiteral("Sampler"), QStringLiteral("Pattern")});
    }
    zul::refptr<LoopRegionsControl> make()
    {
        return zul::make_ref<LoopRegionsControl>(trackNode.get(), map.get(), 0);
    }
};

} // namespace

TEST_F(LoopRegionsTest, BuildsTheRegionRowsWithTheirBuildersAndRedirects)
{
    zul::refptr<LoopRegionsControl> regions = make();
    for (const char* name : {"LoopRegionActivate4", "LoopRegionDelete4", "LoopRegionCancel"}) {
        auto trigger = property(pad(name))->translatorAs<ActionTriggerTranslator>();
        ASSERT_TRUE(trigger) << name;
        EXPECT_FALSE(trigger->state());
        EXPECT_EQ(trigger->stringForState(true), QStringLiteral("On"));
    }
    for (const char* name :
         {"LoopRegionFilled4", "LoopRegion4BackgroundActive", "CurrentLoopRegionIsActive"}) {
        auto state = twoState(pad(name));
        ASSERT_TRUE(state) << name;
        EXPECT_FALSE(state->state());
        EXPECT_EQ(state->stringForState(false), QStringLiteral("Off"));
    }
    EXPECT_EQ(property(pad("LoopRegionInPosition4"))->translatorAs<DoubleTranslator>()->value(),
              -1.0);
    EXPECT_EQ(text(pad("LoopRegion4Icon"))->string(), QStringLiteral("loopregionin"));
    EXPECT_EQ(text(pad("LoopRegionStatePath4"))->string(),
              QString::fromStdString(pad("LoopRegionFilled4")));
    RedirectProperty* state = map->getRedirectProperty(pad("LoopRegionState4"));
    ASSERT_TRUE(state && state->target());
    EXPECT_EQ(state->target()->getPath(), pad("LoopRegionFilled4"));
    regions->pointRegionStateAt(3, pad("LoopInState"));
    EXPECT_EQ(state->target()->getPath(), pad("LoopInState"));
}

TEST_F(LoopRegionsTest, MirrorsTheTracksLoopsNamesAndColours)
{
    zul::refptr<LoopRegionsControl> regions = make();
    zul::refptr<FileTrackData> track(new FileTrackData(QStringLiteral("/music/a.wav"), {}));
    zul::refptr<LoopData> loops = track->loopData();
    loops->setLoopRegion(2, 1000.0, 5000.0, true);
    loops->setName(2, "Verse");
    loops->setColor(2, QColor(10, 20, 30, 255));
    regions->setTrackData(zul::refptr<ITrackData>(track.get()));
    EXPECT_TRUE(regions->isRegionFilled(2));
    EXPECT_FALSE(regions->isRegionFilled(3));
    EXPECT_EQ(regions->regionName(2), QStringLiteral("Verse"));
    EXPECT_EQ(property(pad("LoopRegion3Color"))->translatorAs<ColorTranslator>()->color(),
              QColor(10, 20, 30, 255));
    EXPECT_EQ(property(pad("LoopRegionOutPosition3"))->translatorAs<DoubleTranslator>()->value(),
              5000.0);
    loops->setName(2, "Chorus"); // the loop data's signal reaches the pad
    EXPECT_EQ(regions->regionName(2), QStringLiteral("Chorus"));

    // Selection and the current region's activity.
    regions->selectRegion(3); // empty: refused
    EXPECT_EQ(regions->selectedIndex(), -1);
    regions->selectRegion(2);
    regions->setCurrentRegionActive(true);
    EXPECT_TRUE(isOn(pad("LoopRegion3BackgroundActive")));
    EXPECT_TRUE(regions->isCurrentRegionActive());

    // The reset on a track deck: the filled flags go and with them the names (the reaction to
    // the filled flag), icons stay, the current region is no longer active, and the loop data is
    // let go.
    regions->setIcon(2, "");
    regions->resetRegions();
    EXPECT_FALSE(regions->isRegionFilled(2));
    EXPECT_EQ(regions->regionName(2), QString());
    EXPECT_EQ(regions->icon(2), "");
    EXPECT_FALSE(regions->isCurrentRegionActive());
    EXPECT_FALSE(isOn(pad("LoopRegion3BackgroundActive")));
    loops->setName(2, "Bridge");
    EXPECT_EQ(regions->regionName(2), QString());
}

TEST_F(LoopRegionsTest, OnAnotherDeckTypeTheResetEmptiesNamesAndIconsToo)
{
    setDeckType(1);
    zul::refptr<LoopRegionsControl> regions = make();
    for (int i = 0; i < LoopRegionsControl::RegionCount; ++i) {
        regions->setRegionFilled(i, true);
        regions->setRegionName(i, QStringLiteral("Pad %1").arg(i));
        regions->setIcon(i, "loopregioncomplete");
    }
    regions->resetRegions(); // without track data
    for (int i = 0; i < LoopRegionsControl::RegionCount; ++i) {
        EXPECT_FALSE(regions->isRegionFilled(i));
        EXPECT_EQ(regions->regionName(i), QString());
        EXPECT_EQ(regions->icon(i), "loopregionin");
    }
}
