// The loop control's completions of loop events that went through a real event manager, with
// the stored loops of a track (real LoopData regions on the default 120 BPM grid), the pads, the
// auto-loop lamps, the loop-start prebuffer and the cue-to-loop-in of a real play/cue control.
#include "didiro/deckparts/LoopControl.h"
#include "didiro/events/BeatGridEvents.h"
#include "didiro/events/BeatQuantizer.h"
#include "didiro/events/EventManager.h"
#include "didiro/events/LoopEvents.h"
#include "didiro/events/PlaybackEvents.h"
#include "didiro/events/StackEvents.h"
#include "didiro/events/TimeStretchingEvents.h"
#include "didiro/transport/PlayCueControl.h"
#include "didiro/transport/TrackDeckControlInterface.h"
#include "didiro/transport/TrackDeckInterface.h"
#include "didiro/trackdata/LoopData.h"
#include "statemap/translators/ColorTranslator.h"
#include "statemap/translators/DoubleTranslator.h"
#include "statemap/translators/IntegerTranslator.h"
#include "statemap/tree/RedirectProperty.h"

#include <QColor>

#include "DeckPartsFixture.h"
#include "didiro/events/tests/DeckEventsTestSupport.h"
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

// A track of 64 beats on the default grid (its file is never read here).
class SixtyFourBeats : public FileTrackData
{
public:
    using FileTrackData::FileTrackData;
    int64_t lengthInSamples() const override { return int64_t(64 * kFramesPerBeat); }
};

