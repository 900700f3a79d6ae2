// NetworkSyncControlBase: how the unit's sync controls reach network sync between units (the node
// "Network" under "/Didiro/Sync"): the bar phase handed over every block, the correction towards
// a followed network master, the network tempo, the unit's role and the network master role.
// NetworkSyncControlDummy stands in when the unit has no network exchange: it never follows, never
// leads and answers neutral values. The global clock calls setLocalBarPhase, the follower queries
// and onPhaseJump on the audio thread; everything else runs on the idle thread.
#pragma once

#include "statemap/tree/RefcountedStateNode.h"

#include <QUuid>

class NetworkSyncControlBase : public RefcountedStateNode
{
public:
    NetworkSyncControlBase(StateNode* parent, StateMap* stateMap);
    ~NetworkSyncControlBase() override;

    virtual void setLocalBarPhase(double barPhase) = 0;
    virtual double phaseOffsetToRemoteMaster() = 0;
    virtual bool isNetworkMaster() const = 0;
    virtual bool anyHostAnnouncedMaster() const = 0;
    virtual bool isFollowingRemoteMaster() const = 0;
    virtual double networkTempo() const = 0;
    virtual void setNetworkTempo(const double& tempo) = 0;
    virtual void requestMasterFromSeniorHost() = 0;
    virtual void updateRole() = 0;
    virtual void onPhaseJump(const double& jump) = 0;
    virtual bool anyHostPhaseSyncing() const = 0;
    virtual bool anyOtherUnitSyncing() const = 0;
    virtual void setNetworkMaster(bool take) = 0;
    virtual QUuid remoteMasterUuid() const = 0;
};

class NetworkSyncControlDummy : public NetworkSyncControlBase
{
public:
    NetworkSyncControlDummy(StateNode* parent, StateMap* stateMap);
    ~NetworkSyncControlDummy() override;

    void setLocalBarPhase(double) override {}
    double phaseOffsetToRemoteMaster() override { return 0.0; }
    bool isNetworkMaster() const override { return false; }
    bool anyHostAnnouncedMaster() const override { return false; }
    bool isFollowingRemoteMaster() const override { return false; }
    double networkTempo() const override { return 0.0; }
    void setNetworkTempo(const double&) override {}
    void requestMasterFromSeniorHost() override {}
    void updateRole() override {}
    void onPhaseJump(const double&) override {}
    bool anyHostPhaseSyncing() const override { return false; }
    bool anyOtherUnitSyncing() const override { return false; }
    void setNetworkMaster(bool) override {}
    QUuid remoteMasterUuid() const override { return QUuid(); }
};
