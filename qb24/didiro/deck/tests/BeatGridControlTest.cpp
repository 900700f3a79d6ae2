// Editing the beat grid of a loaded track through the beat-grid control's properties over a real
// state map: nothing is editable without a track, the tempo edits and their limits, the phase
// shift of a constant-tempo grid by a beat, tap tempo in track time (a clock of the test's own,
// no waiting), the analysed grid restored, and every edit announced to the deck with its options.
#include "didiro/deck/BeatGridControl.h"

#include "didiro/BrellixTimer.h"
#include "didiro/deck/DeckProperties.h"
#include "didiro/events/BeatGridEvents.h"
#include "didiro/trackdata/BeatGrid.h"
#include "didiro/trackdata/CueData.h"
#include "didiro/trackdata/tests/FileTrackData.h"
#include "statemap/translators/BrellixTranslatorFactory.h"
#include "statemap/tree/BrellixStateMap.h"
#include "statemap/tree/Property.h"
#include "statemap/tree/RefcountedStateNode.h"

#include <QThread>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

using namespace deckprops;

namespace {

constexpr double kRate = 44100.0;
constexpr double kBeat = 22050.0; // samples per beat at 120 BPM

class BeatGridControlTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        map = zul::refptr<StateMap>(new BrellixStateMap(new BrellixTranslatorFactory));
        map->setIdleThread(QThread::currentThreadId());
        track = zul::make_ref<RefcountedStateNode>(nullptr, "Track", map.get());
        control = zul::make_ref<BeatGridControl>(track.get(), map.get(), 0, nullptr);
        trackData = zul::make_ref<FileTrackData>(QStringLiteral("/none/track.wav"), nullptr);
        control->setDeck(BeatGridControl::Deck{
            [this](Event* event) { posted.emplace_back(event); }, [this] { return speed; },
            [this] { return zul::refptr<ITrackData>(trackData); }});
        control->setTapClock([this] { return now; });
    }
    void TearDown() override
    {
        control = nullptr;
        track = nullptr;
        trackData = nullptr;
    }

    zul::refptr<Property> property(const char* name)
    {
        return map->findProperty(std::string("/Track/") + name);
    }
    void trigger(const char* name) { setOn(property(name), true); }
    // A loaded track of one minute at 120 BPM, beat 0 at sample 0.
    void load()
    {
        control->setBeatGrid(BeatGrid::createForTrack(kRate, 60 * kRate),
                             BeatGridControl::TrackLoaded);
        posted.clear();
    }
    double bpm() const { return control->beatGrid()->averageBpm(); }
    double beatZero() const { return control->beatGrid()->getSamplePositionForBeatPosition(0.0); }
    // The options of the one grid announced since the last check.
    int announced()
    {
        if (posted.size() != 1)
            return -int(posted.size());
        auto* update = dynamic_cast<BeatGridEvents::BeatGridUpdated*>(posted.front().get());
        const int options = update ? int(update->options) : -100;
        posted.clear();
        return options;
    }

    zul::refptr<StateMap> map;
    zul::refptr<RefcountedStateNode> track;
    zul::refptr<BeatGridControl> control;
    zul::refptr<FileTrackData> trackData;
    std::vector<std::unique_ptr<Event>> posted;
    double speed = 1.0;
    int64_t now = 0;
};

const char* const kEditing[] = {"OffsetPhaseForward", "OffsetPhaseBackward", "NudgePhaseForward",
                                "NudgePhaseBackward", "OriginalTempoProxy",  "DoubleTempo",
                                "HalveTempo",         "DecrementTempo",      "IncrementTempo",
                                "TapTempo",           "ResetTempo"};

} // namespace

