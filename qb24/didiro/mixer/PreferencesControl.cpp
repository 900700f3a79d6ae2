#include "didiro/mixer/PreferencesControl.h"

#include "didiro/BrellixTimer.h"
#include "didiro/mixer/DeckPreferencesControl.h"
#include "didiro/mixer/EmbeddedPreferencesControl.h"
#include "didiro/mixer/LT05MixerPreferencesControl.h"
#include "didiro/mixer/LT09MixerPreferencesControl.h"
#include "didiro/mixer/MixerPreferencesControl.h"
#include "didiro/mixer/PreferenceStates.h"
#include "didiro/mixer/ProfilePreferencesControl.h"
#include "didiro/mixer/ProfilesControl.h"
#include "didiro/mixer/ScratchPreferencesControl.h"
#include "statemap/translators/IntegerTranslator.h"
#include "statemap/translators/NormalizedFloatTranslator.h"
#include "statemap/translators/SelectableStringListTranslator.h"
#include "statemap/translators/TwoStateTranslator.h"

#include <QStandardPaths>

std::atomic<bool> PreferencesControl::s_crashOnFreeze{false};

bool PreferencesControl::crashOnFreeze()
{
    return s_crashOnFreeze.load();
}
void PreferencesControl::setCrashOnFreeze(bool on)
{
    s_crashOnFreeze.store(on);
}

std::vector<std::string> PreferencesControl::rampDownNames(bool perLayer, bool perDeck,
                                                           bool deckLayers, unsigned decks)
{
    const std::string base = "RampDownTime";
    std::vector<std::string> names;
    if (perLayer) {
        for (unsigned deck = 1; deck <= decks; ++deck)
            names.push_back(base + "/Deck" + std::to_string(deck));
    } else if (perDeck && decks / (deckLayers ? 2u : 1u) == 2u &&
               decks % (deckLayers ? 2u : 1u) == 0u) {
        names.push_back(base + "/DeckLeft");
        names.push_back(base + "/DeckRight");
    } else {
        names.push_back(base);
    }
    return names;
}

