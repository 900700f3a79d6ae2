#include "didiro/core/SyncControl.h"

#include "didiro/Configuration.h"
#include "didiro/core/DeckSyncControl.h"
#include "didiro/core/GlobalSyncControl.h"
#include "didiro/core/KeySyncControl.h"
#include "didiro/core/NetworkSyncControl.h"
#include "didiro/core/NetworkSyncControlBase.h"
#include "didiro/core/SyncTempo.h"
#include "didiro/core/SyncUpdater.h"
#include "didiro/core/TrackDeckSyncControl.h"
#include "didiro/deck/DeckProperties.h"
#include "didiro/deck/TrackDeck.h"
#include "didiro/deck/TrackDeckControl.h"
#include "didiro/deckcontrol/DeckAudibleTimeCalculator.h"
#include "didiro/deckcontrol/DeckControl.h"
#include "didiro/events/SyncEvents.h"
#include "didiro/mixer/PreferenceStates.h"
#include "statemap/base/weakptr.h"
#include "statemap/tree/State.h"
#include "statemap/tree/StateMap.h"
#include "tables/LoggingCategories.h"

#include <QLoggingCategory>

#include <stdexcept>

namespace SyncControlDefinitions {

SyncSource toSyncSource(int value)
{
    if (value < Deck1 || value > External)
        throw std::invalid_argument("tried to convert invalid int to SyncSource");
    return SyncSource(value);
}

} // namespace SyncControlDefinitions

using namespace SyncControlDefinitions;

SyncControl::SyncControl(StateNode* parent, StateMap* stateMap,
                         const std::vector<zul::refptr<DeckControl>>& decks,
                         const std::vector<zul::refptr<DeckAudibleTimeCalculator>>& calculators)
    : RefcountedStateNode(parent, "Sync", stateMap), m_stateMap(stateMap), m_decks(decks),
      m_calculators(calculators)
{
    const unsigned configured = stateMap ? Configuration::numberOfDecks(stateMap) : 0u;
    m_deckTempos.assign(std::max<size_t>(configured, decks.size()), 1.0);
}

SyncControl::~SyncControl()
{
    std::vector<zul::refptr<Property>> observed = {m_tempoLock, m_showMasterStatus,
                                                   m_networkSyncMode, m_syncAll, m_unSyncAll};
    observed.insert(observed.end(), m_setDeckToSyncMaster.begin(), m_setDeckToSyncMaster.end());
    observed.insert(observed.end(), m_unSync.begin(), m_unSync.end());
    for (const zul::refptr<Property>& p : observed) {
        if (p)
            p->removeObserver(this);
    }
}

zul::refptr<KeySyncControl> SyncControl::keySyncControl() const
{
    return m_keySync;
}