TEST_F(BeatGridControlTest, EditableOnlyWithALoadedTrack)
{
    for (const char* name : kEditing) {
        ASSERT_TRUE(property(name)) << name;
        EXPECT_FALSE(editable(property(name))) << name;
    }
    EXPECT_FLOAT_EQ(unnormalized(property("OriginalTempo")), 120.0f);
    // Edits of the placeholder grid change nothing.
    trigger("DoubleTempo");
    EXPECT_DOUBLE_EQ(bpm(), 120.0);
    EXPECT_TRUE(posted.empty());

    load();
    for (const char* name : kEditing)
        EXPECT_TRUE(editable(property(name))) << name;
    control->setGridTempo(126.5);
    EXPECT_FLOAT_EQ(unnormalized(property("OriginalTempo")), 126.5f);

    control->clear();
    for (const char* name : kEditing)
        EXPECT_FALSE(editable(property(name))) << name;
    EXPECT_FLOAT_EQ(unnormalized(property("OriginalTempo")), 126.5f) << "keeps the last tempo";
}

TEST_F(BeatGridControlTest, TempoEditsWithinTheLimits)
{
    struct Case
    {
        double from;
        const char* action;
        double to;
    };
    const Case cases[] = {
        {125.00004, "DoubleTempo", 250.00008}, {125.1, "DoubleTempo", 125.1},
        {120.0, "HalveTempo", 60.0},           {59.9, "HalveTempo", 59.9},
        {120.0, "IncrementTempo", 120.001},    {120.0, "DecrementTempo", 119.999},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.action) + " from " + std::to_string(c.from));
        load();
        control->setGridTempo(c.from);
        posted.clear();
        trigger(c.action);
        setOn(property(c.action), false);
        EXPECT_NEAR(bpm(), c.to, 1e-6);
        EXPECT_EQ(announced(), c.to == c.from ? 0 : BeatGridControl::Edited);
        EXPECT_NEAR(beatZero(), 0.0, 1e-6) << "beat 0 keeps its place";
        // The track data has the edited grid, to be stored with the track.
        EXPECT_EQ(trackData->beatGrid(), control->beatGrid());
        EXPECT_EQ(trackData->silentGridSets(), 0);
    }

    // A typed tempo.
    load();
    setUnnormalized(property("OriginalTempoProxy"), 128.0f);
    EXPECT_NEAR(bpm(), 128.0, 1e-3);
    EXPECT_EQ(announced(), BeatGridControl::Edited);
    EXPECT_FLOAT_EQ(unnormalized(property("OriginalTempo")), float(bpm()));
}

TEST_F(BeatGridControlTest, PhaseShiftsByOneBeatOnAConstantGrid)
{
    load();
    trigger("OffsetPhaseForward");
    EXPECT_EQ(announced(), BeatGridControl::Edited);
    // The grid lines moved one beat later: beat 0 now lies at 22050.
    EXPECT_NEAR(beatZero(), kBeat, 1e-6);
    EXPECT_NEAR(bpm(), 120.0, 1e-9);
    trigger("OffsetPhaseBackward");
    trigger("OffsetPhaseBackward");
    EXPECT_EQ(posted.size(), 2u);
    posted.clear();
    // Beat 0 is again at a grid line one beat before the original.
    EXPECT_NEAR(std::fmod(beatZero() + kBeat, kBeat), 0.0, 1e-6);
    EXPECT_NEAR(beatZero(), 3 * kBeat, 1e-6) << "renumbered within the first bar";

    // A grid of three anchors (variable tempo) is not shifted.
    BeatAnchorCollection::Anchors anchors = {
        {-4 * kBeat, -4, 8, 0}, {4 * kBeat, 4, 200, 0}, {4 * kBeat + 200 * 20000.0, 204, 0, 0}};
    control->setBeatGrid(zul::make_ref<BeatGrid>(BeatAnchorCollection(anchors), kRate,
                                                 4 * kBeat + 200 * 20000.0, true),
                         BeatGridControl::TrackLoaded);
    posted.clear();
    EXPECT_FALSE(editable(property("OffsetPhaseForward")));
    EXPECT_TRUE(editable(property("ResetTempo")));
    control->shiftGridPhase(1, 1.0);
    EXPECT_TRUE(posted.empty());
}

