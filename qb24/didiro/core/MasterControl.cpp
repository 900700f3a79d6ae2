#include "didiro/core/MasterControl.h"

#include "didiro/BrellixTimer.h"
#include "didiro/Configuration.h"
#include "didiro/core/BrellixDidiro.h"
#include "didiro/deckcontrol/DeckControl.h"
#include "didiro/mixer/PreferenceStates.h"
#include "statemap/translators/IntegerTranslator.h"
#include "statemap/translators/NormalizedFloatTranslator.h"
#include "statemap/translators/StringListTranslator.h"
#include "statemap/translators/TwoStateTranslator.h"
#include "statemap/tree/State.h"
#include "statemap/tree/StateMap.h"
#include "tables/LoggingCategories.h"

#include <algorithm>

namespace {

// The creation flags of the master section's table.
constexpr int kPlain = 0;
constexpr int kRegistered = StateNode::Persistent;
constexpr int kReset = StateNode::Persistent | StateNode::Force;
constexpr int kObserved = StateNode::Observe;

State masterFloat(float value, float minimum, float maximum, float grid, const char* format)
{
    return State::makeNormalizedFloat(format, 0, nullptr, value, value, minimum, maximum, grid);
}
State masterSwitch(bool on, const char* offText, const char* onText)
{
    return State::makeTwoState(on, on, offText, onText, true);
}
State masterList(int index, const QStringList& entries, bool wrap)
{
    return State::makeStringList(index, index, entries, wrap);
}

bool masterFlag(Property* property)
{
    zul::refptr<TwoStateTranslator> t =
        property ? property->translatorAs<TwoStateTranslator>() : zul::refptr<TwoStateTranslator>();
    return t && t->state();
}

} // namespace

const QStringList& MasterControl::masterDeckEntries()
{
    static const QStringList entries = {QStringLiteral("Deck A"), QStringLiteral("Deck B"),
                                        QStringLiteral("Deck C"), QStringLiteral("Deck D"),
                                        QStringLiteral("MBC")};
    return entries;
}

float MasterControl::defaultWaveformZoom(unsigned minimum, unsigned defaultZoom, unsigned maximum)
{
    if (maximum <= minimum)
        return 0.0f;
    const float share = (float(defaultZoom) - float(minimum)) / (float(maximum) - float(minimum));
    return std::clamp(share, 0.0f, 1.0f);
}

MasterControl::MasterControl(StateNode* parent, StateMap* stateMap, BrellixTimer* timer,
                             const std::vector<zul::refptr<DeckControl>>& decks)
    : RefcountedStateNode(parent, "Master", stateMap), m_decks(decks),
      m_numberOfDecks(int(Configuration::numberOfDecks(stateMap)))
{
    if (timer) {
        m_zoomUpRepeater = std::make_unique<Brellix::Utils::TimedRepeater>(
            timer, [this] { stepWaveformZoom(true); });
        m_zoomDownRepeater = std::make_unique<Brellix::Utils::TimedRepeater>(
            timer, [this] { stepWaveformZoom(false); });
    }
    if (auto* didiro = dynamic_cast<BrellixDidiro*>(parent))
        m_didiro = zul::weakptr<BrellixDidiro>(didiro);
    createProperties(stateMap);
    if (stateMap) {
        m_cueExclusiveProperty =
            zul::refptr<Property>(stateMap->getProperty("/Client/Preferences/CueExclusive"));
        if (m_cueExclusiveProperty)
            m_cueExclusiveProperty->addObserver(this);
        m_capsLock = zul::refptr<Property>(stateMap->getProperty("/GUI/CapsLock"));
        m_mixerMode = zul::refptr<Property>(stateMap->getProperty("/Didiro/MixerMode"));
        if (m_mixerMode)
            m_mixerMode->addObserver(this);
    }
    m_masterDeck.store(m_numberOfDecks);
    m_appliedMasterTempo.store(-1.0);
}

MasterControl::~MasterControl()
{
    if (m_mixerMode)
        m_mixerMode->removeObserver(this);
    if (m_cueExclusiveProperty)
        m_cueExclusiveProperty->removeObserver(this);
    m_zoomDownRepeater.reset();
    m_zoomUpRepeater.reset();
}

