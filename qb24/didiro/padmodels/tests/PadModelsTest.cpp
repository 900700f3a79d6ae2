// The pad models over a real property tree: what a pad shows, what its presses set with and
// without shift, what switching modes does, and the pad list as QML sees it.

#include "didiro/padmodels/DeckModel.h"
#include "didiro/padmodels/TrackInfoModel.h"
#include "didiro/padmodels/TranslatorHoldButtonModel.h"
#include "didiro/padmodels/TranslatorToggleButtonModel.h"
#include "didiro/padmodels/TransportControlsModel.h"
#include "didiro/padmodels/PadButtonModel.h"
#include "didiro/padmodels/PadsControlModelAutoLoops.h"
#include "didiro/padmodels/PadsControlModelCues.h"
#include "didiro/padmodels/PadsControlModelLoopRoll.h"
#include "didiro/padmodels/PadsControlModelManualLoops.h"
#include "didiro/padmodels/PadsControlModelSlicer.h"
#include "statemap/translators/BrellixTranslatorFactory.h"
#include "statemap/translators/ActionHoldTranslator.h"
#include "statemap/translators/ColorTranslator.h"
#include "statemap/translators/NormalizedFloatTranslator.h"
#include "statemap/translators/TimeTranslator.h"
#include "statemap/translators/StringTranslator.h"
#include "statemap/translators/TwoStateTranslator.h"
#include "statemap/tree/BrellixStateMap.h"
#include "statemap/tree/Property.h"
#include "statemap/tree/State.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

class PadModels : public ::testing::Test
{
protected:
    PadModels() : map(new BrellixStateMap(new BrellixTranslatorFactory)) {}

    static std::string track(const std::string& name) { return "/Didiro/Deck1/Track/" + name; }
    void makeFlag(const std::string& name, bool on = false)
    {
        map->getProperty(track(name))->setState(State::makeTwoState(on, false, "Off", "On", false));
    }
    void makeText(const std::string& name, const char* text)
    {
        map->getProperty(track(name))->setState(State::makeString(text));
    }
    void makeColor(const std::string& name, const QColor& color)
    {
        map->getProperty(track(name))->setState(State::createColor(color));
    }
    TwoStateTranslator* flagAt(const std::string& name)
    {
        return map->getProperty(track(name))->translatorAs<TwoStateTranslator>().get();
    }
    bool flag(const std::string& name) { return flagAt(name) && flagAt(name)->state(); }
    void set(const std::string& name, bool on) { flagAt(name)->setState(on); }

    zul::refptr<StateMap> map;
};

TEST_F(PadModels, ACuePadPressesItsCueOrDeletesItWithShift)
{
    makeFlag("QuickCue1");
    makeFlag("DeleteQuickCue1");
    makeFlag("QuickCue1Exists", true);
    makeText("QuickCue1Name", "Drop");
    makeColor("QuickCue1Color", QColor(Qt::red));
    PadsControlModelCues cues(map.get(), 0);
    PadButtonModel* pad = cues.pads().at(0);
    EXPECT_EQ(pad->title(), "Drop");
    EXPECT_TRUE(pad->barVisible());
    EXPECT_EQ(pad->barColor(), QColor(Qt::red));
    EXPECT_TRUE(pad->state());
    EXPECT_FALSE(pad->flash());

    // (shift at press, shift at release) -> cue after press, after release; delete likewise.
    const struct
    {
        bool shiftAtPress, shiftAtRelease;
        bool cuePressed, cueReleased, deletePressed, deleteReleased;
    } cases[] = {
        {false, false, true, false, false, false},
        {true, true, false, false, true, true},
        {false, true, true, true, false, true}, // shift comes between: the release deletes
        {true, false, false, false, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.shiftAtPress) + std::to_string(c.shiftAtRelease));
        set("QuickCue1", false);
        set("DeleteQuickCue1", false);
        cues.onDeckShiftModeChanged(c.shiftAtPress);
        pad->onPressed();
        EXPECT_EQ(flag("QuickCue1"), c.cuePressed);
        EXPECT_EQ(flag("DeleteQuickCue1"), c.deletePressed);
        cues.onDeckShiftModeChanged(c.shiftAtRelease);
        pad->onReleased();
        EXPECT_EQ(flag("QuickCue1"), c.cueReleased);
        EXPECT_EQ(flag("DeleteQuickCue1"), c.deleteReleased);
    }

    // Changes reach QML as the pad's signals: the title, and the state followed by barVisible.
    QSignalSpy title(pad, &PadButtonModel::titleChanged);
    QSignalSpy state(pad, &PadButtonModel::stateChanged);
    QSignalSpy bar(pad, &PadButtonModel::barVisibleChanged);
    map->getProperty(track("QuickCue1Name"))->translatorAs<StringTranslator>()->setString("Intro");
    EXPECT_EQ(title.count(), 1);
    EXPECT_EQ(pad->title(), "Intro");
    set("QuickCue1Exists", false);
    EXPECT_EQ(state.count(), 1);
    EXPECT_EQ(bar.count(), 1);
    EXPECT_FALSE(pad->state());
}

