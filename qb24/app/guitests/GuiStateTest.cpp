#include "GuiFixture.h"

#include "app/BrellixSkin.h"
#include "statemap/translators/ActionTriggerTranslator.h"
#include "statemap/translators/IntegerTranslator.h"

#include <QQmlContext>

using namespace guitest;

namespace {

class GuiStateTest : public GuiFixture
{
protected:
    QString text(const char* path)
    {
        auto t = property(path)->translatorAs<Translator>();
        return t ? t->toString() : QStringLiteral("<none>");
    }
};

// The "/GUI" switches as a fresh unit (no state file) starts with them.
TEST_F(GuiStateTest, FreshStartHasTheInitialSwitches)
{
    // The controller assignments publish their (here empty) device list.
    property("/Client/Assignments/MidiDevices")->setState(State::makeStringList(QStringList()));
    buildDidiro();
    createGui();
    const std::pair<const char*, const char*> expected[] = {
        {"/GUI/EcoMode", "Off"},
        {"/GUI/TooltipMode", "Enabled"},
        {"/GUI/ShowDeviceView", "Hidden"},
        {"/GUI/ShowPrepareArea", "Hidden"},
        {"/GUI/ShowWifiView", "Yes"},
        {"/GUI/ShowWifiLogin", "Yes"},
        {"/GUI/ShowFilterBoxes", "Yes"},
        {"/GUI/FullScreenActive", "No"},
        {"/GUI/ShowTrackInfo", "Visible"},
        {"/GUI/LearnMode", "Disabled"},
        {"/GUI/SelectDatabaseSource", "Invisible"},
        {"/GUI/TrackDeckEditBPM2", "Invisible"},
    };
    for (const auto& e : expected)
        EXPECT_EQ(text(e.first), QString::fromLatin1(e.second)) << e.first;
    // No MIDI controller: learning is off and cannot be switched on.
    EXPECT_FALSE(translator<TwoStateTranslator>("/GUI/LearnMode")->editable());
    // A controller appears: learning can be switched on.
    translator<StringListTranslator>("/Client/Assignments/MidiDevices")
        ->setEntries({QStringLiteral("QB24 Surface")});
    EXPECT_TRUE(translator<TwoStateTranslator>("/GUI/LearnMode")->editable());
    EXPECT_FALSE(translator<TwoStateTranslator>("/GUI/LearnMode")->state());
    EXPECT_EQ(gui->frameInterval(), -1);
    // Context objects and constants for the skin.
    QQmlContext* context = gui->rootContext();
    EXPECT_EQ(context->contextProperty(QStringLiteral("ScreenRotation")).toInt(), 0);
    EXPECT_EQ(context->contextProperty(QStringLiteral("FilterBoxInvalidModelIndex")), QVariant(-1));
    EXPECT_EQ(context->contextProperty(QStringLiteral("LayerViewMode2Decks")).toString(),
              QStringLiteral("2 Decks"));
    EXPECT_TRUE(context->contextProperty(QStringLiteral("Brellix")).value<QObject*>());
}

TEST_F(GuiStateTest, RegisteredSwitchesComeBackAndOthersStartAgain)
{
    buildDidiro();
    createGui();
    translator<TwoStateTranslator>("/GUI/EcoMode")->setState(true);
    translator<TwoStateTranslator>("/GUI/ShowDeviceView")->setState(false);
    translator<TwoStateTranslator>("/GUI/ShowTrackInfo")->setState(true);
    EXPECT_EQ(gui->frameInterval(), 33);
    gui.reset(); // writes the GUI state file
    ASSERT_TRUE(QFile::exists(QDir(statePath()).filePath(QStringLiteral("BrellixGuiState.json"))));

    createGui();
    EXPECT_TRUE(translator<TwoStateTranslator>("/GUI/EcoMode")->state());
    EXPECT_EQ(gui->frameInterval(), 33);
    EXPECT_FALSE(translator<TwoStateTranslator>("/GUI/ShowDeviceView")->state());
    // Not registered: reset on every start.
    EXPECT_FALSE(translator<TwoStateTranslator>("/GUI/ShowTrackInfo")->state());
}

TEST_F(GuiStateTest, StateFileOfAnotherVersionRestoresNothing)
{
    ASSERT_TRUE(dir.writeFile(
        QStringLiteral("State/BrellixGuiState.json"),
        R"({"info":{"version":"9.9.9"},"data":{"GUI":{"children":{"EcoMode":{"type":1}}}}})"));
    buildDidiro();
    createGui();
    EXPECT_FALSE(translator<TwoStateTranslator>("/GUI/EcoMode")->state());
}

TEST_F(GuiStateTest, LayeredDeckShowsLayerBOnlyWhileThePreferenceAllowsIt)
{
    buildDidiro();
    property("/Client/Preferences/LayerB")
        ->setState(State::makeTwoState(false, false, "Off", "On", false));
    createGui();
    auto list = [this](const char* path) {
        return translator<StringListTranslator>(path)->entries();
    };
    EXPECT_EQ(list("/GUI/Decks/Deck/Decks"), QStringList{QStringLiteral("1")});
    EXPECT_EQ(list("/GUI/Decks/Deck/Layer"), QStringList{QStringLiteral("A")});
    EXPECT_EQ(list("/GUI/Decks/Decks"), QStringList{QStringLiteral("1")});
    EXPECT_EQ(translator<IntegerTranslator>("/Didiro/DeckCount")->unnormalizedValue(), 1);

    translator<TwoStateTranslator>("/Client/Preferences/LayerB")->setState(true);
    EXPECT_EQ(list("/GUI/Decks/Deck/Decks"),
              (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
    EXPECT_EQ(list("/GUI/Decks/Decks"), (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
    EXPECT_EQ(translator<IntegerTranslator>("/Didiro/DeckCount")->unnormalizedValue(), 2);

    // Layer B chosen: deck 2 becomes the active one.
    translator<StringListTranslator>("/GUI/Decks/Deck/Layer")->setString(QStringLiteral("B"));
    EXPECT_EQ(translator<StringTranslator>("/GUI/Decks/Deck/ActiveDeck")->string(),
              QStringLiteral("2"));
    EXPECT_EQ(list("/GUI/Decks/ActiveDecks"), QStringList{QStringLiteral("2")});
}

TEST_F(GuiStateTest, LayerBTurnedOffUnloadsItsDeckAndRefusesLayerB)
{
    buildDidiro();
    property("/Client/Preferences/LayerB")
        ->setState(State::makeTwoState(true, false, "Off", "On", false));
    createGui();
    // Counts the changes of the deck's unload trigger (the deck answers a press by releasing it
    // at once, within the press's notification).
    struct PressCounter : Property::Observer, zul::refcounted
    {
        int changes = 0;
        void stateChanged(Property*) override { ++changes; }
    };
    const zul::refptr<PressCounter> counter(new PressCounter);
    const zul::refptr<Property> unload(property("/Didiro/Deck2/Unload"));
    ASSERT_TRUE(unload->translatorAs<ActionTriggerTranslator>());
    unload->addObserver(counter.get());
    counter->changes = 0;
    translator<TwoStateTranslator>("/Client/Preferences/LayerB")->setState(false);
    unload->removeObserver(counter.get());
    EXPECT_GE(counter->changes, 1);
    EXPECT_EQ(translator<StringListTranslator>("/GUI/Decks/Deck/Decks")->entries(),
              QStringList{QStringLiteral("1")});
    // Layer B cannot be chosen now: the layer goes back to A, deck 1 stays active.
    translator<StringListTranslator>("/GUI/Decks/Deck/Layer")->setString(QStringLiteral("B"));
    EXPECT_EQ(translator<StringListTranslator>("/GUI/Decks/Deck/Layer")->string(),
              QStringLiteral("A"));
    EXPECT_EQ(translator<StringTranslator>("/GUI/Decks/Deck/ActiveDeck")->string(),
              QStringLiteral("1"));
}

TEST_F(GuiStateTest, ViewSwitchesFollowTheChosenLayout)
{
    buildDidiro();
    createGui();
    auto showMixer = [this] { return property("/GUI/Views/ShowMixer")->getPath(); };
    EXPECT_EQ(showMixer(), "/GUI/Views/Default/ShowMixer");
    translator<StringListTranslator>("/GUI/Views/View")->setString(QStringLiteral("Collapsed"));
    EXPECT_EQ(showMixer(), "/GUI/Views/Collapsed/ShowMixer");
    EXPECT_FALSE(translator<TwoStateTranslator>("/GUI/Views/ShowMixer")->editable());
    translator<StringListTranslator>("/GUI/Views/View")->setString(QStringLiteral("Default"));
    EXPECT_EQ(showMixer(), "/GUI/Views/Default/ShowMixer");

    // Dragging a loop region shows the pads for as long as it lasts.
    auto pads = translator<TwoStateTranslator>("/GUI/Views/ShowPads");
    auto drag = translator<TwoStateTranslator>("/GUI/LoopRegionDragMode");
    ASSERT_TRUE(pads && drag);
    drag->setState(true);
    EXPECT_TRUE(pads->state());
    drag->setState(false);
    EXPECT_FALSE(pads->state());
    // Pads shown before the drag stay shown.
    pads->setState(true);
    drag->setState(true);
    drag->setState(false);
    EXPECT_TRUE(pads->state());
}

TEST_F(GuiStateTest, ScriptedPropertiesLiveUnderTheScriptedNode)
{
    buildDidiro();
    createGui();
    QObject* root =
        gui->rootContext()->contextProperty(QStringLiteral("Brellix")).value<QObject*>();
    ASSERT_NE(root, nullptr);
    bool created = false;
    ASSERT_TRUE(QMetaObject::invokeMethod(root, "createProperty", Q_RETURN_ARG(bool, created),
                                          Q_ARG(QString, QStringLiteral("ShowHelp")),
                                          Q_ARG(bool, true), Q_ARG(int, 1)));
    EXPECT_TRUE(created);
    EXPECT_EQ(property("/GUI/Scripted/ShowHelp")->getType(), 1);
    // A second time, a path with "/" and a type without an initial state are refused.
    const std::tuple<QString, int> refused[] = {{QStringLiteral("ShowHelp"), 1},
                                                {QStringLiteral("Mode/Sub"), 1},
                                                {QStringLiteral("Hold"), 2}};
    for (const auto& r : refused) {
        ASSERT_TRUE(QMetaObject::invokeMethod(root, "createProperty", Q_RETURN_ARG(bool, created),
                                              Q_ARG(QString, std::get<0>(r)), Q_ARG(bool, false),
                                              Q_ARG(int, std::get<1>(r))));
        EXPECT_FALSE(created) << std::get<0>(r).toStdString();
    }
}

} // namespace