zul::refptr<Property> MasterControl::create(const char* name, const State& initial, int flags,
                                            bool held)
{
    zul::refptr<Property> p = createProperty(name, initial, flags);
    if (held)
        m_properties.emplace_back(name, p);
    return p;
}

zul::refptr<Property> MasterControl::property(const char* name) const
{
    for (const auto& entry : m_properties) {
        if (entry.first == name)
            return entry.second;
    }
    return zul::refptr<Property>();
}

void MasterControl::createProperties(StateMap* stateMap)
{
    const QStringList decksAndExternal = {QStringLiteral("Deck A"), QStringLiteral("Deck B"),
                                          QStringLiteral("Deck C"), QStringLiteral("Deck D"),
                                          QStringLiteral("External")};
    const unsigned minimumZoom =
        PreferenceStates::configurationNumber(stateMap, "MinimumWaveformZoomInSeconds");
    const unsigned defaultZoom =
        PreferenceStates::configurationNumber(stateMap, "DefaultWaveformZoomInSeconds");
    const unsigned maximumZoom =
        PreferenceStates::configurationNumber(stateMap, "MaximumWaveformZoomInSeconds");
    const float zoom = defaultWaveformZoom(minimumZoom, defaultZoom, maximumZoom);
    const bool forceGlobalMaster = Configuration::forceGlobalMaster(stateMap);

    create("PhaseAlignmentDeck12", masterFloat(0.5f, 0.0f, 1.0f, -1.0f, "%.2f %%"), kPlain);
    create("PhaseAlignmentDeck34", masterFloat(0.5f, 0.0f, 1.0f, -1.0f, "%.2f %%"), kPlain);
    create("PhaseAlignmentDeckSwitch", masterFloat(0.5f, 0.0f, 1.0f, -1.0f, "%.2f %%"), kPlain);
    m_masterDeckList =
        create("MasterDeck", masterList(0, masterDeckEntries(), false), kReset | kObserved);
    create("MasterDeckSet", masterList(0, decksAndExternal, false), kReset | kObserved);
    m_autoMasterDeck =
        create("AutoMasterDeck", masterSwitch(true, "Off", "On"), kReset | kObserved);
    create("MasterPhase",
           masterList(0,
                      {QStringLiteral("Off"), QStringLiteral("1"), QStringLiteral("2"),
                       QStringLiteral("3"), QStringLiteral("4")},
                      false),
           kPlain);
    m_sendMidiDownBeat =
        create("SendMidiDownBeat", State::makeActionTrigger("Idle", "Action"), kObserved);
    m_sendMidiStop = create("SendMidiStop", State::makeActionTrigger("Idle", "Action"), kObserved);
    m_waitingForDownbeat =
        create("WaitingForDownbeat", masterSwitch(false, "Off", "On"), kObserved);
    m_anchorEditMode = create("AnchorEditMode", masterSwitch(false, "Off", "On"), kObserved);
    create("DrawPhaseGrid", masterSwitch(true, "Off", "On"), kRegistered | kObserved);
    m_waveformZoom = create(
        "WaveformZoom", masterFloat(zoom, float(minimumZoom), float(maximumZoom), -1.0f, "%.0fs"),
        kRegistered | kObserved | StateNode::NotifyOnIdleThread);
    m_incrementZoom =
        create("IncrementWaveformZoom", State::createHoldButton("Idle", "Held"), kObserved);
    m_decrementZoom =
        create("DecrementWaveformZoom", State::createHoldButton("Idle", "Held"), kObserved);
    m_defaultZoom =
        create("DefaultWaveformZoom", State::makeActionTrigger("Idle", "Action"), kObserved);
    m_masterTempo =
        create("MasterTempo", masterFloat(0.12f, 0.0f, 1000.0f, 0.0f, "%.2f"), kRegistered);
    create("MasterTempoProxy", masterFloat(0.12f, 0.0f, 1000.0f, 0.0f, "%.2f"), kRegistered);
    create("MasterTempoLock", masterSwitch(forceGlobalMaster, "Off", "On"),
           forceGlobalMaster ? kReset : kRegistered);
    create("TapMasterTempo", State::makeActionTrigger("Idle", "Tapped"), kObserved);
    create("IncrementMasterTempo", State::createHoldButton("Idle", "Held"), kObserved);
    create("DecrementMasterTempo", State::createHoldButton("Idle", "Held"), kObserved);
    create("BrellixRunning", masterFloat(1.0f, 1.0f, 1.0f, -1.0f, "%.2f %%"), kObserved);
    create("BlankNumber", masterFloat(0.0f, -99999.0f, 0.0f, -1.0f, "%.2f"), kPlain);
    create("BlankText", State::createEmptyString(), kPlain);
    create("BlankTime", State::makeTime(), kPlain);
    create("NoOperation", masterSwitch(false, "-", "-"), kPlain);
    create("TimeStretchMode",
           masterList(1, {QStringLiteral("Standard"), QStringLiteral("Elastique Transient")}, true),
           kRegistered | kObserved);
    create("InstantDoublingAvailable", masterSwitch(true, "Enabled", "Disabled"), kPlain);
    create("HighEqFrequency", masterFloat(0.4444444f, 1000.0f, 10000.0f, -1.0f, "%.1f Hz"),
           kRegistered | kObserved);
    create("HighKillAttenuation", masterFloat(0.0f, 70.0f, 20.0f, -1.0f, "%.2f %%"),
           kRegistered | kObserved);
    create("LowKillAttenuation", masterFloat(0.0f, 70.0f, 20.0f, -1.0f, "%.2f %%"),
           kRegistered | kObserved);
    create("MediumKillAttenuation", masterFloat(0.0f, 70.0f, 20.0f, -1.0f, "%.2f %%"),
           kRegistered | kObserved);
    create("LowEqFrequency", masterFloat(0.4791667f, 20.0f, 500.0f, -1.0f, "%.1f Hz"),
           kRegistered | kObserved);
    create("MeterMode", masterSwitch(false, "Deck Volume", "Master Volume"),
           kRegistered | kObserved);
    create("CueLimiter", masterSwitch(false, "", ""), kPlain);
    create("MasterLimiter", masterSwitch(false, "", ""), kPlain);
    create("TripletMode", masterSwitch(false, "Off", "On"), kRegistered | kObserved);
    create("Metronome", masterSwitch(false, "Off", "On"), kReset | kObserved);
    m_visibleDeckCount =
        create("VisibleDeckCount", masterSwitch(false, "2", "4"), kRegistered | kObserved);
    create("QuantizeEnabled", masterSwitch(false, "Off", "On"), kRegistered, false);
    create("ChangedMetaDataFile", State::createEmptyString(), kPlain);
}

