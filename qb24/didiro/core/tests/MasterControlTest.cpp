// The master section "/Didiro/Master" in the real didiro: its property table, the values that a
// restart keeps (registered) or sets back (reset) through the real state file, the waveform zoom
// and its hold-to-repeat buttons on the real didiro timer, its reactions, and the master deck and
// tempo operations.
#include "didiro/core/MasterControl.h"
#include "didiro/core/tests/DidiroFixture.h"
#include "statemap/translators/ActionHoldTranslator.h"
#include "statemap/translators/ActionTriggerTranslator.h"
#include "statemap/translators/IntegerTranslator.h"
#include "statemap/translators/NormalizedFloatTranslator.h"
#include "statemap/translators/StringListTranslator.h"
#include "statemap/translators/StringTranslator.h"
#include "statemap/translators/TimeTranslator.h"
#include "statemap/translators/TwoStateTranslator.h"
#include "testsupport/LogCapture.h"

#include <cmath>

namespace {

using namespace didirotest;

ConfigurationValues zoomConfiguration(const char* minimum = "3", const char* byDefault = "6",
                                      const char* maximum = "30")
{
    return {{"MinimumWaveformZoomInSeconds", minimum},
            {"DefaultWaveformZoomInSeconds", byDefault},
            {"MaximumWaveformZoomInSeconds", maximum}};
}

class MasterControlTest : public DidiroFixture
{
protected:
    MasterControlTest() : DidiroFixture(zoomConfiguration()) {}

    static std::string master(const char* name) { return std::string("/Didiro/Master/") + name; }
    float unnormalized(const char* name)
    {
        auto t = property(master(name))->translatorAs<NormalizedFloatTranslator>();
        return t ? t->unnormalized() : NAN;
    }
    void setUnnormalized(const char* name, float value)
    {
        property(master(name))->translatorAs<NormalizedFloatTranslator>()->setUnnormalized(value);
    }
    int listIndex(const std::string& path)
    {
        auto t = property(path)->translatorAs<StringListTranslator>();
        return t ? t->index() : -99;
    }
    void press(const char* name, bool on) { setOn(master(name), on); }
    // Audio blocks and idle ticks for about `seconds` of didiro time.
    void run(double seconds)
    {
        const int blocks = int(std::ceil(seconds * 44100.0 / 256.0));
        for (int i = 0; i < blocks; ++i) {
            block(256);
            idle();
        }
    }
};

enum class Kind { Float, Switch, Hold, Trigger, List, Text, Time };

bool isKind(Property* p, Kind kind)
{
    switch (kind) {
    case Kind::Float: return bool(p->translatorAs<NormalizedFloatTranslator>());
    case Kind::Hold: return bool(p->translatorAs<ActionHoldTranslator>());
    case Kind::Trigger: return bool(p->translatorAs<ActionTriggerTranslator>());
    case Kind::Switch:
        return p->translatorAs<TwoStateTranslator>() && !p->translatorAs<ActionHoldTranslator>() &&
               !p->translatorAs<ActionTriggerTranslator>();
    case Kind::List: return bool(p->translatorAs<StringListTranslator>());
    case Kind::Text: return bool(p->translatorAs<StringTranslator>());
    case Kind::Time: return bool(p->translatorAs<TimeTranslator>());
    }
    return false;
}

// The value a row compares: unnormalised float, switch state, list index, 0 for the rest.
double valueOf(Property* p)
{
    if (auto f = p->translatorAs<NormalizedFloatTranslator>())
        return f->unnormalized();
    if (auto s = p->translatorAs<TwoStateTranslator>())
        return s->state() ? 1.0 : 0.0;
    if (auto l = p->translatorAs<StringListTranslator>())
        return l->index();
    return 0.0;
}

} // namespace