class LoopControlTest : public ::testing::Test, public DeckPartsFixture
{
protected:
    LoopControlTest()
        : node(zul::make_ref<TrackNode>(deckNode.get(), map.get())),
          deck(zul::make_ref<AudioDeck>()),
          trackData(zul::make_ref<SixtyFourBeats>(QStringLiteral("/media/DEMO/a.mp3"), nullptr))
    {
        node->grid = trackData->beatGrid();
        property("/Configuration/NumberOfDecks")->setState(State::makeString("2"));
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
    zul::refptr<SixtyFourBeats> trackData;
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
        EXPECT_EQ(icon(pad), pad == 1 ? "" : "loopregionin") << pad; // pad 2 holds a loop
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
        EXPECT_EQ(icon(pad), pad == 2 ? "loopregionout" : pad == 1 ? "" : "loopregionin") << pad;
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

// ---- The loop views that follow the audio side ------------------------------------------------

namespace {

class LoopViewsTest : public LoopControlTest
{
protected:
    LoopViewsTest()
    {
        node->grid = trackData->beatGrid();
        deck->manager.addCompletionHandler(this, &LoopViewsTest::onHalve);
        deck->manager.addCompletionHandler(this, &LoopViewsTest::onHalveDeferred);
    }
    ~LoopViewsTest() override
    {
        deck->manager.removeCompletionHandler(this, &LoopViewsTest::onHalve);
        deck->manager.removeCompletionHandler(this, &LoopViewsTest::onHalveDeferred);
    }
    void onHalve(LoopEvents::HalveLoop&) { seen.push_back("HalveLoop"); }
    void onHalveDeferred(LoopEvents::HalveLoopDeferred& e)
    {
        seen.push_back(e.value ? "Deferred(true)" : "Deferred(false)");
    }

    // The idle step reports the play position as the track deck does.
    void playAt(double beat)
    {
        StackEvents::BeatChanged changed(beat);
        deck->manager.sendEvent(changed, EventManager::Registry::Completion);
    }
    void audioEngaged(bool engaged)
    {
        LoopEvents::ActiveChangedEvent changed;
        changed.value = engaged;
        deck->manager.dispatchEvent(changed);
    }
    void runQueue()
    {
        for (int pass = 0; pass < 4; ++pass) {
            deck->manager.tryProcessEvents();
            deck->manager.processEvents();
        }
    }
    bool editable(const char* name)
    {
        zul::refptr<Translator> t = property(kTrack + name)->translator();
        auto* ext = dynamic_cast<ExternalControllerTranslator*>(t.get());
        return ext && ext->editable();
    }
    double number(const char* name)
    {
        return property(kTrack + name)->translatorAs<DoubleTranslator>()->value();
    }
    int status()
    {
        return property(kTrack + "CurrentLoopStatus")
            ->translatorAs<IntegerTranslator>()
            ->unnormalizedValue();
    }
    std::vector<std::string> seen;
};

} // namespace

TEST_F(LoopViewsTest, EditButtonsStatusAndPositionsFollowTheLoopAndTheTracksBeats)
{
    struct Row
    {
        zulDj::LoopRegion loop;
        bool halve, doubled, left, right, reloop;
        int status;
    };
    // The track spans beats 0 to 64.
    const Row rows[] = {
        {region(8, 8.0625, true, true, true), true, true, true, true, true, 3},
        {region(8, 8.03125, true, true, true), false, true, true, true, true, 3},
        {region(2, 6, true, true, false), true, true, false, true, true, 3},
        {region(40, 60, true, true, true), true, false, true, false, true, 3},
        {region(4, 0, true, false, false), false, false, false, false, false, 1},
        {region(0, 9, false, true, false), false, false, false, false, false, 2},
    };
    for (const Row& row : rows) {
        complete<LoopEvents::CreateLoopAt>(row.loop, true);
        const std::string what =
            std::to_string(row.loop.start) + ".." + std::to_string(row.loop.end);
        EXPECT_EQ(editable("HalveLoop"), row.halve) << what;
        EXPECT_EQ(editable("DoubleLoop"), row.doubled) << what;
        EXPECT_EQ(editable("ShiftLoopLeft"), row.left) << what;
        EXPECT_EQ(editable("ShiftLoopRight"), row.right) << what;
        EXPECT_EQ(editable("Reloop"), row.reloop) << what;
        EXPECT_EQ(status(), row.status) << what;
        EXPECT_DOUBLE_EQ(number("CurrentLoopInPosition"), row.loop.start * kFramesPerBeat);
        EXPECT_DOUBLE_EQ(number("CurrentLoopOutPosition"), row.loop.end * kFramesPerBeat);
        EXPECT_DOUBLE_EQ(number("CurrentLoopSizeInBeats"), row.loop.end - row.loop.start);
        EXPECT_EQ(isOn(kTrack + "LoopEnableState"), row.loop.active) << what;
    }
    // In reverse play the doubled loop grows backwards: [40, 60] doubles to [20, 60].
    PlaybackEvents::DirectionChange reverse(1);
    deck->manager.sendEvent(reverse, EventManager::Registry::Completion);
    complete<LoopEvents::CreateLoopAt>(region(40, 60, true, true, true), true);
    EXPECT_TRUE(editable("DoubleLoop"));
}

TEST_F(LoopViewsTest, ThePlayPositionDrivesEngagedStateProgressAndTheTracksEndZone)
{
    // The loop modifier reports the loop engaged; only a complete loop takes it.
    complete<LoopEvents::SetLoopIn>(region(8, 0, true, false, false), true);
    audioEngaged(true);
    EXPECT_TRUE(control->audioActive());
    playAt(9.0);
    EXPECT_FALSE(control->activeLoop().active) << "only the loop-in is set";

    complete<LoopEvents::CreateLoopAt>(region(8, 12, true, true, false), true);
    playAt(9.0);
    EXPECT_TRUE(control->activeLoop().active);
    EXPECT_TRUE(isOn(kTrack + "LoopEnableState"));
    EXPECT_TRUE(editable("LoopProgress"));
    EXPECT_FLOAT_EQ(normalized(kTrack + "LoopProgress")->value(), 0.25f);
    EXPECT_TRUE(control->loopRegionsControl()->isCurrentRegionActive())
        << "the stored pad 2 holds [8, 12] and lights up";
    playAt(11.0);
    EXPECT_FLOAT_EQ(normalized(kTrack + "LoopProgress")->value(), 0.75f);

    audioEngaged(false);
    playAt(13.0);
    EXPECT_FALSE(control->activeLoop().active);
    EXPECT_FALSE(isOn(kTrack + "LoopEnableState"));
    EXPECT_FALSE(editable("LoopProgress"));
    EXPECT_FLOAT_EQ(normalized(kTrack + "LoopProgress")->value(), 0.75f) << "left as it was";

    // Quantising to a beat (8 eighths) makes the last 3 beats the end zone: no loop-in there.
    BeatQuantizer quantizer;
    quantizer.value.store(8.0);
    control->setQuantizer(&quantizer);
    ASSERT_TRUE(editable("LoopIn"));
    playAt(60.99);
    EXPECT_TRUE(editable("LoopIn"));
    playAt(61.01);
    EXPECT_FALSE(editable("LoopIn"));
    playAt(30.0);
    EXPECT_TRUE(editable("LoopIn"));
    control->setQuantizer(nullptr);
}

TEST_F(LoopViewsTest, AReversedDirectionReadoptsThePendingLoopIn)
{
    complete<LoopEvents::SetLoopIn>(region(8, 0, true, false, false), true);
    EXPECT_TRUE(isOn(kTrack + "LoopInState"));
    prebuffers.clear();
    PlaybackEvents::DirectionChange reverse(1);
    deck->manager.sendEvent(reverse, EventManager::Registry::Completion);
    EXPECT_FALSE(isOn(kTrack + "LoopInState")) << "in reverse the loop-in is not pending";
    ASSERT_EQ(prebuffers.size(), 1u);
    EXPECT_DOUBLE_EQ(prebuffers[0].first, 8.0);
    EXPECT_DOUBLE_EQ(prebuffers[0].second, double(LoopControl::LoopPrebufferPurpose));
}

TEST_F(LoopViewsTest, HalvingPrebuffersTheContinuationAndPassesTheQueue)
{
    complete<LoopEvents::CreateLoopAt>(region(8, 16, true, true, true), true);
    playAt(14.0);
    prebuffers.clear();
    property(kTrack + "HalveLoop")->translatorAs<TwoStateTranslator>()->setState(true);
    ASSERT_EQ(prebuffers.size(), 1u);
    EXPECT_DOUBLE_EQ(prebuffers[0].first, 10.0) << "14 wrapped into the halved loop [8, 12]";
    EXPECT_DOUBLE_EQ(prebuffers[0].second, double(LoopControl::HalvePrebufferPurpose));
    runQueue();
    EXPECT_EQ(seen, (std::vector<std::string>{"Deferred(false)", "HalveLoop"}));

    seen.clear();
    auto* twice = new LoopEvents::HalveLoopDeferred;
    twice->value = true;
    deck->manager.postEvent(twice);
    runQueue();
    EXPECT_EQ(seen, (std::vector<std::string>{"Deferred(true)", "Deferred(false)", "HalveLoop"}));
}

TEST_F(LoopViewsTest, TheUnloadResetLeavesNoLoopAndDisabledPads)
{
    trackData->setAnalyzed(true);
    control->setTrackData(trackData);
    complete<LoopEvents::CreateLoopAt>(region(8, 12, true, true, true), true);
    audioEngaged(true);
    setTwoState("/GUI/TrackDeckEditLoopOut1", true);
    control->setTrackData(nullptr);
    control->unloadReset();
    EXPECT_FALSE(control->activeLoop().startSet || control->activeLoop().endSet ||
                 control->activeLoop().active);
    EXPECT_FALSE(control->audioActive());
    EXPECT_EQ(status(), 0);
    EXPECT_FALSE(editable("LoopIn"));
    EXPECT_FALSE(editable("LoopOut"));
    EXPECT_FALSE(editable("LoopEnable"));
    EXPECT_FALSE(isOn("/GUI/TrackDeckEditLoopOut1")) << "the loop went off: edit modes end";
    for (int pad = 0; pad < 8; ++pad) {
        EXPECT_FALSE(control->loopRegionsControl()->isRegionFilled(pad)) << pad;
        EXPECT_FALSE(editable(("LoopRegionActivate" + std::to_string(pad + 1)).c_str())) << pad;
    }
}

// ---- The stored-loop pads ----------------------------------------------------------------------

namespace {

// Records the loop requests that the pads make of the loop control, as the loop modifier sees
// them before anything is carried out.
class LoopPadsTest : public LoopViewsTest
{
protected:
    LoopPadsTest()
    {
        trackData->setAnalyzed(true);
        control->setTrackData(trackData);
        deck->manager.addHandler(this, &LoopPadsTest::onCreateLoopAt);
        deck->manager.addHandler(this, &LoopPadsTest::onDelete);
        deck->manager.addHandler(this, &LoopPadsTest::onSetLoopIn);
        deck->manager.addHandler(this, &LoopPadsTest::onSetLoopOut);
        deck->manager.addHandler(this, &LoopPadsTest::onDisable);
        property("/Scheme/ActionPanel/PadPalette/Color4")
            ->setState(State::createColor(QColor(200, 100, 50, 255)));
    }
    ~LoopPadsTest() override
    {
        deck->manager.removeHandler(this, &LoopPadsTest::onCreateLoopAt);
        deck->manager.removeHandler(this, &LoopPadsTest::onDelete);
        deck->manager.removeHandler(this, &LoopPadsTest::onSetLoopIn);
        deck->manager.removeHandler(this, &LoopPadsTest::onSetLoopOut);
        deck->manager.removeHandler(this, &LoopPadsTest::onDisable);
    }
    void onCreateLoopAt(LoopEvents::CreateLoopAt& e)
    {
        requests.push_back("CreateLoopAt " + std::to_string(int(e.region.start)) + ".." +
                           std::to_string(int(e.region.end)) + (e.jump() ? " jump" : ""));
    }
    void onDelete(LoopEvents::Delete&) { requests.push_back("Delete"); }
    void onSetLoopIn(LoopEvents::SetLoopIn&) { requests.push_back("SetLoopIn"); }
    void onSetLoopOut(LoopEvents::SetLoopOut&) { requests.push_back("SetLoopOut"); }
    void onDisable(LoopEvents::Disable&) { requests.push_back("Disable"); }

    LoopRegionsControl& pads() { return *control->loopRegionsControl(); }
    // The loop modifier's answer, adopted by the loop control (not a request of the pads).
    template <class E>
    void adopt(const zulDj::LoopRegion& r)
    {
        complete<E>(r, true);
        requests.clear();
    }
    void press(const std::string& name)
    {
        property(kTrack + name)->translatorAs<TwoStateTranslator>()->setState(true);
        EXPECT_FALSE(isOn(kTrack + name)) << name << " is set off again";
    }
    // Dispatches what was posted (the requests) and drops the completions' results.
    std::vector<std::string> takeRequests()
    {
        deck->manager.tryProcessEvents();
        deck->manager.processEvents();
        std::vector<std::string> taken;
        taken.swap(requests);
        return taken;
    }
    QColor colorOf(const std::string& name)
    {
        return property(kTrack + name)->translatorAs<ColorTranslator>()->color();
    }
    std::vector<std::string> requests;
};

} // namespace

TEST_F(LoopPadsTest, AnEmptyPadStoresTheEngagedLoopOnceAndAFilledPadRecallsIt)
{
    LoopData& loops = *trackData->loopData();
    adopt<LoopEvents::CreateLoopAt>(region(20, 24, true, true, true));
    EXPECT_EQ(icon(3), "loopregioncomplete");

    press("LoopRegionActivate4");
    EXPECT_TRUE(loops.isFilled(3));
    EXPECT_DOUBLE_EQ(loops.loopIn(3), 20 * kFramesPerBeat);
    EXPECT_DOUBLE_EQ(loops.loopOut(3), 24 * kFramesPerBeat);
    EXPECT_EQ(loops.name(3), "Loop 4");
    EXPECT_EQ(loops.color(3), QColor(200, 100, 50, 255)) << "the pad's palette colour";
    EXPECT_EQ(pads().selectedIndex(), 3);
    EXPECT_TRUE(pads().isCurrentRegionActive());
    EXPECT_TRUE(isOn(kTrack + "LoopRegion4BackgroundActive"));
    EXPECT_EQ(icon(0), "loopregionin");
    EXPECT_TRUE(takeRequests().empty()) << "storing leaves the deck's loop alone";

    // The same loop is not stored twice: the pressed pad starts a new region instead.
    press("LoopRegionActivate5");
    EXPECT_FALSE(loops.isFilled(4));
    EXPECT_EQ(pads().creationIndex(), 4);
    EXPECT_TRUE(loops.isLoopLocked(4));
    EXPECT_EQ(takeRequests(), (std::vector<std::string>{"Delete", "SetLoopIn"}));
    press("LoopRegionCancel");
    EXPECT_EQ(pads().creationIndex(), -1);
    EXPECT_FALSE(loops.isLoopLocked(4));
    EXPECT_EQ(takeRequests(), (std::vector<std::string>{"Delete"}));

    // A filled pad recalls its loop, jumping into it; pressed again while engaged, it disables.
    press("LoopRegionActivate2");
    EXPECT_EQ(takeRequests(), (std::vector<std::string>{"CreateLoopAt 8..12 jump"}));
    EXPECT_EQ(pads().selectedIndex(), 1);
    adopt<LoopEvents::CreateLoopAt>(region(8, 12, true, true, true));
    EXPECT_TRUE(pads().isCurrentRegionActive());
    press("LoopRegionActivate2");
    EXPECT_EQ(takeRequests(), (std::vector<std::string>{"Disable"}));
}

TEST_F(LoopPadsTest, ARegionIsCreatedByALoopInAndASecondPress)
{
    LoopData& loops = *trackData->loopData();
    playAt(2.0);
    press("LoopRegionActivate4");
    EXPECT_EQ(pads().creationIndex(), 3);
    EXPECT_EQ(takeRequests(), (std::vector<std::string>{"Delete", "SetLoopIn"}));
    EXPECT_EQ(colorOf("ActiveLoopColor"), QColor(200, 100, 50, 255));
    RedirectProperty* state = map->getRedirectProperty(kTrack + "LoopRegionState4");
    ASSERT_TRUE(state && state->target());
    EXPECT_EQ(state->target()->getPath(), kTrack + "LoopInState");

    // The loop-in lands at beat 4; the pad shows the loop-out once playback passed it.
    adopt<LoopEvents::SetLoopIn>(region(4, 0, true, false, false));
    playAt(3.5);
    EXPECT_EQ(icon(3), "loopregionin");
    playAt(5.0);
    EXPECT_EQ(icon(3), "loopregionout");
    press("LoopRegionActivate4");
    EXPECT_EQ(takeRequests(), (std::vector<std::string>{"SetLoopOut"}));

    // The completed loop is stored in the region being created.
    adopt<LoopEvents::SetLoopOut>(region(4, 8, true, true, true));
    EXPECT_EQ(pads().creationIndex(), -1);
    EXPECT_TRUE(loops.isFilled(3));
    EXPECT_DOUBLE_EQ(loops.loopOut(3), 8 * kFramesPerBeat);
    EXPECT_FALSE(loops.isLoopLocked(3));
    EXPECT_EQ(pads().selectedIndex(), 3);
    EXPECT_EQ(state->target()->getPath(), kTrack + "LoopRegionFilled4");
    EXPECT_EQ(colorOf("ActiveLoopColor"), QColor(0, 0, 0, 0));
    EXPECT_EQ(colorOf("LoopRegion4Color"), QColor(200, 100, 50, 255));

    // Deleting the selected engaged region disables the loop and empties the row.
    press("LoopRegionDelete4");
    EXPECT_EQ(takeRequests(), (std::vector<std::string>{"Disable"}));
    EXPECT_FALSE(loops.isFilled(3));
    EXPECT_FALSE(pads().isRegionFilled(3));
    EXPECT_EQ(pads().selectedIndex(), -1);
    EXPECT_EQ(colorOf("LoopRegion4Color"), QColor(Qt::transparent));
    EXPECT_EQ(pads().regionName(3), QString());
}

TEST_F(LoopPadsTest, MovesSwapOrEmptyRegionsAndTheSelectionFollows)
{
    LoopData& loops = *trackData->loopData();
    loops.setLoopRegion(5, 20 * kFramesPerBeat, 24 * kFramesPerBeat, true);
    loops.setName(5, "Drop");
    loops.setName(1, "Intro");
    pads().selectRegion(1);
    auto move = [&](int from, int to) {
        property(kTrack + "LoopRegionMoveSource")
            ->translatorAs<IntegerTranslator>()
            ->setUnnormalized(from);
        property(kTrack + "LoopRegionMoveDestination")
            ->translatorAs<IntegerTranslator>()
            ->setUnnormalized(to);
        press("LoopRegionMove");
    };
    move(1, 5); // onto a filled slot: the two swap
    EXPECT_DOUBLE_EQ(loops.loopIn(5), 8 * kFramesPerBeat);
    EXPECT_DOUBLE_EQ(loops.loopIn(1), 20 * kFramesPerBeat);
    EXPECT_EQ(loops.name(5), "Intro");
    EXPECT_EQ(loops.name(1), "Drop");
    EXPECT_EQ(pads().regionName(5), QStringLiteral("Intro"));
    EXPECT_EQ(pads().selectedIndex(), 5);

    move(5, 6); // onto an empty slot: the source empties
    EXPECT_TRUE(loops.isFilled(6));
    EXPECT_FALSE(loops.isFilled(5));
    EXPECT_FALSE(pads().isRegionFilled(5));
    EXPECT_TRUE(pads().isRegionFilled(6));
    EXPECT_EQ(loops.name(6), "Intro");
    EXPECT_EQ(pads().selectedIndex(), 6);
    EXPECT_DOUBLE_EQ(number("LoopRegionInPosition7"), 8 * kFramesPerBeat);
    EXPECT_DOUBLE_EQ(number("LoopRegionInPosition6"), 0.0);

    // Out of range or onto itself: nothing moves.
    move(6, 6);
    move(-1, 3);
    EXPECT_TRUE(loops.isFilled(6));
    EXPECT_FALSE(loops.isFilled(3));
}

TEST_F(LoopPadsTest, FindingPrefersTheSelectedRegionAndRowsFollowTheLoopData)
{
    LoopData& loops = *trackData->loopData();
    loops.setLoopRegion(6, 8 * kFramesPerBeat, 12 * kFramesPerBeat, true);
    EXPECT_EQ(pads().findStoredRegion(8.0, 12.0), 1) << "the lower index";
    pads().selectRegion(6);
    EXPECT_EQ(pads().findStoredRegion(8.0, 12.0), 6) << "the selected one";

    // Renaming, recolouring and moving points through the properties reach the loop data.
    text(kTrack + "LoopRegionName7")->setString(QStringLiteral("Break"));
    EXPECT_EQ(loops.name(6), "Break");
    property(kTrack + "LoopRegion7Color")->translatorAs<ColorTranslator>()->setColor(Qt::red);
    EXPECT_EQ(loops.color(6), QColor(Qt::red));
    property(kTrack + "LoopRegionSetOutPosition7")
        ->translatorAs<DoubleTranslator>()
        ->setValue(14 * kFramesPerBeat);
    EXPECT_DOUBLE_EQ(loops.loopOut(6), 14 * kFramesPerBeat);
    EXPECT_DOUBLE_EQ(number("LoopRegionOutPosition7"), 14 * kFramesPerBeat);
    property(kTrack + "LoopRegionSetOutPosition7")
        ->translatorAs<DoubleTranslator>()
        ->setValue(-5.0);
    EXPECT_DOUBLE_EQ(loops.loopOut(6), 14 * kFramesPerBeat) << "a negative position is refused";

    // Every valid region's points are asked to be buffered, by purpose 13 + n and 21 + n.
    prebuffers.clear();
    loops.setLoopRegion(2, 30 * kFramesPerBeat, 31 * kFramesPerBeat, true);
    const std::vector<std::pair<double, double>> expected = {
        {8.0, 14.0}, {12.0, 22.0}, {30.0, 15.0}, {31.0, 23.0}, {8.0, 19.0}, {14.0, 27.0}};
    EXPECT_EQ(prebuffers, expected);
}

TEST_F(LoopPadsTest, WithoutBeatDataOrOnAnotherDeckTypeThePadsDoNothing)
{
    adopt<LoopEvents::CreateLoopAt>(region(20, 24, true, true, true));
    trackData->setAnalyzed(false);
    trackData->loopData()->setName(0, "x"); // any change mirrors the rows again
    trackData->loopData()->setLoopRegion(7, 1.0, 2.0, true);
    for (int pad = 1; pad <= 8; ++pad)
        EXPECT_FALSE(editable(("LoopRegionActivate" + std::to_string(pad)).c_str())) << pad;
    press("LoopRegionActivate4");
    EXPECT_FALSE(trackData->loopData()->isFilled(3));

    trackData->setAnalyzed(true);
    setList("/Didiro/Mixer/Channel1/DSPType", 1,
            {QStringLiteral("Track"), QStringLiteral("Sampler"), QStringLiteral("Pattern")});
    property(kTrack + "LoopRegionActivate4")->translatorAs<TwoStateTranslator>()->setState(true);
    EXPECT_FALSE(trackData->loopData()->isFilled(3));
    EXPECT_TRUE(takeRequests().empty());
}

TEST_F(LoopViewsTest, ANewGridOfThisOrAFollowedDeckKeepsTheLoopOnItsAudio)
{
    const auto oldGrid = deckevents_test::makeGrid(120.0, 44100.0, 64 * kFramesPerBeat);
    const auto newGrid = deckevents_test::makeGrid(60.0, 44100.0, 64 * kFramesPerBeat);
    auto update = [&](int from, uint32_t options) {
        BeatGridEvents::BeatGridUpdated event;
        event.deckIndex = from;
        event.newGrid = newGrid;
        event.previousPostedGrid = oldGrid;
        event.options = options;
        deck->manager.sendEvent(event, EventManager::Registry::Completion);
    };
    complete<LoopEvents::CreateLoopAt>(region(8, 12, true, true, true), true);
    const std::vector<int> lamps = litLamps();

    update(1, 0); // deck 2 is not followed
    EXPECT_DOUBLE_EQ(control->activeLoop().start, 8.0);
    update(0, 4); // the bit that followers ignore: only the lamps
    EXPECT_DOUBLE_EQ(control->activeLoop().start, 8.0);
    update(0, 0); // at half the tempo the same audio lies at half the beats
    EXPECT_DOUBLE_EQ(control->activeLoop().start, 4.0);
    EXPECT_DOUBLE_EQ(control->activeLoop().end, 6.0);
    EXPECT_NE(litLamps(), lamps) << "a 2-beat loop lights another lamp";

    // Following deck 2: its updates count too.
    StackEvents::StartListeningToOtherDeck follow(1);
    deck->manager.sendEvent(follow, EventManager::Registry::Completion);
    complete<LoopEvents::CreateLoopAt>(region(8, 12, true, true, true), true);
    update(1, 0);
    EXPECT_DOUBLE_EQ(control->activeLoop().start, 4.0);
}

// ---- Pad views, the track's readiness and the loop-out ---------------------------------------

namespace {

const QStringList kViews = {QStringLiteral("CUES"), QStringLiteral("LOOPS"),
                            QStringLiteral("SLICER"), QStringLiteral("FIXED")};

} // namespace

TEST_F(LoopPadsTest, PadViewsWithoutLoopsTakeTheLoopButtonsAwayUntilTheTrackIsReady)
{
    struct Row
    {
        int view; // index into kViews
        bool ready;
        bool engaged;
        bool loopIn, regions, autoLoops, loopEnable;
        std::vector<std::string> requests;
    };
    const std::vector<Row> rows = {
        {3, true, true, false, false, false, false, {"Disable"}},
        {2, true, false, false, false, false, false, {}},
        {0, false, false, true, false, false, true, {}}, // before the beat data: pads stay off
        {1, true, false, true, true, true, true, {}},
        {0, true, true, true, true, true, true, {}},
    };
    const std::string view = "/Didiro/Deck1/Pads/View";
    const zul::refptr<AutoLoopControl> autoLoops = control->autoLoopControl();
    ASSERT_TRUE(autoLoops);
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        setList(view, 3, kViews);
        control->setTrackReady(row.ready);
        if (row.ready)
            autoLoops->setGridReady();
        if (row.engaged)
            adopt<LoopEvents::CreateLoopAt>(region(20, 24, true, true, true));
        takeRequests();
        setList(view, row.view, kViews);
        EXPECT_EQ(takeRequests(), row.requests) << i;
        EXPECT_EQ(editable("LoopIn"), row.loopIn) << i;
        EXPECT_EQ(editable("LoopRegionActivate1"), row.regions) << i;
        EXPECT_EQ(editable("SetAutoLoop1"), row.autoLoops) << i;
        EXPECT_EQ(editable("AutoLoopEnable"), row.autoLoops) << i;
        EXPECT_EQ(editable("LoopEnable"), row.loopEnable) << i;
        EXPECT_EQ(editable("LoopEnableState"), row.loopEnable) << i;
        if (row.view >= 2) {
            EXPECT_FALSE(control->activeLoop().startSet || control->activeLoop().active) << i;
        }
    }
}

TEST_F(LoopPadsTest, TheLoopOutFollowsThePendingLoopInTheEngagedLoopAndTheCuePoint)
{
    struct Row
    {
        zulDj::LoopRegion loop;
        uint32_t reverse;
        bool ready;
        double quantizer; // eighths of a beat (8: one beat)
        double position;
        bool pending, loopOut;
    };
    const std::vector<Row> rows = {
        {region(8, 0, true, false, false), 0, true, 0.0, 10.0, true, true},
        // Within half a quarter of the quantise step of the loop-in it stays pending.
        {region(8, 0, true, false, false), 0, true, 8.0, 7.9, true, true},
        {region(8, 0, true, false, false), 0, true, 8.0, 6.0, false, false},
        {region(0, 8, false, true, false), 1, true, 0.0, 6.0, true, true},
        {region(8, 12, true, true, true), 0, false, 0.0, 9.0, false, true},
        // Nothing pending: forward past the cue point (beat 4) of a ready track.
        {zulDj::LoopRegion(), 0, true, 0.0, 10.0, false, true},
        {zulDj::LoopRegion(), 0, true, 0.0, 3.0, false, false},
        {zulDj::LoopRegion(), 0, false, 0.0, 10.0, false, false},
        {zulDj::LoopRegion(), 1, true, 0.0, 10.0, false, false},
    };
    node->grid->setValid(true); // as an analysed track's grid
    property(kTrack + "CuePosition")->setState(State::makeDouble(4 * kFramesPerBeat));
    ASSERT_DOUBLE_EQ(control->cueBeatPosition(), 4.0);
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        BeatQuantizer quantizer;
        quantizer.value.store(row.quantizer);
        control->setQuantizer(&quantizer);
        control->setPlaysBackwards(row.reverse);
        control->setTrackReady(row.ready);
        control->setActiveLoop(row.loop);
        control->updateLoopInOut(row.position);
        EXPECT_EQ(isOn(kTrack + "LoopInState"), row.pending) << i;
        EXPECT_EQ(editable("LoopOut"), row.loopOut) << i;
        control->setQuantizer(nullptr);
    }
    // The cue point counts on a grid that came with the track only.
    node->grid->setValid(false);
    property(kTrack + "CuePosition")->setState(State::makeDouble(6 * kFramesPerBeat));
    EXPECT_DOUBLE_EQ(control->cueBeatPosition(), 0.0);
}

