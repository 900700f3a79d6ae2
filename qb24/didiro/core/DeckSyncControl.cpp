#include "didiro/core/DeckSyncControl.h"

#include "didiro/core/GlobalSyncControl.h"
#include "didiro/core/NetworkSyncControlBase.h"
#include "didiro/core/SyncControl.h"
#include "didiro/core/SyncUpdater.h"
#include "didiro/deck/DeckProperties.h"
#include "didiro/deckcontrol/DeckControl.h"
#include "didiro/events/SyncEvents.h"
#include "didiro/mixer/PreferenceStates.h"
#include "statemap/translators/StringListTranslator.h"
#include "statemap/tree/StateMap.h"

namespace {

std::string deckSyncPath(int deckIndex, const char* name)
{
    return "/Didiro/Deck" + std::to_string(deckIndex + 1) + "/" + name;
}

// The sync mode a preference entry names: "Bar" 0, "Beat" 1, "Tempo" 2; the profile's "Tempo &
// Phase" is bar sync. Another text falls back to the index when it lies in 0..2.
int syncModeFromPreference(const zul::refptr<Property>& preference)
{
    const int index = deckprops::index(preference);
    const QStringList names = deckprops::entries(preference);
    const QString name = index >= 0 && index < names.size() ? names.at(index) : QString();
    if (name == QLatin1String("Tempo"))
        return 2;
    if (name == QLatin1String("Beat"))
        return 1;
    if (name == QLatin1String("Bar") || name == QLatin1String("Tempo & Phase"))
        return 0;
    return index >= 0 && index <= 2 ? index : 0;
}

void setSyncModeIndex(const zul::refptr<Property>& property, int index)
{
    if (auto list = property ? property->translatorAs<StringListTranslator>() : nullptr)
        list->setIndex(index);
}

} // namespace

DeckSyncControl::DeckSyncControl(int deckIndex, DeckControl* deck, SyncControl* syncControl,
                                 zul::SyncUpdater* syncUpdater, StateMap* stateMap)
    : RefcountedStateNode(syncControl, "DeckSync", stateMap), m_deckIndex(deckIndex), m_deck(deck),
      m_syncControl(syncControl), m_syncUpdater(syncUpdater)
{
    if (!stateMap)
        return;
    auto take = [&](const std::string& path, bool observe) {
        zul::refptr<Property> property(stateMap->getProperty(path));
        if (property && observe)
            property->addObserver(this);
        return property;
    };
    m_deckIsMasterProperty = take(deckSyncPath(deckIndex, "DeckIsMaster"), false);
    m_sync = take(deckSyncPath(deckIndex, "Sync"), true);
    m_ledState = take(deckSyncPath(deckIndex, "SyncLEDState"), false);
    m_syncModeProperty = take(deckSyncPath(deckIndex, "SyncMode"), false);
    m_modePreferenceProperty = take("/Client/Preferences/Profile/Application/SyncMode", true);
    m_slipModeProperty = take(deckSyncPath(deckIndex, "Track/SlipMode"), true);
    // The scratch controls publish these two directly under the deck.
    m_wheelTouch = take(deckSyncPath(deckIndex, "ExternalScratchWheelTouch"), true);
    m_platterScratch = take(deckSyncPath(deckIndex, "MotorizedPlatterScratch"), true);
    m_modePreference = syncModeFromPreference(m_modePreferenceProperty);
    m_slipMode = deckprops::isOn(m_slipModeProperty);
}

zul::refptr<SyncControl> DeckSyncControl::syncControl() const
{
    return m_syncControl.lock();
}

DeckSyncControl::~DeckSyncControl()
{
    for (const zul::refptr<Property>& p :
         {m_sync, m_modePreferenceProperty, m_slipModeProperty, m_wheelTouch, m_platterScratch}) {
        if (p)
            p->removeObserver(this);
    }
}

// ---- Group moves
// ---------------------------------------------------------------------------------

void DeckSyncControl::joinGlobalGroup()
{
    zul::refptr<zul::Syncable> s = syncable();
    if (s && m_syncUpdater)
        m_syncUpdater->joinGroup(0, s.get());
}