PreferencesControl::PreferencesControl(zul::INode* parent, StateMap* map, BrellixTimer* timer)
    : RefcountedStateNode(parent, "Preferences", map), m_timer(timer)
{
    using P = PreferenceStates;
    m_profiles = new ProfilesControl(this, map, timer);
    if (timer) {
        for (int i = 0; i < StepCount; ++i)
            m_repeaters[i].reset(
                new Brellix::Utils::TimedRepeater(timer, [this, i] { step(Step(i)); }));
    }

    add("AutoSetupKnownDevices", P::twoState(true, "Off", "On"), 4);
    add("CueExclusive", P::twoState(true, "No", "Yes"), 5);
    add("ResetSpeedOnFileLoad", P::twoState(true, "No", "Yes"), 5);
    add("AutoGain", P::twoState(P::configurationFlag(map, "AutoGain"), "Off", "On"), 6);
    add("Tooltips",
        P::list(0, 0, {QStringLiteral("Full"), QStringLiteral("Adjust"), QStringLiteral("Off")}),
        5);
    add("TransportMode", P::twoState(false, "Normal", "Reverse"), 5);
    add("QuantizeTo16th", P::twoState(true, "No", "Yes"), 5);
    add("QuickloopSize", P::twoState(false, "Bar", "Beat"), 5);
    add("EffectsMode", P::twoState(false, "Default", "Chain"), 5);
    add("SearchITunes", P::twoState(true, "No", "Yes"), 5);
    add("SearchIPod", P::twoState(true, "No", "Yes"), 5);
    add("DefaultLoopStretchMethod",
        P::list(0, 0,
                {QStringLiteral("ElastiquePro"), QStringLiteral("Drums/Perc"),
                 QStringLiteral("Solo/Voice")}),
        4);
    add("MusicalStyle", P::list(0, 0, QStringList()), 5);
    add("TempoMinLimit", P::normalized(30.0f, 30.0f, 30.0f, 1.0f, "%.1f"), 4);
    add("TempoMaxLimit", P::normalized(250.0f, 250.0f, 250.0f, 1.0f, "%.1f"), 4);
    m_resetSampleCounter = add("ResetSampleCounter", State::makeActionTrigger("Idle", "Reset"), 3);
    m_sampleCounter =
        add("SampleCounter", State::createIntegerWithValue(0, -16777216, 16777216), 5);
    QStringList nine;
    for (int i = 1; i <= 9; ++i)
        nine << QString::number(i);
    add("ScratchSensivity", P::list(4, 4, nine), 5);
    m_nudgeSensitivity = add("NudgeSensitivity",
                             P::list(2, 2,
                                     {QStringLiteral("Low"), QStringLiteral("Mid"),
                                      QStringLiteral("Norm"), QStringLiteral("High")}),
                             4);
    add("MCOutputPhaseOffset", P::normalized(0.5f, -1.0f, 1.0f, 0.0f, "%.3f"), 5);
    add("MCInputPhaseOffset", P::normalized(0.5f, -1.0f, 1.0f, 0.0f, "%.3f"), 5);
    add("MIDIStopBehaviour", P::twoState(true, "Stop", "Freewheel"), 5);
    m_mbcInput = add("MBCInputCompensation", State::createIntegerWithValue(0, -300, 300), 5);
    m_holdButtons[MbcInputUp] = add("MBCInputCompensationIncrease", P::holdButton(), 1);
    m_holdButtons[MbcInputDown] = add("MBCInputCompensationDecrease", P::holdButton(), 1);
    m_mbcOutput = add("MBCOutputCompensation", State::createIntegerWithValue(0, -300, 300), 5);
    m_holdButtons[MbcOutputUp] = add("MBCOutputCompensationIncrease", P::holdButton(), 1);
    m_holdButtons[MbcOutputDown] = add("MBCOutputCompensationDecrease", P::holdButton(), 1);
    add("AutoBufferSizeCompensation", P::list(0, 0, {QStringLiteral("Yes"), QStringLiteral("No")}),
        4);
    add("SendMIDIBeatFlash", P::twoState(true, "Off", "On"), 4);
    m_tolerance = add("DrumDeckQuantTolerance", P::normalized(0.6f, 0.02f, 50.0f, 1.0f, "%.1f"), 4);
    m_holdButtons[ToleranceUp] = add("DrumDeckQuantToleranceIncrease", P::holdButton(), 1);
    m_holdButtons[ToleranceDown] = add("DrumDeckQuantToleranceDecrease", P::holdButton(), 1);
    add("ShowSyncMasterStatus", P::list(0, 0, {QStringLiteral("Off"), QStringLiteral("On")}), 4);
    add("AutoAnalysis", P::twoState(P::configurationFlag(map, "AutoAnalysisEnabled"), "Off", "On"),
        4);
    add("PlatterSpeedTolerance",
        P::list(0, 0,
                {QStringLiteral("Low"), QStringLiteral("Medium"), QStringLiteral("High"),
                 QStringLiteral("Very High")}),
        4);
    add("WheelStoppedMovingTime", P::normalized(0.05f, 0.0f, 1000.0f, 0.0f, "%.2f %%"), 2);
    add("DeviceWithMotorizedPlattersConnected", P::twoState(false, "Off", "On"), 6);
    add("TimestretchMode",
        P::list(1, 1,
                {QStringLiteral("Mobile"), QStringLiteral("Efficient"), QStringLiteral("Pro")}),
        4);
    {
        const QStringList ranges = {
            QStringLiteral("2"),  QStringLiteral("4"),  QStringLiteral("6"),  QStringLiteral("8"),
            QStringLiteral("10"), QStringLiteral("12"), QStringLiteral("16"), QStringLiteral("25"),
            QStringLiteral("50"), QStringLiteral("100")};
        add("AvailableSpeedRanges",
            SelectableStringListTranslator::makeState(ranges, 1, 1, {3, 6, 8, 9}, false), 5);
    }
    add("FullScreenStyle", P::list(1, 1, {QStringLiteral("Game"), QStringLiteral("OS X")}), 4);
    add("EnableAutoPFLSelect", P::twoState(false, "No", "Yes"), 4);
    add("ImportSeratoData", P::twoState(true, "No", "Yes"), 4);
    const QString music = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    add("ITunesLibraryXmlPath",
        State::makeString(music + QStringLiteral("/iTunes/") +
                          QStringLiteral("iTunes Music Library.xml")),
        4);
    add("IntegrateITunesLibrary", P::twoState(true, "Off", "On"), 4);
    add("IntegrateSeratoLibrary", P::twoState(true, "Off", "On"), 4);
    add("TraktorNmlPath", State::makeString(documents + QStringLiteral("/Native Instruments/")), 4);
    add("IntegrateTraktorLibrary", P::twoState(false, "Off", "On"), 4);
    add("RekordBoxXmlPath", State::makeString(documents), 4);
    add("IntegrateRekordBoxLibrary", P::twoState(false, "Off", "On"), 4);
    add("VTR6100Compatibility", P::twoState(false, "Off", "On"), 4);
    add("SyncToExternal", P::twoState(P::isPlayerOrConsole(map), "Off", "On"), 6);
    const int rampFlags = P::configurationFlag(map, "StoreRampDownTime") ? 4 : 0;
    for (const std::string& name : rampDownNames(P::configurationFlag(map, "RampDownTimePerLayer"),
                                                 P::configurationFlag(map, "RampDownTimePerDeck"),
                                                 P::configurationFlag(map, "HasDeckLayers"),
                                                 P::configurationNumber(map, "NumberOfDecks")))
        add(name.c_str(), P::normalized(0.0f, 0.0f, 7.0f, 0.1f, "%.1fs", 5), rampFlags);
    m_crashOnFreeze = add("CrashOnFreeze", P::twoState(true, "Off", "On"), 5);
    m_resetAll = add("ResetAll", State::makeActionTrigger("Reset", "Idle"), 1);

    const bool playerOrConsole = P::isPlayerOrConsole(map);
    if (playerOrConsole)
        m_embedded = new EmbeddedPreferencesControl(this, map);
    const QString model = P::configurationText(map, "Name");
    if (playerOrConsole && P::configurationFlag(map, "HasMixer")) {
        if (model == QLatin1String("LT05"))
            m_mixer = new LT05MixerPreferencesControl(this, map);
        else if (model == QLatin1String("LT09") || model == QLatin1String("QB31"))
            m_mixer = new LT09MixerPreferencesControl(this, map);
    } else {
        m_mixer = new MixerPreferencesControl(this, map);
    }
    m_deckPreferences = new DeckPreferencesControl(this, map);
    m_scratching = new ScratchPreferencesControl(this, map);
    addChild(m_deckPreferences.get());
    addChild(m_profiles.get());
}