TEST_F(PadModels, APadWithoutPropertiesShowsNothingAndPressesNothing)
{
    PadButtonModel pad({}, {}, {}, {}, {}, {}, {});
    QSignalSpy any(&pad, &PadButtonModel::titleChanged);
    pad.onPressed();
    pad.onReleased();
    EXPECT_TRUE(pad.title().isEmpty());
    EXPECT_FALSE(pad.barVisible());
    EXPECT_FALSE(pad.barColor().isValid());
    EXPECT_FALSE(pad.state() || pad.highlighted() || pad.flash());
    EXPECT_EQ(any.count(), 0);
    // Auto-loop pads have no colour bar and, without shift properties, no shift press.
    makeFlag("SetAutoLoop4");
    PadsControlModelAutoLoops autoLoops(map.get(), 0);
    EXPECT_FALSE(autoLoops.pads().at(0)->barVisible());
    autoLoops.onDeckShiftModeChanged(true);
    autoLoops.pads().at(0)->onPressed();
    EXPECT_FALSE(flag("SetAutoLoop4"));
    autoLoops.onDeckShiftModeChanged(false);
    autoLoops.pads().at(0)->onPressed();
    EXPECT_TRUE(flag("SetAutoLoop4"));
}

TEST_F(PadModels, ModesActOnTheirDeckWhenSwitchedToOrAway)
{
    for (const char* name : {"LoopIn", "DeleteLoopIn", "LoopInState", "Slicer/Active",
                             "Slicer/Fixed", "Slicer/Slice3", "Slicer/SliceActive3"})
        makeFlag(name);
    for (int k = 1; k <= 8; ++k)
        makeFlag("Loop/QuickLoop" + std::to_string(k));

    PadsControlModelManualLoops loops(map.get(), 0);
    PadButtonModel* in = loops.pads().at(4);
    EXPECT_EQ(in->title(), "IN");
    set("LoopInState", true);
    EXPECT_TRUE(in->state());
    loops.onDeckShiftModeChanged(true);
    in->onPressed();
    EXPECT_TRUE(flag("DeleteLoopIn"));
    set("DeleteLoopIn", false);
    loops.onDeactivated(); // a waiting loop-in point is deleted
    EXPECT_TRUE(flag("DeleteLoopIn"));

    PadsControlModelSlicer fixed(map.get(), 0, true);
    fixed.onActivated();
    EXPECT_TRUE(flag("Slicer/Active"));
    EXPECT_TRUE(flag("Slicer/Fixed"));
    PadButtonModel* slice = fixed.pads().at(2);
    set("Slicer/Slice3", true);
    EXPECT_TRUE(slice->flash());
    EXPECT_FALSE(slice->state());
    set("Slicer/SliceActive3", true);
    EXPECT_TRUE(slice->state());
    fixed.onDeactivated();
    EXPECT_FALSE(flag("Slicer/Active"));

    PadsControlModelLoopRoll rolls(map.get(), 0);
    rolls.pads().at(1)->onPressed();
    rolls.pads().at(6)->onPressed();
    EXPECT_TRUE(flag("Loop/QuickLoop2"));
    rolls.onDeactivated();
    for (int k = 1; k <= 8; ++k)
        EXPECT_FALSE(flag("Loop/QuickLoop" + std::to_string(k))) << k;
}