void SyncControl::setUp(zul::SyncUpdater* syncUpdater, BrellixTimer* timer, MixerControl*)
{
    m_syncUpdater = zul::refptr<zul::SyncUpdater>(syncUpdater);
    StateMap* map = m_stateMap.get();
    m_globalSync = zul::refptr<GlobalSyncControl>(
        new GlobalSyncControl(this, map, syncUpdater, timer, m_decks));
    addChild(m_globalSync.get());

    for (size_t i = 0; i < m_decks.size(); ++i) {
        DeckControl* deck = m_decks[i].get();
        zul::refptr<DeckSyncControl> control(
            new TrackDeckSyncControl(int(i), deck, this, syncUpdater, map));
        if (zul::refptr<zul::Syncable> s = control->syncable())
            syncUpdater->joinGroup(int(i) + 1, s.get());
        m_deckSyncControls.push_back(control);
        control->disableSync();
        if (deck) {
            deck->setSyncControl(zul::refptr<DeckSyncInterface>(control.get()));
            if (zul::refptr<TrackDeckControl> track = deck->getTrackDeckControl())
                track->setSyncControl(zul::refptr<DeckSyncInterface>(control.get()));
        }
    }

    if (map) {
        auto held = [&](const std::string& path, bool observe) {
            zul::refptr<Property> property(map->getProperty(path));
            if (property && observe)
                property->addObserver(this);
            return property;
        };
        m_tempoLock = held("/Didiro/Master/MasterTempoLock", true);
        m_masterDeckSet = held("/Didiro/Master/MasterDeckSet", false);
        m_showMasterStatus = held("/Client/Preferences/ShowSyncMasterStatus", true);
        m_masterTempo = held("/Didiro/Master/MasterTempo", false);
        m_masterTempoProxy = held("/Didiro/Master/MasterTempoProxy", false);
        for (size_t i = 0; i < m_decks.size(); ++i) {
            const std::string deck = "/Didiro/Deck" + std::to_string(i + 1) + "/";
            m_setDeckToSyncMaster.push_back(held(deck + "SetDeckToSyncMaster", true));
            m_unSync.push_back(held(deck + "UnSync", true));
            m_speedProperties.push_back(held(deck + "Speed", false));
        }
        m_tempoLocked = deckprops::isOn(m_tempoLock);
        m_showMasterStatusOn = deckprops::index(m_showMasterStatus) > 0;
    }
    // Key sync reads the decks' keys and audible times through this control, held weakly.
    const zul::weakptr<SyncControl> self(this);
    KeySyncControl::Decks keyDecks;
    keyDecks.keyInfo = [self](int deck, int& record, double& factor) {
        const zul::refptr<SyncControl> sync = self.lock();
        const zul::refptr<DeckSyncControl> control = sync ? sync->deckSyncControl(deck) : nullptr;
        return control ? control->keyInfo(record, factor) : 0;
    };
    keyDecks.audibleSeconds = [self](int deck) {
        const zul::refptr<SyncControl> sync = self.lock();
        return sync ? sync->audibleSeconds(deck) : 0.0;
    };
    m_keySync = zul::make_ref<KeySyncControl>(this, map, std::move(keyDecks));
    m_globalSync->publishMasterTempo();
    selectSyncMaster();
    m_syncAll = createProperty("SyncAll", State::makeActionTrigger("Off", "On"), Observe);
    m_unSyncAll = createProperty("UnSyncAll", State::makeActionTrigger("Off", "On"), Observe);
}

void SyncControl::setUpNetworkSync(zulNetworkExchange::AbstractNetwork* network,
                                   networkService::NetworkTimeController* timeController)
{
    // Without a network exchange the stand-in answers for network sync.
    if (network)
        installNetworkSyncControl(
            new NetworkSyncControl(zul::refptr<zulNetworkExchange::AbstractNetwork>(network), this,
                                   m_stateMap.get(), timeController));
    else
        installNetworkSyncControl(new NetworkSyncControlDummy(this, m_stateMap.get()));
}

void SyncControl::installNetworkSyncControl(NetworkSyncControlBase* control)
{
    if (m_network)
        removeChild(m_network.get());
    m_network = zul::refptr<NetworkSyncControlBase>(control);
    m_networkSync = control && !dynamic_cast<NetworkSyncControlDummy*>(control);
    if (m_globalSync) {
        m_globalSync->setNetworkSyncControl(control);
        m_globalSync->updateMasterTempoEditability();
    }
    if (control)
        addChild(control);
    if (m_stateMap && !m_networkSyncMode) {
        m_networkSyncMode = zul::refptr<Property>(
            m_stateMap->getProperty("/Didiro/Sync/GlobalSync/Network/SyncMode"));
        if (m_networkSyncMode)
            m_networkSyncMode->addObserver(this);
    }
}

zul::refptr<NetworkSyncControlBase> SyncControl::getNetworkSyncControl() const
{
    return m_network;
}

// ---- Decks
// ----------------------------------------------------------------------------------------

zul::refptr<DeckControl> SyncControl::deck(int index) const
{
    return index >= 0 && index < deckCount() ? m_decks[size_t(index)] : zul::refptr<DeckControl>();
}

zul::refptr<DeckSyncControl> SyncControl::deckSyncControl(int index) const
{
    return index >= 0 && index < int(m_deckSyncControls.size()) ? m_deckSyncControls[size_t(index)]
                                                                : zul::refptr<DeckSyncControl>();
}