void DeckSyncControl::leadGlobalGroup()
{
    zul::refptr<zul::Syncable> s = syncable();
    if (!s || !m_syncUpdater)
        return;
    s->setPhaseStopped(false);
    auto* event = new SyncEvents::CanHaveSlaves;
    event->canHaveSlaves() = true;
    postToDeck(event);
    m_syncUpdater->makeMaster(0, s.get());
}

void DeckSyncControl::stopLeadingGlobalGroup()
{
    zul::refptr<zul::Syncable> s = syncable();
    auto* event = new SyncEvents::CanHaveSlaves;
    event->canHaveSlaves() = false;
    postToDeck(event);
    if (s && m_syncUpdater)
        m_syncUpdater->releaseMaster(0, s.get());
}

void DeckSyncControl::leadOwnGroup()
{
    zul::refptr<zul::Syncable> s = syncable();
    auto* event = new SyncEvents::CanHaveSlaves;
    event->canHaveSlaves() = false;
    postToDeck(event);
    if (s && m_syncUpdater)
        m_syncUpdater->makeMaster(syncGroupIndex(), s.get());
}

void DeckSyncControl::publishTempo()
{
    zul::refptr<SyncControl> sync = syncControl();
    if (!sync)
        return;
    GlobalSyncControl* global = sync->globalSyncControl();
    // The deck's tempo as its speed slider sets it (the audio side learns it a block later).
    const double tempo = deckTempo();
    if (tempo >= 0.0 && global && !global->isDistributingTempo())
        sync->setMasterTempoProperty(tempo);
}

void DeckSyncControl::reportDeckTempo(double tempo)
{
    if (zul::refptr<SyncControl> sync = syncControl())
        sync->setDeckTempo(m_deckIndex, tempo);
}

void DeckSyncControl::refresh()
{
    if (zul::refptr<SyncControl> sync = syncControl()) {
        sync->updateAnyOtherSyncedDeckPlaying();
        sync->updateSpeedSliderEnabled();
    }
}

// ---- State machine
// -------------------------------------------------------------------------------

void DeckSyncControl::setSyncState(int state)
{
    if (state == m_syncState)
        return;
    m_syncState = state;
    if (zul::refptr<SyncControl> sync = syncControl()) {
        if (zul::refptr<NetworkSyncControlBase> network = sync->getNetworkSyncControl())
            network->updateRole();
    }
}

void DeckSyncControl::applySyncMode(int mode)
{
    int state = 2;
    bool led = true;
    if (isTrackDeck()) {
        state = mode == 2 ? 1 : (mode == 0 || mode == 1) ? 2 : 0;
        led = mode < 3;
        if (zul::refptr<zul::Syncable> s = syncable())
            s->setSyncMode(mode);
    }
    setSyncState(state);
    m_ignoreChanges = true;
    setSyncModeIndex(m_syncModeProperty, state);
    deckprops::setOn(m_ledState, led);
    m_ignoreChanges = false;
}

bool DeckSyncControl::canTakeMaster() const
{
    zul::refptr<SyncControl> sync = syncControl();
    if (!sync || !SyncControl::isDeckPlaying(deckControl().get()) || sync->isTempoLocked())
        return false;
    const int source = sync->masterSource();
    if (source >= 0 && source < sync->deckCount()) {
        for (int i = 0; i < sync->deckCount(); ++i) {
            zul::refptr<DeckSyncControl> other = sync->deckSyncControl(i);
            if (other && other->isMaster() && SyncControl::isDeckPlaying(sync->deck(i).get()))
                return false;
        }
    }
    return true;
}

bool DeckSyncControl::isActiveLayer() const
{
    // Decks of this unit have one layer; a deck that is not the active player of its channel has
    // no say.
    zul::refptr<DeckControl> deck = deckControl();
    return deck && deck->currentDeck() && deck->currentDeck()->isActive();
}

bool DeckSyncControl::enableSync(int mode, bool reanchor)
{
    zul::refptr<SyncControl> sync = syncControl();
    if (!sync || m_quitting.load() || !isReadyForSync() || !isActiveLayer())
        return false;
    if (isTrackDeck()) {
        if (reanchor || sync->anyOtherSyncedDeckPlaying(m_deckIndex)) {
            if (zul::refptr<zul::Syncable> s = syncable())
                s->requestPhaseReset(beatPosition());
        }
    }
    applySyncMode(mode);
    if (canTakeMaster()) {
        if (sync->setMasterSource(deckSource()) && isActiveLayer())
            joinGlobalGroup();
        publishTempo();
    } else {
        GlobalSyncControl* global = sync->globalSyncControl();
        const bool lockedToRemote =
            sync->isTempoLocked() && global && global->globalSyncable()->isRemoteSourcePlaying();
        if ((sync->anyOtherDeckSyncOn(m_deckIndex) || lockedToRemote) && global)
            sync->setDeckTempo(m_deckIndex, global->masterTempo());
        else
            publishTempo();
    }
    joinGlobalGroup();
    refresh();
    return true;
}