TEST_F(LoopPadsTest, AutoLoopButtonsWaitForTheGridAndResetsClearTheLoopFactors)
{
    AutoLoopControl& autoLoops = *control->autoLoopControl();
    autoLoops.setAutoLoopStates(false);
    autoLoops.setAutoLoopStates(true); // the grid is not ready yet
    EXPECT_TRUE(editable("AutoLoopEnable"));
    EXPECT_TRUE(editable("LoopHalveDouble"));
    EXPECT_FALSE(editable("SetAutoLoop8"));
    autoLoops.setGridReady();
    autoLoops.setAutoLoopStates(true);
    EXPECT_TRUE(editable("SetAutoLoop8"));
    autoLoops.setAutoLoopStates(false);
    EXPECT_FALSE(editable("SetAutoLoop8") || editable("AutoLoopEnable") ||
                 editable("LoopHalveDouble"));

    setTwoState(kTrack + "CurrentLoopFactor3", true);
    adopt<LoopEvents::CreateLoopAt>(region(8, 12, true, true, true));
    ASSERT_EQ(litLamps(), std::vector<int>{7});
    press("ResetAutoLoopStates");
    EXPECT_TRUE(litLamps().empty());
    EXPECT_FALSE(isOn(kTrack + "CurrentLoopFactor3"));
}