TEST_F(MasterControlTest, CreatesItsPropertyTable)
{
    build();
    const struct
    {
        const char* name;
        Kind kind;
        double value;
    } table[] = {
        {"PhaseAlignmentDeck12", Kind::Float, 0.5},
        {"PhaseAlignmentDeck34", Kind::Float, 0.5},
        {"PhaseAlignmentDeckSwitch", Kind::Float, 0.5},
        {"MasterDeck", Kind::List, 0},
        {"MasterDeckSet", Kind::List, 0},
        {"AutoMasterDeck", Kind::Switch, 1},
        {"MasterPhase", Kind::List, 0},
        {"SendMidiDownBeat", Kind::Trigger, 0},
        {"SendMidiStop", Kind::Trigger, 0},
        {"WaitingForDownbeat", Kind::Switch, 0},
        {"AnchorEditMode", Kind::Switch, 0},
        {"DrawPhaseGrid", Kind::Switch, 1},
        {"WaveformZoom", Kind::Float, 6.0},
        {"IncrementWaveformZoom", Kind::Hold, 0},
        {"DecrementWaveformZoom", Kind::Hold, 0},
        {"DefaultWaveformZoom", Kind::Trigger, 0},
        {"MasterTempo", Kind::Float, 120.0},
        {"MasterTempoProxy", Kind::Float, 120.0},
        {"MasterTempoLock", Kind::Switch, 1}, // the bundled configuration forces the master
        {"TapMasterTempo", Kind::Trigger, 0},
        {"IncrementMasterTempo", Kind::Hold, 0},
        {"DecrementMasterTempo", Kind::Hold, 0},
        {"BrellixRunning", Kind::Float, 1.0},
        {"BlankNumber", Kind::Float, -99999.0},
        {"BlankText", Kind::Text, 0},
        {"BlankTime", Kind::Time, 0},
        {"NoOperation", Kind::Switch, 0},
        {"TimeStretchMode", Kind::List, 1},
        {"InstantDoublingAvailable", Kind::Switch, 1},
        {"HighEqFrequency", Kind::Float, 5000.0},
        {"HighKillAttenuation", Kind::Float, 70.0},
        {"LowKillAttenuation", Kind::Float, 70.0},
        {"MediumKillAttenuation", Kind::Float, 70.0},
        {"LowEqFrequency", Kind::Float, 250.0},
        {"MeterMode", Kind::Switch, 0},
        {"CueLimiter", Kind::Switch, 0},
        {"MasterLimiter", Kind::Switch, 0},
        {"TripletMode", Kind::Switch, 0},
        {"Metronome", Kind::Switch, 0},
        {"VisibleDeckCount", Kind::Switch, 0},
        {"QuantizeEnabled", Kind::Switch, 0},
        {"ChangedMetaDataFile", Kind::Text, 0},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        Property* p = property(master(row.name));
        ASSERT_TRUE(isKind(p, row.kind));
        EXPECT_NEAR(valueOf(p), row.value, std::fabs(row.value) * 1e-5 + 1e-4);
    }
    EXPECT_EQ(property(master("MasterDeck"))->translatorAs<StringListTranslator>()->entries(),
              MasterControl::masterDeckEntries());
    EXPECT_EQ(didiro->masterControl->masterDeck(), 2); // no master deck: the number of decks
}

TEST_F(MasterControlTest, TheDefaultZoomIsTheConfiguredOneAndAFixedZoomDividesNothing)
{
    const struct
    {
        unsigned minimum, byDefault, maximum;
        float expected;
    } table[] = {
        {3, 6, 30, 3.0f / 27.0f}, // 6 s shown
        {5, 5, 5, 0.0f},          // a fixed zoom
        {10, 2, 30, 0.0f},        // a default below the range
        {3, 40, 30, 1.0f},        // above it
        {8, 4, 2, 0.0f},          // a maximum below the minimum
    };
    for (const auto& row : table)
        EXPECT_FLOAT_EQ(MasterControl::defaultWaveformZoom(row.minimum, row.byDefault, row.maximum),
                        row.expected)
            << row.minimum << " " << row.byDefault << " " << row.maximum;

    restart(zoomConfiguration("5", "5", "5"));
    build();
    EXPECT_FLOAT_EQ(unnormalized("WaveformZoom"), 5.0f);
    setOn(master("DefaultWaveformZoom"), true);
    EXPECT_FALSE(std::isnan(unnormalized("WaveformZoom")));
}