void DeckSyncControl::disableSync()
{
    setSyncState(0);
    m_ignoreChanges = true;
    setSyncModeIndex(m_syncModeProperty, 0);
    deckprops::setOn(m_ledState, false);
    m_ignoreChanges = false;
    if (isTrackDeck()) {
        if (zul::refptr<zul::Syncable> s = syncable())
            s->setSyncMode(effectiveMode());
    }
    if (isActiveLayer())
        leadOwnGroup();
    if (isMaster()) {
        resignMaster();
        if (zul::refptr<SyncControl> sync = syncControl())
            sync->selectSyncMaster();
    }
    refresh();
}

bool DeckSyncControl::becomeMaster()
{
    zul::refptr<SyncControl> sync = syncControl();
    if (!sync || !isReadyForSync() || sync->isTempoLocked() || m_reverse.load() != 0)
        return false;
    const double tempo = deckTempo();
    if (!isSyncOn())
        enableSync(m_modePreference, false);
    deckprops::setOn(m_deckIsMasterProperty, true);
    m_isMaster.store(true);
    applySyncMode(m_modePreference);
    if (isActiveLayer())
        leadGlobalGroup();
    sync->updateAnyOtherSyncedDeckPlaying();
    sync->setDeckTempo(m_deckIndex, tempo);
    return true;
}

void DeckSyncControl::resignMaster()
{
    deckprops::setOn(m_deckIsMasterProperty, false);
    if (isActiveLayer()) {
        stopLeadingGlobalGroup();
        if (isSyncOn())
            joinGlobalGroup();
    }
    m_isMaster.store(false);
    if (zul::refptr<SyncControl> sync = syncControl())
        sync->updateAnyOtherSyncedDeckPlaying();
}

void DeckSyncControl::requestMaster()
{
    zul::refptr<SyncControl> sync = syncControl();
    if (!sync)
        return;
    if (!sync->anyOtherDeckLeadsPhase(m_deckIndex) && isTrackDeck())
        sync->setGlobalBeat(beatPosition());
    if (sync->setMasterSource(deckSource())) {
        pendingDisableMasterOff.store(false);
        pendingTempoFallback.store(false);
    }
}

void DeckSyncControl::dropToTempoSync()
{
    if (!isTrackDeck())
        return;
    zul::refptr<SyncControl> sync = syncControl();
    const bool wasMaster = isMaster();
    if (wasMaster)
        resignMaster();
    const bool switched = m_syncState == 2;
    if (switched)
        applySyncMode(2);
    if (!sync)
        return;
    if (wasMaster)
        sync->selectSyncMaster();
    zul::refptr<NetworkSyncControlBase> network = sync->getNetworkSyncControl();
    if (switched) {
        sync->updateAnyOtherSyncedDeckPlaying();
        if (network && network->anyHostPhaseSyncing() && network->isNetworkMaster()) {
            network->setNetworkMaster(false);
            network->requestMasterFromSeniorHost();
        }
    }
    if (m_reverse.load() == 0 && m_modePreference < 2 &&
        !sync->anyOtherDeckLeadsPhase(m_deckIndex) && !(network && network->anyOtherUnitSyncing()))
        sync->chooseDeckForNetwork(m_deckIndex);
}

void DeckSyncControl::resetPhaseToNextPlaybackPosition()
{
    postToDeck(new SyncEvents::PhaseResetToNextPlaybackPosition);
}

void DeckSyncControl::requestTempoSyncUnlessMaster()
{
    if (!isMaster())
        requestTempoSync();
}

void DeckSyncControl::requestDisableMaster(bool on)
{
    if (on)
        pendingDisableMasterOn.store(true);
    else if (lastAnyOtherSyncedDeckPlaying)
        pendingDisableMasterOff.store(true);
}

