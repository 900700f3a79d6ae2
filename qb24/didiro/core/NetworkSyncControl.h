// NetworkSyncControl: network sync between units (the node "/Didiro/Sync/Network"). Announces this
// unit's role (0 not syncing, 1 tempo, 2 phase) and since when over the "Syncing" service; the
// unit that has held the strongest role longest takes the network master role and broadcasts its
// bar phase and tempo; the others follow it through phaseOffsetToRemoteMaster. Peers come from a
// host enumerator; every value a peer sends is checked before use (SyncingMessage), and a peer
// cannot set any property here.
// Threads: built and ticked (125 ms) on the idle thread, where peer messages are handled too
// (queued from the network thread); the global clock calls setLocalBarPhase, the follower queries
// and onPhaseJump on the audio thread. One recursive mutex guards the state; a take or release
// that a phase jump asks for is carried out at the next tick.
#pragma once

#include "didiro/core/NetworkSyncControlBase.h"
#include "didiro/core/SyncableHost.h"
#include "network/exchange/AbstractNetwork.h"
#include "network/exchange/NetworkExchangeHostEnumerator.h"

#include <QList>
#include <QObject>
#include <QTimer>

#include <memory>
#include <mutex>

class SyncControl;
namespace networkService {
class NetworkTimeController;
}

class NetworkSyncControl : public NetworkSyncControlBase
{
public:
    enum ENetworkSyncRole { eNotSyncing = 0, eTempoSyncing = 1, ePhaseSyncing = 2 };
    static constexpr int kTickMs = 125;
    static constexpr int kCountdownTicks = 8;
    static constexpr int kSilentTicksAllowed = 24;
    // A peer time further than this from now (after the clock offset) is not believed.
    static constexpr int64_t kMaximumTimeDistanceNs = 10LL * 1000000000LL;

    NetworkSyncControl(const zul::refptr<zulNetworkExchange::AbstractNetwork>& network,
                       SyncControl* syncControl, StateMap* stateMap,
                       networkService::NetworkTimeController* timeController);
    ~NetworkSyncControl() override;

    void setLocalBarPhase(double barPhase) override;
    double phaseOffsetToRemoteMaster() override;
    bool isNetworkMaster() const override;
    bool anyHostAnnouncedMaster() const override;
    bool isFollowingRemoteMaster() const override;
    double networkTempo() const override;
    void setNetworkTempo(const double& tempo) override;
    void requestMasterFromSeniorHost() override;
    void updateRole() override;
    void onPhaseJump(const double& jump) override;
    bool anyHostPhaseSyncing() const override;
    bool anyOtherUnitSyncing() const override;
    void setNetworkMaster(bool take) override;
    QUuid remoteMasterUuid() const override;

    void stateChanged(Property* property) override;

    // The 125 ms tick and the once-a-second election (idle thread; the timer calls them).
    void updateConnectionMetrics();
    void checkAndDelegateMaster();
    // Network thread: peers reported and withdrawn by the enumerator.
    void hostAdded(zul::refptr<zulNetworkExchange::Host> host);
    void hostRemoved(zul::refptr<zulNetworkExchange::Host> host);
    // Idle thread: one checked message of a peer.
    void handleMessage(const zul::refptr<SyncableHost>& peer, const SyncingMessage& message);

    // The 125 ms timer runs (tests drive the ticks by hand).
    void setTicking(bool on);
    // Inspection.
    int role() const;
    int64_t roleTime() const;
    QList<zul::refptr<SyncableHost>> peers() const;
    bool pendingTakeover() const;
    int takeoverCountdown() const;
    double sampleRate() const;
    bool syncToExternal() const;

    // Deck state the role follows (overridable by tests).
    virtual bool localDeckPlaysInPhaseSync() const;
    virtual bool localDeckPlaysSynced() const;

private:
    using Lock = std::lock_guard<std::recursive_mutex>;

    int64_t now() const;
    void sendToAll(const SyncingMessage& message);
    SyncingMessage localBeatMessage(qint32 type) const;
    SyncableHost* seniorHost(const SyncableHost* excluded = nullptr) const;
    int64_t timeInRole(const SyncableHost& peer) const;
    void adopt(const zul::refptr<SyncableHost>& peer);
    void masterLost(const zul::refptr<SyncableHost>& peer);
    void refreshTrigger();
    void reevaluateSliders();
    bool chooseDeckForNetwork(int skip);
    void postAnyOtherUnitSyncing();

    SyncControl* m_syncControl;
    zul::refptr<zulNetworkExchange::AbstractNetwork> m_network;
    zul::refptr<networkService::NetworkTimeController> m_timeController;
    mutable std::recursive_mutex m_mutex;
    QList<zul::refptr<SyncableHost>> m_hosts;
    zul::refptr<SyncableHost> m_remoteMaster;
    std::unique_ptr<QObject> m_context; // idle-thread receiver of queued work
    std::unique_ptr<QTimer> m_timer;
    // The local beat record to broadcast, the last applied remote one and the last broadcast one.
    int64_t m_localTime = 0;
    double m_localBarPhase = 0.0, m_localTempo = 0.0;
    int64_t m_appliedTime = 0;
    double m_appliedBarPhase = 0.0, m_appliedTempo = 0.0;
    int64_t m_sentTime = 0;
    double m_sentBarPhase = -1.0, m_sentTempo = 0.0;
    bool m_syncToExternal = true;
    bool m_networkMaster = false;
    double m_networkTempo = 0.0;
    int64_t m_createdAt = 0;
    int m_role = eNotSyncing;
    int64_t m_roleTime = 0;
    int m_sentRole = 0;
    int64_t m_sentRoleTime = 0;
    int m_takeoverCountdown = -1;
    int m_electionCountdown = -1;
    double m_sampleRate = 44100.0;
    bool m_pendingTakeover = false;
    int m_electionMisses = 0;
    // Asked for on the audio thread by a phase jump, done at the next tick.
    bool m_takeRequested = false;
    bool m_releaseRequested = false;
    std::mutex m_pendingMutex;
    QList<zul::refptr<SyncableHost>> m_pendingAdded;
    QList<zul::refptr<zulNetworkExchange::Host>> m_pendingRemoved;
    zulNetworkExchange::HostEnumerator* m_enumerator = nullptr;
    zul::refptr<Property> m_masterStatus, m_requestMaster, m_syncToExternalProperty, m_sampleRates;
};
