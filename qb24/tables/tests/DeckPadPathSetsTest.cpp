// The deck pad path sets: what each generic pad of a deck is bound to in every mode of every deck
// type, the deck pad control's fallbacks for empty state and flash entries, the groups' mode
// names, out-of-range modes, and the QML models' reduced copy.
#include "tables/DeckPadPathSets.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

using tables::PadPathSet;
using tables::ResolvedPadPaths;

struct PadCase
{
    int deckType;
    int mode;
    int pad; // 0-based
    int deck;
    const char* action;
    const char* shiftAction;
    const char* state;
    const char* flash;
    const char* label;
    const char* color;
    const char* icon;
    const char* background;
    const char* rejected;
    int realPadIndex;
};

const PadCase kPadCases[] = {
    // CUES: the flash column exists with empty entries, so the flash follows the quick cue.
    {0, 0, 0, 1, "/Didiro/Deck1/Track/QuickCue1", "/Didiro/Deck1/Track/DeleteQuickCue1",
     "/Didiro/Deck1/Track/QuickCue1Exists", "/Didiro/Deck1/Track/QuickCue1",
     "/Didiro/Deck1/Track/QuickCue1Name", "/Didiro/Deck1/Track/QuickCue1Color",
     "/Didiro/Deck1/Track/QuickCue1Icon", "", "", 0},
    // Deck 2, pad 3: the deck number and the pad number are both filled in.
    {0, 0, 2, 2, "/Didiro/Deck2/Track/QuickCue3", "/Didiro/Deck2/Track/DeleteQuickCue3",
     "/Didiro/Deck2/Track/QuickCue3Exists", "/Didiro/Deck2/Track/QuickCue3",
     "/Didiro/Deck2/Track/QuickCue3Name", "/Didiro/Deck2/Track/QuickCue3Color",
     "/Didiro/Deck2/Track/QuickCue3Icon", "", "", 2},
    // LOOPS, pad 8.
    {0, 1, 7, 1, "/Didiro/Deck1/Track/LoopRegionActivate8", "/Didiro/Deck1/Track/LoopRegionDelete8",
     "/Didiro/Deck1/Track/LoopRegionState8", "/Didiro/Deck1/Track/LoopRegionActivate8",
     "/Didiro/Deck1/Track/LoopRegionName8", "/Didiro/Deck1/Track/LoopRegion8Color",
     "/Didiro/Deck1/Track/LoopRegion8Icon", "/Didiro/Deck1/Track/LoopRegion8BackgroundActive", "",
     7},
    // MANUAL: pad 1 shows its action as state; pads 5 and 7 have their own state.
    {0, 2, 0, 1, "/Didiro/Deck1/Track/HalveLoop", "/Didiro/Deck1/Track/HalveLoop",
     "/Didiro/Deck1/Track/HalveLoop", "/Didiro/Deck1/Track/HalveLoop",
     "/Didiro/Deck1/Track/HalveLoopLabel", "", "", "", "", 0},
    {0, 2, 4, 1, "/Didiro/Deck1/Track/LoopIn", "/Didiro/Deck1/Track/DeleteLoopIn",
     "/Didiro/Deck1/Track/LoopInState", "/Didiro/Deck1/Track/LoopIn",
     "/Didiro/Deck1/Track/LoopInLabel", "", "", "", "", 4},
    {0, 2, 6, 1, "/Didiro/Deck1/Track/LoopEnable", "/Didiro/Deck1/Track/LoopEnable",
     "/Didiro/Deck1/Track/LoopEnableState", "/Didiro/Deck1/Track/LoopEnable",
     "/Didiro/Deck1/Track/LoopEnableLabel", "", "", "", "", 6},
    {0, 2, 3, 1, "/Didiro/Deck1/Track/ShiftLoopRight", "/Didiro/Deck1/Track/ShiftLoopRight",
     "/Didiro/Deck1/Track/ShiftLoopRight", "/Didiro/Deck1/Track/ShiftLoopRight",
     "/Didiro/Deck1/Track/ShiftRightLabel", "", "", "", "", 3},
    // AUTO: pad n serves the auto loop n + 3; lit state and background are the same property.
    {0, 3, 0, 1, "/Didiro/Deck1/Track/SetAutoLoop4", "/Didiro/Deck1/Track/SetAutoLoopShift4",
     "/Didiro/Deck1/Track/SetAutoLoopState4", "/Didiro/Deck1/Track/SetAutoLoop4",
     "/Didiro/Deck1/Track/AutoLoopLabel4", "", "", "/Didiro/Deck1/Track/SetAutoLoopState4", "", 0},
    {0, 3, 7, 1, "/Didiro/Deck1/Track/SetAutoLoop11", "/Didiro/Deck1/Track/SetAutoLoopShift11",
     "/Didiro/Deck1/Track/SetAutoLoopState11", "/Didiro/Deck1/Track/SetAutoLoop11",
     "/Didiro/Deck1/Track/AutoLoopLabel11", "", "", "/Didiro/Deck1/Track/SetAutoLoopState11", "",
     7},
    // ROLL: shifted and plain press act alike; the state column is none, so it stays unbound.
    {0, 4, 1, 1, "/Didiro/Deck1/Track/Loop/QuickLoop2", "/Didiro/Deck1/Track/Loop/QuickLoop2", "",
     "/Didiro/Deck1/Track/Loop/QuickLoop2", "/Didiro/Deck1/Track/Loop/QuickLoop2Label", "", "", "",
     "", 1},
    // SLICER and FIXED bind the same paths; the slice flashes from its own property.
    {0, 5, 5, 1, "/Didiro/Deck1/Track/Slicer/Slice6", "", "/Didiro/Deck1/Track/Slicer/SliceActive6",
     "/Didiro/Deck1/Track/Slicer/Slice6", "/Didiro/Deck1/Track/Slicer/Slice6Label",
     "/Didiro/Deck1/Track/Slicer/SliceColor6", "", "", "", 5},
    {0, 6, 5, 1, "/Didiro/Deck1/Track/Slicer/Slice6", "", "/Didiro/Deck1/Track/Slicer/SliceActive6",
     "/Didiro/Deck1/Track/Slicer/Slice6", "/Didiro/Deck1/Track/Slicer/Slice6Label",
     "/Didiro/Deck1/Track/Slicer/SliceColor6", "", "", "", 5},
    // Sampler TOP and BOTTOM: the lower row starts at real pad 8 and sampler pad 9.
    {1, 0, 0, 1, "/Didiro/Deck1/Sampler/Pad1/Play", "/Didiro/Deck1/Sampler/Pad1/PreparePlay",
     "/Didiro/Deck1/Sampler/Pad1/Filled", "/Didiro/Deck1/Sampler/Pad1/Play",
     "/Didiro/Deck1/Sampler/Pad1/Name", "/Didiro/Deck1/Sampler/Pad1/PadColor", "",
     "/Didiro/Deck1/Sampler/Pad1/PlayState", "/Didiro/Deck1/Sampler/Pad1/RejectedContentFlash", 0},
    {1, 1, 0, 3, "/Didiro/Deck3/Sampler/Pad9/Play", "/Didiro/Deck3/Sampler/Pad9/PreparePlay",
     "/Didiro/Deck3/Sampler/Pad9/Filled", "/Didiro/Deck3/Sampler/Pad9/Play",
     "/Didiro/Deck3/Sampler/Pad9/Name", "/Didiro/Deck3/Sampler/Pad9/PadColor", "",
     "/Didiro/Deck3/Sampler/Pad9/PlayState", "/Didiro/Deck3/Sampler/Pad9/RejectedContentFlash", 8},
    {1, 1, 7, 1, "/Didiro/Deck1/Sampler/Pad16/Play", "/Didiro/Deck1/Sampler/Pad16/PreparePlay",
     "/Didiro/Deck1/Sampler/Pad16/Filled", "/Didiro/Deck1/Sampler/Pad16/Play",
     "/Didiro/Deck1/Sampler/Pad16/Name", "/Didiro/Deck1/Sampler/Pad16/PadColor", "",
     "/Didiro/Deck1/Sampler/Pad16/PlayState", "/Didiro/Deck1/Sampler/Pad16/RejectedContentFlash",
     15},
    // Pattern deck: SAMPLES, PATTERNS, MUTE, REPEAT (background column exists but is empty).
    {2, 0, 3, 1, "/Didiro/Deck1/BPC/Pad4/TriggerPad", "/Didiro/Deck1/BPC/Pad4/ClearLane",
     "/Didiro/Deck1/BPC/Pad4/SampleLoaded", "/Didiro/Deck1/BPC/Pad4/SampleTriggered",
     "/Didiro/Deck1/BPC/Pad4/Name", "/Didiro/Deck1/BPC/Pad4/CombinedPadColor", "", "",
     "/Didiro/Deck1/BPC/Pad4/RejectedContentFlash", 3},
    {2, 1, 0, 1, "/Didiro/Deck1/BPC/Pad1/PlayPattern", "/Didiro/Deck1/BPC/Pad1/ClearPattern",
     "/Didiro/Deck1/BPC/Pad1/PatternActive", "/Didiro/Deck1/BPC/Pad1/PlayPattern",
     "/Didiro/Deck1/BPC/Pad1/PatternName", "/Didiro/Deck1/BPC/Pad1/PatternColor", "", "", "", 0},
    {2, 2, 7, 1, "/Didiro/Deck1/BPC/Pad8/Mute", "", "/Didiro/Deck1/BPC/Pad8/SampleLoaded",
     "/Didiro/Deck1/BPC/Pad8/SampleTriggered", "/Didiro/Deck1/BPC/Pad8/Name",
     "/Didiro/Deck1/BPC/Pad8/CombinedPadColor", "", "", "", 7},
    {2, 3, 1, 1, "/Didiro/Deck1/BPC/Pad2/Repeat", "/Didiro/Deck1/BPC/Pad2/ShiftRepeat",
     "/Didiro/Deck1/BPC/Pad2/SampleLoaded", "/Didiro/Deck1/BPC/Pad2/SampleTriggered",
     "/Didiro/Deck1/BPC/Pad2/Name", "/Didiro/Deck1/BPC/Pad2/CombinedPadColor", "", "", "", 1},
};