TEST_F(MasterControlTest, ARestartKeepsRegisteredValuesAndSetsResetOnesBack)
{
    ConfigurationValues free = zoomConfiguration();
    free.emplace_back("ForceGlobalMaster", "false");
    restart(free);
    build();
    EXPECT_FALSE(isOn(master("MasterTempoLock")));
    idle(); // the set-up's master tempo is applied
    setUnnormalized("MasterTempo", 130.0f);
    setUnnormalized("MasterTempoProxy", 131.0f);
    setUnnormalized("WaveformZoom", 12.0f);
    setOn(master("DrawPhaseGrid"), false);
    setOn(master("MasterTempoLock"), true);
    setOn(master("TripletMode"), true);
    property(master("TimeStretchMode"))->translatorAs<StringListTranslator>()->setIndex(0);
    property(master("MasterDeck"))->translatorAs<StringListTranslator>()->setIndex(1);
    setOn(master("AutoMasterDeck"), false);
    setOn(master("Metronome"), true);
    idle();
    ASSERT_TRUE(didiro->saveState());

    restart(free);
    build();
    idle();
    // Registered: as saved.
    EXPECT_FLOAT_EQ(unnormalized("MasterTempo"), 130.0f);
    EXPECT_FLOAT_EQ(unnormalized("MasterTempoProxy"), 131.0f);
    EXPECT_FLOAT_EQ(unnormalized("WaveformZoom"), 12.0f);
    EXPECT_FALSE(isOn(master("DrawPhaseGrid")));
    EXPECT_TRUE(isOn(master("MasterTempoLock")));
    EXPECT_TRUE(isOn(master("TripletMode")));
    EXPECT_EQ(listIndex(master("TimeStretchMode")), 0);
    // Reset: the initial values on every start.
    EXPECT_EQ(listIndex(master("MasterDeck")), 0);
    EXPECT_TRUE(isOn(master("AutoMasterDeck")));
    EXPECT_FALSE(isOn(master("Metronome")));

    // With "ForceGlobalMaster" the tempo lock is on after every start, whatever was saved.
    setOn(master("MasterTempoLock"), false);
    ASSERT_TRUE(didiro->saveState());
    ConfigurationValues forced = zoomConfiguration();
    forced.emplace_back("ForceGlobalMaster", "true");
    restart(forced);
    build();
    EXPECT_TRUE(isOn(master("MasterTempoLock")));
}

TEST_F(MasterControlTest, HoldingAZoomButtonStepsOneSecondPerRepeatUntilReleased)
{
    build();
    ASSERT_FLOAT_EQ(unnormalized("WaveformZoom"), 6.0f);
    // Before the set-up has finished the buttons do nothing.
    didiro->setInitialized(false);
    press("IncrementWaveformZoom", true);
    press("IncrementWaveformZoom", false);
    EXPECT_FLOAT_EQ(unnormalized("WaveformZoom"), 6.0f);
    didiro->setInitialized(true);

    press("IncrementWaveformZoom", true);
    EXPECT_FLOAT_EQ(unnormalized("WaveformZoom"), 7.0f); // at once
    run(0.5);
    EXPECT_FLOAT_EQ(unnormalized("WaveformZoom"), 7.0f); // the first delay
    ASSERT_TRUE(waitFor([&] { return unnormalized("WaveformZoom") >= 10.0f; }));
    press("IncrementWaveformZoom", false);
    const float released = unnormalized("WaveformZoom");
    EXPECT_FLOAT_EQ(released, std::round(released)); // whole steps
    run(0.5);
    EXPECT_FLOAT_EQ(unnormalized("WaveformZoom"), released);

    // Held at the top, it stays at the maximum; down steps likewise to the minimum.
    setUnnormalized("WaveformZoom", 29.0f);
    press("IncrementWaveformZoom", true);
    run(1.5);
    press("IncrementWaveformZoom", false);
    EXPECT_FLOAT_EQ(unnormalized("WaveformZoom"), 30.0f);
    press("DecrementWaveformZoom", true);
    ASSERT_TRUE(waitFor([&] { return unnormalized("WaveformZoom") <= 3.0f; }, 60));
    run(0.2);
    press("DecrementWaveformZoom", false);
    EXPECT_FLOAT_EQ(unnormalized("WaveformZoom"), 3.0f);
    // The default again.
    setOn(master("DefaultWaveformZoom"), true);
    EXPECT_FLOAT_EQ(unnormalized("WaveformZoom"), 6.0f);
}