TEST_F(BeatGridControlTest, TapTempoInTrackTime)
{
    struct Case
    {
        double speed;
        std::vector<int64_t> intervals; // milliseconds between taps
        double bpm;
    };
    const Case cases[] = {
        {1.0, {500}, 120.0},       {1.0, {500, 500, 500}, 120.0},
        {0.5, {500}, 240.0},       {0.4, {500}, 100.0}, // 300 BPM is above the maximum: nothing set
        {1.0, {2100, 400}, 150.0}, // the long first interval starts a new sequence
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        TearDown();
        SetUp();
        load();
        control->setGridTempo(100.0);
        speed = c.speed;
        trigger("TapTempo");
        for (int64_t interval : c.intervals) {
            now += interval;
            trigger("TapTempo");
        }
        EXPECT_NEAR(bpm(), c.bpm, 1e-6);
        EXPECT_FALSE(isOn(property("TapTempo"))) << "the trigger sets itself back";
    }
}

TEST_F(BeatGridControlTest, ResetRestoresTheAnalysedGrid)
{
    load();
    const BeatAnchorCollection::Anchors analysed =
        control->beatGrid()->anchorCollection().anchors();
    control->setGridTempo(131.0);
    control->shiftGridPhase(0, 0.5);
    posted.clear();
    const zul::refptr<CueData> cues = trackData->cueData();
    ASSERT_TRUE(cues);
    cues->setDefaultMainCuePosition(0.0);
    cues->setMainCuePosition(12345.0, 0);
    cues->setMainCueSetByUser(true);
    trigger("ResetTempo");
    EXPECT_DOUBLE_EQ(cues->mainCuePosition(), 0.0) << "the moved main cue returns";
    EXPECT_FALSE(cues->mainCueSetByUser());
    EXPECT_EQ(announced(), BeatGridControl::Edited);
    const auto& anchors = control->beatGrid()->anchorCollection().anchors();
    ASSERT_EQ(anchors.size(), analysed.size());
    for (std::size_t i = 0; i < anchors.size(); ++i) {
        EXPECT_DOUBLE_EQ(anchors[i].samplePosition, analysed[i].samplePosition);
        EXPECT_EQ(anchors[i].beatIndex, analysed[i].beatIndex);
    }
    EXPECT_FLOAT_EQ(unnormalized(property("OriginalTempo")), 120.0f);
}

TEST_F(BeatGridControlTest, HeldNudgeMovesThePhaseWithTheDidiroTime)
{
    // A control on a real didiro timer, whose ticks are delivered by the test.
    TearDown();
    auto timer = zul::make_ref<BrellixTimer>(map.get(), 1u);
    track = zul::make_ref<RefcountedStateNode>(nullptr, "Track", map.get());
    control = zul::make_ref<BeatGridControl>(track.get(), map.get(), 0, timer.get());
    control->setDeck(BeatGridControl::Deck{[this](Event* event) { posted.emplace_back(event); },
                                           [this] { return speed; },
                                           [] { return zul::refptr<ITrackData>(); }});
    load();
    const int receiversBefore = timer->receiverCount();

    // Without a nudge held the ticks change nothing.
    timer->accountBlock(1.0);
    timer->deliverTicks();
    EXPECT_TRUE(posted.empty());

    setOn(property("NudgePhaseForward"), true);
    setOn(property("NudgePhaseBackward"), true);
    EXPECT_EQ(control->nudgeDirection(), -1.0);
    setOn(property("NudgePhaseForward"), false);
    EXPECT_EQ(control->nudgeDirection(), -1.0) << "releasing the other one keeps this one";
    setOn(property("NudgePhaseBackward"), false);
    EXPECT_EQ(control->nudgeDirection(), 0.0);

    // Held forward: 0.2 beats per second of didiro time, announced with options 2.
    setOn(property("NudgePhaseForward"), true);
    timer->deliverTicks(); // registers the nudge
    EXPECT_EQ(timer->receiverCount(), receiversBefore + 1);
    posted.clear();
    const double before = beatZero();
    timer->accountBlock(1.25);
    timer->deliverTicks();
    ASSERT_FALSE(posted.empty());
    for (const auto& event : posted) {
        auto* update = dynamic_cast<BeatGridEvents::BeatGridUpdated*>(event.get());
        ASSERT_TRUE(update);
        EXPECT_EQ(int(update->options), BeatGridControl::Nudged);
    }
    posted.clear();
    EXPECT_NEAR(std::fmod(beatZero() - before + 4 * kBeat, kBeat), 0.25 * kBeat, 1e-3);

    setOn(property("NudgePhaseForward"), false);
    timer->deliverTicks();
    EXPECT_EQ(timer->receiverCount(), receiversBefore);
    posted.clear();
    timer->accountBlock(1.0);
    timer->deliverTicks();
    EXPECT_TRUE(posted.empty());
    control = nullptr;
    track = nullptr;
}