// ---- Master tempo, master deck
// --------------------------------------------------------------------

double MasterControl::masterTempoValue() const
{
    auto t = m_masterTempo ? m_masterTempo->translatorAs<NormalizedFloatTranslator>()
                           : zul::refptr<NormalizedFloatTranslator>();
    return t ? static_cast<double>(t->unnormalized()) : 0.0;
}

void MasterControl::setMasterTempo(double bpm)
{
    m_appliedMasterTempo.store(bpm);
    m_masterTempoPending.store(true);
}

bool MasterControl::applyPendingMasterTempo()
{
    if (!m_masterTempoPending.exchange(false))
        return false;
    auto t = m_masterTempo ? m_masterTempo->translatorAs<NormalizedFloatTranslator>()
                           : zul::refptr<NormalizedFloatTranslator>();
    if (!t)
        return false;
    t->setUnnormalized(static_cast<float>(m_appliedMasterTempo.load()));
    return true;
}

void MasterControl::setMasterDeck(int index)
{
    const int deck = index < 0 ? m_numberOfDecks : index;
    m_masterDeck.store(deck);
    zul::refptr<StringListTranslator> list =
        m_masterDeckList ? m_masterDeckList->translatorAs<StringListTranslator>()
                         : zul::refptr<StringListTranslator>();
    if (list && deck >= 0 && deck < list->numEntries() && list->index() != deck)
        list->setIndex(deck);
}

void MasterControl::setWaitingForDownbeat(int waiting)
{
    setOn(m_waitingForDownbeat, waiting != 0);
}

// ---- Waveform zoom
// --------------------------------------------------------------------------------