bool SyncControl::isDeckPlaying(const DeckControl* deck)
{
    const Deck* player = deck ? deck->currentDeck() : nullptr;
    return player && player->isRunning();
}

bool SyncControl::isDeckSyncOn(int index) const
{
    zul::refptr<DeckSyncControl> control = deckSyncControl(index);
    return control && control->isSyncOn();
}

bool SyncControl::anyOtherSyncedDeckPlaying(int deckIndex) const
{
    for (int i = 0; i < deckCount(); ++i) {
        if (i != deckIndex && isDeckSyncOn(i) && isDeckPlaying(m_decks[size_t(i)].get()))
            return true;
    }
    return m_globalSync && m_globalSync->globalSyncable()->isRemoteSourcePlaying();
}

bool SyncControl::anyOtherDeckLeadsPhase(int deckIndex) const
{
    for (int i = 0; i < deckCount(); ++i) {
        zul::refptr<DeckSyncControl> control = deckSyncControl(i);
        if (i != deckIndex && control && control->syncState() == 2 &&
            isDeckPlaying(m_decks[size_t(i)].get()))
            return true;
    }
    return m_globalSync && m_globalSync->globalSyncable()->isRemoteSourcePlaying();
}

bool SyncControl::anyOtherDeckSyncOn(int deckIndex) const
{
    for (int i = 0; i < deckCount(); ++i) {
        if (i != deckIndex && isDeckSyncOn(i))
            return true;
    }
    return false;
}

double SyncControl::deckTempoEntry(int index) const
{
    return index >= 0 && index < int(m_deckTempos.size()) ? m_deckTempos[size_t(index)] : 0.0;
}

void SyncControl::setDeckTempo(int deckIndex, double tempo)
{
    if (deckIndex < 0 || deckIndex >= deckCount() || deckIndex >= int(m_deckTempos.size()) ||
        !std::isfinite(tempo))
        return;
    if (SyncTempo::equal(tempo, m_deckTempos[size_t(deckIndex)]))
        return;
    m_deckTempos[size_t(deckIndex)] = tempo;
    auto setPlayerTempo = [&](int i) {
        if (Deck* player = m_decks[size_t(i)] ? m_decks[size_t(i)]->currentDeck() : nullptr)
            player->setSpeedFromTempo(tempo);
    };
    if (isDeckSyncOn(deckIndex)) {
        if (isDeckSource(m_masterSource) && m_masterSource < deckCount())
            setPlayerTempo(m_masterSource);
        for (int i = 0; i < deckCount(); ++i) {
            if (i != m_masterSource && isDeckSyncOn(i))
                setPlayerTempo(i);
        }
        // The global clock follows a leading deck only from the next audio block on; until then
        // the idle tick would publish its old tempo as the master tempo and set every synced deck
        // back to it. It takes the tempo now.
        if (m_globalSync && !m_globalSync->isGlobalMaster() && isDeckSource(m_masterSource))
            m_globalSync->globalSyncable()->setTempo(tempo);
        if (!m_globalSync || !m_globalSync->isDistributingTempo())
            setMasterTempoProperty(tempo);
    } else {
        setPlayerTempo(deckIndex);
    }
}

void SyncControl::updateAnyOtherSyncedDeckPlaying()
{
    for (int i = 0; i < int(m_deckSyncControls.size()); ++i) {
        DeckSyncControl* control = m_deckSyncControls[size_t(i)].get();
        if (!control)
            continue;
        const bool other = anyOtherSyncedDeckPlaying(i);
        control->lastAnyOtherSyncedDeckPlaying = other;
        auto* event = new SyncEvents::AnyOtherSyncedDeckPlaying;
        event->anyOtherDeckSynced() = other;
        control->postToDeck(event);
    }
}