class DeckPadBinding : public ::testing::TestWithParam<PadCase>
{
};

TEST_P(DeckPadBinding, BindsThePadAsTheDeckPadControlDoes)
{
    const PadCase& c = GetParam();
    const PadPathSet* set = tables::deckPadPathSet(c.deckType, c.mode);
    ASSERT_NE(set, nullptr);
    const ResolvedPadPaths p = tables::resolvePadPaths(set, c.pad, c.deck);
    EXPECT_EQ(p.action.toStdString(), c.action);
    EXPECT_EQ(p.shiftAction.toStdString(), c.shiftAction);
    EXPECT_EQ(p.state.toStdString(), c.state);
    EXPECT_EQ(p.flash.toStdString(), c.flash);
    EXPECT_EQ(p.label.toStdString(), c.label);
    EXPECT_EQ(p.color.toStdString(), c.color);
    EXPECT_EQ(p.icon.toStdString(), c.icon);
    EXPECT_EQ(p.backgroundActive.toStdString(), c.background);
    EXPECT_EQ(p.rejected.toStdString(), c.rejected);
    EXPECT_EQ(p.realPadIndex, c.realPadIndex);
}

INSTANTIATE_TEST_SUITE_P(EveryMode, DeckPadBinding, ::testing::ValuesIn(kPadCases));