void MasterControl::stepWaveformZoom(bool up)
{
    zul::refptr<NormalizedFloatTranslator> zoom =
        m_waveformZoom ? m_waveformZoom->translatorAs<NormalizedFloatTranslator>()
                       : zul::refptr<NormalizedFloatTranslator>();
    if (!zoom || !zoom->editable())
        return;
    if (up)
        zoom->incValue(1.0f, 1.0f, 0.0f, false, true);
    else
        zoom->decValue(1.0f, 0.0f, 1.0f, false, true);
}

// ---- Reactions
// ------------------------------------------------------------------------------------

bool MasterControl::isRunning() const
{
    zul::refptr<BrellixDidiro> didiro = m_didiro.lock();
    return didiro && didiro->isRunning();
}

void MasterControl::setOn(const zul::refptr<Property>& property, bool on)
{
    zul::refptr<TwoStateTranslator> t =
        property ? property->translatorAs<TwoStateTranslator>() : zul::refptr<TwoStateTranslator>();
    if (t && t->state() != on)
        t->setState(on);
}

void MasterControl::stateChanged(Property* changed)
{
    if (!changed || !isRunning() || PreferenceStates::isIgnoredControllerChange(changed))
        return;

    if (changed == m_anchorEditMode.get()) {
        // Anchor editing does not exist: the request is refused and the switch goes back.
        if (masterFlag(changed)) {
            qCWarning(lcBrellixDidiro) << "Anchor edit is currently not implemented.";
            setOn(m_anchorEditMode, false);
        }
    } else if (changed == m_incrementZoom.get() || changed == m_decrementZoom.get()) {
        Brellix::Utils::TimedRepeater* repeater =
            changed == m_incrementZoom.get() ? m_zoomUpRepeater.get() : m_zoomDownRepeater.get();
        if (!repeater)
            return;
        if (masterFlag(changed))
            repeater->start();
        else
            repeater->stop();
    } else if (changed == m_defaultZoom.get()) {
        if (masterFlag(changed)) {
            if (auto zoom = m_waveformZoom->translatorAs<NormalizedFloatTranslator>())
                zoom->setValueToDefault();
        }
    } else if (changed == m_cueExclusiveProperty.get()) {
        m_cueExclusive.store(masterFlag(changed) ? 1 : 0);
    } else if (changed == m_sendMidiDownBeat.get()) {
        if (masterFlag(changed))
            setOn(m_waitingForDownbeat, true);
    } else if (changed == m_sendMidiStop.get()) {
        if (masterFlag(changed))
            setOn(m_waitingForDownbeat, false);
    } else if (changed == m_mixerMode.get()) {
        zul::refptr<TwoStateTranslator> automatic =
            m_autoMasterDeck ? m_autoMasterDeck->translatorAs<TwoStateTranslator>()
                             : zul::refptr<TwoStateTranslator>();
        if (!automatic)
            return;
        if (masterFlag(changed)) {
            automatic->setEditable(true);
        } else {
            if (automatic->state())
                automatic->setState(false);
            automatic->setEditable(false);
        }
    } else if (changed == m_visibleDeckCount.get()) {
        onVisibleDeckCount(masterFlag(changed));
    }
}

void MasterControl::onVisibleDeckCount(bool four)
{
    zul::refptr<StateMap> map = stateMap();
    if (four || !map)
        return;
    const QString name = Configuration::name(map.get());
    if (name != Configuration::RV14 && name != Configuration::ZidedaZiz)
        return;
    zul::refptr<Property> play = map->findProperty("/Didiro/Deck2/Play");
    zul::refptr<Property> crossfader = map->findProperty("/Didiro/Mixer/CrossfaderPosition");
    zul::refptr<TwoStateTranslator> playSwitch =
        play ? play->translatorAs<TwoStateTranslator>() : zul::refptr<TwoStateTranslator>();
    zul::refptr<IntegerTranslator> position = crossfader
                                                  ? crossfader->translatorAs<IntegerTranslator>()
                                                  : zul::refptr<IntegerTranslator>();
    if (!playSwitch || !position)
        return;
    if (playSwitch->state())
        playSwitch->setState(false);
    PreferenceStates::setToDefault(crossfader.get());
}