void DeckSyncControl::handOverNetworkMaster()
{
    zul::refptr<SyncControl> sync = syncControl();
    zul::refptr<NetworkSyncControlBase> network = sync ? sync->getNetworkSyncControl() : nullptr;
    if (!network || !network->isNetworkMaster() || m_slipMode ||
        sync->anyOtherDeckLeadsPhase(m_deckIndex))
        return;
    if (network->anyHostPhaseSyncing()) {
        requestTempoSync();
        network->setNetworkMaster(false);
        network->requestMasterFromSeniorHost();
    }
}

// ---- DeckSyncInterface
// ---------------------------------------------------------------------------

bool DeckSyncControl::hasSyncControl() const
{
    return bool(syncControl());
}

void DeckSyncControl::updateSpeedSliderEnabled()
{
    if (zul::refptr<SyncControl> sync = syncControl())
        sync->updateSpeedSliderEnabled();
}

void DeckSyncControl::updateAnyOtherSyncedDeckPlaying()
{
    if (zul::refptr<SyncControl> sync = syncControl())
        sync->updateAnyOtherSyncedDeckPlaying();
}

int DeckSyncControl::syncMode() const
{
    zul::refptr<zul::Syncable> s = syncable();
    return s ? s->syncMode() : effectiveMode();
}

bool DeckSyncControl::hasNetworkSync() const
{
    zul::refptr<SyncControl> sync = syncControl();
    return sync && sync->getNetworkSyncControl();
}

void DeckSyncControl::updateNetworkPlayState()
{
    zul::refptr<SyncControl> sync = syncControl();
    if (zul::refptr<NetworkSyncControlBase> network =
            sync ? sync->getNetworkSyncControl() : nullptr)
        network->updateRole();
}

void DeckSyncControl::onTransportChanged()
{
    updateNetworkPlayState();
}

// ---- Reactions
// -----------------------------------------------------------------------------------

void DeckSyncControl::onScratchTouch()
{
    zul::refptr<SyncControl> sync = syncControl();
    if (!sync || m_slipMode || !isTrackDeck() || !SyncControl::isDeckPlaying(deckControl().get()))
        return;
    if (isMaster()) {
        resignMaster();
        sync->selectSyncMaster();
    }
    dropToTempoSync();
}

void DeckSyncControl::stateChanged(Property* property)
{
    if (m_ignoreChanges || m_quitting.load() || !property ||
        PreferenceStates::isIgnoredControllerChange(property))
        return;
    zul::refptr<SyncControl> sync = syncControl();
    if (!sync || sync->isSuspended())
        return;
    const zul::refptr<Property> changed(property);
    if (property == m_sync.get()) {
        if (!deckprops::isOn(changed))
            return;
        if (!isSyncOn()) {
            enableSync(effectiveMode(), false);
        } else if (!isTrackDeck()) {
            // Sampler and pattern decks: nothing.
        } else if (syncMode() == 0 || syncMode() == 1) {
            sync->updateAnyOtherSyncedDeckPlaying();
        } else {
            // Tempo sync: back to phase sync.
            if (isReadyForSync() && m_reverse.load() == 0 &&
                (m_modePreference == 0 || m_modePreference == 1)) {
                const bool mayLead = canTakeMaster();
                const bool otherLeads = sync->anyOtherDeckLeadsPhase(m_deckIndex);
                if (!otherLeads || mayLead) {
                    sync->setGlobalBeat(beatPosition());
                    applySyncMode(m_modePreference);
                    if (mayLead)
                        requestMaster();
                } else {
                    applySyncMode(m_modePreference);
                }
            }
            sync->updateAnyOtherSyncedDeckPlaying();
        }
    } else if (property == m_modePreferenceProperty.get()) {
        m_modePreference = isTrackDeck() ? syncModeFromPreference(changed) : 0;
        auto* event = new SyncEvents::SyncModeOnActivationChanged;
        event->mode() = zul::SyncDefinitions::Mode(effectiveMode());
        postToDeck(event);
        if (isTrackDeck() && isSyncOn())
            disableSync();
    } else if (property == m_slipModeProperty.get()) {
        m_slipMode = deckprops::isOn(changed);
    } else if (property == m_wheelTouch.get() || property == m_platterScratch.get()) {
        if (deckprops::isOn(changed) || deckprops::integer(changed) != 0)
            onScratchTouch();
    }
}