void SyncControl::updateSpeedSliderEnabled()
{
    const bool remote = m_globalSync && m_globalSync->globalSyncable()->isRemoteSourcePlaying();
    const bool following = m_network && m_network->isFollowingRemoteMaster();
    const bool editableWithoutTrack =
        m_stateMap && Configuration::flag(m_stateMap.get(), "SpeedEditableWhenNoTrackLoaded");
    for (int i = 0; i < int(m_deckSyncControls.size()) && i < int(m_speedProperties.size()); ++i) {
        DeckSyncControl* control = m_deckSyncControls[size_t(i)].get();
        if (!control)
            continue;
        const Deck* player = m_decks[size_t(i)] ? m_decks[size_t(i)]->currentDeck() : nullptr;
        const bool loaded = player && player->hasTrackData();
        const bool on = control->isSyncOn();
        const bool enabled = !(on && m_tempoLocked && remote) && (loaded || editableWithoutTrack) &&
                             !(on && following);
        const zul::refptr<Property>& speed = m_speedProperties[size_t(i)];
        if (speed && deckprops::editable(speed) != enabled)
            deckprops::setEditable(speed, enabled);
    }
}

// ---- Master source and election
// -------------------------------------------------------------------

bool SyncControl::setMasterSource(int source)
{
    if (source == m_masterSource)
        return false;
    if (source < Deck1 || source > External) {
        qCWarning(lcBrellixDidiro) << "tried to convert invalid int to SyncSource" << source;
        return false;
    }
    if (isDeckSource(source)) {
        zul::refptr<DeckSyncControl> chosen = deckSyncControl(source);
        if (!chosen) {
            qCWarning(lcBrellixDidiro) << "No deck" << source + 1 << "to lead the sync";
            return false;
        }
        if (isDeckSource(m_masterSource) && chosen->syncState() == 1) {
            for (int i = 0; i < int(m_deckSyncControls.size()); ++i) {
                DeckSyncControl* other = m_deckSyncControls[size_t(i)].get();
                if (i != source && other && other->syncState() == 2)
                    other->applySyncMode(2);
            }
        }
        if (!chosen->becomeMaster())
            return false;
    }
    for (int i = 0; i < int(m_deckSyncControls.size()); ++i) {
        DeckSyncControl* other = m_deckSyncControls[size_t(i)].get();
        if (i != source && other && other->isMaster())
            other->resignMaster();
    }
    m_masterSource = source;
    GlobalSyncControl* global = m_globalSync.get();
    if (source == GlobalMasterTempo) {
        if (global) {
            global->setGlobalIsMaster(true);
            global->broadcastGlobalTempoLock(true);
            if (m_syncUpdater)
                m_syncUpdater->makeMaster(0, global->globalSyncable().get());
            global->updateMasterTempoEditability();
        }
        return true;
    }
    if (deckprops::isOn(m_tempoLock))
        deckprops::setOn(m_tempoLock, false);
    if (global) {
        global->setGlobalIsMaster(false);
        global->broadcastGlobalTempoLock(false);
        if (m_syncUpdater)
            m_syncUpdater->releaseMaster(0, global->globalSyncable().get());
        global->updateMasterTempoEditability();
    }
    if (source == External)
        qCDebug(lcBrellixDidiro)
            << "const bool SyncControl::setMasterSource(SyncControlDefinitions::"
               "SyncSource)"
            << "Master should be external.";
    return true;
}

double SyncControl::electionScore(double audibleSeconds, bool phaseSync)
{
    double score = double(float(audibleSeconds));
    if (score > 0.0)
        score *= 1000.0;
    if (phaseSync)
        score *= 1000.0;
    if (audibleSeconds > 30.0)
        score *= 1000.0;
    return score;
}

double SyncControl::audibleSeconds(int deckIndex) const
{
    if (deckIndex < 0 || deckIndex >= int(m_calculators.size()) ||
        !m_calculators[size_t(deckIndex)])
        return 0.0;
    return double(m_calculators[size_t(deckIndex)]->word(0)) / 1000.0;
}

