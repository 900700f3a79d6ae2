// The hot-cue control's unload reset on a real state map, for a track deck and for another kind
// of deck, and the release of the track's cue data.
#include "didiro/deckparts/QuickCueControl.h"

#include "DeckPartsFixture.h"
#include "didiro/trackdata/tests/FileTrackData.h"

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
