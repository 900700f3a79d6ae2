#include "didiro/core/GlobalSyncControl.h"

#include "didiro/core/NetworkSyncControlBase.h"
#include "didiro/core/SyncControl.h"
#include "didiro/core/SyncTempo.h"
#include "didiro/core/SyncUpdater.h"
#include "didiro/deck/DeckProperties.h"
#include "didiro/deck/TrackDeck.h"
#include "didiro/deck/TrackDeckControl.h"
#include "didiro/deckcontrol/DeckControl.h"
#include "didiro/events/SyncEvents.h"
#include "didiro/mixer/PreferenceStates.h"
#include "statemap/translators/NormalizedFloatTranslator.h"
#include "statemap/translators/StringListTranslator.h"
#include "statemap/tree/StateMap.h"

#include <cmath>

GlobalSyncControl::GlobalSyncControl(SyncControl* parent, StateMap* stateMap,
                                     zul::SyncUpdater* syncUpdater, BrellixTimer* timer,
                                     const std::vector<zul::refptr<DeckControl>>& decks)
    : RefcountedStateNode(parent, "GlobalSync", stateMap), m_syncable(new GlobalSyncable()),
      m_syncControl(parent), m_syncUpdater(syncUpdater), m_decks(decks)
{
    if (timer) {
        m_upRepeater = std::make_unique<Brellix::Utils::TimedRepeater>(
            timer, [this] { stepMasterTempo(true); });
        m_downRepeater = std::make_unique<Brellix::Utils::TimedRepeater>(
            timer, [this] { stepMasterTempo(false); });
    }
    if (m_syncUpdater)
        m_syncUpdater->joinGroup(0, m_syncable.get());
    if (stateMap) {
        m_tempo = held(stateMap, "/Didiro/Master/MasterTempo", true);
        m_proxy = held(stateMap, "/Didiro/Master/MasterTempoProxy", true);
        m_increment = held(stateMap, "/Didiro/Master/IncrementMasterTempo", true);
        m_decrement = held(stateMap, "/Didiro/Master/DecrementMasterTempo", true);
        m_phase = held(stateMap, "/Didiro/Master/MasterPhase", true);
        m_midiSyncActive = held(stateMap, "/Client/Assignments/MidiSync/Active", true);
        m_networkMasterStatus =
            held(stateMap, "/Didiro/Sync/GlobalSync/Network/MasterStatus", false);
        m_syncToExternal = held(stateMap, "/Client/Preferences/SyncToExternal", false);
        // The clock starts at the master tempo as the state file left it.
        const double tempo = double(deckprops::unnormalized(m_tempo));
        if (tempo > 0.0 && std::isfinite(tempo)) {
            m_masterTempo = tempo;
            m_syncable->setTempo(tempo);
        }
    }
    m_active = true;
}

GlobalSyncControl::~GlobalSyncControl()
{
    for (const zul::refptr<Property>& p :
         {m_tempo, m_proxy, m_increment, m_decrement, m_phase, m_midiSyncActive}) {
        if (p)
            p->removeObserver(this);
    }
    m_upRepeater.reset();
    m_downRepeater.reset();
}

zul::refptr<Property> GlobalSyncControl::held(StateMap* map, const char* path, bool observe)
{
    zul::refptr<Property> property(map->getProperty(path));
    if (property && observe)
        property->addObserver(this);
    return property;
}

void GlobalSyncControl::setNetworkSyncControl(NetworkSyncControlBase* control)
{
    m_network = zul::refptr<NetworkSyncControlBase>(control);
    m_syncable->setNetworkSyncControl(control);
}

void GlobalSyncControl::updateMasterTempoEditability()
{
    m_updatingEditability = true;
    const bool editable = m_globalIsMaster && m_network && !m_network->isFollowingRemoteMaster();
    if (editable) {
        deckprops::setEditable(m_tempo, true);
        deckprops::setEditable(m_proxy, true);
        if (!deckprops::editable(m_increment) && m_masterTempo <= 250.0)
            deckprops::setEditable(m_increment, true);
        if (!deckprops::editable(m_decrement) && m_masterTempo >= 30.0)
            deckprops::setEditable(m_decrement, true);
        for (const zul::refptr<Property>& button : {m_increment, m_decrement}) {
            if (!deckprops::editable(button) && deckprops::isOn(button))
                deckprops::setOn(button, false);
        }
    } else {
        if (deckprops::editable(m_tempo)) {
            deckprops::setEditable(m_tempo, false);
            if (auto t = m_tempo->translatorAs<NormalizedFloatTranslator>())
                t->setRange(0.0f, 1000.0f);
        }
        for (const zul::refptr<Property>& p : {m_proxy, m_increment, m_decrement})
            deckprops::setEditable(p, false);
    }
    m_updatingEditability = false;
}