TEST_F(LoopPadsTest, TheSelectorFollowsTheDefaultSizeAndTheQuickLoopListComesBack)
{
    const std::string pref = "/Client/Preferences/Profile/Application/DefaultLoopSize";
    const QStringList sizes = {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")};
    setList(pref, 1, sizes);
    EXPECT_EQ(control->autoLoopControl()->autoLoopIndex(), 6);
    setList(pref, 2, sizes); // "3" is no auto-loop size
    EXPECT_EQ(control->autoLoopControl()->autoLoopIndex(), 6);

    AutoLoopControl& autoLoops = *control->autoLoopControl();
    setTwoState("/Client/Preferences/QuickloopSize", true);
    EXPECT_DOUBLE_EQ(autoLoops.listedSize(7), 1.0);
    EXPECT_DOUBLE_EQ(autoLoops.listedSize(0), 128.0);
    setTwoState("/Client/Preferences/QuickloopSize", false);
    setTwoState("/Client/Preferences/QuickloopSize", true);
    setTwoState("/Client/Preferences/QuickloopSize", false);
    for (int i = 0; i < AutoLoopControl::SizeCount; ++i)
        EXPECT_DOUBLE_EQ(autoLoops.listedSize(i), AutoLoopControl::sizeInBeats(i)) << i;
}

TEST_F(LoopPadsTest, ASizeToleranceFromTheConstantsMatchesLooserLoops)
{
    adopt<LoopEvents::CreateLoopAt>(region(8, 12.03, true, true, true));
    EXPECT_TRUE(litLamps().empty()) << "0.75 % off with the built-in 0.1 %";
    control = nullptr;
    property("/Constants/LoopSizeRelativeError")->setState(State::makeString("0.01"));
    control = zul::make_ref<LoopControl>(node.get(), map.get(), 0, deck->manager);
    control->setTrackData(trackData);
    EXPECT_DOUBLE_EQ(control->autoLoopControl()->sizeTolerance(), 0.01);
    adopt<LoopEvents::CreateLoopAt>(region(8, 12.03, true, true, true));
    EXPECT_EQ(litLamps(), std::vector<int>{7});
}

TEST_F(LoopPadsTest, AResizedAutoLoopBuffersWherePlaybackContinuesWithItsPhase)
{
    struct Row
    {
        uint32_t reverse;
        double position;
        int sizeIndex;
        std::vector<std::pair<double, double>> expected;
    };
    const std::vector<Row> rows = {
        {0, 10.5, 5, {{8.5, 1.0}}},   // [8, 9]: 2.5 beats past the start
        {1, 9.25, 5, {{11.25, 1.0}}}, // [11, 12]: 2.75 beats before the end
        {0, 8.5, 5, {}},              // inside the resized loop already
        {0, 11.0, 8, {}},             // a longer loop holds the position
    };
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        adopt<LoopEvents::CreateLoopAt>(region(8, 12, true, true, true));
        control->setPlaysBackwards(row.reverse);
        control->setPlaybackPosition(row.position);
        prebuffers.clear();
        press("SetAutoLoop" + std::to_string(row.sizeIndex + 1));
        takeRequests();
        EXPECT_EQ(prebuffers, row.expected) << i;
        control->setPlaysBackwards(0);
    }
}