PreferencesControl::~PreferencesControl()
{
    for (int i = StepCount - 1; i >= 0; --i)
        m_repeaters[i].reset();
}

zul::refptr<Property> PreferencesControl::add(const char* name, const State& initial, int flags)
{
    zul::refptr<Property> p = createProperty(name, initial, flags);
    m_properties.push_back(p);
    return p;
}

void PreferencesControl::step(Step which)
{
    auto integerStep = [](const zul::refptr<Property>& p, int delta) {
        if (auto t = p ? p->translatorAs<IntegerTranslator>() : zul::refptr<IntegerTranslator>())
            t->setUnnormalized(t->unnormalizedValue() + delta);
    };
    switch (which) {
    case MbcInputUp: integerStep(m_mbcInput, 1); break;
    case MbcInputDown: integerStep(m_mbcInput, -1); break;
    case MbcOutputUp: integerStep(m_mbcOutput, 1); break;
    case MbcOutputDown: integerStep(m_mbcOutput, -1); break;
    case ToleranceUp:
    case ToleranceDown:
        if (auto t = m_tolerance ? m_tolerance->translatorAs<NormalizedFloatTranslator>()
                                 : zul::refptr<NormalizedFloatTranslator>()) {
            if (which == ToleranceUp)
                t->inc(0.02f);
            else
                t->dec(0.02f);
        }
        break;
    case StepCount: break;
    }
}

void PreferencesControl::stateChanged(Property* property)
{
    if (!property || PreferenceStates::isIgnoredControllerChange(property))
        return;
    auto isOn = [](Property* p) {
        auto t = p->translatorAs<TwoStateTranslator>();
        return t && t->state();
    };
    if (property == m_resetSampleCounter.get()) {
        if (isOn(property)) {
            if (auto t = m_sampleCounter ? m_sampleCounter->translatorAs<IntegerTranslator>()
                                         : zul::refptr<IntegerTranslator>())
                t->setUnnormalized(0);
        }
        return;
    }
    for (int i = 0; i < StepCount; ++i) {
        if (property == m_holdButtons[i].get()) {
            if (!m_repeaters[i])
                return;
            if (isOn(property))
                m_repeaters[i]->start();
            else
                m_repeaters[i]->stop();
            return;
        }
    }
    if (property == m_crashOnFreeze.get()) {
        setCrashOnFreeze(isOn(property));
    } else if (property == m_resetAll.get()) {
        if (!isOn(property))
            return;
        if (m_profiles && m_profiles->applicationSet())
            m_profiles->applicationSet()->resetToDefaults();
        PreferenceStates::setToDefault(m_nudgeSensitivity.get());
        if (m_embedded) {
            PreferenceStates::setToDefault(m_embedded->layerB());
            PreferenceStates::setToDefault(m_embedded->screenBrightness());
        }
        if (m_mixer)
            m_mixer->resetToDefaults();
    }
}
