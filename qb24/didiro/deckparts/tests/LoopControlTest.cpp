// The loop control's completions of loop events that went through a real event manager, with
// the stored loops of a track (real LoopData regions on the default 120 BPM grid), the pads, the
// auto-loop lamps, the loop-start prebuffer and the cue-to-loop-in of a real play/cue control.
#include "didiro/deckparts/LoopControl.h"
#include "didiro/events/EventManager.h"
#include "didiro/events/LoopEvents.h"
#include "didiro/events/TimeStretchingEvents.h"
#include "didiro/transport/PlayCueControl.h"
#include "didiro/transport/TrackDeckControlInterface.h"
#include "didiro/transport/TrackDeckInterface.h"

#include "DeckPartsFixture.h"
#include "didiro/trackdata/tests/FileTrackData.h"

#include <gtest/gtest.h>

#include <type_traits>
#include <vector>

using namespace deckparts_test;

namespace {

const std::string kTrack = "/Didiro/Deck1/Track/";
constexpr double kFramesPerBeat = 22050.0; // the default grid: 120 BPM at 44100 Hz

class TrackNode : public RefcountedStateNode, public TrackDeckControlInterface
{
public:
    TrackNode(zul::INode* parent, StateMap* map) : RefcountedStateNode(parent, "Track", map) {}
    bool isSlipModeOn() const override { return false; }
    bool isSlipModePaused() const override { return false; }
    zul::refptr<BeatGrid> beatGridControlGrid() const override { return grid; }
    zul::refptr<BeatGrid> grid;
};

class AudioDeck : public zul::refcounted, public TrackDeckInterface
{
public:
    EventManager& eventManager() override { return manager; }
    std::shared_ptr<BeatAudioReaderBase> beatReader() const override { return {}; }
    ScratchControlAudioInterface* scratchControlAudioInterface() override { return nullptr; }
    double syncAdjustedCuePosition(double beat) override { return beat; }
    EventManager manager;
};

zulDj::LoopRegion region(double start, double end, bool in, bool out, bool active)
{
    zulDj::LoopRegion r;
    r.start = start;
    r.end = end;
    r.startSet = in;
    r.endSet = out;
    r.active = active;
    return r;
}

class LoopControlTest : public ::testing::Test, public DeckPartsFixture
{
protected:
    LoopControlTest()
        : node(zul::make_ref<TrackNode>(deckNode.get(), map.get())),
          deck(zul::make_ref<AudioDeck>()),
          trackData(zul::make_ref<FileTrackData>(QStringLiteral("/media/DEMO/a.mp3"), nullptr))
    {
        node->grid = trackData->beatGrid();
        control = zul::make_ref<LoopControl>(node.get(), map.get(), 0, deck->manager);
        control->setTrackData(trackData);
        deck->manager.addCompletionHandler(this, &LoopControlTest::onPrebuffer);
        // Stored loop in pad 2: beats 8 to 12.
        trackData->loopData()->setLoopRegion(1, 8 * kFramesPerBeat, 12 * kFramesPerBeat, true);
    }
    ~LoopControlTest() override
    {
        deck->manager.removeCompletionHandler(this, &LoopControlTest::onPrebuffer);
    }

    void onPrebuffer(TimeStretchingEvents::CreatePreBufferAt& e)
    {
        prebuffers.emplace_back(e.beatPosition, double(e.purpose));
    }

    // Posts the event as the loop modifier left it and lets the deck complete it.
    template <class E>
    void complete(const zulDj::LoopRegion& r, bool accepted)
    {
        auto* event = new E;
        event->region = r;
        if constexpr (std::is_base_of<Acceptable, E>::value)
            event->accepted = accepted;
        deck->manager.postEvent(event);
        deck->manager.tryProcessEvents();
        deck->manager.processEvents();
    }

    std::string icon(int pad) { return control->loopRegionsControl()->icon(pad); }
    bool loopOutEditable()
    {
        zul::refptr<Translator> t = property(kTrack + "LoopOut")->translator();
        auto* ext = dynamic_cast<ExternalControllerTranslator*>(t.get());
        return ext && ext->editable();
    }
    std::vector<int> litLamps()
    {
        std::vector<int> lit;
        for (int i = 0; i < AutoLoopControl::SizeCount; ++i) {
            if (control->autoLoopControl()->isLampOn(i))
                lit.push_back(i);
        }
        return lit;
    }

