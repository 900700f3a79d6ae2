#include "tables/DeckPadPathSets.h"

#include <iterator>

namespace tables {

namespace {

// Eight entries "<pre><n><post>" for the pad numbers n given.
#define QB_PAD_ENTRIES(pre, post, n1, n2, n3, n4, n5, n6, n7, n8)                                  \
    PadPathArray                                                                                   \
    {                                                                                              \
        {                                                                                          \
            pre n1 post, pre n2 post, pre n3 post, pre n4 post, pre n5 post, pre n6 post,          \
                pre n7 post, pre n8 post                                                           \
        }                                                                                          \
    }
// Pads 1 to 8 carry the numbers 1 to 8.
#define QB_PADS(pre, post) QB_PAD_ENTRIES(pre, post, "1", "2", "3", "4", "5", "6", "7", "8")

constexpr PadPathArray kEmpty{{"", "", "", "", "", "", "", ""}};

// ---- Track deck: quick cues ("CUES")
// -------------------------------------------------------------
constexpr PadPathArray kCueAction = QB_PADS("/Didiro/Deck%1/Track/QuickCue", "");
constexpr PadPathArray kCueShift = QB_PADS("/Didiro/Deck%1/Track/DeleteQuickCue", "");
constexpr PadPathArray kCueState = QB_PADS("/Didiro/Deck%1/Track/QuickCue", "Exists");
constexpr PadPathArray kCueLabel = QB_PADS("/Didiro/Deck%1/Track/QuickCue", "Name");
constexpr PadPathArray kCueColor = QB_PADS("/Didiro/Deck%1/Track/QuickCue", "Color");
constexpr PadPathArray kCueIcon = QB_PADS("/Didiro/Deck%1/Track/QuickCue", "Icon");

// ---- Track deck: stored loop regions ("LOOPS")
// ---------------------------------------------------
constexpr PadPathArray kRegionAction = QB_PADS("/Didiro/Deck%1/Track/LoopRegionActivate", "");
constexpr PadPathArray kRegionShift = QB_PADS("/Didiro/Deck%1/Track/LoopRegionDelete", "");
constexpr PadPathArray kRegionState = QB_PADS("/Didiro/Deck%1/Track/LoopRegionState", "");
constexpr PadPathArray kRegionLabel = QB_PADS("/Didiro/Deck%1/Track/LoopRegionName", "");
constexpr PadPathArray kRegionColor = QB_PADS("/Didiro/Deck%1/Track/LoopRegion", "Color");
constexpr PadPathArray kRegionIcon = QB_PADS("/Didiro/Deck%1/Track/LoopRegion", "Icon");
constexpr PadPathArray kRegionBackground =
    QB_PADS("/Didiro/Deck%1/Track/LoopRegion", "BackgroundActive");

// ---- Track deck: manual loop functions ("MANUAL"), one fixed function per pad
// ---------------------
constexpr PadPathArray kManualAction{{
    "/Didiro/Deck%1/Track/HalveLoop",
    "/Didiro/Deck%1/Track/DoubleLoop",
    "/Didiro/Deck%1/Track/ShiftLoopLeft",
    "/Didiro/Deck%1/Track/ShiftLoopRight",
    "/Didiro/Deck%1/Track/LoopIn",
    "/Didiro/Deck%1/Track/LoopOut",
    "/Didiro/Deck%1/Track/LoopEnable",
    "/Didiro/Deck%1/Track/Reloop",
}};
constexpr PadPathArray kManualShift{{
    "/Didiro/Deck%1/Track/HalveLoop",
    "/Didiro/Deck%1/Track/DoubleLoop",
    "/Didiro/Deck%1/Track/ShiftLoopLeft",
    "/Didiro/Deck%1/Track/ShiftLoopRight",
    "/Didiro/Deck%1/Track/DeleteLoopIn",
    "/Didiro/Deck%1/Track/LoopOut",
    "/Didiro/Deck%1/Track/LoopEnable",
    "/Didiro/Deck%1/Track/Reloop",
}};
constexpr PadPathArray kManualState{{
    "",
    "",
    "",
    "",
    "/Didiro/Deck%1/Track/LoopInState",
    "",
    "/Didiro/Deck%1/Track/LoopEnableState",
    "",
}};
constexpr PadPathArray kManualLabel{{
    "/Didiro/Deck%1/Track/HalveLoopLabel",
    "/Didiro/Deck%1/Track/DoubleLoopLabel",
    "/Didiro/Deck%1/Track/ShiftLeftLabel",
    "/Didiro/Deck%1/Track/ShiftRightLabel",
    "/Didiro/Deck%1/Track/LoopInLabel",
    "/Didiro/Deck%1/Track/LoopOutLabel",
    "/Didiro/Deck%1/Track/LoopEnableLabel",
    "/Didiro/Deck%1/Track/ReloopLabel",
}};

// ---- Track deck: auto loops ("AUTO"); pad n serves the auto loop n + 3
// ---------------------------
#define QB_AUTO_PADS(pre, post) QB_PAD_ENTRIES(pre, post, "4", "5", "6", "7", "8", "9", "10", "11")
constexpr PadPathArray kAutoAction = QB_AUTO_PADS("/Didiro/Deck%1/Track/SetAutoLoop", "");
constexpr PadPathArray kAutoShift = QB_AUTO_PADS("/Didiro/Deck%1/Track/SetAutoLoopShift", "");
constexpr PadPathArray kAutoState = QB_AUTO_PADS("/Didiro/Deck%1/Track/SetAutoLoopState", "");
constexpr PadPathArray kAutoLabel = QB_AUTO_PADS("/Didiro/Deck%1/Track/AutoLoopLabel", "");

// ---- Track deck: loop roll ("ROLL")
// --------------------------------------------------------------
constexpr PadPathArray kRollAction = QB_PADS("/Didiro/Deck%1/Track/Loop/QuickLoop", "");
constexpr PadPathArray kRollLabel = QB_PADS("/Didiro/Deck%1/Track/Loop/QuickLoop", "Label");

// ---- Track deck: slicer ("SLICER" and "FIXED")
// ---------------------------------------------------
constexpr PadPathArray kSliceAction = QB_PADS("/Didiro/Deck%1/Track/Slicer/Slice", "");
constexpr PadPathArray kSliceState = QB_PADS("/Didiro/Deck%1/Track/Slicer/SliceActive", "");
constexpr PadPathArray kSliceLabel = QB_PADS("/Didiro/Deck%1/Track/Slicer/Slice", "Label");
constexpr PadPathArray kSliceColor = QB_PADS("/Didiro/Deck%1/Track/Slicer/SliceColor", "");

// ---- Sampler deck: "TOP" (pads 1..8) and "BOTTOM" (pads 9..16)
// ------------------------------------
#define QB_BOTTOM_PADS(pre, post)                                                                  \
    QB_PAD_ENTRIES(pre, post, "9", "10", "11", "12", "13", "14", "15", "16")
constexpr PadPathArray kTopAction = QB_PADS("/Didiro/Deck%1/Sampler/Pad", "/Play");
constexpr PadPathArray kTopShift = QB_PADS("/Didiro/Deck%1/Sampler/Pad", "/PreparePlay");
constexpr PadPathArray kTopState = QB_PADS("/Didiro/Deck%1/Sampler/Pad", "/Filled");
constexpr PadPathArray kTopLabel = QB_PADS("/Didiro/Deck%1/Sampler/Pad", "/Name");
constexpr PadPathArray kTopColor = QB_PADS("/Didiro/Deck%1/Sampler/Pad", "/PadColor");
constexpr PadPathArray kTopBackground = QB_PADS("/Didiro/Deck%1/Sampler/Pad", "/PlayState");
constexpr PadPathArray kTopRejected =
    QB_PADS("/Didiro/Deck%1/Sampler/Pad", "/RejectedContentFlash");
constexpr PadPathArray kBottomAction = QB_BOTTOM_PADS("/Didiro/Deck%1/Sampler/Pad", "/Play");
constexpr PadPathArray kBottomShift = QB_BOTTOM_PADS("/Didiro/Deck%1/Sampler/Pad", "/PreparePlay");
constexpr PadPathArray kBottomState = QB_BOTTOM_PADS("/Didiro/Deck%1/Sampler/Pad", "/Filled");
constexpr PadPathArray kBottomLabel = QB_BOTTOM_PADS("/Didiro/Deck%1/Sampler/Pad", "/Name");
constexpr PadPathArray kBottomColor = QB_BOTTOM_PADS("/Didiro/Deck%1/Sampler/Pad", "/PadColor");
constexpr PadPathArray kBottomBackground =
    QB_BOTTOM_PADS("/Didiro/Deck%1/Sampler/Pad", "/PlayState");
constexpr PadPathArray kBottomRejected =
    QB_BOTTOM_PADS("/Didiro/Deck%1/Sampler/Pad", "/RejectedContentFlash");

// ---- Pattern deck
// --------------------------------------------------------------------------------
constexpr PadPathArray kSamplesAction = QB_PADS("/Didiro/Deck%1/BPC/Pad", "/TriggerPad");
constexpr PadPathArray kSamplesShift = QB_PADS("/Didiro/Deck%1/BPC/Pad", "/ClearLane");
constexpr PadPathArray kSamplesState = QB_PADS("/Didiro/Deck%1/BPC/Pad", "/SampleLoaded");
constexpr PadPathArray kSamplesFlash = QB_PADS("/Didiro/Deck%1/BPC/Pad", "/SampleTriggered");
constexpr PadPathArray kSamplesLabel = QB_PADS("/Didiro/Deck%1/BPC/Pad", "/Name");
constexpr PadPathArray kSamplesColor = QB_PADS("/Didiro/Deck%1/BPC/Pad", "/CombinedPadColor");
constexpr PadPathArray kSamplesRejected =
    QB_PADS("/Didiro/Deck%1/BPC/Pad", "/RejectedContentFlash");
constexpr PadPathArray kPatternsAction = QB_PADS("/Didiro/Deck%1/BPC/Pad", "/PlayPattern");
constexpr PadPathArray kPatternsShift = QB_PADS("/Didiro/Deck%1/BPC/Pad", "/ClearPattern");
constexpr PadPathArray kPatternsState = QB_PADS("/Didiro/Deck%1/BPC/Pad", "/PatternActive");
constexpr PadPathArray kPatternsLabel = QB_PADS("/Didiro/Deck%1/BPC/Pad", "/PatternName");
constexpr PadPathArray kPatternsColor = QB_PADS("/Didiro/Deck%1/BPC/Pad", "/PatternColor");
constexpr PadPathArray kMuteAction = QB_PADS("/Didiro/Deck%1/BPC/Pad", "/Mute");
constexpr PadPathArray kRepeatAction = QB_PADS("/Didiro/Deck%1/BPC/Pad", "/Repeat");
constexpr PadPathArray kRepeatShift = QB_PADS("/Didiro/Deck%1/BPC/Pad", "/ShiftRepeat");

#undef QB_BOTTOM_PADS
#undef QB_AUTO_PADS
#undef QB_PADS
#undef QB_PAD_ENTRIES

// ---- The deck pad control's sets
// ----------------------------------------------------------------- Columns: action, shift action,
// state, flash, label, colour, icon, background, rejected.
constexpr PadPathSet kCuesSet{&kCueAction, &kCueShift, &kCueState, &kEmpty, &kCueLabel, &kCueColor,
                              &kCueIcon,   nullptr,    nullptr,    0,       8};
constexpr PadPathSet kLoopsSet{&kRegionAction,
                               &kRegionShift,
                               &kRegionState,
                               &kEmpty,
                               &kRegionLabel,
                               &kRegionColor,
                               &kRegionIcon,
                               &kRegionBackground,
                               nullptr,
                               0,
                               8};
constexpr PadPathSet kManualSet{&kManualAction,
                                &kManualShift,
                                &kManualState,
                                &kEmpty,
                                &kManualLabel,
                                nullptr,
                                nullptr,
                                nullptr,
                                nullptr,
                                0,
                                8};
constexpr PadPathSet kAutoSet{
    &kAutoAction, &kAutoShift, &kAutoState, &kEmpty, &kAutoLabel, nullptr, nullptr,
    &kAutoState,  nullptr,     0,           8};
constexpr PadPathSet kRollSet{
    &kRollAction, &kRollAction, nullptr, &kEmpty, &kRollLabel, nullptr, nullptr,
    nullptr,      nullptr,      0,       8};
constexpr PadPathSet kSlicerSet{&kSliceAction,
                                nullptr,
                                &kSliceState,
                                &kSliceAction,
                                &kSliceLabel,
                                &kSliceColor,
                                nullptr,
                                nullptr,
                                nullptr,
                                0,
                                8};
constexpr PadPathSet kTopSet{&kTopAction,   &kTopShift, &kTopState, &kEmpty,
                             &kTopLabel,    &kTopColor, nullptr,    &kTopBackground,
                             &kTopRejected, 0,          8};
constexpr PadPathSet kBottomSet{&kBottomAction,
                                &kBottomShift,
                                &kBottomState,
                                &kEmpty,
                                &kBottomLabel,
                                &kBottomColor,
                                nullptr,
                                &kBottomBackground,
                                &kBottomRejected,
                                8,
                                8};
constexpr PadPathSet kSamplesSet{&kSamplesAction,
                                 &kSamplesShift,
                                 &kSamplesState,
                                 &kSamplesFlash,
                                 &kSamplesLabel,
                                 &kSamplesColor,
                                 nullptr,
                                 &kEmpty,
                                 &kSamplesRejected,
                                 0,
                                 8};
constexpr PadPathSet kPatternsSet{&kPatternsAction,
                                  &kPatternsShift,
                                  &kPatternsState,
                                  &kEmpty,
                                  &kPatternsLabel,
                                  &kPatternsColor,
                                  nullptr,
                                  &kEmpty,
                                  nullptr,
                                  0,
                                  8};
constexpr PadPathSet kMuteSet{&kMuteAction,
                              nullptr,
                              &kSamplesState,
                              &kSamplesFlash,
                              &kSamplesLabel,
                              &kSamplesColor,
                              nullptr,
                              &kEmpty,
                              nullptr,
                              0,
                              8};
constexpr PadPathSet kRepeatSet{&kRepeatAction,
                                &kRepeatShift,
                                &kSamplesState,
                                &kSamplesFlash,
                                &kSamplesLabel,
                                &kSamplesColor,
                                nullptr,
                                &kEmpty,
                                nullptr,
                                0,
                                8};

// The slicer and the fixed slicer share one set.
constexpr PadPathSet kTrackSets[] = {kCuesSet, kLoopsSet,  kManualSet, kAutoSet,
                                     kRollSet, kSlicerSet, kSlicerSet};
constexpr PadPathSet kSamplerSets[] = {kTopSet, kBottomSet};
constexpr PadPathSet kPatternSets[] = {kSamplesSet, kPatternsSet, kMuteSet, kRepeatSet};

constexpr const char* kTrackModeNames[] = {"CUES", "LOOPS",  "MANUAL", "AUTO",
                                           "ROLL", "SLICER", "FIXED"};
constexpr const char* kSamplerModeNames[] = {"TOP", "BOTTOM"};
constexpr const char* kPatternModeNames[] = {"SAMPLES", "PATTERNS", "MUTE", "REPEAT"};

static_assert(std::size(kTrackSets) == std::size(kTrackModeNames));
static_assert(std::size(kSamplerSets) == std::size(kSamplerModeNames));
static_assert(std::size(kPatternSets) == std::size(kPatternModeNames));

constexpr std::array<PadModeGroup, kDeckPadModeGroupCount> kGroups{{
    {kTrackSets, kTrackModeNames, static_cast<int32_t>(std::size(kTrackModeNames))},
    {kSamplerSets, kSamplerModeNames, static_cast<int32_t>(std::size(kSamplerModeNames))},
    {kPatternSets, kPatternModeNames, static_cast<int32_t>(std::size(kPatternModeNames))},
}};

// ---- The QML pad models' sets: columns of empty entries are none, manual pads have no labels ----
constexpr std::array<PadPathSet, 5> kModelSets{{
    {&kCueAction, &kCueShift, &kCueState, nullptr, &kCueLabel, &kCueColor, &kCueIcon, nullptr,
     nullptr, 0, 8},
    {&kRegionAction, &kRegionShift, &kRegionState, nullptr, &kRegionLabel, &kRegionColor,
     &kRegionIcon, &kRegionBackground, nullptr, 0, 8},
    {&kManualAction, &kManualShift, &kManualState, nullptr, nullptr, nullptr, nullptr, nullptr,
     nullptr, 0, 8},
    {&kAutoAction, &kAutoShift, &kAutoState, nullptr, &kAutoLabel, nullptr, nullptr, &kAutoState,
     nullptr, 0, 8},
    {&kRollAction, &kRollAction, nullptr, nullptr, &kRollLabel, nullptr, nullptr, nullptr, nullptr,
     0, 8},
}};
constexpr PadPathSet kSlicerModelSet = kSlicerSet;

// The entry of a column for a pad; empty for a missing column.
const char* entryOf(const PadPathArray* column, int padIndex)
{
    return column ? (*column)[static_cast<size_t>(padIndex)] : "";
}

} // namespace

const std::array<PadModeGroup, kDeckPadModeGroupCount>& deckPadModeGroups()
{
    return kGroups;
}

QStringList deckPadModeNames(int deckType)
{
    QStringList names;
    if (deckType < 0 || deckType >= kDeckPadModeGroupCount)
        return names;
    const PadModeGroup& group = kGroups[static_cast<size_t>(deckType)];
    for (int32_t i = 0; i < group.modeCount; ++i)
        names.append(QString::fromLatin1(group.modeNames[i]));
    return names;
}

const PadPathSet* deckPadPathSet(int deckType, int modeIndex)
{
    if (deckType < 0 || deckType >= kDeckPadModeGroupCount)
        return nullptr;
    const PadModeGroup& group = kGroups[static_cast<size_t>(deckType)];
    if (modeIndex < 0 || modeIndex >= group.modeCount)
        return nullptr;
    return &group.sets[modeIndex];
}

QString padPath(const char* pathTemplate, int deckNumber)
{
    if (!pathTemplate || !*pathTemplate)
        return QString();
    return QString::fromLatin1(pathTemplate)
        .replace(QLatin1String("%1"), QString::number(deckNumber));
}

ResolvedPadPaths resolvePadPaths(const PadPathSet* set, int padIndex, int deckNumber)
{
    ResolvedPadPaths out;
    if (!set || padIndex < 0 || padIndex >= set->padCount || padIndex >= kMaxPadCount)
        return out;
    out.action = padPath(entryOf(set->actionPaths, padIndex), deckNumber);
    out.shiftAction = padPath(entryOf(set->shiftActionPaths, padIndex), deckNumber);
    out.state = padPath(entryOf(set->statePaths, padIndex), deckNumber);
    if (set->statePaths && out.state.isEmpty())
        out.state = out.action;
    out.flash = padPath(entryOf(set->flashPaths, padIndex), deckNumber);
    if (set->flashPaths && out.flash.isEmpty())
        out.flash = out.action;
    out.label = padPath(entryOf(set->labelPaths, padIndex), deckNumber);
    out.color = padPath(entryOf(set->colorPaths, padIndex), deckNumber);
    out.icon = padPath(entryOf(set->iconPaths, padIndex), deckNumber);
    out.backgroundActive = padPath(entryOf(set->backgroundActivePaths, padIndex), deckNumber);
    out.rejected = padPath(entryOf(set->rejectedPaths, padIndex), deckNumber);
    out.realPadIndex = padIndex + set->firstRealPadIndex;
    return out;
}

const std::array<PadPathSet, 5>& deckModelPadPathSets()
{
    return kModelSets;
}

const PadPathSet& slicerModelPadPathSet()
{
    return kSlicerModelSet;
}

QStringList performancePadsModeGroupNames()
{
    return {QStringLiteral("Cue"), QStringLiteral("Loop1"), QStringLiteral("Loop2"),
            QStringLiteral("Slicer")};
}

} // namespace tables