TEST_F(PadModels, QmlReadsThePadListAndAppendingReparents)
{
    makeText("QuickCue2Name", "Verse");
    PadsControlModelCues cues(map.get(), 0);
    PadButtonModel::registerQmlType();
    QQmlEngine engine;
    engine.rootContext()->setContextProperty("pads", &cues);
    QQmlComponent component(&engine);
    component.setData("import QtQml 2.15\n"
                      "QtObject {\n"
                      "  property int count: pads.padButtonList.length\n"
                      "  property string second: pads.padButtonList[1].title\n"
                      "  property bool beyond: pads.padButtonList[8] === undefined"
                      " || pads.padButtonList[8] === null\n"
                      "}\n",
                      QUrl());
    std::unique_ptr<QObject> object(component.create());
    ASSERT_TRUE(object) << component.errorString().toStdString();
    EXPECT_EQ(object->property("count").toInt(), 8);
    EXPECT_EQ(object->property("second").toString(), "Verse");
    EXPECT_TRUE(object->property("beyond").toBool());

    auto* foreign = new PadButtonModel({}, {}, {}, {}, {}, {}, {});
    QQmlListProperty<PadButtonModel> list = cues.padButtonList();
    list.append(&list, foreign);
    EXPECT_EQ(foreign->parent(), &cues);
    EXPECT_EQ(list.count(&list), 9);
    EXPECT_EQ(list.at(&list, 8), foreign);
}

TEST_F(PadModels, TheDecksModeButtonsSwitchPadsWithinTheirGroups)
{
    for (const char* name : {"Slicer/Active", "Slicer/Fixed", "QuickCue1", "DeleteQuickCue1"})
        makeFlag(name);
    DeckModel deck(map.get(), 0);
    EXPECT_EQ(deck.performancePadsMode(), DeckModel::Cue);
    EXPECT_EQ(deck.performancePadsModeGroup(), 0);
    EXPECT_EQ(deck.padsControl(), deck.padsModel(DeckModel::Cue));
    QSignalSpy pads(&deck, &DeckModel::padsControlChanged);
    QSignalSpy mode(&deck, &DeckModel::performancePadsModeChanged);
    QSignalSpy group(&deck, &DeckModel::performancePadsModeGroupChanged);

    // (button, mode after, group after, pads and mode announcements so far, group ones so far)
    const struct
    {
        int button, mode, group, switches, groups;
    } presses[] = {
        {3, DeckModel::Slicer, 3, 1, 1},     {3, DeckModel::SlicerFixed, 3, 2, 1},
        {3, DeckModel::Slicer, 3, 3, 1},     {0, DeckModel::Cue, 0, 4, 2},
        {0, DeckModel::Cue, 0, 4, 2},        {1, DeckModel::LoopRegion, 1, 5, 3},
        {1, DeckModel::ManualLoop, 1, 6, 3}, {2, DeckModel::AutoLoop, 2, 7, 4},
        {2, DeckModel::LoopRoll, 2, 8, 4},   {7, DeckModel::LoopRoll, 7, 8, 5},
    };
    for (const auto& p : presses) {
        SCOPED_TRACE(p.button);
        deck.onPerformanceModeButtonClicked(p.button);
        EXPECT_EQ(deck.performancePadsMode(), p.mode);
        EXPECT_EQ(deck.performancePadsModeGroup(), p.group);
        EXPECT_EQ(deck.padsControl(), deck.padsModel(p.mode));
        EXPECT_EQ(pads.count(), p.switches);
        EXPECT_EQ(mode.count(), p.switches);
        EXPECT_EQ(group.count(), p.groups);
    }
    // The slicer's modes switched the slicer on and off on the way.
    EXPECT_FALSE(flag("Slicer/Active"));

    // Writing the mode stores it only.
    deck.setPerformancePadsMode(DeckModel::Cue);
    EXPECT_EQ(deck.padsControl(), deck.padsModel(DeckModel::LoopRoll));

    // The shift button reaches every pad.
    deck.onShiftButtonClicked();
    EXPECT_TRUE(deck.shiftMode());
    deck.padsModel(DeckModel::Cue)->pads().at(0)->onPressed();
    EXPECT_TRUE(flag("DeleteQuickCue1"));
    EXPECT_FALSE(flag("QuickCue1"));
}