    zul::refptr<TrackNode> node;
    zul::refptr<AudioDeck> deck;
    zul::refptr<FileTrackData> trackData;
    zul::refptr<LoopControl> control;
    std::vector<std::pair<double, double>> prebuffers;
};

} // namespace

TEST_F(LoopControlTest, PadsFollowTheTracksStoredLoops)
{
    EXPECT_TRUE(control->loopRegionsControl()->isRegionFilled(1));
    EXPECT_FALSE(control->loopRegionsControl()->isRegionFilled(0));
    EXPECT_EQ(control->loopRegionsControl()->findStoredRegion(region(8, 12, true, true, true)), 1);
    EXPECT_EQ(control->loopRegionsControl()->findStoredRegion(region(8, 13, true, true, true)), -1);
}

TEST_F(LoopControlTest, RefusedSetLoopInChangesNothing)
{
    const bool outEditable = loopOutEditable();
    complete<LoopEvents::SetLoopIn>(region(4, 0, true, false, false), false);
    EXPECT_FALSE(control->activeLoop().startSet);
    EXPECT_EQ(loopOutEditable(), outEditable);
    for (int pad = 0; pad < 8; ++pad)
        EXPECT_EQ(icon(pad), "loopregionin") << pad;
    EXPECT_TRUE(prebuffers.empty());
}

TEST_F(LoopControlTest, LoopInWithoutPadMarksEveryEmptyPadForTheLoopOut)
{
    complete<LoopEvents::SetLoopIn>(region(4, 0, true, false, false), true);
    EXPECT_TRUE(control->activeLoop().startSet);
    EXPECT_DOUBLE_EQ(control->activeLoop().start, 4.0);
    EXPECT_TRUE(loopOutEditable());
    EXPECT_TRUE(isOn(kTrack + "LoopInState"));
    for (int pad = 0; pad < 8; ++pad)
        EXPECT_EQ(icon(pad), pad == 1 ? "" : "loopregionout") << pad;
    ASSERT_EQ(prebuffers.size(), 1u);
    EXPECT_DOUBLE_EQ(prebuffers[0].first, 4.0);
    EXPECT_DOUBLE_EQ(prebuffers[0].second, 12.0);
}

TEST_F(LoopControlTest, LoopInWithAPadBeingCreatedMarksOnlyThatPad)
{
    control->loopRegionsControl()->setCreationIndex(2); // pad 3
    complete<LoopEvents::SetLoopIn>(region(4, 0, true, false, false), true);
    for (int pad = 0; pad < 8; ++pad)
        EXPECT_EQ(icon(pad), pad == 2 ? "loopregionout" : "loopregionin") << pad;
}

TEST_F(LoopControlTest, CompleteLoopInSelectsTheStoredPad)
{
    complete<LoopEvents::SetLoopIn>(region(8, 12, true, true, true), true);
    EXPECT_EQ(control->loopRegionsControl()->selectedIndex(), 1);
    EXPECT_EQ(litLamps(), std::vector<int>{7}) << "a 4-beat loop lights the lamp of size 4";
}

TEST_F(LoopControlTest, DeleteAlwaysEmptiesTheActiveLoopButComparesTheEventsRegion)
{
    complete<LoopEvents::Enable>(region(8, 12, true, true, true), true);
    ASSERT_TRUE(control->activeLoop().active);
    complete<LoopEvents::Delete>(region(8, 12, true, true, true), false);
    const zulDj::LoopRegion& active = control->activeLoop();
    EXPECT_FALSE(active.startSet || active.endSet || active.active);
    EXPECT_DOUBLE_EQ(active.start, 0.0);
    EXPECT_DOUBLE_EQ(active.end, 0.0);
    EXPECT_EQ(control->loopRegionsControl()->selectedIndex(), 1)
        << "the pads are compared with the event's region";
    EXPECT_FALSE(isOn(kTrack + "LoopInState"));
    EXPECT_EQ(litLamps(), std::vector<int>{7});
}

TEST_F(LoopControlTest, DeleteLoopOutLooksAtThePointBehindThePlayDirection)
{
    // Forward: the in point decides.
    complete<LoopEvents::DeleteLoopOut>(region(0, 6, false, true, false), true);
    EXPECT_EQ(icon(0), "loopregionin");
    // Reverse: the out point decides.
    control->setPlaysBackwards(1);
    complete<LoopEvents::DeleteLoopOut>(region(0, 6, false, true, false), true);
    EXPECT_EQ(icon(0), "loopregionout");
    EXPECT_EQ(icon(1), "");
}