TEST(DeckPadPathSets, GroupsListTheModesOfEachDeckType)
{
    EXPECT_EQ(tables::deckPadModeNames(0),
              QStringList({"CUES", "LOOPS", "MANUAL", "AUTO", "ROLL", "SLICER", "FIXED"}));
    EXPECT_EQ(tables::deckPadModeNames(1), QStringList({"TOP", "BOTTOM"}));
    EXPECT_EQ(tables::deckPadModeNames(2), QStringList({"SAMPLES", "PATTERNS", "MUTE", "REPEAT"}));
    EXPECT_TRUE(tables::deckPadModeNames(3).isEmpty());
    EXPECT_TRUE(tables::deckPadModeNames(-1).isEmpty());

    // Every set serves eight pads, every action entry names a property, and every path holds
    // the deck placeholder exactly once.
    for (const tables::PadModeGroup& group : tables::deckPadModeGroups()) {
        for (int m = 0; m < group.modeCount; ++m) {
            const PadPathSet& set = group.sets[m];
            EXPECT_EQ(set.padCount, 8);
            ASSERT_NE(set.actionPaths, nullptr);
            for (const char* entry : *set.actionPaths) {
                const std::string path(entry);
                EXPECT_EQ(path.find("%1"), path.rfind("%1")) << path;
                EXPECT_EQ(path.rfind("/Didiro/Deck%1/", 0), 0u) << path;
            }
        }
    }
}