void SyncControl::selectSyncMaster()
{
    if (m_tempoLocked || m_decks.empty()) {
        setMasterSource(GlobalMasterTempo);
        return;
    }
    // Full scores are compared: the deck audible longest (phase sync weighing more) wins, the
    // earlier deck on a tie.
    const int chosen = bestScoredDeck([&](int i, DeckSyncControl& control) {
        return control.isSyncOn() && control.isReadyForSync() && !control.isReverse() &&
               control.loopFitsSyncMode(control.effectiveMode()) && i != m_masterSource;
    });
    if (chosen < 0) {
        setMasterSource(GlobalMasterTempo);
        return;
    }
    m_deckSyncControls[size_t(chosen)]->becomeMaster();
    setMasterSource(chosen);
}

int SyncControl::bestScoredDeck(const std::function<bool(int, DeckSyncControl&)>& candidate) const
{
    double best = 0.0;
    int chosen = -1;
    for (int i = 0; i < int(m_deckSyncControls.size()); ++i) {
        DeckSyncControl* control = m_deckSyncControls[size_t(i)].get();
        if (!control || !isDeckPlaying(m_decks[size_t(i)].get()) || !candidate(i, *control))
            continue;
        const double score = electionScore(audibleSeconds(i), control->syncState() == 2);
        if (best < score) {
            chosen = i;
            best = score;
        }
    }
    return chosen;
}

bool SyncControl::chooseDeckForNetwork(int skipDeck)
{
    const int chosen = bestScoredDeck(
        [&](int i, DeckSyncControl& control) { return i != skipDeck && control.isSyncOn(); });
    if (chosen < 0)
        return false;
    m_deckSyncControls[size_t(chosen)]->enableSync(1, true);
    return true;
}

// ---- Global clock
// ---------------------------------------------------------------------------------

void SyncControl::setGlobalBeat(double beat)
{
    if (m_globalSync && std::isfinite(beat))
        m_globalSync->globalSyncable()->clock()->setCurrentBeat(beat);
}

void SyncControl::setMasterTempoProperty(double tempo)
{
    if (std::isfinite(tempo))
        deckprops::setUnnormalized(m_masterTempo, float(tempo));
}

void SyncControl::setSampleRate(double sampleRate)
{
    m_sampleRate.store(sampleRate);
    if (GlobalSyncControl* global = m_globalSync.get())
        global->globalSyncable()->setSampleRate(sampleRate);
}

void SyncControl::setQuitting(bool quitting)
{
    m_quitting.store(quitting);
    for (const zul::refptr<DeckSyncControl>& control : m_deckSyncControls) {
        if (control)
            control->setQuitting(quitting);
    }
}

// ---- Idle tick
// ------------------------------------------------------------------------------------

void SyncControl::resignAndElect(DeckSyncControl& control)
{
    if (control.isMaster()) {
        control.resignMaster();
        selectSyncMaster();
    }
}

void SyncControl::idleDeck(int index, DeckSyncControl& control)
{
    // a.
    const bool other = anyOtherSyncedDeckPlaying(index);
    if (other != control.lastAnyOtherSyncedDeckPlaying) {
        control.lastAnyOtherSyncedDeckPlaying = other;
        auto* event = new SyncEvents::AnyOtherSyncedDeckPlaying;
        event->anyOtherDeckSynced() = other;
        control.postToDeck(event);
    }
    // b. A master that stopped resigns (its audio side asks for it; a stopped master deck is
    // taken as that request too).
    if (control.isMaster() && !isDeckPlaying(m_decks[size_t(index)].get()))
        control.pendingDisableMasterOn.store(true);
    if (control.pendingDisableMasterOn.exchange(false))
        resignAndElect(control);
    // c.
    if (!control.isReverse()) {
        const bool forceGlobal = m_stateMap && Configuration::forceGlobalMaster(m_stateMap.get());
        if (forceGlobal || m_masterSource != GlobalMasterTempo) {
            const bool anyPending = control.pendingTempoSync.load() ||
                                    control.pendingDisableMasterOff.load() ||
                                    control.pendingTempoFallback.load();
            const bool otherUnit = m_network && m_network->anyOtherUnitSyncing();
            if (anyPending && !otherUnit && !anyOtherSyncedDeckPlaying(index) &&
                control.isReadyForSync()) {
                control.pendingTempoSync.store(false);
                control.postToDeck(new SyncEvents::TempoSyncDiscarded);
                control.pendingDisableMasterOff.store(false);
                control.pendingTempoFallback.store(false);
            }
        }
    }
    // d.
    if (control.pendingTempoSync.exchange(false)) {
        control.dropToTempoSync();
        control.postToDeck(new SyncEvents::TempoSyncAccepted);
    }
    // e.
    if (control.pendingDisableMasterOff.exchange(false))
        resignAndElect(control);
    // f.
    if (control.pendingTempoFallback.exchange(false)) {
        resignAndElect(control);
        control.dropToTempoSync();
    }
}