TEST_F(LoopControlTest, EnableLeavesTheAutoLoopLampsDisableAndEnableClosestSetThem)
{
    complete<LoopEvents::Enable>(region(20, 24, true, true, true), true);
    EXPECT_TRUE(litLamps().empty());
    EXPECT_TRUE(loopOutEditable());
    complete<LoopEvents::EnableClosest>(region(20, 24, true, true, true), true);
    EXPECT_EQ(litLamps(), std::vector<int>{7});
    complete<LoopEvents::Disable>(region(20, 24, true, true, false), true);
    EXPECT_TRUE(litLamps().empty());
    EXPECT_FALSE(loopOutEditable());
    for (int pad = 0; pad < 8; ++pad)
        EXPECT_EQ(icon(pad), pad == 1 ? "" : "loopregionin") << pad;
}

TEST_F(LoopControlTest, RefusedEventsOfEveryKindLeaveTheLoopAlone)
{
    complete<LoopEvents::Enable>(region(20, 24, true, true, true), true);
    const zulDj::LoopRegion other = region(1, 2, true, true, true);
    complete<LoopEvents::Enable>(other, false);
    complete<LoopEvents::Disable>(other, false);
    complete<LoopEvents::EnableClosest>(other, false);
    complete<LoopEvents::Reloop>(other, false);
    complete<LoopEvents::DeleteLoopOut>(other, false);
    complete<LoopEvents::CreateAutoLoop>(other, false);
    EXPECT_DOUBLE_EQ(control->activeLoop().start, 20.0);
    EXPECT_DOUBLE_EQ(control->activeLoop().end, 24.0);
    // ChangeAutoLoop carries no accepted flag: it is always applied.
    complete<LoopEvents::ChangeAutoLoop>(region(20, 22, true, true, true), true);
    EXPECT_DOUBLE_EQ(control->activeLoop().end, 22.0);
    EXPECT_EQ(litLamps(), std::vector<int>{6});
}

TEST_F(LoopControlTest, CreateAutoLoopCancelsThePadBeingCreated)
{
    trackData->loopData()->lockLoop(4);
    control->loopRegionsControl()->setCreationIndex(4);
    complete<LoopEvents::CreateAutoLoop>(region(30, 31, true, true, true), true);
    EXPECT_EQ(control->loopRegionsControl()->creationIndex(), -1);
    EXPECT_FALSE(trackData->loopData()->isLoopLocked(4));
    EXPECT_EQ(icon(4), "loopregioncomplete");
    EXPECT_EQ(litLamps(), std::vector<int>{5});
}

TEST_F(LoopControlTest, AutoLoopSelectorFollowsLoopsWithoutAMatchingSize)
{
    AutoLoopControl& autoLoop = *control->autoLoopControl();
    const std::pair<double, int> cases[] = {{4.003, 7}, {4.01, 8}, {3.0, 8}, {40.0, 11}, {0.0, 1}};
    for (const auto& c : cases) {
        autoLoop.updateAutoLoopLeds(region(10, 10 + c.first, true, true, true));
        EXPECT_EQ(autoLoop.autoLoopIndex(), c.second) << c.first;
    }
}

TEST_F(LoopControlTest, CueToLoopInPutsTheMainCueOnTheLoopIn)
{
    auto playCue = zul::make_ref<PlayCueControl>(node.get(), map.get(), 0, deck,
                                                 zul::refptr<AutoPlayControlInterface>());
    playCue->reconnectTrackData(trackData);
    control->setPlayCueControl(playCue);

    complete<LoopEvents::SetLoopIn>(region(4, 0, true, false, false), true);
    EXPECT_NE(trackData->cueData()->mainCuePosition(), 4 * kFramesPerBeat) << "preference off";

    setTwoState("/Client/Preferences/Profile/Application/CueToLoopIn", true);
    complete<LoopEvents::SetLoopIn>(region(6, 0, true, false, false), true);
    EXPECT_DOUBLE_EQ(trackData->cueData()->mainCuePosition(), 6 * kFramesPerBeat);
    EXPECT_TRUE(trackData->cueData()->mainCueSetByUser());
}