void GlobalSyncControl::publishMasterTempo()
{
    const double clockTempo = m_syncable->tempo();
    if (!SyncTempo::equal(clockTempo, m_masterTempo))
        deckprops::setUnnormalized(m_tempo, float(clockTempo));
}

void GlobalSyncControl::broadcastGlobalTempoLock(bool locked)
{
    for (const zul::refptr<DeckControl>& deck : m_decks) {
        zul::refptr<TrackDeckControl> control = deck ? deck->getTrackDeckControl() : nullptr;
        zul::refptr<TrackDeck> trackDeck = control ? control->getTrackDeck() : nullptr;
        if (trackDeck)
            trackDeck->eventManager().postEvent(new SyncEvents::GlobalTempoLock(locked));
    }
}

void GlobalSyncControl::syncMasterPhaseDisplay()
{
    const int beat = int(m_syncable->clock()->beatPhase()) + 1;
    if (beat == m_lastMasterBeat)
        return;
    m_lastMasterBeat = beat;
    if (auto list = m_phase ? m_phase->translatorAs<StringListTranslator>() : nullptr)
        list->setIndex(beat);
}

void GlobalSyncControl::stepMasterTempo(bool up)
{
    m_stepping = true;
    const double proxy = double(deckprops::unnormalized(m_proxy));
    if (up && m_masterTempo <= 250.0)
        deckprops::setUnnormalized(m_proxy, float(std::floor(proxy + 0.5) + 1.0));
    else if (!up && m_masterTempo >= 30.0)
        deckprops::setUnnormalized(m_proxy, float(std::floor(proxy + 0.5) - 1.0));
    m_stepping = false;
}

void GlobalSyncControl::reconcileProxy()
{
    const double tempo = double(deckprops::unnormalized(m_tempo));
    if (!SyncTempo::equal(tempo, double(deckprops::unnormalized(m_proxy))))
        deckprops::setUnnormalized(m_proxy, float(tempo));
}

void GlobalSyncControl::stateChanged(Property* property)
{
    if (!m_active || !property || PreferenceStates::isIgnoredControllerChange(property))
        return;
    if (property == m_tempo.get()) {
        if (m_updatingEditability)
            return;
        m_masterTempo = double(deckprops::unnormalized(m_tempo));
        if (m_globalIsMaster) {
            m_syncable->setTempo(m_masterTempo);
            if (m_network)
                m_network->setNetworkTempo(m_masterTempo);
        }
        updateMasterTempoEditability();
        zul::refptr<SyncControl> sync = m_syncControl.lock();
        if (sync && !m_distributingTempo) {
            m_distributingTempo = true;
            for (size_t i = 0; i < m_decks.size(); ++i) {
                if (sync->isDeckSyncOn(int(i)))
                    sync->setDeckTempo(int(i), m_masterTempo);
            }
            m_distributingTempo = false;
        }
    } else if (property == m_proxy.get()) {
        const double proxy = double(deckprops::unnormalized(m_proxy));
        if (!SyncTempo::equal(proxy, m_masterTempo))
            deckprops::setUnnormalized(m_tempo, float(proxy));
        reconcileProxy();
    } else if (property == m_increment.get() || property == m_decrement.get()) {
        Brellix::Utils::TimedRepeater* repeater =
            property == m_increment.get() ? m_upRepeater.get() : m_downRepeater.get();
        if (!repeater)
            return;
        if (deckprops::isOn(zul::refptr<Property>(property)))
            repeater->start();
        else
            repeater->stop();
    } else if (property == m_midiSyncActive.get()) {
        if (zul::refptr<SyncControl> sync = m_syncControl.lock())
            sync->updateAnyOtherSyncedDeckPlaying();
    }
}