TEST_F(MasterControlTest, ReactsToMidiClockMixerModeAndRefusesAnchorEditing)
{
    build();
    setOn(master("SendMidiDownBeat"), true);
    EXPECT_TRUE(isOn(master("WaitingForDownbeat")));
    setOn(master("SendMidiStop"), true);
    EXPECT_FALSE(isOn(master("WaitingForDownbeat")));

    auto automatic = property(master("AutoMasterDeck"))->translatorAs<TwoStateTranslator>();
    setOn("/Didiro/MixerMode", false);
    EXPECT_FALSE(automatic->state());
    EXPECT_FALSE(automatic->editable());
    setOn("/Didiro/MixerMode", true);
    EXPECT_TRUE(automatic->editable());

    setOn("/Client/Preferences/CueExclusive", true);
    EXPECT_TRUE(didiro->masterControl->cueExclusive());

    qbtest::LogCapture log;
    setOn(master("AnchorEditMode"), true);
    EXPECT_FALSE(isOn(master("AnchorEditMode")));
    EXPECT_TRUE(log.containsWarning(QStringLiteral("Anchor edit is currently not implemented.")));
}

TEST_F(MasterControlTest, ShowingTwoDecksStopsDeckTwoOnlyOnTheUnitsWithFourDecksShown)
{
    const auto check = [this](const char* name, bool acts) {
        SCOPED_TRACE(name);
        ConfigurationValues values = zoomConfiguration();
        values.emplace_back("Name", name);
        restart(values);
        build();
        setOn(master("VisibleDeckCount"), true);
        setOn(deckPath(1, "Play"), true);
        auto crossfader =
            property("/Didiro/Mixer/CrossfaderPosition")->translatorAs<IntegerTranslator>();
        ASSERT_TRUE(crossfader);
        crossfader->setUnnormalized(100);
        const bool playing = isOn(deckPath(1, "Play"));
        setOn(master("VisibleDeckCount"), false);
        EXPECT_EQ(crossfader->unnormalizedValue(), acts ? 64 : 100);
        EXPECT_EQ(isOn(deckPath(1, "Play")), acts ? false : playing);
    };
    check("QB24", false);
    check("RV14", true);
    check("ZidedaZiz", true);
}

TEST_F(MasterControlTest, MasterDeckAndTempoOperations)
{
    build();
    MasterControl& control = *didiro->masterControl;
    control.setMasterDeck(-1); // none: the number of decks, entry 2
    EXPECT_EQ(control.masterDeck(), 2);
    EXPECT_EQ(listIndex(master("MasterDeck")), 2);
    control.setMasterDeck(1);
    EXPECT_EQ(listIndex(master("MasterDeck")), 1);
    control.setMasterDeck(9); // outside the list: the list stays
    EXPECT_EQ(control.masterDeck(), 9);
    EXPECT_EQ(listIndex(master("MasterDeck")), 1);

    control.setWaitingForDownbeat(1);
    EXPECT_TRUE(isOn(master("WaitingForDownbeat")));
    control.setWaitingForDownbeat(0);
    EXPECT_FALSE(isOn(master("WaitingForDownbeat")));

    control.setMasterTempo(126.5);
    EXPECT_TRUE(control.isMasterTempoPending());
    idle();
    EXPECT_FALSE(control.isMasterTempoPending());
    EXPECT_FLOAT_EQ(unnormalized("MasterTempo"), 126.5f);
}