void SyncControl::idle()
{
    ++m_idleCount;
    if (m_quitting.load() || !m_globalSync)
        return;
    // 1.
    if (m_network && m_network->isFollowingRemoteMaster()) {
        const double tempo = m_network->networkTempo();
        if (!SyncTempo::equal(tempo, double(deckprops::unnormalized(m_masterTempoProxy))))
            deckprops::setUnnormalized(m_masterTempoProxy, float(tempo));
    }
    // 2.
    m_globalSync->publishMasterTempo();
    m_globalSync->syncMasterPhaseDisplay();
    // 4.
    for (int i = 0; i < int(m_deckSyncControls.size()); ++i) {
        if (DeckSyncControl* control = m_deckSyncControls[size_t(i)].get())
            idleDeck(i, *control);
    }
    if (m_keySync)
        m_keySync->idle();
}

// ---- Reactions
// ------------------------------------------------------------------------------------

void SyncControl::stateChanged(Property* property)
{
    if (m_suspended || m_quitting.load() || !property ||
        PreferenceStates::isIgnoredControllerChange(property))
        return;
    const zul::refptr<Property> changed(property);
    if (property == m_tempoLock.get()) {
        m_tempoLocked = deckprops::isOn(changed);
        if (m_tempoLocked)
            setMasterSource(GlobalMasterTempo);
        else if (m_masterSource == GlobalMasterTempo)
            selectSyncMaster();
        updateSpeedSliderEnabled();
    } else if (property == m_showMasterStatus.get()) {
        m_showMasterStatusOn = deckprops::index(changed) > 0;
    } else if (property == m_networkSyncMode.get()) {
        updateSpeedSliderEnabled();
    } else if (property == m_syncAll.get()) {
        if (!deckprops::isOn(changed))
            return;
        deckprops::setOn(changed, false);
        bool first = true;
        for (const zul::refptr<DeckSyncControl>& control : m_deckSyncControls) {
            if (!control)
                continue;
            control->enableSync(control->effectiveMode(), first);
            first = false;
        }
    } else if (property == m_unSyncAll.get()) {
        if (!deckprops::isOn(changed))
            return;
        deckprops::setOn(changed, false);
        for (const zul::refptr<DeckSyncControl>& control : m_deckSyncControls) {
            if (control)
                control->disableSync();
        }
    } else {
        for (int i = 0; i < int(m_setDeckToSyncMaster.size()); ++i) {
            if (property == m_setDeckToSyncMaster[size_t(i)].get()) {
                if (!deckprops::isOn(changed))
                    return;
                deckprops::setOn(changed, false);
                qCDebug(lcBrellixDidiro) << "void SyncControl::onSetDeckToMasterChanged(int)"
                                         << "Deck " << i << " requested master";
                zul::refptr<DeckSyncControl> control = deckSyncControl(i);
                if (control && m_showMasterStatusOn && !m_tempoLocked &&
                    isDeckPlaying(m_decks[size_t(i)].get()))
                    control->requestMaster();
                return;
            }
            if (i < int(m_unSync.size()) && property == m_unSync[size_t(i)].get()) {
                if (!deckprops::isOn(changed))
                    return;
                deckprops::setOn(changed, false);
                zul::refptr<DeckSyncControl> control = deckSyncControl(i);
                zul::refptr<DeckControl> deckControl = deck(i);
                if (control && deckControl &&
                    deckControl->deckType() == DeckControl::TrackDeckType && control->isSyncOn())
                    control->disableSync();
                return;
            }
        }
    }
}