TEST_F(PadModels, TransportButtonsDriveAndShowTheDeck)
{
    map->getProperty("/Didiro/Deck1/Play")
        ->setState(State::makeTwoState(false, false, "Off", "On", true));
    map->getProperty("/Didiro/Deck1/PlayState")
        ->setState(State::makeTwoState(false, false, "Off", "On", false));
    map->getProperty(track("CueAction"))->setState(State::createHoldButton("Off", "On"));
    map->getProperty(track("SetCuePoint"))->setState(State::createHoldButton("Off", "On"));
    TransportControlsModel transport(map.get(), 0);
    TranslatorToggleButtonModel* play = transport.play();
    auto* playTarget =
        map->getProperty("/Didiro/Deck1/Play")->translatorAs<TwoStateTranslator>().get();
    auto* playState =
        map->getProperty("/Didiro/Deck1/PlayState")->translatorAs<TwoStateTranslator>().get();
    EXPECT_EQ(play->state(), ButtonModel::Off);
    play->onToggled();
    EXPECT_TRUE(playTarget->state());
    EXPECT_EQ(play->state(), ButtonModel::Off); // shows PlayState, not the request
    playState->setState(true);
    EXPECT_EQ(play->state(), ButtonModel::On);
    playTarget->setEditable(false);
    EXPECT_EQ(play->state(), ButtonModel::Disabled);

    TranslatorHoldButtonModel* cue = transport.cue();
    const struct
    {
        int modifier;
        bool cueAction, setCuePoint;
    } holds[] = {{0, true, false},
                 {int(Qt::ShiftModifier), false, true},
                 {int(Qt::ShiftModifier | Qt::ControlModifier), false, false}};
    for (const auto& h : holds) {
        SCOPED_TRACE(h.modifier);
        cue->onHoldStartedOrStopped(true, h.modifier);
        EXPECT_EQ(flag("CueAction"), h.cueAction);
        EXPECT_EQ(flag("SetCuePoint"), h.setCuePoint);
        cue->onHoldStartedOrStopped(false, h.modifier);
        EXPECT_FALSE(flag("CueAction") || flag("SetCuePoint"));
    }

    // A plain button toggles itself; a button without a target is disabled.
    ButtonModel toolbar;
    toolbar.onToggled();
    EXPECT_EQ(toolbar.state(), ButtonModel::On);
    TranslatorToggleButtonModel none({}, {});
    EXPECT_EQ(none.state(), ButtonModel::Disabled);
}

TEST_F(PadModels, TrackInfoShowsOnlyALoadedAndAnalysedTrack)
{
    makeFlag("SongLoaded");
    makeFlag("SongAnalyzed");
    makeText("SongName", "Song");
    makeText("ArtistName", "Artist");
    makeText("OriginalKey", "8A");
    map->getProperty(track("OriginalTempo"))
        ->setState(State::makeNormalizedFloat("%.1f", 0, nullptr, 127.5f / 300.0f, 0.0f, 0.0f,
                                              300.0f, 0.0f));
    map->getProperty(track("ElapsedTime"))->setState(State::makeTime());
    TrackInfoModel info(map.get(), 0);
    QSignalSpy song(&info, &TrackInfoModel::songNameChanged);
    set("SongLoaded", true);
    EXPECT_TRUE(info.songName().isEmpty());
    EXPECT_EQ(song.count(), 0);
    set("SongAnalyzed", true);
    EXPECT_EQ(info.songName(), "Song");
    EXPECT_EQ(info.artistName(), "Artist");
    EXPECT_EQ(info.originalKey(), "8A");
    EXPECT_EQ(info.originalTempo(), "128");
    const QString time =
        map->getProperty(track("ElapsedTime"))->translatorAs<TimeTranslator>()->string();
    EXPECT_EQ(info.elapsedTime(), time.left(time.lastIndexOf(':')));
    EXPECT_EQ(song.count(), 1);
    set("SongLoaded", false);
    EXPECT_TRUE(info.songName().isEmpty() && info.originalTempo().isEmpty());
}

} // namespace
