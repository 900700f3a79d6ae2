// GlobalSyncControl: the node "GlobalSync" under "/Didiro/Sync". It owns the global master clock
// (GlobalSyncable, always in the global sync group) and keeps the master-tempo properties of
// "/Didiro/Master" in line with it and with the decks: the master tempo applied to the clock while
// the global master tempo leads, handed to the synced decks, stepped by whole BPM with the
// increment and decrement buttons (held: repeated), editable only while the global clock leads
// and no other unit does; the bar beat shown in "/Didiro/Master/MasterPhase".
// Idle thread (property observers, repeaters, the sync control's idle tick).
#pragma once

#include "didiro/TimedRepeater.h"
#include "didiro/core/GlobalSyncable.h"
#include "statemap/base/refptr.h"
#include "statemap/base/weakptr.h"
#include "statemap/tree/RefcountedStateNode.h"

#include <memory>
#include <vector>

class BrellixTimer;
class DeckControl;
class NetworkSyncControlBase;
class SyncControl;
namespace zul {
class SyncUpdater;
}

class GlobalSyncControl : public RefcountedStateNode
{
public:
    GlobalSyncControl(SyncControl* parent, StateMap* stateMap, zul::SyncUpdater* syncUpdater,
                      BrellixTimer* timer, const std::vector<zul::refptr<DeckControl>>& decks);
    ~GlobalSyncControl() override;

    const zul::refptr<GlobalSyncable>& globalSyncable() const { return m_syncable; }

    void setNetworkSyncControl(NetworkSyncControlBase* control);
    zul::refptr<NetworkSyncControlBase> networkSyncControl() const { return m_network; }

    void updateMasterTempoEditability();
    // "/Didiro/Master/MasterTempo" takes the clock's tempo when they differ.
    void publishMasterTempo();
    // SyncEvents::GlobalTempoLock to every deck's track deck.
    void broadcastGlobalTempoLock(bool locked);
    // The clock's bar beat (1-4) into "/Didiro/Master/MasterPhase" when it changed.
    void syncMasterPhaseDisplay();
    // One step of the master tempo by a whole BPM (the repeaters' call).
    void stepMasterTempo(bool up);

    double masterTempo() const { return m_masterTempo; }
    bool isGlobalMaster() const { return m_globalIsMaster; }
    void setGlobalIsMaster(bool global) { m_globalIsMaster = global; }
    bool isDistributingTempo() const { return m_distributingTempo; }

    void stateChanged(Property* property) override;

private:
    zul::refptr<Property> held(StateMap* map, const char* path, bool observe);
    void reconcileProxy();

    zul::refptr<GlobalSyncable> m_syncable;
    zul::weakptr<SyncControl> m_syncControl;
    zul::refptr<zul::SyncUpdater> m_syncUpdater;
    zul::refptr<NetworkSyncControlBase> m_network;
    std::vector<zul::refptr<DeckControl>> m_decks;
    zul::refptr<Property> m_tempo, m_proxy, m_increment, m_decrement, m_phase, m_midiSyncActive,
        m_networkMasterStatus, m_syncToExternal;
    int m_lastMasterBeat = 0;
    double m_masterTempo = 120.0;
    bool m_globalIsMaster = false;
    bool m_active = false;
    bool m_updatingEditability = false;
    bool m_distributingTempo = false;
    bool m_stepping = false;
    std::unique_ptr<Brellix::Utils::TimedRepeater> m_upRepeater;
    std::unique_ptr<Brellix::Utils::TimedRepeater> m_downRepeater;
};