TEST(DeckPadPathSets, ModesOutOfRangeLeaveEveryPadUnbound)
{
    // Mode 4 on a sampler deck and a deck type without pads select no set.
    EXPECT_EQ(tables::deckPadPathSet(1, 4), nullptr);
    EXPECT_EQ(tables::deckPadPathSet(0, -1), nullptr);
    EXPECT_EQ(tables::deckPadPathSet(3, 0), nullptr);
    const ResolvedPadPaths unbound = tables::resolvePadPaths(nullptr, 0, 1);
    EXPECT_TRUE(unbound.action.isEmpty());
    EXPECT_TRUE(unbound.state.isEmpty());
    EXPECT_TRUE(unbound.flash.isEmpty());
    EXPECT_EQ(unbound.realPadIndex, -1);
    // A pad beyond the set's pad count is unbound too.
    const ResolvedPadPaths beyond = tables::resolvePadPaths(tables::deckPadPathSet(0, 0), 8, 1);
    EXPECT_TRUE(beyond.action.isEmpty());
    EXPECT_EQ(beyond.realPadIndex, -1);
}

TEST(DeckPadPathSets, QmlModelsDropEmptyColumnsAndTheManualLabels)
{
    const auto& model = tables::deckModelPadPathSets();
    // Modes in the order of the model's enumeration.
    EXPECT_EQ((*model[static_cast<int>(tables::PerformancePadsMode::Cue)].actionPaths)[0],
              std::string("/Didiro/Deck%1/Track/QuickCue1"));
    EXPECT_EQ((*model[static_cast<int>(tables::PerformancePadsMode::LoopRoll)].actionPaths)[0],
              std::string("/Didiro/Deck%1/Track/Loop/QuickLoop1"));
    for (const PadPathSet& set : model)
        EXPECT_EQ(set.flashPaths, nullptr); // no flash in any QML pad mode
    const PadPathSet& manual = model[static_cast<int>(tables::PerformancePadsMode::ManualLoop)];
    EXPECT_EQ(manual.labelPaths, nullptr);
    // The manual state column stays, but only pads 5 and 7 have an entry.
    ASSERT_NE(manual.statePaths, nullptr);
    std::set<int> padsWithState;
    for (int i = 0; i < 8; ++i) {
        if (*(*manual.statePaths)[static_cast<size_t>(i)])
            padsWithState.insert(i + 1);
    }
    EXPECT_EQ(padsWithState, (std::set<int>{5, 7}));

    // Paths are the same texts as in the pad control's copy.
    const PadPathSet* control = tables::deckPadPathSet(0, 1);
    EXPECT_EQ(model[1].actionPaths, control->actionPaths);
    EXPECT_EQ(model[1].backgroundActivePaths, control->backgroundActivePaths);

    const PadPathSet& slicer = tables::slicerModelPadPathSet();
    EXPECT_EQ(slicer.actionPaths, tables::deckPadPathSet(0, 5)->actionPaths);
    EXPECT_EQ(slicer.flashPaths, slicer.actionPaths);

    EXPECT_EQ(tables::performancePadsModeGroupNames(),
              QStringList({"Cue", "Loop1", "Loop2", "Slicer"}));
}

} // namespace