TEST_F(BeatGridControlTest, AnchorsPinTheNearestBeatAndGoAgain)
{
    load();
    EXPECT_TRUE(editable(property("InsertAnchorAtPlayPosition")));
    EXPECT_FALSE(editable(property("DeleteAnchorAtPlayPosition"))) << "a constant grid";

    // The trigger asks the deck's modifier for the play position.
    trigger("InsertAnchorAtPlayPosition");
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_TRUE(dynamic_cast<BeatGridEvents::InsertAnchorAtPlayPosition*>(posted.front().get()));
    posted.clear();
    EXPECT_FALSE(isOn(property("InsertAnchorAtPlayPosition")));

    // On an anchor's own beat (the last one) nothing happens.
    const auto& before = control->beatGrid()->anchorCollection().anchors();
    control->insertAnchorAtBeat(double(before.back().beatIndex));
    EXPECT_TRUE(posted.empty());

    // The play position at beat 10.3: beat 10 moves there.
    const double at = 10.3 * kBeat;
    control->insertAnchorAtBeat(10.3);
    EXPECT_EQ(announced(), BeatGridControl::Edited);
    ASSERT_EQ(control->beatGrid()->anchorCollection().anchors().size(), 3u);
    EXPECT_NEAR(control->beatGrid()->getSamplePositionForBeatPosition(10.0), at, 1e-6);
    // The tempo before the pinned beat is slower now (its beats stretch to the play position).
    EXPECT_LT(control->beatGrid()->bpmAtBeatPosition(5.0), 120.0);
    EXPECT_TRUE(editable(property("DeleteAnchorAtPlayPosition")));
    EXPECT_FALSE(editable(property("OffsetPhaseForward"))) << "no longer a constant grid";

    // 4.5 beats away nothing goes; 3.9 beats away the anchor goes.
    control->deleteAnchorAtBeat(14.5);
    EXPECT_TRUE(posted.empty());
    control->deleteAnchorAtBeat(13.9);
    EXPECT_EQ(announced(), BeatGridControl::Edited);
    EXPECT_EQ(control->beatGrid()->anchorCollection().anchors().size(), 2u);
    EXPECT_FALSE(editable(property("DeleteAnchorAtPlayPosition")));
    // Two anchors are never deleted from.
    control->deleteAnchorAtBeat(0.0);
    EXPECT_TRUE(posted.empty());
}

namespace {

TEST_F(BeatGridControlTest, AGridThatCannotBeCopiedIsNeverReplacedByAnEdit)
{
    // A track whose length is not finite: its grid has no byte form to copy.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const BeatAnchorCollection anchors(BeatAnchorCollection::Anchors{
        BeatAnchor{-4 * kBeat, -4, 128, 0}, BeatAnchor{124 * kBeat, 124, 0, 0}});
    control->setBeatGrid(zul::make_ref<BeatGrid>(anchors, kRate, nan, true),
                         BeatGridControl::TrackLoaded);
    posted.clear();
    const zul::refptr<BeatGrid> held = control->beatGrid();
    EXPECT_FALSE(control->copyBeatGrid());
    const std::vector<std::pair<const char*, std::function<void()>>> edits = {
        {"tempo", [&] { control->setGridTempo(128.0); }},
        {"phase", [&] { control->shiftGridPhase(1, 1.0); }},
        {"insert", [&] { control->insertAnchorAtBeat(10.3); }},
        {"delete", [&] { control->deleteAnchorAtBeat(10.0); }},
        {"reset", [&] { control->resetGrid(); }},
    };
    for (const auto& edit : edits) {
        edit.second();
        EXPECT_TRUE(posted.empty()) << edit.first;
        EXPECT_EQ(control->beatGrid(), held) << edit.first << ": the track keeps its grid";
    }
}

} // namespace
